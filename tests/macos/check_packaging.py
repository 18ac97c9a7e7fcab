#!/usr/bin/env python3
"""The macOS bundle files and export list of one edition.

usage: check_packaging.py EDITION CONTENTS PACKAGING MACOS_NAMED_SO VERSION

CONTENTS is a Contents folder written by the Mac build's own function;
PACKAGING the packaging folder; MACOS_NAMED_SO a Linux build of the
module with the macOS entry names, linked with the macOS export list;
VERSION the project version that Info.plist must carry."""
import plistlib
import subprocess
import sys

failures = []
checks = 0


def check(ok, what):
    global checks
    checks += 1
    if not ok:
        failures.append(what)
        print("FAILED", what)


def map_globals(path):
    """The global names of a Linux version script."""
    text = open(path).read()
    body = text.split("global:", 1)[1].split("local:", 1)[0]
    return {n.strip() for n in body.replace("\n", " ").split(";") if n.strip()}


def main():
    edition, contents, packaging, probe, version = sys.argv[1:6]
    name = f"kx_example_{edition}_iir1"

    with open(f"{contents}/Info.plist", "rb") as f:
        plist = plistlib.load(f)  # fails on XML that is not well formed
    expected = {
        "CFBundlePackageType": "BNDL",
        "CFBundleExecutable": name,
        "CFBundleIdentifier": f"com.velmorin.{name}",
        "CFBundleVersion": version,
        "CFBundleShortVersionString": version,
        "CFBundleSignature": "????",
    }
    for key, value in expected.items():
        check(plist.get(key) == value, f"Info.plist {key} = {plist.get(key)!r}, expected {value!r}")
    check(all("@" not in str(v) for v in plist.values()), "Info.plist has an unreplaced @VARIABLE@")
    with open(f"{contents}/PkgInfo", "rb") as f:
        pkginfo = f.read()
    check(pkginfo == b"BNDL????", f"PkgInfo is {pkginfo!r}")

    # The export list: the Linux one with the macOS entry names, each with
    # the leading underscore of Mach-O symbol names.
    exp = [line.strip() for line in open(f"{packaging}/macos/{edition}.exp") if line.strip()]
    check(all(e.startswith("_") for e in exp), f"{edition}.exp names lack the leading underscore: {exp}")
    mac = {e[1:] for e in exp}
    rename = {"ModuleEntry": "bundleEntry", "ModuleExit": "bundleExit"}
    linux = {rename.get(n, n) for n in map_globals(f"{packaging}/linux/{edition}.map")}
    check(mac == linux, f"macOS exports {sorted(mac)}, Linux (renamed) {sorted(linux)}")
    want = {"GetPluginFactory", "bundleEntry", "bundleExit"} | ({"TCharToD"} if edition == "fxpp" else set())
    check(mac == want, f"macOS exports {sorted(mac)}, expected {sorted(want)}")

    # The module compiled with the macOS entry names defines every listed
    # name and, limited by the list, exports nothing else.
    out = subprocess.run(["nm", "-D", "--defined-only", probe], check=True, capture_output=True,
                         text=True).stdout
    defined = {line.split()[-1] for line in out.splitlines() if len(line.split()) == 3}
    check(defined == mac, f"built with the macOS names it exports {sorted(defined)}")

    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
