# SPDX-License-Identifier: MIT
"""What a host must see of an edition, read from the list of editions (editions.json)."""

import json


def read_identity(editions_path, name):
    with open(editions_path) as f:
        editions = json.load(f)["editions"]
    for e in editions:
        if e["name"] == name:
            # Hosts print a class id as its 16 bytes in order; on Linux these are the four
            # words most significant byte first.
            return {"name": e["product"], "uid": "".join(e["processorClassId"]).upper()}
    raise ValueError("%s: no edition %r" % (editions_path, name))
