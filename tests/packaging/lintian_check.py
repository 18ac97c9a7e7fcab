# SPDX-License-Identifier: MIT
"""lintian over the Debian packages: every tag it reports (at every level,
pedantic included) must be explained in packaging/debian/lintian-tags.txt,
and every tag explained there must still be reported, so the list stays
true.

lintian's exit status, as lintian(1) documents it: 0 normal operation, 1 a
run-time error (the message on stderr), 2 a finding at a level given to
--fail-on. Every level is given, so 2 means tags were reported and 0 that
none were; anything else, or a lintian that cannot be started, fails.

lintian_check.py EXPLAINED DEB..."""

import re
import subprocess
import sys

LEVELS = "error,warning,info,pedantic,experimental"
TAG_LINE = re.compile(r"^[EWIPX]: ([a-z0-9.+-]+)(?: [a-z]+)?: ([a-z0-9-]+)")


def explained(path):
    """{(package, tag)} from lines 'PACKAGE TAG: why'."""
    found = set()
    with open(path) as f:
        for line in f:
            m = re.match(r"^([a-z0-9.+-]+) ([a-z0-9-]+):", line)
            if m:
                found.add((m.group(1), m.group(2)))
    return found


def run_lintian(debs):
    """lintian's result, or the step's failure when it cannot run."""
    command = ["lintian", "--display-info", "--pedantic", "--display-experimental", "--fail-on", LEVELS, *debs]
    try:
        return subprocess.run(command, capture_output=True, text=True)
    except OSError as e:
        sys.exit(f"FAIL lintian cannot be run: {e}")


def reported_tags(result):
    """{(package, tag): [lintian's lines]} from lintian's output, failing
    the step on a run-time error or on an exit status its output does not
    explain."""
    reported = {}
    for line in result.stdout.splitlines():
        m = TAG_LINE.match(line)
        if m:
            reported.setdefault((m.group(1), m.group(2)), []).append(line)
    if result.returncode not in (0, 2):
        sys.exit(f"FAIL lintian could not check the packages (exit status {result.returncode}):\n"
                 f"{result.stdout}{result.stderr}")
    if (result.returncode == 2) != bool(reported):
        sys.exit(f"FAIL lintian's exit status {result.returncode} does not match the "
                 f"{len(reported)} tags read from its output:\n{result.stdout}{result.stderr}")
    return reported


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: lintian_check.py EXPLAINED DEB...")
    path, debs = sys.argv[1], sys.argv[2:]
    reported = reported_tags(run_lintian(debs))
    known = explained(path)
    unexplained = sorted(set(reported) - known)
    failures = [f"lintian reports {p}: {t}, which {path} does not explain" for p, t in unexplained]
    failures += [f"{path} explains {p}: {t}, which lintian no longer reports" for p, t in sorted(known - set(reported))]
    if failures:
        for key in unexplained:
            print("\n".join(reported[key]))
        for f in failures:
            print("FAIL", f)
        sys.exit(1)
    print(f"lintian: {len(debs)} packages, {len(reported)} tags, each explained in {path}")


if __name__ == "__main__":
    main()
