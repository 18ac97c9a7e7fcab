#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads the export and import tables of built Windows modules with
objdump -p: an x86-64 DLL with DYNAMIC_BASE, HIGH_ENTROPY_VA and NX_COMPAT
that exports exactly DllMain and GetPluginFactory and imports from
KERNEL32 and msvcrt only, exactly the functions every module so far has
imported.

usage: check_dll_tables.py OBJDUMP DLL [COPY...]
Each COPY must be byte for byte the DLL (the bundle form)."""
import re
import subprocess
import sys

EXPORTS = {"DllMain", "GetPluginFactory"}
# The optional header's DLL characteristics the link asks for, by bit.
DLL_CHARACTERISTICS = {"HIGH_ENTROPY_VA": 0x20, "DYNAMIC_BASE": 0x40, "NX_COMPAT": 0x100}
IMPORTS = {"kernel32.dll", "msvcrt.dll"}
# The system services the module is built on: locating its own file, and
# yielding the processor while it waits for the parameter lock.
KERNEL32_USED = {"GetModuleHandleExA", "GetModuleFileNameA", "SwitchToThread"}
# Every function imported, ours and the MinGW-w64 runtime's start-up and
# thread-local code: a change meant to change nothing of the module leaves
# them as they are. A new one needs a reason (a new MinGW-w64 runtime may
# bring its own).
IMPORTED_FUNCTIONS = {
    "kernel32.dll": {
        "DeleteCriticalSection", "EnterCriticalSection", "GetLastError", "GetModuleFileNameA",
        "GetModuleHandleExA", "InitializeCriticalSection", "LeaveCriticalSection", "Sleep", "SwitchToThread",
        "TlsGetValue", "VirtualProtect", "VirtualQuery",
    },
    "msvcrt.dll": {
        "__iob_func", "__setusermatherr", "_amsg_exit", "_errno", "_initterm", "_lock", "_strdup", "_unlock",
        "abort", "calloc", "free", "fwrite", "malloc", "memcpy", "memset", "realloc", "strlen", "strncmp",
        "strrchr", "vfprintf",
    },
}


def tables(objdump, path):
    text = subprocess.run([objdump, "-p", path], check=True, capture_output=True,
                          text=True).stdout
    fmt = re.search(r"file format (\S+)", text)
    imports = [m.lower() for m in re.findall(r"^\s*DLL Name: (\S+)", text, re.M)]
    exports = []
    section = text.split("[Ordinal/Name Pointer] Table", 1)
    if len(section) == 2:
        for line in section[1].splitlines()[1:]:
            m = re.match(r"^\s*\[\s*\d+\]\s+(\S+)\s*$", line)
            if not m:
                break
            exports.append(m.group(1))
    dll = re.search(r"^Characteristics .*$(?:\n\t.*$)*", text, re.M)
    dll_flags = re.search(r"^DllCharacteristics\s+([0-9a-fA-F]+)$", text, re.M)
    functions = {}
    for block in re.finditer(r"DLL Name: (\S+)\n(.*?)\n\s*\n", text, re.S):
        names = functions.setdefault(block.group(1).lower(), set())
        for line in block.group(2).splitlines()[1:]:
            fields = line.split()
            if len(fields) == 3:
                names.add(fields[2])
    return (fmt.group(1) if fmt else None, exports, imports,
            bool(dll and "DLL" in dll.group(0)), int(dll_flags.group(1), 16) if dll_flags else 0, functions)


def main():
    objdump, path, copies = sys.argv[1], sys.argv[2], sys.argv[3:]
    fmt, exports, imports, is_dll, dll_flags, functions = tables(objdump, path)
    kernel32 = functions.get("kernel32.dll", set())
    problems = []
    if fmt != "pei-x86-64":
        problems.append(f"file format {fmt}, not pei-x86-64")
    if not is_dll:
        problems.append("not marked as a DLL")
    problems += [f"no {name} among the DLL characteristics (0x{dll_flags:x})"
                 for name, bit in DLL_CHARACTERISTICS.items() if not dll_flags & bit]
    if sorted(exports) != sorted(EXPORTS):
        problems.append(f"exports {sorted(exports)}, expected exactly {sorted(EXPORTS)}")
    if set(imports) != IMPORTS or len(imports) != len(IMPORTS):
        problems.append(f"imports from {imports}, expected {sorted(IMPORTS)} only")
    missing = KERNEL32_USED - kernel32
    if missing:
        problems.append(f"does not import {sorted(missing)} from KERNEL32")
    for dll, expected in IMPORTED_FUNCTIONS.items():
        found = functions.get(dll, set())
        if found != expected:
            problems.append(f"imports from {dll}: new {sorted(found - expected)}, "
                            f"gone {sorted(expected - found)}")
    with open(path, "rb") as f:
        original = f.read()
    for copy in copies:
        with open(copy, "rb") as f:
            if f.read() != original:
                problems.append(f"{copy} differs from {path}")
    for p in problems:
        print(f"{path}: {p}")
    print(f"{path}: exports {exports}, imports {imports}")
    print(f"{len(problems) == 0 and 1 or 0} passed, {len(problems) and 1 or 0} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
