#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads the export and import tables of built Windows modules with
objdump -p: an x86-64 DLL that exports exactly DllMain and
GetPluginFactory and imports from KERNEL32 and msvcrt only.

usage: check_dll_tables.py OBJDUMP DLL [COPY...]
Each COPY must be byte for byte the DLL (the bundle form)."""
import re
import subprocess
import sys

EXPORTS = {"DllMain", "GetPluginFactory"}
IMPORTS = {"kernel32.dll", "msvcrt.dll"}
# The system services the module is built on: locating its own file, and
# yielding the processor while it waits for the parameter lock.
KERNEL32_USED = {"GetModuleHandleExA", "GetModuleFileNameA", "SwitchToThread"}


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
    kernel32 = set()
    block = re.search(r"DLL Name: KERNEL32\.dll\n(.*?)\n\s*\n", text, re.S | re.I)
    if block:
        for line in block.group(1).splitlines()[1:]:
            fields = line.split()
            if len(fields) == 3:
                kernel32.add(fields[2])
    return (fmt.group(1) if fmt else None, exports, imports,
            bool(dll and "DLL" in dll.group(0)), kernel32)


def main():
    objdump, path, copies = sys.argv[1], sys.argv[2], sys.argv[3:]
    fmt, exports, imports, is_dll, kernel32 = tables(objdump, path)
    problems = []
    if fmt != "pei-x86-64":
        problems.append(f"file format {fmt}, not pei-x86-64")
    if not is_dll:
        problems.append("not marked as a DLL")
    if sorted(exports) != sorted(EXPORTS):
        problems.append(f"exports {sorted(exports)}, expected exactly {sorted(EXPORTS)}")
    if set(imports) != IMPORTS or len(imports) != len(IMPORTS):
        problems.append(f"imports from {imports}, expected {sorted(IMPORTS)} only")
    missing = KERNEL32_USED - kernel32
    if missing:
        problems.append(f"does not import {sorted(missing)} from KERNEL32")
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
