# SPDX-License-Identifier: MIT
"""The Windows installer as a Windows user meets it, under Wine in a new
prefix: a silent install (/S) puts both bundles into
C:\\Program Files\\Common Files\\VST3, each with its x86-64 and its arm64 DLL,
and an entry with an uninstaller
into the installed programs; our Windows program loads the installed DLL
from there and describes it as the shipped moduleinfo.json does; the
silent uninstall leaves the prefix's files and that registry entry as
they were before. The installer shows the licence (a page of its own,
skipped by /S) and installs it beside the uninstaller, with the README and
what the README links to (CHANGELOG.md, docs/: the documents every
archive holds, each the project's), every relative link of each installed
page leading to a file in the installed folder. Every Wine run goes
through cmake/run-under-wine.sh, as the MinGW build's are, with a new,
empty folder as the user's home: it must still be empty at the end
(Wine's home and desktop integration stay beside the prefix).

installer_wine_test.py SETUP MODULEINFO_EXE SCRATCH"""

import json
import os
import shutil
import subprocess
import sys

VST3 = "drive_c/Program Files/Common Files/VST3"
APP_DIR = "drive_c/Program Files/Velmorin/IIR1"
UNINSTALLER = r"C:\Program Files\Velmorin\IIR1\uninstall.exe"
KEY = r"[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmorin IIR1]"
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
import check_release  # noqa: E402
import edition_list  # noqa: E402
import shipped_binary  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir)
RUN_UNDER_WINE = os.path.join(SOURCE, "cmake", "run-under-wine.sh")

EDITIONS = edition_list.module_names()
# Wine's own bookkeeping, which changes with every program run.
NOT_COMPARED = ("drive_c/users", "drive_c/windows")


def wine(prefix, home, *args, check=True):
    """Runs a Windows program in PREFIX, the user's home being HOME, and
    waits until Wine is done with the prefix."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env["HOME"] = home
    result = subprocess.run([RUN_UNDER_WINE, prefix, *args], env=env, capture_output=True, text=True, timeout=300)
    subprocess.run(["wineserver", "--wait"], env=dict(env, WINEPREFIX=prefix), timeout=300)
    if check and result.returncode != 0:
        sys.exit(f"{' '.join(args)} failed ({result.returncode}):\n{result.stdout}\n{result.stderr}")
    return result


def files(prefix):
    found = set()
    drive = os.path.join(prefix, "drive_c")
    for path, dirs, names in os.walk(drive):
        rel = os.path.relpath(path, prefix)
        if rel.startswith(NOT_COMPARED):
            dirs[:] = []
            continue
        found |= {os.path.join(rel, n) for n in dirs + names}
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


def document_faults(app_dir):
    """The shipped documents (LICENSE among them) in APP_DIR, each the
    project's, each relative link of each page leading to a file there."""
    failures = []
    for doc in check_release.shipped_documents():
        installed = os.path.join(app_dir, doc)
        if not os.path.isfile(installed) or read(installed) != read(os.path.join(SOURCE, doc)):
            failures.append(f"the project's {doc} is not installed as {installed}")
        elif doc.endswith(".md"):
            text = read(installed).decode("utf-8", "replace")
            for target in check_release.relative_links(text):
                resolved = os.path.normpath(os.path.join(os.path.dirname(installed), target.replace("%20", " ")))
                if not (resolved == app_dir or resolved.startswith(app_dir + os.sep)) or not os.path.exists(resolved):
                    failures.append(f"the installed {doc} links to {target}, which is not in {app_dir}")
    if not failures:
        print(f"ok   the README, LICENSE, CHANGELOG.md and docs/ installed in {app_dir}, their links resolving")
    return failures


def registered(prefix):
    with open(os.path.join(prefix, "system.reg"), encoding="utf-8", errors="replace") as f:
        return any(line.startswith(KEY) for line in f)


def main():
    setup, moduleinfo, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    prefix = os.path.join(os.path.abspath(scratch), "prefix")
    home = os.path.join(os.path.abspath(scratch), "home")
    os.makedirs(home)
    # The first run makes the prefix.
    wine(prefix, home, "cmd", "/c", "exit 0")
    before = files(prefix)
    failures = []

    wine(prefix, home, os.path.abspath(setup), "/S")
    for name in EDITIONS:
        bundle = os.path.join(prefix, VST3, f"{name}.vst3")
        dll = os.path.join(bundle, "Contents", "x86_64-win", f"{name}.vst3")
        if not os.path.isfile(dll):
            failures.append(f"{name}: not installed as {dll}")
            continue
        # Wine for x86-64 cannot load the arm64 DLL: that it arrived, whole
        # and for arm64, is what the installer owes a Windows on Arm host.
        arm64 = os.path.join(bundle, "Contents", "arm64-win", f"{name}.vst3")
        if not os.path.isfile(arm64):
            failures.append(f"{name}: not installed as {arm64}")
        elif shipped_binary.pe_machine(open(arm64, "rb").read()) != 0xAA64:
            failures.append(f"{name}: {arm64} is not an arm64 DLL")
        else:
            print(f"ok   {name}: the arm64 DLL installed as {arm64}")
        out = os.path.join(scratch, f"{name}.json")
        windows_dll = "C:\\" + os.path.relpath(dll, os.path.join(prefix, "drive_c")).replace("/", "\\")
        wine(prefix, home, os.path.abspath(moduleinfo), windows_dll, name, out)
        with open(out) as made, open(os.path.join(bundle, "Contents", "Resources", "moduleinfo.json")) as shipped:
            if json.load(made) != json.load(shipped):
                failures.append(f"{name}: loaded from {windows_dll}, it describes itself otherwise than shipped")
            else:
                print(f"ok   {name}: installed, loaded from {windows_dll}")
    if not registered(prefix):
        failures.append("no entry in the installed programs")
    failures += document_faults(os.path.join(prefix, APP_DIR))

    wine(prefix, home, UNINSTALLER, "/S")
    after = files(prefix)
    failures += [f"left after the uninstall: {p}" for p in sorted(after - before)]
    failures += [f"gone after the uninstall: {p}" for p in sorted(before - after)]
    if registered(prefix):
        failures.append("the entry in the installed programs is left after the uninstall")
    failures += [f"Wine wrote into the user's home: {os.path.relpath(os.path.join(path, n), home)}"
                 for path, dirs, names in os.walk(home) for n in dirs + names]
    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print("ok   silent install and uninstall under Wine: nothing left, the user's home untouched")
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
