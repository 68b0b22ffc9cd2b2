"""tools/check-docs on a small tree of its own: each kind of name it checks,
found and missing, and what it must leave alone.

    python3 tests/docs/test_check_docs.py
"""
import os
import shutil
import tempfile
import unittest

import tool_script

check_docs = tool_script.load("check-docs")

TREE = {
    ".gitignore": "build*/\n",
    "shell/winmain.cpp": "int IdleCount;\nvoid TakeSample(HWND window) {}\n"
                        "struct GaugeWindow { void present(); };\n",
    "bench/results/cost-gauge-1.png": "",
    "tools/run": "#!/bin/sh\nexec taskset -c \"$WEXA_CPU\" wexa\n",
    "CMakeLists.txt": "project(x)\n",
    # A document's words are no source: only its headings count.
    "docs/other.md": "# Other\n\n## The program's folders\n\n## Power and `top`\n\n"
                     "## Twice\n\n## Twice\n\nOnlyInADocument\n",
}

# (what the README says, the problem expected, or None when it is fine)
CASES = [
    ("`shell/winmain.cpp`", None),
    ("`shell/`", None),
    ("`shell/winmian.cpp`", "no such file: shell/winmian.cpp"),
    ("`bench/results/cost-gauge-*.png`", None),
    ("`bench/results/memory-*.png`", "no such file: bench/results/memory-*.png"),
    ("`build/wexa.INI`", None),                       # the build's, not the tree's
    ("`./build-bench/wexa`", None),
    ("`/proc/stat` and `~/.config/wexa/wexa.INI` and `$XDG_RUNTIME_DIR/x`", None),
    ("`python3 shell/winmain.cpp --help`", None),
    ("`python3 shell/missing.py --help`", "no such file: shell/missing.py"),
    ("`(cd build && ../tools/missing)`", None),       # relative to a build folder
    ("`TakeSample()`", None),
    ("`GaugeWindow::present()`", None),
    ("`TakeSamples()`", "no function TakeSamples"),
    ("`IdleCount()`", "no function IdleCount"),       # a variable, never called
    ("`Gauge::present()`", "no Gauge in the sources"),
    ("`IdleCount` and `WEXA_CPU`", None),
    ("`IdleCounts`", "no IdleCounts in the sources"),
    ("`OnlyInADocument`", "no OnlyInADocument in the sources"),
    ("`taskset` and `top` and `-iconic` and `Key=Value`", None),   # words, options, text
    ("`CMakeLists.txt`", None),
    ("`CMakeList.txt`", "no file named CMakeList.txt"),
    ("    python3 tools/run --fast\n", None),
    ("    python3 tools/runner\n", "no such file: tools/runner"),
    ("```\nshell/winmain.cpp: TakeSample()\nshell/painter.cpp\n```\n", "no such file: shell/painter.cpp"),
    ("[other](docs/other.md)", None),
    ("[other](docs/another.md)", "link to a missing file: docs/another.md"),
    ("[folders](docs/other.md#the-programs-folders)", None),
    ("[top](docs/other.md#power-and-top)", None),
    ("[twice](docs/other.md#twice-1)", None),
    ("[thrice](docs/other.md#twice-2)", "no heading for the link docs/other.md#twice-2"),
    ("[up](#readme)", None),
    ("[down](#nowhere)", "no heading for the link #nowhere"),
    ("![picture](bench/results/cost-gauge-1.png)", None),
    ("[web](https://example.org/a/b)", None),
]


class CheckDocs(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="wexa-check-docs-")
        self.addCleanup(shutil.rmtree, self.root)
        for path, text in TREE.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)

    def problems(self, readme):
        with open(os.path.join(self.root, "README.md"), "w", encoding="utf-8") as f:
            f.write("# README\n\n" + readme + "\n")
        checker = check_docs.Checker(self.root)
        checker.check_document("README.md")
        return checker.problems

    def test_each_kind_of_name(self):
        for readme, expected in CASES:
            with self.subTest(readme=readme):
                problems = self.problems(readme)
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(expected, problems[0])

    def test_the_command_fails_on_a_problem_and_passes_without(self):
        with open(os.path.join(self.root, "README.md"), "w", encoding="utf-8") as f:
            f.write("# README\n\n`TakeSample()` in `shell/winmain.cpp`\n")
        self.assertEqual(check_docs.main(["check-docs", self.root]), 0)
        with open(os.path.join(self.root, "docs", "other.md"), "a", encoding="utf-8") as f:
            f.write("\n`shell/gone.cpp`\n")
        self.assertEqual(check_docs.main(["check-docs", self.root]), 1)


if __name__ == "__main__":
    unittest.main()
