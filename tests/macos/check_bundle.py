#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""One cross-built macOS bundle, checked the way a Mac would read it.

The executable is a universal file of an x86_64 and an arm64 slice. The
universal header, the Mach-O headers and the arm64 slice's code signature
are read here; load commands, export trie and bind tables come from
llvm-objdump, one slice at a time."""
import argparse
import hashlib
import json
import os
import plistlib
import re
import struct
import subprocess
import sys

FAT_MAGIC = 0xCAFEBABE
MH_MAGIC_64 = 0xFEEDFACF
CPU_TYPES = {"x86_64": 0x01000007, "arm64": 0x0100000C}
MH_BUNDLE = 8
LC_CODE_SIGNATURE = 0x1D
LIBSYSTEM = "/usr/lib/libSystem.B.dylib"
# Code signature blobs (big-endian): the superblob, its code directory,
# and the code directory's flags for an ad-hoc signature made by the linker.
CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
CS_ADHOC = 0x2
CS_LINKER_SIGNED = 0x20000
CS_HASHTYPE_SHA256 = 2

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED", what)


def objdump(tool, arch, flag, path):
    return subprocess.run([tool, "--macho", f"--arch={arch}", flag, path], check=True, capture_output=True,
                          text=True).stdout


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


def minimum_version(command):
    """The minimum macOS version a load command states: LC_BUILD_VERSION's
    minos (its 'version' lines are the tools'), LC_VERSION_MIN_MACOSX's version."""
    if command.get("cmd") == "LC_BUILD_VERSION":
        return command.get("minos")
    if command.get("cmd") == "LC_VERSION_MIN_MACOSX":
        return command.get("version")
    return None


def stub_symbols(path):
    """{architecture: symbols} of the stub's export groups."""
    found = {}
    text = open(path).read()
    for targets, symbols in re.findall(r"-\s*targets:\s*\[([^\]]*)\]\s*symbols:\s*\[([^\]]*)\]", text, flags=re.S):
        for target in targets.split(","):
            arch = target.strip().split("-")[0]
            found.setdefault(arch, set()).update(s.strip() for s in symbols.split(",") if s.strip())
    return found


def bound_symbols(text):
    """Symbol names of the rows of a bind or lazy-bind table."""
    names = set()
    for line in text.splitlines():
        fields = line.split()
        if fields and fields[0].startswith("__") and fields[-1] != "symbol":
            names.add(fields[-1])
    return names


def universal_slices(data):
    """{CPU type: slice bytes} of a universal file, or None if it is not one."""
    if len(data) < 8 or struct.unpack(">I", data[:4])[0] != FAT_MAGIC:
        return None
    (count,) = struct.unpack(">I", data[4:8])
    slices = {}
    for i in range(count):
        cpu, _sub, offset, size, _align = struct.unpack(">iiIII", data[8 + 20 * i: 28 + 20 * i])
        slices[cpu] = data[offset: offset + size]
    return slices


def signature_problems(image, identifier):
    """What is wrong with a slice's code signature: it must be the linker's
    ad-hoc one, cover every byte before it, and match every page's hash."""
    ncmds, sizeofcmds = struct.unpack("<II", image[16:24])
    at, found = 32, None
    for _ in range(ncmds):
        cmd, size = struct.unpack("<II", image[at: at + 8])
        if cmd == LC_CODE_SIGNATURE:
            found = struct.unpack("<II", image[at + 8: at + 16])
        at += size
    if not found:
        return ["no LC_CODE_SIGNATURE: Apple Silicon runs no unsigned code"]
    dataoff, datasize = found
    blob = image[dataoff: dataoff + datasize]
    magic, _length, count = struct.unpack(">III", blob[:12])
    if magic != CSMAGIC_EMBEDDED_SIGNATURE:
        return [f"signature magic {magic:#x}"]
    directory = None
    for i in range(count):
        _type, offset = struct.unpack(">II", blob[12 + 8 * i: 20 + 8 * i])
        if struct.unpack(">I", blob[offset: offset + 4])[0] == CSMAGIC_CODEDIRECTORY:
            directory = blob[offset:]
    if directory is None:
        return ["the signature holds no code directory"]
    (_magic, _length, _version, flags, hash_offset, ident_offset, _special, code_slots, code_limit, hash_size,
     hash_type, _platform, page_log2) = struct.unpack(">IIIIIIIIIBBBB", directory[:40])
    problems = []
    if flags & (CS_ADHOC | CS_LINKER_SIGNED) != CS_ADHOC | CS_LINKER_SIGNED:
        problems.append(f"code directory flags {flags:#x}: not the linker's ad-hoc signature")
    name = directory[ident_offset: directory.index(b"\0", ident_offset)].decode()
    if name != identifier:
        problems.append(f"signed as {name!r}, expected {identifier!r}")
    if code_limit != dataoff:
        problems.append(f"the signature covers {code_limit} bytes, the slice has {dataoff} before it")
    if hash_type != CS_HASHTYPE_SHA256 or hash_size != 32:
        return problems + [f"hash type {hash_type} of {hash_size} bytes, expected SHA-256"]
    page = 1 << page_log2
    if code_slots != (code_limit + page - 1) // page:
        problems.append(f"{code_slots} page hashes for {code_limit} bytes in pages of {page}")
    for i in range(code_slots):
        stored = directory[hash_offset + 32 * i: hash_offset + 32 * (i + 1)]
        if hashlib.sha256(image[i * page: min((i + 1) * page, code_limit)]).digest() != stored:
            problems.append(f"page {i} does not match its hash: the file changed after the link")
            break
    return problems


def main():
    ap = argparse.ArgumentParser()
    for option in ("objdump", "bundle", "edition", "exports", "stub", "presets", "version"):
        ap.add_argument("--" + option, required=True)
    ap.add_argument("--extra-exports", nargs="*", default=[], help="the edition's exports beside its entry points")
    a = ap.parse_args()
    name = f"kx_example_{a.edition}_iir1"
    contents = f"{a.bundle}/Contents"
    exe = f"{contents}/MacOS/{name}"

    presets = {p["name"]: p for p in json.load(open(a.presets))["configurePresets"]}
    target = presets["macos-target"]["cacheVariables"]
    stated = {"x86_64": target["CMAKE_OSX_DEPLOYMENT_TARGET"], "arm64": target["IIR1_MACOS_ARM64_DEPLOYMENT_TARGET"]}
    check("macos-target" in presets["macos"]["inherits"],
          "the native macos preset does not take the stated minimum versions")
    native_archs = presets["macos"]["cacheVariables"].get("CMAKE_OSX_ARCHITECTURES")
    check(native_archs == "x86_64;arm64", f"the native macos preset builds {native_archs}, not both slices")

    with open(exe, "rb") as f:
        slices = universal_slices(f.read())
    check(slices is not None, "the executable is not a universal file")
    slices = slices or {}
    check(sorted(slices) == sorted(CPU_TYPES.values()),
          f"slices for CPU types {[hex(c) for c in slices]}, expected x86_64 and arm64")

    listed = {line.strip() for line in open(a.exports) if line.strip()}
    want = {"_GetPluginFactory", "_bundleEntry", "_bundleExit"} | {"_" + s for s in a.extra_exports}
    check(listed == want, f"{a.exports} lists {sorted(listed)}, expected {sorted(want)}")
    stub = stub_symbols(a.stub)
    for arch, cpu_type in CPU_TYPES.items():
        image = slices.get(cpu_type)
        if image is None:
            continue
        magic, cpu, _sub, filetype = struct.unpack("<IiiI", image[:16])
        check(magic == MH_MAGIC_64, f"{arch}: magic {magic:#x}, expected a 64-bit Mach-O")
        check(cpu == cpu_type, f"{arch}: the slice's own CPU type is {cpu:#x}")
        check(filetype == MH_BUNDLE, f"{arch}: file type {filetype}, expected a bundle")

        commands = load_commands(objdump(a.objdump, arch, "--private-headers", exe))
        dylibs = [c["name"].split(" (offset")[0] for c in commands if c.get("cmd") in
                  ("LC_LOAD_DYLIB", "LC_LOAD_WEAK_DYLIB", "LC_REEXPORT_DYLIB", "LC_LAZY_LOAD_DYLIB")]
        check(dylibs == [LIBSYSTEM], f"{arch}: loads {dylibs}, expected only {LIBSYSTEM}")
        versions = [minimum_version(c) for c in commands if minimum_version(c)]
        check(versions == [stated[arch]],
              f"{arch}: minimum macOS version in the load commands {versions}, stated {stated[arch]}")

        exports = set()
        for line in objdump(a.objdump, arch, "--exports-trie", exe).splitlines():
            fields = line.split()
            if len(fields) >= 2 and fields[0].startswith("0x"):
                exports.add(fields[1])
        check(exports == want, f"{arch}: the export trie holds {sorted(exports)}, expected {sorted(want)}")

        imports = set()
        for flag in ("--bind", "--lazy-bind", "--weak-bind"):
            imports |= bound_symbols(objdump(a.objdump, arch, flag, exe))
        check(bool(imports), f"{arch}: no imports found: the bind tables were not read")
        missing = imports - stub.get(arch, set())
        check(not missing, f"{arch}: imports missing from the stub's {arch} symbols: {sorted(missing)}")

    arm64 = slices.get(CPU_TYPES["arm64"])
    if arm64 is not None:
        for problem in signature_problems(arm64, name):
            check(False, f"arm64 signature: {problem}")
        # The check itself: one byte changed in the code must be caught.
        changed = bytearray(arm64)
        changed[0x1000] ^= 0xFF
        check(signature_problems(bytes(changed), name), "arm64 signature: a changed byte went unnoticed")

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
        "LSMinimumSystemVersion": stated["x86_64"],
        "LSMinimumSystemVersionByArchitecture": stated,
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
