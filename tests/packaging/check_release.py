# SPDX-License-Identifier: MIT
"""The release folder as users meet it. Each system's archive unpacks
to one folder named after it, with the README, the licence (LICENSE), what
the README links to (CHANGELOG.md and docs/: its pages and the pictures they
show, each the project's, every relative link of each page leading to a file
inside the archive) and both editions' bundles laid out the way that system's hosts expect, with moduleinfo.json and
nothing else; the Linux bundles hold a module for each processor
(x86_64-linux and aarch64-linux), the Windows ones too (x86_64-win and
arm64-win), each one built for it, and the macOS
ones a universal file of an x86_64 and an arm64 slice. The three
systems' moduleinfo.json say the same (one factory, five builds). Every
module is hardened and stripped (shipped_binary.py), and the symbols
archive holds the debug information of each, under the name its debugger
looks for, and the licence. Each Debian package carries the licence as
/usr/share/doc/PACKAGE/copyright (packaging/debian/copyright) and has no
placeholder left in its control file; the plug-in package's description
names every edition. The installer is a
64-bit program, SHA256SUMS lists every other file with its hash.

check_release.py VERSION FOLDER"""

import glob
import hashlib
import io
import json
import os
import plistlib
import re
import stat
import sys
import tarfile
import zipfile
import zlib

import shipped_binary

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "macos"))
from check_bundle import CPU_TYPES, signature_problems, universal_slices  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
import edition_list  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir)

EDITIONS = edition_list.module_names()
EDITIONS_BY_NAME = edition_list.names()
MAGIC = {"linux": b"\x7fELF", "windows": b"MZ", "macos": b"\xca\xfe\xba\xbe"}
# The processors each system's archive is for, as its name gives them.
ARCHIVE_PROCESSORS = {"linux": "x86_64-aarch64", "windows": "x86_64-arm64", "macos": "universal"}
# A Linux module's folder, the ELF machine its file must name, and the
# folder of the symbols archive that keeps its debug information.
LINUX_FOLDERS = {"x86_64-linux": (62, "linux-x86_64"), "aarch64-linux": (183, "linux-aarch64")}
# The same for a Windows module, by its PE machine.
WINDOWS_FOLDERS = {"x86_64-win": (0x8664, "windows-x86_64"), "arm64-win": (0xAA64, "windows-arm64")}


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
    """{module file: (the ELF or PE machine it must name or None, its folder in the symbols archive)}"""
    if system == "linux":
        return {f"{contents}/{folder}/{name}.so": kept for folder, kept in LINUX_FOLDERS.items()}
    if system == "windows":
        return {f"{contents}/{folder}/{name}.vst3": kept for folder, kept in WINDOWS_FOLDERS.items()}
    return {f"{contents}/MacOS/{name}": (None, "macos-x86_64")}


def shipped_documents():
    """The source files every archive holds at its top, by their path there."""
    pages = glob.glob(os.path.join(SOURCE, "docs", "*.md")) + glob.glob(os.path.join(SOURCE, "docs", "*.png"))
    return ["README.md", "LICENSE", "CHANGELOG.md"] + sorted(os.path.relpath(p, SOURCE) for p in pages)


# A Markdown link's target: inline [text](target "title"), an image
# ![text](target), reference definitions [name]: target, and HTML src= or href=.
LINK = re.compile(r"\]\(\s*<?([^)\s>]+)>?(?:\s+[\"'][^)]*)?\)|^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)"
                  r"|(?:src|href)\s*=\s*[\"']([^\"']+)[\"']", re.M)


def relative_links(text):
    """The targets of a Markdown page's links that name a path: no URL, no
    anchor of the page itself, nothing in code."""
    text = re.sub(r"^(```|~~~).*?^\1[^\n]*$", "", text, flags=re.M | re.S)
    text = re.sub(r"`[^`\n]*`", "", text)
    targets = []
    for m in LINK.finditer(text):
        target = next(g for g in m.groups() if g is not None)
        if re.match(r"[a-zA-Z][a-zA-Z0-9+.-]*:", target) or target.startswith(("#", "/")):
            continue
        targets.append(target.split("#", 1)[0].split("?", 1)[0])
    return targets


def link_faults(base, top, found):
    """Each relative link of each shipped page leads to a file or folder in the archive."""
    failures = []
    for path, (data, _) in sorted(found.items()):
        if data is None or not path.endswith(".md"):
            continue
        for target in relative_links(data.decode("utf-8", "replace")):
            resolved = os.path.normpath(os.path.join(os.path.dirname(path), target.replace("%20", " ")))
            if not (resolved == top or resolved.startswith(top + "/")) or resolved not in found:
                failures.append(f"{base}: {path} links to {target}, which is not in the archive")
    return failures


