#!/usr/bin/env python3
"""The include check against small trees: a clean one, and each kind of wrong-way include or link.

Usage: check_includes_test.py CHECKER
Each case builds its tree and target map in a fresh directory below the current one (the test's
own build folder), runs the checker on it and compares its exit code and the lines it prints.
"""

import copy
import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = None

# A project of four libraries in dependency order and one test program. Each file's text is its
# include lines; a folder's CMakeLists.txt is written for every folder named here.
FILES = {
    "base/Base.h": [],
    "base/Base.cpp": ["base/Base.h"],
    "ui/Window.h": ["base/Base.h"],
    "ui/Window.cpp": ["ui/Window.h"],
    "qt/QtWindow.h": [],
    "tools/Tool.h": [],
    "tools/main.cpp": ["tools/Tool.h"],
    "wizard/Page.h": ["ui/Window.h"],
    "wizard/Page.cpp": ["wizard/Page.h"],
    "wizard/Launcher.h": [],
    "procedures/Procedure.h": ["wizard/Launcher.h"],
    "procedures/Procedure.cpp": ["procedures/Procedure.h", "wizard/Page.h"],
    "tests/wizard/Helper.h": [],
    "tests/wizard/PageTest.cpp": ["wizard/Page.h", "Helper.h", "tests/wizard/Helper.h"],
}

TARGETS = {
    "base": {"dir": "base", "sources": ["base/Base.cpp"], "links": [], "interface_links": []},
    "ui": {"dir": "ui", "sources": ["ui/Window.cpp"], "links": ["base"], "interface_links": ["base"]},
    "wizard": {"dir": "wizard", "sources": ["wizard/Page.cpp", "wizard/Launcher.h"], "links": ["ui"],
               "interface_links": ["ui"]},
    "procedures": {"dir": "procedures", "sources": ["procedures/Procedure.cpp"], "links": ["wizard"],
                   "interface_links": ["wizard"]},
    "tool": {"dir": "tools", "type": "EXECUTABLE", "sources": ["tools/main.cpp"], "links": [],
             "interface_links": []},
    "page_test": {"dir": "tests/wizard", "type": "EXECUTABLE", "sources": ["tests/wizard/PageTest.cpp"],
                  "links": ["wizard"], "interface_links": []},
}

LAYERS = ["base", "ui", "qt", "wizard", "procedures", "tools", "tests"]


def add_include(files, path, header):
    files[path] = files[path] + [header]


def base_inside_ui(files):
    # The window uses the base in its source only, as a private link allows.
    files["ui/Window.h"] = []
    add_include(files, "ui/Window.cpp", "base/Base.h")
    add_include(files, "wizard/Page.cpp", "base/Base.h")


def private_base(targets):
    targets["ui"]["interface_links"] = []
    targets["ui"]["link_only"] = ["base"]


# name: (change to the files, change to the targets, expected exit code, expected lines)
CASES = {
    "a clean tree passes": (None, None, 0, ["every include within their links"]),
    "a header of a library linked through public links passes": (
        lambda f: add_include(f, "wizard/Page.cpp", "base/Base.h"), None, 0, []),
    "a folder that builds nothing in this configuration is not checked": (
        lambda f: add_include(f, "ui/Window.cpp", "qt/QtWindow.h"), None, 0, []),
    "the wizard including a procedures header fails": (
        lambda f: add_include(f, "wizard/Page.cpp", "procedures/Procedure.h"), None, 1,
        ["wizard/Page.cpp: includes procedures/Procedure.h, a header of procedures, "
         "but wizard does not link it"]),
    "a wrong-way include inside a header fails for every target that compiles it": (
        lambda f: add_include(f, "wizard/Page.h", "procedures/Procedure.h"), None, 1,
        ["wizard/Page.cpp via wizard/Page.h: includes procedures/Procedure.h, a header of procedures, "
         "but wizard does not link it",
         "tests/wizard/PageTest.cpp via wizard/Page.h: includes procedures/Procedure.h, a header of "
         "procedures, but page_test does not link it"]),
    "a library linked privately passes on no headers": (
        base_inside_ui, private_base, 1,
        ["wizard/Page.cpp: includes base/Base.h, a header of base, but wizard does not link it"]),
    "a header of a program's folder belongs to no library": (
        lambda f: add_include(f, "ui/Window.cpp", "tools/Tool.h"), None, 1,
        ["ui/Window.cpp: includes tools/Tool.h, a header no library owns (in tools), for ui"]),
    "the wizard linking the procedures is a cycle and a link against the order": (
        None, lambda t: t["wizard"]["links"].append("procedures"), 1,
        ["link cycle: wizard -> procedures -> wizard",
         "wizard (wizard) links procedures of procedures, a folder later in the root list"]),
}


def write_tree(root, files, targets):
    folders = {os.path.dirname(path) for path in files} | {t["dir"] for t in targets.values()}
    for folder in folders | {""}:
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        with open(os.path.join(root, folder, "CMakeLists.txt"), "w") as text:
            text.write("# fixture\n")
    for path, includes in files.items():
        with open(os.path.join(root, path), "w") as text:
            text.write("#pragma once\n" + "".join(f'#include "{h}"\n' for h in includes))
    entries = {}
    for name, target in targets.items():
        entries[name] = {"type": target.get("type", "STATIC_LIBRARY"), "dir": target["dir"],
                         "links": target["links"], "interface_links": target["interface_links"],
                         "link_only": target.get("link_only", []),
                         "sources": [os.path.join(root, s) for s in target["sources"]]}
    map_path = os.path.join(root, "map.json")
    with open(map_path, "w") as text:
        json.dump({"root": root, "layers": LAYERS, "targets": entries}, text)
    return map_path


class IncludeCheckTest(unittest.TestCase):
    def test_cases(self):
        for name, (change_files, change_targets, expected_code, expected_lines) in CASES.items():
            with self.subTest(name), tempfile.TemporaryDirectory(dir=os.getcwd()) as root:
                files = copy.deepcopy(FILES)
                targets = copy.deepcopy(TARGETS)
                if change_files:
                    change_files(files)
                if change_targets:
                    change_targets(targets)
                run = subprocess.run([sys.executable, CHECKER, write_tree(root, files, targets)],
                                     capture_output=True, text=True, timeout=30)
                self.assertEqual(run.returncode, expected_code, run.stdout + run.stderr)
                for line in expected_lines:
                    self.assertIn(line, run.stdout)
                violations = [l for l in run.stdout.splitlines() if not l.startswith("check-includes:")]
                self.assertEqual(len(violations), 0 if expected_code == 0 else len(expected_lines),
                                 run.stdout)

    def test_unreadable_map_is_an_error_of_its_own(self):
        with tempfile.TemporaryDirectory(dir=os.getcwd()) as root:
            broken = os.path.join(root, "map.json")
            with open(broken, "w") as text:
                text.write("{ not json")
            run = subprocess.run([sys.executable, CHECKER, broken], capture_output=True, text=True,
                                 timeout=30)
            self.assertEqual(run.returncode, 2)
            self.assertIn("cannot read the target map", run.stderr)


if __name__ == "__main__":
    CHECKER = sys.argv.pop(1)
    unittest.main()
