"""tools/check-includes on small trees of its own: each include the rule
allows passes, each it forbids is named, and the command fails on one.

    python3 tests/docs/test_check_includes.py
"""
import contextlib
import io
import os
import shutil
import tempfile
import unittest

import tool_script

check_includes = tool_script.load("check-includes")

# The toolkits' headers, joined here so that this file holds no include of
# them itself.
FLTK = "<" + "FL/Fl.H>"
XLIB = "<" + "X11/Xlib.h>"
INCLUDE = "#" + "include "

CLEAN = {
    "shell/winmain.cpp": '#include "shell/shell.h"\n#include <cstring>\n'
                         '#include "platform/user.h"\n#include "settings/settings_store.h"\n',
    "resources/ekg_icon.cpp": '#include "resources/ekg.xpm"\n',
    "platform/core/user_windows.cpp": '#include <sys/stat.h>\n#include "platform/core/internal.h"\n'
                                      '#include "platform/user.h"\n',
    "platform/desktop/desktop_windows.cpp": INCLUDE + FLTK + "\n" + INCLUDE + XLIB + "\n",
    # Not the program's and not the platform's: no rule.
    "tests/program/test_winmain.cpp": '#include "platform/core/events.h"\n#include <unistd.h>\n',
    "build/shell/winmain.cpp": '#include "platform/core/internal.h"\n',
}

# (file, an include it adds, the problem expected)
BREAKS = [
    ("settings/settings_file.cpp", "#include <sys/stat.h>",
     "settings/settings_file.cpp:1: not the standard library: <sys/stat.h>"),
    ("shell/winmain.cpp", '#include "platform/core/internal.h"',
     'shell/winmain.cpp:1: the platform\'s inside: "platform/core/internal.h"'),
    ("dialogs/about_box.h", '  #  include "tests/scratch_files.h"',
     "dialogs/about_box.h:1: neither the platform's public headers nor the program's: "
     '"tests/scratch_files.h"'),
    ("display/graph_painter.cpp", INCLUDE + FLTK,
     "display/graph_painter.cpp:1: not the standard library: " + FLTK),
    ("platform/core/user_paint.cpp", INCLUDE + XLIB,
     "platform/core/user_paint.cpp:1: FLTK or Xlib outside platform/desktop/: " + XLIB),
    ("platform/core/resource_lookup.cpp", '#include "resources/resource_ids.h"',
     'platform/core/resource_lookup.cpp:1: a program header in the platform: "resources/resource_ids.h"'),
    ("platform/entry/main.cpp", "#include <shell/shell.h>",
     "platform/entry/main.cpp:1: a program header in the platform: <shell/shell.h>"),
]


class CheckIncludesTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check-includes-")
        self.addCleanup(shutil.rmtree, self.root)
        for name, text in CLEAN.items():
            self.write(name, text)

    @staticmethod
    def read(path):
        with open(path) as f:
            return f.read()

    def run_command(self):
        with contextlib.redirect_stdout(io.StringIO()):
            return check_includes.main(["check-includes", self.root])

    def write(self, name, text):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def test_a_tree_that_keeps_the_rule_passes(self):
        self.assertEqual(check_includes.problems(self.root), [])
        self.assertEqual(self.run_command(), 0)

    def test_each_broken_rule_is_named_and_fails_the_command(self):
        for name, include, expected in BREAKS:
            with self.subTest(include=include, file=name):
                path = os.path.join(self.root, name)
                kept = self.read(path) if os.path.exists(path) else None
                self.write(name, include + "\n" + (kept or ""))
                self.assertEqual(check_includes.problems(self.root), [expected])
                self.assertEqual(self.run_command(), 1)
                if kept is None:
                    os.remove(path)
                else:
                    self.write(name, kept)


if __name__ == "__main__":
    unittest.main()
