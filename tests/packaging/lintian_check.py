# SPDX-License-Identifier: MIT
"""lintian over the Debian packages: every tag it reports (at every level,
pedantic included) must be explained in packaging/debian/lintian-tags.txt,
and every tag explained there must still be reported, so the list stays
true.

lintian_check.py EXPLAINED DEB..."""

import re
import subprocess
import sys


def explained(path):
    """{(package, tag)} from lines 'PACKAGE TAG: why'."""
    found = set()
    with open(path) as f:
        for line in f:
            m = re.match(r"^([a-z0-9.+-]+) ([a-z0-9-]+):", line)
            if m:
                found.add((m.group(1), m.group(2)))
    return found


def main():
    path, debs = sys.argv[1], sys.argv[2:]
    result = subprocess.run(["lintian", "--display-info", "--pedantic", "--display-experimental", *debs],
                            capture_output=True, text=True)
    reported = set()
    for line in result.stdout.splitlines():
        m = re.match(r"^[EWIPX]: ([a-z0-9.+-]+)(?: [a-z]+)?: ([a-z0-9-]+)", line)
        if m:
            reported.add((m.group(1), m.group(2)))
    if result.returncode not in (0, 1) or not debs:
        sys.exit(f"lintian failed ({result.returncode}):\n{result.stderr}")
    known = explained(path)
    failures = [f"lintian reports {p}: {t}, which {path} does not explain" for p, t in sorted(reported - known)]
    failures += [f"{path} explains {p}: {t}, which lintian no longer reports" for p, t in sorted(known - reported)]
    print(result.stdout, end="")
    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print(f"lintian: {len(debs)} packages, {len(reported)} tags, each explained in {path}")


if __name__ == "__main__":
    main()
