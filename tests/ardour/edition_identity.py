"""What a host must see of an edition, read from the edition's own identity header."""

import re


def read_identity(header_path):
    text = open(header_path).read()
    name = re.search(r'#define\s+EDITION_PRODUCT_NAME\s+"([^"]*)"', text)
    cid = re.search(r"dataPluginCID\s*=\s*uidMake\(\s*0x([0-9A-Fa-f]{8})\s*,\s*0x([0-9A-Fa-f]{8})"
                    r"\s*,\s*0x([0-9A-Fa-f]{8})\s*,\s*0x([0-9A-Fa-f]{8})\s*\)", text)
    if not name or not cid:
        raise ValueError("%s: no product name or processor class id" % header_path)
    # Hosts print a class id as its 16 bytes in order; on Linux these are the four words
    # most significant byte first.
    return {"name": name.group(1), "uid": "".join(cid.groups()).upper()}
