# SPDX-License-Identifier: MIT
"""A bundle's Contents/Resources/moduleinfo.json against what the module's
factory returns (read by factory_dump): parsed as plain JSON, every field
compared, nothing missing and nothing extra.

check_moduleinfo.py plain|com BUNDLE MODULE [EMULATOR...] -- FACTORY_DUMP
plain or com: the byte order of identifiers in memory (com on Windows);
the file holds the same text for a class on every system."""

import json
import os
import subprocess
import sys

UNICODE, CLASSES_DISCARDABLE, COMPONENT_NON_DISCARDABLE = 16, 1, 8


def factory_records(command):
    out = subprocess.run(command, check=True, capture_output=True, text=True, encoding="utf-8").stdout
    factory, classes = None, []
    for line in out.replace("\r\n", "\n").splitlines():
        kind, *fields = line.split("\t")
        if kind == "factory":
            vendor, url, email, flags = fields
            factory = {"vendor": vendor, "url": url, "email": email, "flags": int(flags)}
        elif kind == "class":
            keys = ["cid", "cardinality", "category", "name", "classFlags", "subCategories", "vendor", "version",
                    "sdkVersion", "nameW", "vendorW", "versionW", "sdkVersionW"]
            classes.append(dict(zip(keys, fields)))
    return factory, classes


def cid_text(raw_hex, order):
    """The four 32-bit words of an identifier, from its bytes in memory."""
    b = bytes.fromhex(raw_hex)
    if order == "com":
        b = b[3::-1] + b[5:3:-1] + b[7:5:-1] + b[8:]
    return b.hex().upper()


def expected_info(name, factory, classes, order):
    """moduleinfo.json as hosts read it: a Unicode factory's classes by their
    UTF-16 texts, a class without a vendor under the factory's."""
    unicode = bool(factory["flags"] & UNICODE)

    def text(c, key):
        return c[key + "W"] if unicode else c[key]

    def entry(c):
        return {
            "CID": cid_text(c["cid"], order),
            "Category": c["category"],
            "Name": text(c, "name"),
            "Vendor": text(c, "vendor") or factory["vendor"],
            "Version": text(c, "version"),
            "SDKVersion": text(c, "sdkVersion"),
            "Sub Categories": c["subCategories"].split("|") if c["subCategories"] else [],
            "Class Flags": int(c["classFlags"]),
            "Cardinality": int(c["cardinality"]),
            "Snapshots": [],
        }

    return {
        "Name": name,
        "Version": text(classes[0], "version"),
        "Factory Info": {
            "Vendor": factory["vendor"],
            "URL": factory["url"],
            "E-Mail": factory["email"],
            "Flags": {
                "Unicode": unicode,
                "Classes Discardable": bool(factory["flags"] & CLASSES_DISCARDABLE),
                "Component Non Discardable": bool(factory["flags"] & COMPONENT_NON_DISCARDABLE),
            },
        },
        "Classes": [entry(c) for c in classes],
    }


def differences(path, got, want):
    if isinstance(want, dict):
        if not isinstance(got, dict):
            return [f"{path}: {got!r} is not an object"]
        found = [f"{path}: unexpected key {k!r}" for k in got if k not in want]
        for k in want:
            found += [f"{path}: missing {k!r}"] if k not in got else differences(f"{path}/{k}", got[k], want[k])
        return found
    if isinstance(want, list):
        if not isinstance(got, list) or len(got) != len(want):
            return [f"{path}: {got!r} is not {want!r}"]
        return [d for i, (g, w) in enumerate(zip(got, want)) for d in differences(f"{path}[{i}]", g, w)]
    # 1 == True in Python: compare the JSON types too.
    return [] if type(got) is type(want) and got == want else [f"{path}: {got!r}, the factory says {want!r}"]


def main():
    split = sys.argv.index("--")
    order, bundle, module, emulator = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:split]
    if order not in ("plain", "com"):
        sys.exit(f"unknown identifier order {order}")
    dump = sys.argv[split + 1]
    name = os.path.basename(bundle.rstrip("/"))
    if not name.endswith(".vst3"):
        sys.exit(f"{bundle} is not a .vst3 bundle")
    with open(os.path.join(bundle, "Contents", "Resources", "moduleinfo.json"), encoding="utf-8") as f:
        got = json.load(f)
    factory, classes = factory_records(emulator + [dump, module])
    if factory is None or not classes:
        sys.exit("factory_dump printed no factory or no classes")
    found = differences("moduleinfo.json", got, expected_info(name[: -len(".vst3")], factory, classes, order))
    for d in found:
        print(d)
    if found:
        sys.exit(1)
    print(f"{name}: moduleinfo.json matches the factory ({len(classes)} classes)")


if __name__ == "__main__":
    main()
