#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads the headers and tables of a built arm64 Windows module with
llvm-readobj (GNU objdump does not know arm64 PE files): an arm64 DLL
(machine 0xAA64) with no time stamp, DYNAMIC_BASE, HIGH_ENTROPY_VA and
NX_COMPAT, unwind data (.pdata), exactly the exports DllMain and
GetPluginFactory, and exactly the imports the .def files name: those
files are the module's whole contract with the system, so a name listed
there that the module no longer calls is as wrong as a call to one not
listed (which fails the link).

usage: check_arm64_dll_tables.py READOBJ DLL DEF... [-- COPY...]
Each COPY must be byte for byte the DLL (the bundle forms)."""
import re
import subprocess
import sys

EXPORTS = ["DllMain", "GetPluginFactory"]
DLL_CHARACTERISTICS = ["DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT"]


def def_imports(path):
    """{DLL name in lower case: set of functions} of a .def file."""
    text = open(path).read()
    library = re.search(r"^LIBRARY\s+(\S+)", text, re.M).group(1).lower()
    body = text.split("EXPORTS", 1)[1]
    names = {line.split()[0] for line in body.splitlines() if line.strip() and not line.strip().startswith(";")}
    return library, names


def read(readobj, path):
    text = subprocess.run([readobj, "--file-headers", "--sections", "--coff-exports", "--coff-imports", path],
                          check=True, capture_output=True, text=True).stdout
    machine = re.search(r"^\s*Machine: .*\((0x[0-9A-Fa-f]+)\)", text, re.M)
    stamp = re.search(r"^\s*TimeDateStamp: .*\((0x[0-9A-Fa-f]+)\)", text, re.M)
    # The file header's characteristics, then the optional header's (the DLL's).
    flags = re.findall(r"^  Characteristics \[.*?^  \]", text, re.M | re.S) + ["", ""]
    pdata = re.search(r"^\s*ExceptionTableSize: (0x[0-9A-Fa-f]+)", text, re.M)
    imports = {}
    for block in re.findall(r"^Import \{\n(.*?)^\}", text, re.M | re.S):
        name = re.search(r"Name: (\S+)", block).group(1).lower()
        imports[name] = set(re.findall(r"Symbol: (\S+)", block))
    exports = re.findall(r"^Export \{\n\s*Ordinal: \d+\n\s*Name: (\S+)", text, re.M)
    sections = re.findall(r"^\s*Name: (\.\w+) \(", text, re.M)
    return {
        "machine": int(machine.group(1), 16) if machine else None,
        "stamp": int(stamp.group(1), 16) if stamp else None,
        "dll": "IMAGE_FILE_DLL " in flags[0],
        "dll_flags": flags[1],
        "pdata": int(pdata.group(1), 16) if pdata else 0,
        "sections": sections,
        "imports": imports,
        "exports": exports,
    }


def problems_of(t, expected_imports):
    problems = []
    if t["machine"] != 0xAA64:
        problems.append(f"machine {t['machine'] and hex(t['machine'])}, not 0xaa64 (arm64)")
    if not t["dll"]:
        problems.append("not marked as a DLL")
    if t["stamp"] != 0:
        problems.append(f"time stamp {t['stamp']}, not 0")
    for flag in DLL_CHARACTERISTICS:
        if f"IMAGE_DLL_CHARACTERISTICS_{flag} " not in t["dll_flags"]:
            problems.append(f"no {flag} among the DLL characteristics")
    if ".pdata" not in t["sections"] or t["pdata"] == 0:
        problems.append("no unwind data (.pdata, exception table)")
    if sorted(t["exports"]) != sorted(EXPORTS):
        problems.append(f"exports {t['exports']}, expected exactly {EXPORTS}")
    if t["imports"] != expected_imports:
        problems.append(f"imports {sorted((k, sorted(v)) for k, v in t['imports'].items())}, expected exactly "
                        f"{sorted((k, sorted(v)) for k, v in expected_imports.items())} (the .def files)")
    return problems


def main():
    args = sys.argv[1:]
    copies = []
    if "--" in args:
        copies = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    readobj, path, defs = args[0], args[1], args[2:]
    expected = dict(def_imports(d) for d in defs)
    t = read(readobj, path)
    problems = problems_of(t, expected)
    original = open(path, "rb").read()
    for copy in copies:
        if open(copy, "rb").read() != original:
            problems.append(f"{copy} differs from {path}")
    for p in problems:
        print(f"{path}: {p}")
    print(f"{path}: exports {t['exports']}, imports {sorted(t['imports'])}, {t['pdata']} bytes of unwind data")
    print(f"{len(problems) == 0 and 1 or 0} passed, {len(problems) and 1 or 0} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
