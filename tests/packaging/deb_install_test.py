# SPDX-License-Identifier: MIT
"""The Debian package as a Debian 11 user meets it: installed with dpkg
into the Debian 11 root that the older-system test made (glibc 2.31),
both editions loaded from /usr/lib/vst3 by that root's module_session
with the same result as here, the factory presets in
/usr/share/vst3/presets, then purged, leaving the root as it was.

deb_install_test.py ROOT HOST_SESSION DEB
ROOT is the older-system test's root (build/release/older-system/bullseye),
with its module_session in /opt/iir1-older-system; needs root (chroot)."""

import os
import shutil
import subprocess
import sys
import tempfile

SESSION = "/opt/iir1-older-system/module_session"
PACKAGE = "velmorin-iir1-vst3"
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
import edition_list  # noqa: E402

EDITIONS = edition_list.module_names()
# What dpkg itself keeps about packages, and the session's own folder.
NOT_COMPARED = ("var/lib/dpkg", "var/log", "var/cache", "opt/iir1-older-system", "tmp", "proc", "dev")


def run(command, **kw):
    result = subprocess.run(command, capture_output=True, text=True, **kw)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({result.returncode}):\n{result.stdout}\n{result.stderr}")
    return result.stdout


def tree(root):
    found = set()
    for path, dirs, files in os.walk(root):
        rel = os.path.relpath(path, root)
        if rel != "." and rel.startswith(NOT_COMPARED):
            dirs[:] = []
            continue
        found |= {os.path.normpath(os.path.join(rel, n)) for n in dirs + files}
    return found


def main():
    root, host_session, deb = sys.argv[1:4]
    if not os.path.exists(os.path.join(root, ".iir1-root-complete")) or not os.path.exists(root + SESSION):
        sys.exit(f"no Debian 11 root with its module_session in {root}: the older_system_debian11 test makes it")
    before = tree(root)
    shutil.copy(deb, os.path.join(root, "tmp", os.path.basename(deb)))
    print(run(["chroot", root, "dpkg", "-i", "/tmp/" + os.path.basename(deb)]).strip())
    presets = [p for p in run(["chroot", root, "dpkg", "-L", PACKAGE]).splitlines()
               if p.startswith("/usr/share/vst3/presets/") and p.endswith(".vstpreset")]
    failures = 0 if presets else 1
    print(f"{'ok  ' if presets else 'FAIL'} {len(presets)} factory presets in /usr/share/vst3/presets")

    with tempfile.TemporaryDirectory() as unpacked:
        run(["dpkg-deb", "-x", deb, unpacked])
        for name in EDITIONS:
            module = f"/usr/lib/vst3/{name}.vst3/Contents/x86_64-linux/{name}.so"
            expected = run([host_session, unpacked + module])
            there = subprocess.run(["chroot", root, SESSION, module], capture_output=True, text=True)
            if there.returncode != 0 or there.stdout != expected:
                failures += 1
                print(f"FAIL {name} from {module} in the Debian 11 root (exit {there.returncode}):\n"
                      f"{there.stderr}\n--- there\n{there.stdout}--- here\n{expected}")
            else:
                print(f"ok   {name}: installed by dpkg, loaded from {module}, same session as here")

    run(["chroot", root, "dpkg", "--purge", PACKAGE])
    os.remove(os.path.join(root, "tmp", os.path.basename(deb)))
    status = subprocess.run(["chroot", root, "dpkg-query", "-W", PACKAGE], capture_output=True, text=True)
    if status.returncode == 0:
        failures += 1
        print(f"FAIL dpkg still knows {PACKAGE} after the purge: {status.stdout}")
    left, gone = sorted(tree(root) - before), sorted(before - tree(root))
    if left or gone:
        failures += 1
        print("FAIL the purge left the root changed:\n" + "\n".join([f"  left {p}" for p in left] +
                                                                   [f"  gone {p}" for p in gone]))
    else:
        print(f"ok   {PACKAGE} purged: nothing of it left")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
