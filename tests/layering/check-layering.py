#!/usr/bin/env python3
"""Checks that every #include "folder/File.h" under src/ stays within its own
CMake target or reaches a target that the including target links, directly or
through the targets it links.

Usage: check-layering.py SRC_DIR TARGETS_TSV
TARGETS_TSV holds one line a target: folder, target name, linked libraries
(separated by ';'), as tests/layering/CMakeLists.txt writes it.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_targets(tsv):
    folder_target, links = {}, {}
    for line in pathlib.Path(tsv).read_text().splitlines():
        folder, target, linked = (line.split("\t") + [""])[:3]
        folder_target[folder] = target
        links[target] = {name for name in linked.split(";") if name}
    return folder_target, links


def reachable(target, links):
    seen, todo = set(), [target]
    while todo:
        name = todo.pop()
        if name not in seen:
            seen.add(name)
            todo.extend(links.get(name, ()))
    return seen


def main(src, tsv):
    src = pathlib.Path(src)
    folder_target, links = read_targets(tsv)
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.parent.relative_to(src).as_posix()
        if folder not in folder_target:
            faults.append(f"{path}: its folder is no target of its own")
            continue
        target = folder_target[folder]
        allowed = reachable(target, links)
        for included in INCLUDE.findall(path.read_text(errors="replace")):
            owner = folder_target.get(pathlib.PurePosixPath(included).parent.as_posix())
            if owner is None:
                faults.append(f"{path}: includes \"{included}\", which no target owns")
            elif owner not in allowed:
                faults.append(f"{path}: includes \"{included}\" of {owner}, "
                              f"which {target} does not link")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} include(s) across the layering" if faults else "layering holds")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
