# SPDX-License-Identifier: MIT
"""check_release.py's reading of the documents in an archive, against small
archives made here with packaging/archive.py (no release build): the
project's README, CHANGELOG.md and docs/ pass; an archive without docs/
fails with each missing page named and each README link to it; a page's
link to a file the archive lacks fails, whatever the link's form, while
URLs, anchors and links inside code are left alone.

check_release_test.py SCRATCH"""

import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, os.pardir, os.pardir)
sys.path.insert(0, HERE)
import check_release  # noqa: E402

VERSION = "9.9.9"
TOP = f"velmorin_iir1-{VERSION}-linux-x86_64-aarch64"

# A page with a link of each form, those marked "gone" to files the archive lacks.
PAGE = """# Probe
[fine](docs/a.md#a-heading) ![picture](docs/p.png "its title") [url](https://example.org/x.md)
[anchor](#probe) [gone inline](gone-inline.md) ![gone image](docs/gone.png)
[out of the archive](../outside.md) <img src="docs/gone-html.png">
`[in code](code-span.md)`

```
[in a fenced block](fenced.md)
```

[ref]: docs/gone-reference.md
"""


def archive(scratch, kind, files):
    """An archive of the folder TOP holding files {path: bytes}."""
    stage = os.path.join(scratch, kind, TOP)
    for path, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(stage, path)), exist_ok=True)
        with open(os.path.join(stage, path), "wb") as f:
            f.write(data)
    out = os.path.join(scratch, kind, f"{TOP}.{kind}")
    subprocess.run([sys.executable, os.path.join(SOURCE, "packaging", "archive.py"), kind, out, stage, "0"],
                   check=True)
    return out


def document_failures(path):
    """check_release.py's failures for the archive that concern documents."""
    failures = check_release.check(path, VERSION, {}, {}, {})
    return [f for f in failures if ".vst3" not in f and "moduleinfo" not in f]


def main():
    scratch = sys.argv[1]
    shutil.rmtree(scratch, ignore_errors=True)
    problems = []
    project = {}
    for d in check_release.shipped_documents():
        with open(os.path.join(SOURCE, d), "rb") as f:
            project[d] = f.read()
    if "docs/iir1-render.md" not in project or "CHANGELOG.md" not in project:
        problems.append(f"the shipped documents miss pages: {sorted(project)}")

    whole = document_failures(archive(os.path.join(scratch, "whole"), "tar.gz", project))
    if whole:
        problems.append("the project's documents fail:\n  " + "\n  ".join(whole))

    without = {d: data for d, data in project.items() if not d.startswith("docs/")}
    got = set(document_failures(archive(os.path.join(scratch, "without-docs"), "zip", without)))
    base = f"{TOP}.zip"
    wanted = {f"{base}: missing {TOP}/{d}" for d in project if d.startswith("docs/")}
    wanted |= {f"{base}: {TOP}/README.md links to {t}, which is not in the archive"
               for t in check_release.relative_links(project["README.md"].decode()) if t.startswith("docs/")}
    if not wanted <= got:
        problems.append("without docs/, not reported:\n  " + "\n  ".join(sorted(wanted - got)))

    pages = {"PAGE.md": PAGE.encode(), "docs/a.md": b"[back](../PAGE.md)\n", "docs/p.png": b"\x89PNG"}
    found = check_release.members(archive(os.path.join(scratch, "links"), "tar.gz", pages))
    got = [f.split(" links to ", 1)[1].split(",", 1)[0] for f in check_release.link_faults("a", TOP, found)]
    wanted = ["gone-inline.md", "docs/gone.png", "../outside.md", "docs/gone-html.png", "docs/gone-reference.md"]
    if sorted(got) != sorted(wanted):
        problems.append(f"the links found missing are {sorted(got)}, not {sorted(wanted)}")

    for p in problems:
        print("FAIL", p)
    if problems:
        sys.exit(1)
    print("check_release.py: the project's documents pass, missing pages and dead links fail")


if __name__ == "__main__":
    main()
