#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Fails when a documentation page names a file, folder or identifier that
the source tree no longer has.

    check_names.py SOURCE_DIR PAGE...

Checked in each page: every code span (`...`), the code-like words of the
text diagrams (names with an underscore, an inner capital, a path or a
file extension) and every relative link. A path must exist in the tree
(<placeholder>, * and ... match any part of a name); a path outside the
tree's own folders (a bundle's Contents/..., a generated header) and a
compiler flag must at least be written somewhere in the sources; any other
name must be a whole word of the sources or the name of a source file
without its extension (a program named after its file). The sources are every text file
of the tree except the Markdown files, so that no page vouches for another.
"""
import fnmatch
import os
import re
import sys

SKIPPED_TOP = {".git", "build", "out", "dist", "demo"}
SKIPPED_ANYWHERE = {"__pycache__", "corpus"}
EXTENSIONS = ("c", "cpp", "h", "cmake", "sh", "py", "txt", "json", "in", "map", "exp", "def", "tbd", "md",
              "plist", "lua", "png", "vst3", "so")
FILE_LIKE = re.compile(r"^[\w.*<>…-]+\.(%s)$" % "|".join(EXTENSIONS))
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
CODE_LIKE = re.compile(r"_|[a-z][A-Z]|/|\.(%s)\b" % "|".join(EXTENSIONS))


class Tree:
    def __init__(self, root):
        self.root = root
        self.files = []  # relative paths, "/" separated
        self.dirs = set()
        self.words = set()
        texts = []
        for here, dirs, names in os.walk(root):
            rel = os.path.relpath(here, root).replace(os.sep, "/")
            rel = "" if rel == "." else rel
            dirs[:] = sorted(d for d in dirs if not (rel == "" and d in SKIPPED_TOP))
            for d in dirs:
                self.dirs.add(f"{rel}/{d}" if rel else d)
            # Named, but their contents (fuzzer seeds, caches) are no source.
            dirs[:] = [d for d in dirs if d not in SKIPPED_ANYWHERE]
            for name in sorted(names):
                path = f"{rel}/{name}" if rel else name
                self.files.append(path)
                # A program or target is often named after its source file.
                self.words.add(name.split(".")[0])
                if name.endswith(".md"):
                    continue
                with open(os.path.join(here, name), "rb") as f:
                    data = f.read()
                if b"\0" in data:
                    continue
                text = data.decode("utf-8", "replace")
                texts.append(text)
                self.words.update(IDENTIFIER.findall(text))
        self.text = "\n".join(texts)
        self.top = {p.split("/")[0] for p in self.files} | {d.split("/")[0] for d in self.dirs}

    def path_exists(self, path):
        pattern = re.sub(r"<[^>]*>|…", "*", path).rstrip("/")
        if not any(c in pattern for c in "*?["):
            return pattern in self.dirs or pattern in self.files
        return any(fnmatch.fnmatchcase(p, pattern) for p in self.files) or any(
            fnmatch.fnmatchcase(d, pattern) for d in self.dirs)

    def basename_exists(self, name):
        pattern = re.sub(r"<[^>]*>|…", "*", name)
        return any(fnmatch.fnmatchcase(p.rsplit("/", 1)[-1], pattern) for p in self.files)

    def has_word(self, word):
        if word.endswith(("_", "…", "*")):
            prefix = word.rstrip("…*")
            return any(w.startswith(prefix) for w in self.words)
        return word in self.words


def problem(tree, name):
    """None when the tree has name, else why not."""
    name = name.strip()
    if name.startswith("-"):
        return None if name in tree.text else "not written in any source"
    if "/" in name or FILE_LIKE.match(name):
        path = re.sub(r"(\(.*\)|\[.*\])$", "", name)
        first = path.split("/")[0]
        if "/" in path.rstrip("/") or first in tree.top:
            if tree.path_exists(path):
                return None
            if first in tree.top or first in ("", ".", ".."):
                return "no such file or folder"
        elif tree.basename_exists(path):
            return None
        return None if path in tree.text else "no such file, and not written in any source"
    for match in re.finditer(r"[A-Za-z_][A-Za-z0-9_]*[…*]?", name):
        word = match.group(0)
        if len(word.rstrip("…*")) < 2:
            continue
        if not tree.has_word(word):
            return f"no word {word} in the sources"
    return None


def names_in(page_text):
    """(line, name) for every name the page gives."""
    found = []
    fenced = re.compile(r"^```[^\n]*\n(.*?)^```", re.S | re.M)
    prose = page_text
    for block in fenced.finditer(page_text):
        start = page_text.count("\n", 0, block.start(1)) + 1
        for offset, line in enumerate(block.group(1).splitlines()):
            for token in re.split(r"[\s(),;:·→←►◄▲▼=?]+", line):
                token = token.strip(".[]0123456789'\"")
                token = re.sub(r"\[.*$", "", token)
                if token and CODE_LIKE.search(token) and IDENTIFIER.search(token):
                    found.append((start + offset, token))
        prose = prose.replace(block.group(0), "\n" * block.group(0).count("\n"))
    for span in re.finditer(r"`([^`]+)`", prose):
        line = prose.count("\n", 0, span.start()) + 1
        for part in span.group(1).split():
            found.append((line, part))
    for link in re.finditer(r"\]\(([^)#]+)(#[^)]*)?\)", prose):
        if "://" not in link.group(1):
            found.append((prose.count("\n", 0, link.start()) + 1, "link:" + link.group(1)))
    return found


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    tree = Tree(os.path.abspath(argv[1]))
    failures = []
    checked = 0
    for page in argv[2:]:
        with open(page, encoding="utf-8") as f:
            text = f.read()
        rel = os.path.relpath(os.path.abspath(page), tree.root).replace(os.sep, "/")
        for line, name in names_in(text):
            checked += 1
            if name.startswith("link:"):
                target = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(page)), name[5:]))
                why = None if os.path.exists(target) else "the link leads nowhere"
                name = name[5:]
            else:
                why = problem(tree, name)
            if why:
                failures.append(f"{rel}:{line}: {name}: {why}")
    for failure in failures:
        print(failure)
    print(f"{checked} names checked in {len(argv) - 2} page(s), {len(failures)} not found")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
