"""Installing: `cmake --install` into a fresh prefix puts the program, its
desktop entry, the EKG icon for the icon theme and the man page in their
places; the Debian package holds the same files; and the installed program
keeps its settings in the per-user file, for root too, and says on stderr
what it cannot read or save."""

import gzip
import os
import pwd
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import zlib

from wexa_e2e import XSession, taskset, wait_for, watched_cpu

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
NOBODY = 65534

INSTALLED = {
    "bin/wexa",
    "share/applications/wexa.desktop",
    "share/icons/hicolor/32x32/apps/wexa.png",
    "share/pixmaps/wexa.xpm",
    "share/man/man1/wexa.1.gz",
    "share/doc/wexa/changelog.gz",
    "share/doc/wexa/copyright",
}


def build_folder():
    return os.path.dirname(os.path.abspath(os.environ["WEXA_BINARY"]))


def cmake_cache(folder):
    """The build's cached settings, as name: value."""
    values = {}
    with open(os.path.join(folder, "CMakeCache.txt")) as f:
        for line in f:
            match = re.match(r"^([A-Za-z_][A-Za-z0-9_]*):[A-Z]+=(.*)$", line.rstrip("\n"))
            if match:
                values[match.group(1)] = match.group(2)
    return values


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def xpm_pixels(path):
    with open(path) as f:
        strings = re.findall(r'"([^"]*)"', re.sub(r"/\*.*?\*/", "", f.read(), flags=re.S))
    width, height, colours, cpp = (int(v) for v in strings[0].split())
    palette = {}
    for line in strings[1:1 + colours]:
        value = line[cpp:].split()[-1]
        palette[line[:cpp]] = (0, 0, 0, 0) if value.lower() == "none" else \
            tuple(bytes.fromhex(value[1:])) + (255,)
    rows = strings[1 + colours:1 + colours + height]
    return width, height, [palette[r[x * cpp:(x + 1) * cpp]] for r in rows for x in range(width)]


def png_pixels(path):
    """An 8-bit RGBA PNG without filters, as our converter writes it."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "PNG signature"
    pos, chunks = 8, {}
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        assert zlib.crc32(kind + body) == crc, f"CRC of {kind}"
        chunks[kind] = chunks.get(kind, b"") + body
        pos += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert (depth, colour) == (8, 6), "8-bit RGBA"
    raw = zlib.decompress(chunks[b"IDAT"])
    pixels = []
    stride = width * 4 + 1
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        assert row[0] == 0, "no filter"
        pixels += [tuple(row[1 + 4 * x:5 + 4 * x]) for x in range(width)]
    return width, height, pixels


def gunzip_reproducibly(path):
    """The text of a file compressed as Debian wants: gzip -9 -n, so no file
    name and no time stamp in its header."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:3] == b"\x1f\x8b\x08", f"{path} is gzip"
    assert not data[3] & 0x08, f"{path} keeps its file name (no -n)"
    assert data[4:8] == b"\0\0\0\0", f"{path} keeps a time stamp (no -n)"
    assert data[8] == 2, f"{path} is not at the highest compression (-9)"
    return gzip.decompress(data).decode()


def desktop_entry(path):
    entry, section = {}, None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                section = line
            elif "=" in line and section == "[Desktop Entry]":
                key, value = line.split("=", 1)
                entry[key] = value
    return entry