def expected_files(system, top):
    files = {f"{top}/{d}" for d in shipped_documents()}
    for name in EDITIONS:
        contents = f"{top}/{name}.vst3/Contents"
        files |= {f"{contents}/Resources/moduleinfo.json"} | set(binaries_of(system, contents, name))
        if system == "macos":
            files |= {f"{contents}/Info.plist", f"{contents}/PkgInfo"}
    return files


def check(path, version, infos, modules, crcs):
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
        for path, (machine, kept) in binaries_of(system, contents, name).items():
            binary = found.get(path)
            if binary and not binary[0].startswith(MAGIC[system]):
                failures.append(f"{base}: {path} is not a {system} module")
            elif binary and system == "linux" and int.from_bytes(binary[0][18:20], "little") != machine:
                failures.append(f"{base}: {path} is not built for its folder's processor")
            elif binary and system == "windows" and shipped_binary.pe_machine(binary[0]) != machine:
                failures.append(f"{base}: {path} is not built for its folder's processor")
            elif binary and system == "macos":
                failures += macos_faults(base, path, name, binary[0], modules)
            elif binary:
                faults = (shipped_binary.pe_faults(binary[0], machine) if system == "windows"
                          else shipped_binary.FAULTS[system](binary[0]))
                failures += [f"{base}: {path}: {f}" for f in faults]
                modules.setdefault((system, kept), {})[name] = shipped_binary.DEBUG_ID[system](binary[0])
                if system == "windows" and shipped_binary.pe_debug_link(binary[0]):
                    crcs[(kept, name)] = shipped_binary.pe_debug_link(binary[0])[1]
            if binary and system != "windows" and not binary[1]:
                failures.append(f"{base}: {path} is not executable")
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
    for kept in shipped_documents():
        shipped = found.get(f"{top}/{kept}")
        if shipped and shipped[0] != source_file(kept):
            failures.append(f"{base}: {kept} is not the project's")
    failures += link_faults(base, top, found)
    return failures


def source_file(path):
    with open(os.path.join(SOURCE, path), "rb") as f:
        return f.read()


def macos_faults(base, path, name, data, modules):
    """A universal file: an x86_64 and an arm64 slice, each hardened and
    stripped, the arm64 one still carrying the linker's valid signature."""
    slices = universal_slices(data) or {}
    failures = []
    if sorted(slices) != sorted(CPU_TYPES.values()):
        failures.append(f"{base}: {path} holds slices for {[hex(c) for c in slices]}, not x86_64 and arm64")
    for arch, cpu in CPU_TYPES.items():
        piece = slices.get(cpu)
        if piece is None:
            continue
        if not piece.startswith(b"\xcf\xfa\xed\xfe"):
            failures.append(f"{base}: {path}'s {arch} slice is not a 64-bit Mach-O image")
            continue
        failures += [f"{base}: {path} ({arch}): {f}" for f in shipped_binary.macho_faults(piece)]
        modules.setdefault(("macos", f"macos-{arch}"), {})[name] = shipped_binary.macho_debug_id(piece)
    if CPU_TYPES["arm64"] in slices:
        failures += [f"{base}: {path}'s arm64 signature: {p}"
                     for p in signature_problems(slices[CPU_TYPES["arm64"]], name)]
    return failures


def has_debug_info(system, data):
    if system == "linux":
        return shipped_binary.elf_sections(data).get(".debug_info", (0, 0))[1] > 0
    if system == "windows":
        return any(name == ".debug_info" and size > 0 for name, _, size, _ in shipped_binary.pe_sections(data))
    return b"__debug_info" in data


def symbol_faults(path, version, modules, crcs):
    """Each module's debug information where its debugger looks for it."""
    top = f"velmorin_iir1-{version}-symbols"
    found = members(path)
    failures = []
    if found.get(f"{top}/LICENSE", (None,))[0] != source_file("LICENSE"):
        failures.append(f"{os.path.basename(path)}: no {top}/LICENSE, or not the project's")
    for (system, kept), by_name in sorted(modules.items()):
        where = f"{top}/{kept}"
        for name, key in sorted(by_name.items()):
            if system == "linux":
                wanted = f"{where}/.build-id/{key[:2]}/{key[2:]}.debug" if key else None
            elif system == "windows":
                wanted = f"{where}/{key}" if key else None
            else:
                wanted = f"{where}/{name}.dSYM/Contents/Resources/DWARF/{name}"
            data = found.get(wanted, (None, False))[0] if wanted else None
            if data is None:
                failures.append(f"{os.path.basename(path)}: no debug information for {system} {name} ({wanted})")
            elif system == "macos" and shipped_binary.macho_debug_id(data) != key:
                failures.append(f"{os.path.basename(path)}: {name}.dSYM is not the module's (UUID)")
            elif system == "linux" and shipped_binary.elf_debug_id(data) != key:
                failures.append(f"{os.path.basename(path)}: {wanted} is not {name}'s (build id)")
            elif system == "windows" and zlib.crc32(data) != crcs[(kept, name)]:
                failures.append(f"{os.path.basename(path)}: {wanted} is not the file {name}'s debug link names (CRC)")
            elif not has_debug_info(system, data):
                failures.append(f"{os.path.basename(path)}: {wanted} holds no debug information")
    return failures


