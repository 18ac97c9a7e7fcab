#!/usr/bin/env python3
"""One cross-built macOS bundle, checked the way a Mac would read it.

The Mach-O header is read here; load commands, export trie and bind
tables come from llvm-objdump."""
import argparse
import json
import os
import plistlib
import re
import struct
import subprocess
import sys

MH_MAGIC_64 = 0xFEEDFACF
CPU_TYPE_X86_64 = 0x01000007
MH_BUNDLE = 8
LIBSYSTEM = "/usr/lib/libSystem.B.dylib"

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED", what)


def objdump(tool, flag, path):
    return subprocess.run([tool, "--macho", flag, path], check=True, capture_output=True, text=True).stdout


def load_commands(text):
    """Each load command as a dict of its 'key value' lines."""
    commands = []
    for block in re.split(r"^Load command \d+\n", text, flags=re.M)[1:]:
        fields = {}
        for line in block.splitlines():
            parts = line.split(None, 1)
            if len(parts) == 2:
                fields.setdefault(parts[0], parts[1].strip())
        commands.append(fields)
    return commands


def stub_symbols(path):
    text = open(path).read()
    found = re.findall(r"symbols:\s*\[([^\]]*)\]", text, flags=re.S)
    return {s.strip() for group in found for s in group.split(",") if s.strip()}


def bound_symbols(text):
    """Symbol names of the rows of a bind or lazy-bind table."""
    names = set()
    for line in text.splitlines():
        fields = line.split()
        if fields and fields[0].startswith("__") and fields[-1] != "symbol":
            names.add(fields[-1])
    return names


def main():
    ap = argparse.ArgumentParser()
    for option in ("objdump", "bundle", "edition", "exports", "stub", "presets", "version"):
        ap.add_argument("--" + option, required=True)
    a = ap.parse_args()
    name = f"kx_example_{a.edition}_iir1"
    contents = f"{a.bundle}/Contents"
    exe = f"{contents}/MacOS/{name}"

    with open(exe, "rb") as f:
        magic, cpu, _sub, filetype = struct.unpack("<IiiI", f.read(16))
    check(magic == MH_MAGIC_64, f"magic {magic:#x}, expected a 64-bit Mach-O")
    check(cpu == CPU_TYPE_X86_64, f"CPU type {cpu:#x}, expected x86-64")
    check(filetype == MH_BUNDLE, f"file type {filetype}, expected a bundle")

    commands = load_commands(objdump(a.objdump, "--private-headers", exe))
    dylibs = [c["name"].split(" (offset")[0] for c in commands if c.get("cmd") in
              ("LC_LOAD_DYLIB", "LC_LOAD_WEAK_DYLIB", "LC_REEXPORT_DYLIB", "LC_LAZY_LOAD_DYLIB")]
    check(dylibs == [LIBSYSTEM], f"loads {dylibs}, expected only {LIBSYSTEM}")
    versions = [c.get("version") or c.get("minos") for c in commands
                if c.get("cmd") in ("LC_VERSION_MIN_MACOSX", "LC_BUILD_VERSION")]
    presets = {p["name"]: p for p in json.load(open(a.presets))["configurePresets"]}
    stated = presets["macos-target"]["cacheVariables"]["CMAKE_OSX_DEPLOYMENT_TARGET"]
    check("macos-target" in presets["macos"]["inherits"],
          "the native macos preset does not take the stated minimum version")
    check(versions == [stated], f"minimum macOS version in the load commands {versions}, stated {stated}")

    exports = set()
    for line in objdump(a.objdump, "--exports-trie", exe).splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[0].startswith("0x"):
            exports.add(fields[1])
    listed = {line.strip() for line in open(a.exports) if line.strip()}
    want = {"_GetPluginFactory", "_bundleEntry", "_bundleExit"} | ({"_TCharToD"} if a.edition == "fxpp" else set())
    check(listed == want, f"{a.exports} lists {sorted(listed)}, expected {sorted(want)}")
    check(exports == want, f"the export trie holds {sorted(exports)}, expected {sorted(want)}")

    imports = set()
    for flag in ("--bind", "--lazy-bind", "--weak-bind"):
        imports |= bound_symbols(objdump(a.objdump, flag, exe))
    stub = stub_symbols(a.stub)
    check(bool(imports), "no imports found: the bind tables were not read")
    check(imports <= stub, f"imports missing from the stub: {sorted(imports - stub)}")

    with open(f"{contents}/Info.plist", "rb") as f:
        plist = plistlib.load(f)
    expected = {
        "CFBundlePackageType": "BNDL",
        "CFBundleExecutable": name,
        "CFBundleName": name,
        "CFBundleIdentifier": f"com.velmorin.{name}",
        "CFBundleVersion": a.version,
        "CFBundleShortVersionString": a.version,
        "CFBundleSignature": "????",
        "LSMinimumSystemVersion": stated,
    }
    for key, value in expected.items():
        check(plist.get(key) == value, f"Info.plist {key} = {plist.get(key)!r}, expected {value!r}")
    check(all("@" not in str(v) for v in plist.values()), "Info.plist has an unreplaced @VARIABLE@")
    with open(f"{contents}/PkgInfo", "rb") as f:
        pkginfo = f.read()
    check(pkginfo == b"BNDL????", f"PkgInfo is {pkginfo!r}")
    check(os.path.isdir(f"{contents}/Resources"), "no Contents/Resources folder")

    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
