# SPDX-License-Identifier: MIT
"""The Windows installer as a Windows user meets it, under Wine in a new
prefix: a silent install (/S) puts both bundles into
C:\\Program Files\\Common Files\\VST3, each with its x86-64 and its arm64 DLL,
and an entry with an uninstaller
into the installed programs; our Windows program loads the installed DLL
from there and describes it as the shipped moduleinfo.json does; the
silent uninstall leaves the prefix's files and that registry entry as
they were before.

installer_wine_test.py SETUP MODULEINFO_EXE SCRATCH"""

import json
import os
import shutil
import subprocess
import sys

VST3 = "drive_c/Program Files/Common Files/VST3"
UNINSTALLER = r"C:\Program Files\Velmorin\IIR1\uninstall.exe"
KEY = r"[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmorin IIR1]"
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
import edition_list  # noqa: E402
import shipped_binary  # noqa: E402

EDITIONS = edition_list.module_names()
# Wine's own bookkeeping, which changes with every program run.
NOT_COMPARED = ("drive_c/users", "drive_c/windows")


def wine(prefix, *args, check=True):
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    # Without address randomization, as cmake/run-under-wine.sh explains.
    result = subprocess.run(["setarch", os.uname().machine, "-R", *args], env=env, capture_output=True, text=True,
                            timeout=300)
    subprocess.run(["wineserver", "--wait"], env=env, timeout=300)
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


def registered(prefix):
    with open(os.path.join(prefix, "system.reg"), encoding="utf-8", errors="replace") as f:
        return any(line.startswith(KEY) for line in f)


def main():
    setup, moduleinfo, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    prefix = os.path.join(os.path.abspath(scratch), "prefix")
    os.makedirs(prefix)
    wine(prefix, "wineboot", "--init")
    before = files(prefix)
    failures = []

    wine(prefix, "wine", os.path.abspath(setup), "/S")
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
        wine(prefix, "wine", os.path.abspath(moduleinfo), windows_dll, name, out)
        with open(out) as made, open(os.path.join(bundle, "Contents", "Resources", "moduleinfo.json")) as shipped:
            if json.load(made) != json.load(shipped):
                failures.append(f"{name}: loaded from {windows_dll}, it describes itself otherwise than shipped")
            else:
                print(f"ok   {name}: installed, loaded from {windows_dll}")
    if not registered(prefix):
        failures.append("no entry in the installed programs")

    wine(prefix, "wine", UNINSTALLER, "/S")
    after = files(prefix)
    failures += [f"left after the uninstall: {p}" for p in sorted(after - before)]
    failures += [f"gone after the uninstall: {p}" for p in sorted(before - after)]
    if registered(prefix):
        failures.append("the entry in the installed programs is left after the uninstall")
    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print("ok   silent install and uninstall under Wine: nothing left")
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
