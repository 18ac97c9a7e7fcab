#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The licence check run on a small tree: LICENSE, the Debian copyright file
and one real file of each kind that must carry the SPDX line. The tree as it
is passes; with the line taken out of any one of those files, the check
fails and names that file.

    check_licence_test.py SOURCE_DIR
"""
import fnmatch
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_licence  # noqa: E402

# Each kind of file that must say its licence, as a pattern on the name
# (or on the path, for a script without a suffix).
KINDS = ["*.cpp", "*.h", "*.c", "*.py", "*.sh", "*.cmake", "CMakeLists.txt", "*.lua", "*.def", "*.map",
         "*.nsi", "*.1", "*.h.in", ".gitignore", ".clang-format", ".ci/run"]
KEPT = ["LICENSE", "packaging/debian/copyright"]


def run_check(root):
    return subprocess.run([sys.executable, os.path.join(HERE, "check_licence.py"), root],
                          capture_output=True, text=True)


def one_of_each(files):
    chosen, missing = {}, []
    for kind in KINDS:
        found = [p for p in files if fnmatch.fnmatch(os.path.basename(p), kind) or p == kind]
        if found:
            chosen[kind] = found[0]
        else:
            missing.append(kind)
    return chosen, missing


def without_line(text):
    lines = text.split("\n")
    return "\n".join(line for i, line in enumerate(lines) if not (i < 2 and check_licence.LINE in line))


def main():
    source = sys.argv[1]
    chosen, missing = one_of_each(check_licence.tracked(source))
    failures = [f"no tracked file of the kind {k} to try" for k in missing]
    with tempfile.TemporaryDirectory() as root:
        for path in KEPT + list(chosen.values()):
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            shutil.copyfile(os.path.join(source, path), os.path.join(root, path))
        whole = run_check(root)
        if whole.returncode != 0:
            failures.append(f"the tree with every line fails:\n{whole.stdout}{whole.stderr}")
        for kind, path in chosen.items():
            target = os.path.join(root, path)
            with open(target, encoding="utf-8") as f:
                text = f.read()
            if without_line(text) == text:
                failures.append(f"{kind}: {path} has no line at its top to take out")
                continue
            with open(target, "w", encoding="utf-8") as f:
                f.write(without_line(text))
            stripped = run_check(root)
            with open(target, "w", encoding="utf-8") as f:
                f.write(text)
            if stripped.returncode == 0 or f"FAIL {path}:" not in stripped.stdout:
                failures.append(f"{kind}: {path} without its line, the check gave {stripped.returncode}, "
                                f"output {stripped.stdout.strip()!r}")
    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print(f"licence check: passes the whole tree, fails naming the file for each of {len(chosen)} kinds")


if __name__ == "__main__":
    main()
