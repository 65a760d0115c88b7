#!/usr/bin/env python3
"""Fails when a source includes a header of a library its target does not link.

Every target has the project root on its include path, so the compiler finds any header of the
project from anywhere; this check puts back the boundary the build means. The build writes a map
of its targets at configure time (cmake/OstraIncludeMap.cmake): each target's folder, sources and
links, and the folders of the root list in dependency order. The check then holds three rules:

1. A target may include a header only when a library it links (directly, or through the public
   links of what it links) owns that header. Headers of the target's own folder are always
   fine, and so are headers under tests/ that no library owns (a test folder's own helpers).
   Headers included by headers are followed: the target compiles them too.
2. A library links only libraries of its own folder or of folders before it in the root list.
3. The links form no cycle.

A header belongs to the libraries that list it or its source twin (Name.cpp for Name.h and
Name_p.h); a header without either belongs to the libraries of its folder, the nearest folder
above it with a CMakeLists.txt. A folder with a CMakeLists.txt that defines no target in this
configuration (the Qt display in a build without Qt) is not built, and its headers are not
checked.

Usage: check-includes.py MAP.json
Exit code 0 when every rule holds, 1 with one line per violation otherwise, 2 on a bad map.
"""

import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
HEADER_SUFFIXES = (".h", ".hpp", ".inc", ".def")
SOURCE_SUFFIXES = (".cpp", ".cc", ".c")
LIBRARY_TYPES = ("STATIC_LIBRARY", "SHARED_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY",
                 "INTERFACE_LIBRARY")


class Project:
    def __init__(self, data):
        self.root = os.path.realpath(data["root"])
        self.layers = data["layers"]
        self.targets = data["targets"]
        for target in self.targets.values():
            target["sources"] = [self.absolute(s) for s in target["sources"]]
        self.owners = self.header_owners()
        self.closures = {name: self.include_closure(name) for name in self.targets}
        self.folder_cache = {}
        self.target_dirs = {self.absolute(t["dir"]) for t in self.targets.values()}

    def absolute(self, path):
        return os.path.realpath(path if os.path.isabs(path) else os.path.join(self.root, path))

    def relative(self, path):
        if path == self.root or path.startswith(self.root + os.sep):
            return os.path.relpath(path, self.root)
        return path

    def is_library(self, name):
        return self.targets[name]["type"] in LIBRARY_TYPES

    def header_owners(self):
        owners = {}
        for name, target in self.targets.items():
            if not self.is_library(name):
                continue
            for source in target["sources"]:
                stem, suffix = os.path.splitext(source)
                if suffix in HEADER_SUFFIXES:
                    owners.setdefault(source, set()).add(name)
                elif suffix in SOURCE_SUFFIXES:
                    for header in (stem + ".h", stem + "_p.h"):
                        owners.setdefault(header, set()).add(name)
        return owners

    def include_closure(self, name):
        # What a target's sources may use: its own links, and what those pass on publicly.
        seen = set()
        pending = [link for link in self.targets[name]["links"] if link in self.targets]
        while pending:
            link = pending.pop()
            if link in seen:
                continue
            seen.add(link)
            pending.extend(l for l in self.targets[link]["interface_links"] if l in self.targets)
        seen.add(name)
        return seen

    def folder_of(self, path):
        """The nearest folder at or above the file's own that has a CMakeLists.txt."""
        directory = os.path.dirname(path)
        if directory in self.folder_cache:
            return self.folder_cache[directory]
        folder = directory
        while folder.startswith(self.root) and not os.path.isfile(os.path.join(folder, "CMakeLists.txt")):
            folder = os.path.dirname(folder)
        self.folder_cache[directory] = folder
        return folder

    def owners_of(self, header):
        if header in self.owners:
            return self.owners[header]
        folder = self.folder_of(header)
        return {name for name, t in self.targets.items()
                if self.is_library(name) and self.absolute(t["dir"]) == folder}

    def layer_of(self, name):
        directory = self.targets[name]["dir"]
        best = None
        for index, layer in enumerate(self.layers):
            if directory == layer or directory.startswith(layer + "/"):
                if best is None or len(layer) > len(self.layers[best]):
                    best = index
        return best


