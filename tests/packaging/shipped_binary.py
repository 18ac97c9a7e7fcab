# SPDX-License-Identifier: MIT
"""What a shipped module must be, read from its bytes: hardened the way
its system's loader enforces (a toolchain that changes its defaults fails
here), stripped, and linked to its debug information kept apart.

Each *_faults(data) returns a list of faults; *_debug_id(data) the key
under which the symbols archive keeps its debug information."""

import struct

# ELF (64-bit little-endian)
PT_LOAD, PT_DYNAMIC, PT_GNU_STACK, PT_GNU_RELRO = 1, 2, 0x6474E551, 0x6474E552
PF_X, PF_W = 1, 2
DT_RPATH, DT_TEXTREL, DT_BIND_NOW, DT_FLAGS, DT_RUNPATH, DT_FLAGS_1 = 15, 22, 24, 30, 29, 0x6FFFFFFB
DF_TEXTREL, DF_BIND_NOW, DF_1_NOW = 0x4, 0x8, 0x1


def elf_sections(data):
    """{name: (offset, size)}"""
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    headers = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize) for i in range(shnum)]
    names = headers[shstrndx][4]
    found = {}
    for h in headers:
        end = data.index(b"\0", names + h[0])
        found[data[names + h[0]:end].decode()] = (h[4], h[5])
    return found