# The Debian packages release.sh makes: (package, architecture).
DEBS = [("velmorin-iir1-vst3", "amd64"), ("velmorin-iir1-vst3", "arm64"), ("iir1-render", "amd64")]


def ar_members(data):
    """{name: bytes} of an ar archive (a .deb)."""
    if not data.startswith(b"!<arch>\n"):
        return {}
    found, at = {}, 8
    while at + 60 <= len(data):
        name, size = data[at:at + 16].decode().strip().rstrip("/"), int(data[at + 48:at + 58])
        found[name] = data[at + 60:at + 60 + size]
        at += 60 + size + size % 2
    return found


def tar_member(data, name):
    with tarfile.open(fileobj=io.BytesIO(data)) as t:
        try:
            return t.extractfile(name).read()
        except KeyError:
            return None


def deb_faults(folder, version):
    failures = []
    for package, arch in DEBS:
        base = f"{package}_{version}-1_{arch}.deb"
        path = os.path.join(folder, base)
        if not os.path.exists(path):
            failures.append(f"no {base}")
            continue
        with open(path, "rb") as f:
            parts = ar_members(f.read())
        data, control = parts.get("data.tar.xz"), parts.get("control.tar.xz")
        if data is None or control is None:
            failures.append(f"{base}: not a .deb of data.tar.xz and control.tar.xz")
            continue
        if tar_member(data, f"./usr/share/doc/{package}/copyright") != source_file("packaging/debian/copyright"):
            failures.append(f"{base}: /usr/share/doc/{package}/copyright is missing or not packaging/debian/copyright")
        text = (tar_member(control, "./control") or b"").decode()
        if re.search(r"@[A-Z_]+@", text):
            failures.append(f"{base}: its control file keeps a placeholder:\n{text}")
        words = set(text.replace(",", " ").replace(".", " ").split())
        if package == "velmorin-iir1-vst3" and not set(EDITIONS_BY_NAME) <= words:
            failures.append(f"{base}: its description does not name every edition ({', '.join(EDITIONS_BY_NAME)})")
    return failures


def checksum_faults(folder):
    listed = {}
    with open(os.path.join(folder, "SHA256SUMS")) as f:
        for line in f:
            digest, name = line.rstrip("\n").split("  ", 1)
            listed[name] = digest
    present = sorted(n for n in os.listdir(folder) if n != "SHA256SUMS")
    failures = [f"SHA256SUMS: {n} not listed" for n in present if n not in listed]
    failures += [f"SHA256SUMS: lists {n}, which is not there" for n in listed if n not in present]
    for name in present:
        with open(os.path.join(folder, name), "rb") as f:
            if name in listed and hashlib.sha256(f.read()).hexdigest() != listed[name]:
                failures.append(f"SHA256SUMS: {name} has another hash")
    return failures


def main():
    version, folder = sys.argv[1], sys.argv[2]
    failures, infos, modules, crcs = [], {}, {}, {}
    prefix = os.path.join(folder, f"velmorin_iir1-{version}-")
    archives = sorted(os.path.join(folder, f"velmorin_iir1-{version}-{s}-{p}.{'tar.gz' if s == 'linux' else 'zip'}")
                      for s, p in ARCHIVE_PROCESSORS.items())
    for a in archives:
        if not os.path.exists(a):
            failures.append(f"no {os.path.basename(a)}")
        else:
            failures += check(a, version, infos, modules, crcs)
    for name, by_system in infos.items():
        texts = {s: json.dumps(i, sort_keys=True) for s, i in by_system.items()}
        if len(set(texts.values())) > 1:
            failures.append(f"{name}: moduleinfo.json differs between {', '.join(sorted(texts))}")
    failures += symbol_faults(prefix + "symbols.tar.gz", version, modules, crcs)
    with open(prefix + f"windows-{ARCHIVE_PROCESSORS['windows']}-setup.exe", "rb") as f:
        setup = f.read()
    machine = shipped_binary.pe_machine(setup)
    if machine != 0x8664:
        failures.append(f"the installer is built for machine {machine:#x}, not x86-64: 32-bit Windows would start it")
    failures += deb_faults(folder, version)
    failures += checksum_faults(folder)
    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print(f"{len(archives)} release archives: layouts as hosts expect, moduleinfo.json in every bundle, "
          "modules hardened and stripped, their debug information in the symbols archive; the licence in each "
          f"and in the {len(DEBS)} Debian packages; SHA256SUMS complete")


if __name__ == "__main__":
    main()