def read_includes(path, cache):
    if path not in cache:
        found = []
        try:
            with open(path, encoding="utf-8", errors="replace") as text:
                for line in text:
                    match = INCLUDE.match(line)
                    if match:
                        found.append(match.group(1))
        except OSError:
            pass
        cache[path] = found
    return cache[path]


_resolved = {}


def resolve(project, including, name):
    # Quoted includes: the including file's folder first, then the project root.
    key = (os.path.dirname(including), name)
    if key not in _resolved:
        _resolved[key] = None
        for base in (key[0], project.root):
            candidate = os.path.realpath(os.path.join(base, name))
            if os.path.isfile(candidate):
                _resolved[key] = candidate
                break
    return _resolved[key]


def check_target(project, name, cache, problems):
    target = project.targets[name]
    own_dir = project.absolute(target["dir"])
    allowed = project.closures[name]
    tests_dir = os.path.join(project.root, "tests")
    # One line per target and missing library: the first include that needs it, and how many more.
    found = {}
    for source in target["sources"]:
        visited = set()
        pending = [(source, [])]
        while pending:
            path, chain = pending.pop()
            for spelled in read_includes(path, cache):
                header = resolve(project, path, spelled)
                if header is None or not header.startswith(project.root + os.sep) or header in visited:
                    continue
                visited.add(header)
                folder = project.folder_of(header)
                owners = project.owners_of(header)
                if folder == own_dir or owners & allowed:
                    pending.append((header, chain + [header]))
                    continue
                if not owners and (header.startswith(tests_dir + os.sep) or folder not in project.target_dirs):
                    continue
                # What the header includes in turn is its library's business.
                key = tuple(sorted(owners))
                if key in found:
                    found[key][1].add(header)
                    continue
                via = "".join(" via " + project.relative(h) for h in chain)
                if owners:
                    what = (f"a header of {' or '.join(key)}, but {name} does not link "
                            f"{'it' if len(key) == 1 else 'any of them'}")
                else:
                    what = f"a header no library owns (in {project.relative(folder)}), for {name}"
                found[key] = [f"{project.relative(source)}{via}: includes {spelled}, {what}", {header}]
    for line, headers in found.values():
        more = len(headers) - 1
        problems.append(line + (f" (and {more} more of its headers)" if more else ""))


def check_links(project, problems):
    for name, target in project.targets.items():
        layer = project.layer_of(name)
        for link in target["links"] + target["interface_links"] + target.get("link_only", []):
            if link not in project.targets or link == name:
                continue
            link_layer = project.layer_of(link)
            if layer is not None and link_layer is not None and link_layer > layer:
                problems.append(
                    f"{name} ({project.layers[layer]}) links {link} of {project.layers[link_layer]}, "
                    f"a folder later in the root list")


def check_cycles(project, problems):
    edges = {name: sorted({l for l in t["links"] + t["interface_links"] + t.get("link_only", [])
                           if l in project.targets and l != name})
             for name, t in project.targets.items()}
    state = {}
    reported = set()

    def visit(name, path):
        state[name] = "open"
        for link in edges[name]:
            if state.get(link) == "open":
                cycle = path[path.index(link):] + [link]
                key = frozenset(cycle)
                if key not in reported:
                    reported.add(key)
                    problems.append("link cycle: " + " -> ".join(cycle))
            elif link not in state:
                visit(link, path + [link])
        state[name] = "done"

    for name in sorted(edges):
        if name not in state:
            visit(name, [name])


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-3], file=sys.stderr)
        return 2
    try:
        with open(argv[1], encoding="utf-8") as text:
            project = Project(json.load(text))
    except (OSError, ValueError, KeyError) as error:
        print(f"check-includes: cannot read the target map {argv[1]}: {error}", file=sys.stderr)
        return 2
    problems = []
    cache = {}
    for name in sorted(project.targets):
        check_target(project, name, cache, problems)
    check_links(project, problems)
    check_cycles(project, problems)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-includes: {len(problems)} violation(s). Link the library that owns the header "
              f"(or move the code where it belongs); a library links only folders before its own "
              f"in the root CMakeLists.txt.")
        return 1
    print(f"check-includes: {len(project.targets)} targets, every include within their links.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
