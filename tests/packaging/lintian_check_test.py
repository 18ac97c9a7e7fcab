# SPDX-License-Identifier: MIT
"""lintian_check.py against packages damaged on purpose and a lintian that
fails: a package's unexplained tag fails the check and is named, a package
lintian cannot read fails it, and so does a lintian that crashes or cannot
be found. The packages are small ones made here, so the check's reading of
lintian is tested without a release build.

lintian_check_test.py CHECK SCRATCH"""

import os
import shutil
import subprocess
import sys

CONTROL = """Package: iir1-lintian-probe
Version: 1.0-1
Architecture: all
Maintainer: Probe <probe@example.org>
Section: sound
Priority: optional
Description: package for the lintian check's own test
 A package with a copyright file and a changelog, from which the test
 removes one on purpose.
"""


def build_deb(scratch, name, with_copyright):
    """A small package; without its copyright file when asked."""
    root = os.path.join(scratch, name)
    doc = os.path.join(root, "usr/share/doc/iir1-lintian-probe")
    os.makedirs(os.path.join(root, "DEBIAN"))
    os.makedirs(doc)
    with open(os.path.join(root, "DEBIAN/control"), "w") as f:
        f.write(CONTROL)
    with open(os.path.join(doc, "README"), "w") as f:
        f.write("probe\n")
    if with_copyright:
        with open(os.path.join(doc, "copyright"), "w") as f:
            f.write("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n\n"
                    "Files: *\nCopyright: 2026 Probe\nLicense: MIT\n")
    deb = root + ".deb"
    subprocess.run(["dpkg-deb", "--root-owner-group", "--build", root, deb], check=True, capture_output=True)
    return deb


def fake_lintian(scratch, name, script):
    """A folder holding a lintian that runs SCRIPT (sh)."""
    folder = os.path.join(scratch, name)
    os.makedirs(folder)
    with open(os.path.join(folder, "lintian"), "w") as f:
        f.write("#!/bin/sh\n" + script + "\n")
    os.chmod(os.path.join(folder, "lintian"), 0o755)
    return folder


def main():
    check, scratch = sys.argv[1], sys.argv[2]
    if shutil.which("lintian") is None:
        sys.exit("FAIL lintian is not installed (package lintian)")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    sound = build_deb(scratch, "sound", with_copyright=True)
    damaged = build_deb(scratch, "no-copyright", with_copyright=False)
    truncated = os.path.join(scratch, "truncated.deb")
    with open(sound, "rb") as src, open(truncated, "wb") as dst:
        dst.write(src.read()[:300])
    # The sound package's own tags, explained, so that its check passes.
    first = subprocess.run([sys.executable, check, os.devnull, sound], capture_output=True, text=True)
    explained = os.path.join(scratch, "explained.txt")
    with open(explained, "w") as f:
        for line in first.stdout.splitlines():
            if line.startswith("FAIL lintian reports "):
                package, tag = line.split()[3], line.split()[4].rstrip(",")
                f.write(f"{package.rstrip(':')} {tag}: the probe's own\n")
    no_lintian = os.path.join(scratch, "empty-path")
    os.makedirs(no_lintian)
    cases = [
        # (what, debs, PATH or None, exit status wanted, text its output must hold)
        ("the sound package, its tags explained", [sound], None, 0, "each explained"),
        ("a package without its copyright file", [damaged], None, 1,
         "lintian reports iir1-lintian-probe: no-copyright-file, which"),
        ("the same, lintian's own line shown", [damaged], None, 1, "E: iir1-lintian-probe: no-copyright-file"),
        ("a truncated package", [truncated], None, 1, "could not check the packages (exit status 1)"),
        ("a lintian that crashes", [sound], fake_lintian(scratch, "crash", "echo boom >&2; exit 1"), 1,
         "exit status 1"),
        ("a lintian that dies of a signal", [sound], fake_lintian(scratch, "killed", "kill -9 $$"), 1,
         "exit status -9"),
        ("a lintian failing with no tags", [sound], fake_lintian(scratch, "silent", "exit 2"), 1,
         "does not match the 0 tags"),
        ("no lintian at all", [sound], no_lintian, 1, "lintian cannot be run"),
    ]
    failed = 0
    for what, debs, path, status, text in cases:
        env = dict(os.environ)
        if path is not None:
            env["PATH"] = path
        r = subprocess.run([sys.executable, check, explained, *debs], capture_output=True, text=True, env=env)
        out = r.stdout + r.stderr
        if r.returncode != status or text not in out:
            failed += 1
            print(f"FAIL {what}: exit status {r.returncode} (wanted {status}), output lacks {text!r}:\n{out}")
        else:
            print(f"ok   {what}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
