#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Fails when a link or image in the README, the changelog or a page of
docs/ points nowhere: a relative path that is not in the tree, or an
anchor (#...) that no heading of the page it names gives, as headings are
turned into anchors when the page is shown (lower case, punctuation but
hyphens and underscores dropped, spaces made hyphens). Links to other
sites are not followed.

    check_links.py SOURCE_DIR
"""
import glob
import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^```.*?^```", re.M | re.S)


def pages(root):
    found = [os.path.join(root, n) for n in ("README.md", "CHANGELOG.md")]
    return found + sorted(glob.glob(os.path.join(root, "docs", "*.md")))


def text_of(path):
    """The page without its fenced blocks and code spans, where a bracket
    is code, not a link."""
    with open(path, encoding="utf-8") as f:
        text = FENCE.sub("", f.read())
    return re.sub(r"`[^`\n]*`", "", text)


def anchors(path):
    with open(path, encoding="utf-8") as f:
        text = FENCE.sub("", f.read())
    found, seen = set(), {}
    for heading in re.findall(r"^#{1,6}\s+(.*?)\s*$", text, re.M):
        slug = re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-")
        found.add(f"{slug}-{seen[slug]}" if slug in seen else slug)
        seen[slug] = seen.get(slug, 0) + 1
    return found


def faults(root):
    bad = []
    for page in pages(root):
        if not os.path.isfile(page):
            bad.append(f"{os.path.relpath(page, root)}: missing")
            continue
        for target in LINK.findall(text_of(page)):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            named = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            where = os.path.relpath(page, root)
            if not os.path.exists(named):
                bad.append(f"{where}: {target}: no such file")
            elif anchor and (not named.endswith(".md") or anchor not in anchors(named)):
                bad.append(f"{where}: {target}: no heading gives #{anchor}")
    return bad


def main():
    bad = faults(os.path.abspath(sys.argv[1]))
    for line in bad:
        print(line)
    if bad:
        sys.exit(1)
    print("every link of the README, the changelog and docs/ points to what is there")


if __name__ == "__main__":
    main()
