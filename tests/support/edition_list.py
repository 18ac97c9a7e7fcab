# SPDX-License-Identifier: MIT
"""The editions as editions/editions.json lists them, for the Python tests."""

import json
import os

LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "editions",
                    "editions.json")


def editions():
    with open(LIST) as f:
        return json.load(f)["editions"]


def names():
    return [e["name"] for e in editions()]


def module_names():
    """kx_example_<name>_iir1 of each edition: its module file and bundle name."""
    return ["kx_example_%s_iir1" % n for n in names()]


def product_names():
    """The processor class name of each edition, as hosts show it (and name its preset folder)."""
    return [e["product"] for e in editions()]
