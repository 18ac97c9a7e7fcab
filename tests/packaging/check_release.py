"""The release archives as hosts' users unpack them: one folder named
after the archive, the README, and both editions' bundles laid out the
way each system's hosts expect, with moduleinfo.json; nothing else. The
Linux bundles hold a module for each processor (x86_64-linux and
aarch64-linux), each one built for it; the macOS modules are universal
files of an x86_64 and an arm64 slice, the arm64 slice still carrying the
linker's valid signature. The three systems' moduleinfo.json say the same
(one factory, four builds).

check_release.py VERSION ARCHIVE..."""

import json
import os
import plistlib
import stat
import sys
import tarfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "macos"))
from check_bundle import CPU_TYPES, signature_problems, universal_slices  # noqa: E402

EDITIONS = ["kx_example_fx_iir1", "kx_example_fxpp_iir1"]
MAGIC = {"linux": b"\x7fELF", "windows": b"MZ", "macos": b"\xca\xfe\xba\xbe"}
# The processors each system's archive is for, as its name gives them.
ARCHIVE_PROCESSORS = {"linux": "x86_64-aarch64", "windows": "x86_64", "macos": "universal"}
# A Linux module's folder and the ELF machine its file must name.
LINUX_FOLDERS = {"x86_64-linux": 62, "aarch64-linux": 183}


def members(path):
    """{relative path: (bytes or None for a folder, is executable)}"""
    found = {}
    if path.endswith(".tar.gz"):
        with tarfile.open(path) as t:
            for m in t.getmembers():
                if m.isdir():
                    found[m.name.rstrip("/")] = (None, False)
                elif m.isfile():
                    found[m.name] = (t.extractfile(m).read(), bool(m.mode & 0o111))
                else:
                    found[m.name] = (b"not a plain file", False)
    else:
        with zipfile.ZipFile(path) as z:
            for i in z.infolist():
                mode = i.external_attr >> 16
                if i.is_dir():
                    found[i.filename.rstrip("/")] = (None, False)
                else:
                    found[i.filename] = (z.read(i), bool(mode & 0o111) or not stat.S_IFMT(mode))
    return found


def binaries_of(system, contents, name):
    """{module file: the ELF machine it must name, or None}"""
    if system == "linux":
        return {f"{contents}/{folder}/{name}.so": machine for folder, machine in LINUX_FOLDERS.items()}
    return {{"windows": f"{contents}/x86_64-win/{name}.vst3", "macos": f"{contents}/MacOS/{name}"}[system]: None}


def expected_files(system, top):
    files = {f"{top}/README.md"}
    for name in EDITIONS:
        contents = f"{top}/{name}.vst3/Contents"
        files |= {f"{contents}/Resources/moduleinfo.json"} | set(binaries_of(system, contents, name))
        if system == "macos":
            files |= {f"{contents}/Info.plist", f"{contents}/PkgInfo"}
    return files


def check(path, version, infos):
    base = os.path.basename(path)
    systems = [s for s in MAGIC if base.startswith(f"velmorin_iir1-{version}-{s}-{ARCHIVE_PROCESSORS[s]}.")]
    if len(systems) != 1:
        return [f"{base}: not named velmorin_iir1-{version}-SYSTEM-PROCESSORS "
                f"({', '.join(f'{s}-{p}' for s, p in ARCHIVE_PROCESSORS.items())})"]
    system = systems[0]
    top = base[: -len(".tar.gz")] if base.endswith(".tar.gz") else base[: -len(".zip")]
    found = members(path)
    failures = []
    want = expected_files(system, top)
    files = {p for p, (data, _) in found.items() if data is not None}
    folders = {p for p, (data, _) in found.items() if data is None}
    failures += [f"{base}: missing {p}" for p in sorted(want - files)]
    failures += [f"{base}: no folder {top}/{n}.vst3/Contents/Resources" for n in EDITIONS
                 if f"{top}/{n}.vst3/Contents/Resources" not in folders]
    failures += [f"{base}: unexpected {p}" for p in sorted(files - want)]
    for p in files | folders:
        if p != top and not p.startswith(top + "/"):
            failures.append(f"{base}: {p} lies outside the folder {top}")
    for name in EDITIONS:
        contents = f"{top}/{name}.vst3/Contents"
        for path, machine in binaries_of(system, contents, name).items():
            binary = found.get(path)
            if binary and not binary[0].startswith(MAGIC[system]):
                failures.append(f"{base}: {path} is not a {system} module")
            elif binary and machine is not None and int.from_bytes(binary[0][18:20], "little") != machine:
                failures.append(f"{base}: {path} is not built for its folder's processor")
            if binary and system != "windows" and not binary[1]:
                failures.append(f"{base}: {path} is not executable")
            if binary and system == "macos":
                slices = universal_slices(binary[0]) or {}
                if sorted(slices) != sorted(CPU_TYPES.values()):
                    failures.append(f"{base}: {path} holds slices for {[hex(c) for c in slices]}, "
                                    "not x86_64 and arm64")
                if any(not s.startswith(b"\xcf\xfa\xed\xfe") for s in slices.values()):
                    failures.append(f"{base}: {path} has a slice that is not a 64-bit Mach-O image")
                if CPU_TYPES["arm64"] in slices:
                    failures += [f"{base}: {path}'s arm64 signature: {p}"
                                 for p in signature_problems(slices[CPU_TYPES["arm64"]], name)]
        info = found.get(f"{contents}/Resources/moduleinfo.json")
        if info and info[0] is not None:
            parsed = json.loads(info[0])
            if parsed.get("Name") != name or parsed.get("Version") != version:
                failures.append(f"{base}: {name}'s moduleinfo.json names {parsed.get('Name')} {parsed.get('Version')}")
            infos.setdefault(name, {})[system] = parsed
        if system == "macos" and f"{contents}/Info.plist" in files:
            plist = plistlib.loads(found[f"{contents}/Info.plist"][0])
            if plist.get("CFBundleExecutable") != name:
                failures.append(f"{base}: {name}'s Info.plist names {plist.get('CFBundleExecutable')}")
            by_arch = plist.get("LSMinimumSystemVersionByArchitecture", {})
            if sorted(by_arch) != sorted(CPU_TYPES):
                failures.append(f"{base}: {name}'s Info.plist gives minimum versions for {sorted(by_arch)}")
    readme = found.get(f"{top}/README.md")
    if readme and readme[0] != open(os.path.join(os.path.dirname(__file__), "..", "..", "README.md"), "rb").read():
        failures.append(f"{base}: README.md is not the project's")
    return failures


def main():
    version, archives = sys.argv[1], sys.argv[2:]
    failures, infos = [], {}
    if len(archives) != len(MAGIC):
        failures.append(f"{len(archives)} archives, one per system expected: {', '.join(MAGIC)}")
    for a in archives:
        failures += check(a, version, infos)
    for name, by_system in infos.items():
        texts = {s: json.dumps(i, sort_keys=True) for s, i in by_system.items()}
        if len(set(texts.values())) > 1:
            failures.append(f"{name}: moduleinfo.json differs between {', '.join(sorted(texts))}")
    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print(f"{len(archives)} release archives: layouts as hosts expect, moduleinfo.json in every bundle")


if __name__ == "__main__":
    main()
