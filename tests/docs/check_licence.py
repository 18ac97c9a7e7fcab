#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Fails unless the tree says its licence everywhere it should: LICENSE at
the top is the MIT licence of the Velmorin authors, packaging/debian/copyright
gives the same text as Expat for the whole tree, and every tracked source,
build file and script carries the comment line

    SPDX-License-Identifier: MIT

on its first line, or on its second after a #! line.

    check_licence.py SOURCE_DIR

The tracked files are git's (git ls-files) in a checkout, else every file
below SOURCE_DIR but the build and output folders. Every one needs the line
but the kinds in WITHOUT, files that cannot hold a comment or that are
data, documents and fixed formats rather than sources.
"""
import fnmatch
import os
import re
import subprocess
import sys

LINE = "SPDX-License-Identifier: MIT"
WITHOUT = {
    "LICENSE": "the licence itself",
    "*.md": "documents",
    "*.json": "JSON has no comments",
    "*.png": "an image",
    "*.txt": "data read line by line (CMakeLists.txt excepted)",
    "fuzz/corpus/*": "the fuzzers' seed inputs, bytes",
    "packaging/debian/changelog": "Debian's format, no comments",
    "packaging/debian/copyright": "Debian's format; says the licence in full",
    "packaging/debian/*.control": "Debian's format, no comments",
    "packaging/macos/PkgInfo": "eight bytes a bundle's format fixes",
    "packaging/macos/Info.plist.in": "the bundles' property list, written into each as it is",
    "*.tbd": "a text stub of Apple's library, read by the linker",
}
NEEDED = {"CMakeLists.txt"}
SKIPPED_TOP = {".git", "build", "out", "dist", "demo"}
# The MIT licence's two paragraphs and the disclaimer, with its copyright line.
COPYRIGHT = re.compile(r"^Copyright \(c\) 2026(-\d{4})? the Velmorin authors$", re.M)
MIT_WORDS = ("Permission is hereby granted, free of charge, to any person obtaining a copy",
             "The above copyright notice and this permission notice shall be included in all",
             'THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR')


def tracked(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True)
    if listed.returncode == 0:
        return sorted(p for p in listed.stdout.decode().split("\0") if p)
    found = []
    for here, dirs, names in os.walk(root):
        rel = os.path.relpath(here, root).replace(os.sep, "/")
        rel = "" if rel == "." else rel
        dirs[:] = sorted(d for d in dirs if not (rel == "" and d in SKIPPED_TOP) and d != "__pycache__")
        found += [f"{rel}/{n}" if rel else n for n in names]
    return sorted(found)


def needs_line(path):
    name = os.path.basename(path)
    if name in NEEDED:
        return True
    return not any(fnmatch.fnmatch(path, p) or fnmatch.fnmatch(name, p) for p in WITHOUT)


def has_line(root, path):
    with open(os.path.join(root, path), "rb") as f:
        head = f.read(400).decode("utf-8", "replace").split("\n")
    lines = head[1:2] if head[0].startswith("#!") else head[:1]
    return any(LINE in line for line in lines)


def licence_faults(root):
    failures = []
    try:
        with open(os.path.join(root, "LICENSE")) as f:
            licence = f.read()
        with open(os.path.join(root, "packaging", "debian", "copyright")) as f:
            debian = f.read()
    except OSError as e:
        return [f"{e.filename}: {e.strerror}"]
    if not licence.startswith("MIT License\n") or not COPYRIGHT.search(licence):
        failures.append("LICENSE is not the MIT licence of the Velmorin authors")
    failures += [f"LICENSE lacks the MIT licence's words {w!r}" for w in MIT_WORDS if w not in licence]
    # The Expat text of the copyright file, its lines after a space and
    # empty lines as " .", must be LICENSE's after the copyright line.
    body = licence[COPYRIGHT.search(licence).end():].strip("\n") if COPYRIGHT.search(licence) else ""
    expat = "\n".join(" " + line if line else " ." for line in body.split("\n"))
    if "Files: *\n" not in debian or "\nLicense: Expat\n" not in debian:
        failures.append("packaging/debian/copyright does not put the whole tree (Files: *) under License: Expat")
    if f"License: Expat\n{expat}\n" not in debian:
        failures.append("packaging/debian/copyright's Expat text is not LICENSE's")
    if not re.search(r"^Copyright: 2026(-\d{4})? the Velmorin authors$", debian, re.M):
        failures.append("packaging/debian/copyright does not name the Velmorin authors as LICENSE does")
    return failures


def main():
    root = sys.argv[1]
    files = tracked(root)
    failures = licence_faults(root)
    unmarked = [p for p in files if needs_line(p) and not has_line(root, p)]
    failures += [f"{p}: no '{LINE}' line at its top (first line, or second after #!)" for p in unmarked]
    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print(f"licence: LICENSE and packaging/debian/copyright agree; {sum(map(needs_line, files))} of "
          f"{len(files)} files are sources, build files or scripts, each with its SPDX line")


if __name__ == "__main__":
    main()
