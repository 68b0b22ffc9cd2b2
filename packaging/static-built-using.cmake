# Run by CPack after it has made the package: adds the Static-Built-Using
# field (CPACK_WEXA_STATIC_BUILT_USING) to each package's control file.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${CPACK_WEXA_DPKG_DEB}" -R "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${tree}/DEBIAN/control" control)
  # Its last field, before the paragraph's end.
  string(REGEX REPLACE "\n+$" "\n" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}Static-Built-Using: ${CPACK_WEXA_STATIC_BUILT_USING}\n")
  execute_process(COMMAND "${CPACK_WEXA_DPKG_DEB}" --root-owner-group -b "${tree}" "${deb}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