class Install(unittest.TestCase):
    def setUp(self):
        self.prefix = tempfile.mkdtemp(prefix="wexa-prefix-")
        self.addCleanup(shutil.rmtree, self.prefix, True)
        subprocess.run(["cmake", "--install", build_folder(), "--prefix", self.prefix],
                       check=True, capture_output=True, timeout=300)

    def test_the_installed_files(self):
        self.assertEqual(files_under(self.prefix), INSTALLED)
        self.assertTrue(os.access(os.path.join(self.prefix, "bin/wexa"), os.X_OK))

        entry = desktop_entry(os.path.join(self.prefix, "share/applications/wexa.desktop"))
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Exec"], "wexa")
        self.assertEqual(entry["Icon"], "wexa")
        self.assertEqual(entry["Categories"].rstrip(";").split(";"), ["Utility", "Monitor"])
        self.assertEqual(entry["StartupWMClass"], "wexa")

        icon = png_pixels(os.path.join(self.prefix, "share/icons/hicolor/32x32/apps/wexa.png"))
        self.assertEqual(icon[:2], (32, 32))
        self.assertEqual(icon, xpm_pixels(os.path.join(SOURCE, "resources", "ekg.xpm")))

        page = gunzip_reproducibly(os.path.join(self.prefix, "share/man/man1/wexa.1.gz"))
        self.assertRegex(page, r"^\.TH WEXA 1 ")
        for section in ("NAME", "SYNOPSIS", "OPTIONS", "THE WINDOW", "THE SYSTEM MENU", "FILES"):
            self.assertRegex(page, rf"(?m)^\.SH \"?{section}\"?$", section)
        for word in (r"\-iconic", "taskset", "XDG_CONFIG_HOME/wexa/wexa.INI", "SampleInterval",
                     "StayOnTop", "Horizontal", "FrontColor", "Stay On Top", "Controls..."):
            self.assertIn(word, page)
        # The copyright file carries the licence word for word.
        with open(os.path.join(self.prefix, "share/doc/wexa/copyright")) as f:
            copyright_file = f.read()
        self.assertTrue(copyright_file.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        licence_text = re.search(r"(?ms)^License: Expat\n((?: .*\n)+)", copyright_file).group(1)
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            licence = f.read()
        self.assertEqual("\n".join("" if line == " ." else line[1:]
                                   for line in licence_text.splitlines()),
                         licence.split("\n\n", 2)[2].strip("\n"))
        if shutil.which("groff"):
            result = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z"],
                                    input=page.encode(), capture_output=True, timeout=60)
            self.assertEqual(result.stderr.decode(), "", "the page renders without warnings")

    def test_the_debian_package_holds_the_same_files(self):
        out = tempfile.mkdtemp(prefix="wexa-deb-")
        self.addCleanup(shutil.rmtree, out, True)
        packed = subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=build_folder(),
                                capture_output=True, timeout=600)
        self.assertEqual(packed.returncode, 0, packed.stdout.decode() + packed.stderr.decode())
        debs = [n for n in os.listdir(out) if n.endswith(".deb")]
        self.assertEqual(len(debs), 1, debs)
        deb = os.path.join(out, debs[0])
        listing = subprocess.run(["dpkg-deb", "-c", deb], check=True, capture_output=True,
                                 timeout=60).stdout.decode()
        files = {line.split()[-1].lstrip("./") for line in listing.splitlines()
                 if not line.startswith("d")}
        self.assertEqual(files, {"usr/" + f for f in INSTALLED})
        fields = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Version", "Maintainer",
                                 "Depends", "Static-Built-Using"], check=True,
                                capture_output=True, timeout=60).stdout.decode()
        self.assertIn("Package: wexa", fields)
        # The changelog's latest entry is this version's, by the maintainer.
        changelog = gunzip_reproducibly(os.path.join(self.prefix, "share/doc/wexa/changelog.gz"))
        version = re.search(r"(?m)^Version: (.*)$", fields).group(1)
        maintainer = re.search(r"(?m)^Maintainer: (.*)$", fields).group(1)
        self.assertRegex(changelog.splitlines()[0], rf"^wexa \({re.escape(version)}\) ")
        self.assertRegex(changelog, rf"(?m)^ -- {re.escape(maintainer)}  ")
        self.assertNotRegex(maintainer, r"@(localhost|localdomain)\b")
        # FLTK and the C++ run time are linked in: the package needs the X
        # libraries FLTK calls, not theirs, and names the sources linked in
        # where its release's tools know the field (else lintian warns).
        self.assertRegex(fields, r"Depends:.*libx11-6")
        self.assertRegex(fields, r"Depends:.*libxft2")
        self.assertNotRegex(fields, r"Depends:.*(libfltk|libstdc\+\+|libgcc-s)")
        dpkg = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "dpkg"], check=True,
                              capture_output=True, timeout=60).stdout.decode()
        if subprocess.run(["dpkg", "--compare-versions", dpkg, "ge", "1.22"]).returncode == 0:
            fltk = subprocess.run(["dpkg-query", "-W", "-f=${source:Package} (= ${source:Version})",
                                   "libfltk1.3-dev"], check=True, capture_output=True,
                                  timeout=60).stdout.decode()
            self.assertRegex(fields, r"(?m)^Static-Built-Using: (.*, )?" + re.escape(fltk))
            self.assertRegex(fields, r"(?m)^Static-Built-Using: .*\bgcc-\d+ \(= [^)]+\)")
        else:
            self.assertNotIn("Static-Built-Using", fields)

    def run_and_close(self, command, env):
        """Starts the program on a display of its own, closes its window as a
        user would, and returns its exit code and what it said on stderr."""
        session = XSession(keep_off=watched_cpu())
        session.start()
        self.addCleanup(session.stop)
        run_env = dict(session.env, **env)
        for name in [n for n, v in run_env.items() if v is None] + ["XDG_RUNTIME_DIR"]:
            run_env.pop(name, None)
        program = subprocess.Popen(taskset([watched_cpu()], command), env=run_env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(program.stderr.close)
        self.addCleanup(lambda: program.poll() is None and (program.kill(), program.wait()))
        ours = lambda: session.search("--pid", str(program.pid))
        def framed():
            if program.poll() is not None:
                raise AssertionError(f"ended with {program.returncode} before a window: "
                                     + program.stderr.read().decode())
            return [w for w in ours() if session.frame_extents(w) is not None]
        window = wait_for(framed, "the installed gauge's window",
                          seen=lambda: f"exit code {program.poll()}, windows "
                          + "; ".join(session.describe(w) for w in ours()))[0]
        session.run(["wmctrl", "-i", "-c", hex(window)])
        code = program.wait(timeout=60)
        with program.stderr:
            said = program.stderr.read().decode()
        # What a user's gauge takes from other scheduling groups, where it
        # cannot keep to idle time, is test_scheduling_groups' to check.
        return code, "".join(line for line in said.splitlines(True)
                             if "scheduling group" not in line)

    def system_prefix(self):
        """The prefix as a system folder: readable by all, writable by root."""
        if os.geteuid() != 0:
            self.skipTest("needs root to run the program as another user")
        for folder, _, _ in os.walk(self.prefix):
            os.chmod(folder, 0o755)

    def test_a_user_of_the_installed_program_gets_the_per_user_file(self):
        self.system_prefix()
        home = tempfile.mkdtemp(prefix="wexa-home-")
        self.addCleanup(shutil.rmtree, home, True)
        os.chmod(home, 0o755)
        os.chown(home, NOBODY, NOBODY)
        config = os.path.join(home, "config")
        os.mkdir(config)
        os.chown(config, NOBODY, NOBODY)

        code, said = self.run_and_close(
            ["setpriv", "--reuid", str(NOBODY), "--regid", str(NOBODY), "--clear-groups",
             os.path.join(self.prefix, "bin/wexa")], {"HOME": home, "XDG_CONFIG_HOME": config})
        self.assertEqual(code, 0, said)
        self.assertEqual(said, "")
        saved = os.path.join(config, "wexa", "wexa.INI")
        self.assertTrue(os.path.isfile(saved), "the per-user settings file")
        self.assertEqual(os.stat(saved).st_uid, NOBODY)
        with open(saved) as f:
            self.assertIn("[Position]", f.read())
        self.assertEqual(files_under(self.prefix), INSTALLED, "nothing beside the program")

    def test_what_cannot_be_read_or_saved_is_said_and_the_exit_code_stays_0(self):
        self.system_prefix()
        # A user with no passwd entry, no HOME and no XDG_CONFIG_HOME: its
        # per-user file is /.config/wexa/wexa.INI, which it cannot make, and
        # its copies have no home to meet in.
        stranger = 54321
        try:
            pwd.getpwuid(stranger)
            self.skipTest(f"uid {stranger} has a passwd entry here")
        except KeyError:
            pass
        if os.path.exists("/.config"):
            self.skipTest("/.config exists here")
        config = tempfile.mkdtemp(prefix="wexa-config-")
        self.addCleanup(shutil.rmtree, config, True)
        os.chmod(config, 0o755)
        os.mkdir(os.path.join(config, "wexa"), 0o777)
        os.chmod(os.path.join(config, "wexa"), 0o777)
        unreadable = os.path.join(config, "wexa", "wexa.INI")
        with open(unreadable, "w") as f:
            f.write("[Controls]\nGraphType=1\n")
        os.chmod(unreadable, 0)
        program = os.path.join(self.prefix, "bin/wexa")
        homeless = "wexa: no single-copy check: no home folder\n"
        cases = [
            ("no folder for the per-user file", {"HOME": None, "XDG_CONFIG_HOME": None},
             homeless + "wexa: settings not saved to /.config/wexa/wexa.INI: Permission denied\n"),
            ("a settings file its user may not read", {"HOME": None, "XDG_CONFIG_HOME": config},
             homeless + f"wexa: settings not read from {unreadable}: Permission denied\n"
             f"wexa: settings not saved to {unreadable}: Permission denied\n"),
        ]
        for name, env, expected in cases:
            with self.subTest(name):
                code, said = self.run_and_close(
                    ["setpriv", "--reuid", str(stranger), "--regid", str(stranger),
                     "--clear-groups", program], env)
                self.assertEqual(said, expected)
                self.assertEqual(code, 0)
        self.assertFalse(os.path.exists("/.config"))
        os.chmod(unreadable, 0o644)
        with open(unreadable) as f:
            self.assertEqual(f.read(), "[Controls]\nGraphType=1\n", "the unreadable file is kept")
        self.assertEqual(files_under(self.prefix), INSTALLED, "nothing beside the program")

    def test_root_running_the_installed_program_saves_in_its_own_folder(self):
        """Root may write the bin folder; the program, installed there, does
        not. It runs from the very folder its build installs to, in a mount
        namespace of its own where the test's prefix stands in that place."""
        self.system_prefix()
        cache = cmake_cache(build_folder())
        bindir = cache.get("CMAKE_INSTALL_BINDIR", "bin")
        if not os.path.isabs(bindir):
            bindir = os.path.join(cache["CMAKE_INSTALL_PREFIX"], bindir)
        if not os.path.isdir(bindir):
            self.skipTest(f"{bindir}, the build's install folder, does not exist here")
        # A chroot's root is no mount point, so its mounts cannot be made
        # private; where none is shared, nothing can leak out anyway.
        propagation = "private"
        if subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                          capture_output=True, timeout=60).returncode != 0:
            with open("/proc/self/mountinfo") as f:
                if "shared:" in f.read():
                    self.skipTest("no private mount namespace to be had here")
            propagation = "unchanged"
        home = tempfile.mkdtemp(prefix="wexa-root-home-")
        self.addCleanup(shutil.rmtree, home, True)
        code, said = self.run_and_close(
            ["unshare", "--mount", "--propagation", propagation, "sh", "-c",
             'mount --bind "$0" "$1" && exec "$1/wexa"', os.path.join(self.prefix, "bin"), bindir],
            {"HOME": home, "XDG_CONFIG_HOME": None})
        self.assertEqual(code, 0, said)
        self.assertEqual(said, "")
        saved = os.path.join(home, ".config", "wexa", "wexa.INI")
        self.assertTrue(os.path.isfile(saved), "root's per-user settings file")
        with open(saved) as f:
            self.assertIn("[Position]", f.read())
        self.assertEqual(files_under(self.prefix), INSTALLED, "nothing beside the program")
        self.assertFalse(os.path.exists(os.path.join(bindir, "wexa.INI")),
                         "nothing in the real install folder either")

if __name__ == "__main__":
    unittest.main()