def elf_faults(data):
    faults = []
    phoff, = struct.unpack_from("<Q", data, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", data, 0x36)
    segments = [struct.unpack_from("<IIQQQQQQ", data, phoff + i * phentsize) for i in range(phnum)]
    types = {s[0]: s for s in segments}
    if PT_GNU_RELRO not in types:
        faults.append("no RELRO segment")
    if PT_GNU_STACK not in types:
        faults.append("no GNU_STACK segment: the stack would be executable")
    elif types[PT_GNU_STACK][1] & PF_X:
        faults.append("executable stack")
    if any(s[0] == PT_LOAD and s[1] & PF_W and s[1] & PF_X for s in segments):
        faults.append("a loaded segment both writable and executable")
    dynamic = {}
    if PT_DYNAMIC in types:
        offset, size = types[PT_DYNAMIC][2], types[PT_DYNAMIC][5]
        for i in range(0, size, 16):
            tag, value = struct.unpack_from("<qQ", data, offset + i)
            if tag == 0:
                break
            dynamic.setdefault(tag, value)
    if not (DT_BIND_NOW in dynamic or dynamic.get(DT_FLAGS, 0) & DF_BIND_NOW
            or dynamic.get(DT_FLAGS_1, 0) & DF_1_NOW):
        faults.append("not bound at load (no BIND_NOW): RELRO is partial")
    if DT_TEXTREL in dynamic or dynamic.get(DT_FLAGS, 0) & DF_TEXTREL:
        faults.append("relocations in the text (TEXTREL)")
    for tag, name in ((DT_RPATH, "RPATH"), (DT_RUNPATH, "RUNPATH")):
        if tag in dynamic:
            faults.append(f"a library search path ({name})")
    sections = elf_sections(data)
    faults += [f"debug section {n} left in" for n in sorted(sections) if n.startswith(".debug")]
    if ".symtab" in sections:
        faults.append("a full symbol table left in")
    if ".gnu_debuglink" not in sections:
        faults.append("no debug link")
    if elf_debug_id(data) is None:
        faults.append("no build id")
    return faults


def elf_debug_id(data):
    """The build id as hex: the debug file is .build-id/xx/rest.debug."""
    sections = elf_sections(data)
    if ".note.gnu.build-id" not in sections:
        return None
    offset, _ = sections[".note.gnu.build-id"]
    namesz, descsz, kind = struct.unpack_from("<III", data, offset)
    start = offset + 12 + (namesz + 3) // 4 * 4
    return data[start:start + descsz].hex() if kind == 3 else None


# PE (PE32+)
DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT = 0x40, 0x20, 0x100
SCN_EXECUTE, SCN_WRITE = 0x20000000, 0x80000000


def pe_sections(data):
    pe, = struct.unpack_from("<I", data, 0x3C)
    count, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    first = pe + 24 + optional_size
    found = []
    for i in range(count):
        raw_name, _, _, size, offset = struct.unpack_from("<8sIIII", data, first + 40 * i)
        flags, = struct.unpack_from("<I", data, first + 40 * i + 36)
        name = raw_name.rstrip(b"\0").decode()
        if name.startswith("/"):  # a long name, kept in the string table
            symbols, nsyms = struct.unpack_from("<II", data, pe + 12)
            strings = symbols + 18 * nsyms + int(name[1:])
            name = data[strings:data.index(b"\0", strings)].decode()
        found.append((name, offset, size, flags))
    return found


def pe_machine(data):
    pe, = struct.unpack_from("<I", data, 0x3C)
    return struct.unpack_from("<H", data, pe + 4)[0]


PE_MACHINES = {0x8664: "x86-64", 0xAA64: "arm64"}


def pe_faults(data, expected=0x8664):
    """expected: the machine the file must be for (x86-64 or arm64)."""
    faults = []
    pe, = struct.unpack_from("<I", data, 0x3C)
    machine, _, stamp, _, nsyms = struct.unpack_from("<HHIII", data, pe + 4)
    if machine != expected:
        faults.append(f"machine {machine:#x}, not {PE_MACHINES.get(expected, hex(expected))}")
    characteristics, = struct.unpack_from("<H", data, pe + 24 + 70)
    for bit, name in ((DYNAMIC_BASE, "DYNAMIC_BASE"), (HIGH_ENTROPY_VA, "HIGH_ENTROPY_VA"), (NX_COMPAT, "NX_COMPAT")):
        if not characteristics & bit:
            faults.append(f"no {name}")
    if stamp != 0:
        faults.append(f"a link time stamp ({stamp})")
    if nsyms:
        faults.append(f"a COFF symbol table of {nsyms} symbols left in")
    sections = pe_sections(data)
    for name, _, _, flags in sections:
        if flags & SCN_WRITE and flags & SCN_EXECUTE:
            faults.append(f"section {name} both writable and executable")
        if name.startswith(".debug"):
            faults.append(f"debug section {name} left in")
    if pe_debug_id(data) is None:
        faults.append("no debug link")
    return faults


def pe_debug_id(data):
    """The file name the debug link names."""
    link = pe_debug_link(data)
    return link[0] if link else None


def pe_debug_link(data):
    """(file name, CRC-32 of that file) from the debug link."""
    for name, offset, _, _ in pe_sections(data):
        if name == ".gnu_debuglink":
            end = data.index(b"\0", offset)
            crc, = struct.unpack_from("<I", data, offset + (end - offset + 4) // 4 * 4)
            return data[offset:end].decode(), crc
    return None


# Mach-O: a universal file, each slice 64-bit (its code signature, where
# it has one, is checked by tests/macos/check_bundle.py's rules)
LC_SYMTAB, LC_SEGMENT_64, LC_UUID = 0x2, 0x19, 0x1B
VM_PROT_WRITE, VM_PROT_EXECUTE = 2, 4
N_STAB = 0xE0


def macho_commands(data):
    ncmds, = struct.unpack_from("<I", data, 16)
    offset = 32
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", data, offset)
        yield cmd, offset
        offset += size


def macho_faults(data):
    """Of one slice."""
    faults = []
    for cmd, at in macho_commands(data):
        if cmd == LC_SEGMENT_64:
            name = data[at + 8:at + 24].rstrip(b"\0").decode()
            maxprot, initprot = struct.unpack_from("<ii", data, at + 56)
            for label, prot in (("initial", initprot), ("maximum", maxprot)):
                if prot & VM_PROT_WRITE and prot & VM_PROT_EXECUTE:
                    faults.append(f"segment {name} both writable and executable ({label} protection)")
        if cmd == LC_SYMTAB:
            symoff, nsyms = struct.unpack_from("<II", data, at + 8)
            stabs = sum(1 for i in range(nsyms) if data[symoff + 16 * i + 4] & N_STAB)
            if stabs:
                faults.append(f"{stabs} debug-map entries left in")
    if macho_debug_id(data) is None:
        faults.append("no UUID: no .dSYM can be matched to it")
    return faults


def macho_debug_id(data):
    """Of one slice: its UUID, which its .dSYM carries too."""
    for cmd, at in macho_commands(data):
        if cmd == LC_UUID:
            return data[at + 8:at + 24].hex()
    return None


FAULTS = {"linux": elf_faults, "windows": pe_faults, "macos": macho_faults}
DEBUG_ID = {"linux": elf_debug_id, "windows": pe_debug_id, "macos": macho_debug_id}
