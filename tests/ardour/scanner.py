# SPDX-License-Identifier: MIT
"""Ardour's out-of-process VST3 scanner and the cache it leaves behind."""

import glob
import os
import xml.etree.ElementTree as ET

from sandbox import StepFailed

SCAN_TIMEOUT = 60


def scan(box, bundle):
    """Scans one bundle into the sandbox's cache; returns the VST3Info entries as dicts."""
    env = dict(box.env, LD_LIBRARY_PATH=os.path.dirname(box.tools.scanner))
    name = os.path.basename(bundle)
    box.run("scan-" + name, [box.tools.scanner, "-f", "-v", bundle], SCAN_TIMEOUT, env=env)
    folder = os.path.join(box.cache, "ardour7", "vst")
    for blacklist in glob.glob(os.path.join(folder, "*blacklist*")):
        with open(blacklist, errors="replace") as f:
            if bundle in f.read():
                raise StepFailed("the scanner blacklisted %s" % bundle)
    entries = []
    for cache in glob.glob(os.path.join(folder, "*.v3i")):
        root = ET.parse(cache).getroot()
        if os.path.realpath(root.get("bundle", "")) == os.path.realpath(bundle):
            entries.extend(dict(info.attrib) for info in root.iter("VST3Info"))
    if not entries:
        raise StepFailed("the scanner wrote no cache entry for %s (it exits 0 even when the "
                         "module does not load; see the scan log)" % bundle)
    return entries


def check_entry(entries, identity):
    """The one audio effect class of a bundle as a host lists it; returns a list of problems."""
    if len(entries) != 1:
        return ["%d audio effect classes listed, expected 1: %r" % (len(entries), entries)]
    e = entries[0]
    want = {"uid": identity["uid"], "name": identity["name"], "vendor": "Velmorin",
            "category": "Fx|Filter", "n_inputs": "1", "n_outputs": "1", "n_aux_inputs": "0",
            "n_aux_outputs": "0", "n_midi_inputs": "0", "n_midi_outputs": "0"}
    return ["%s is %r, expected %r" % (k, e.get(k), v) for k, v in want.items() if e.get(k) != v]


def add_scanned(box, bundle, identity):
    """Copies the bundle into the sandbox and scans it as Ardour will load it; fails unless it is
    listed as expected. Returns the path of the copy's Linux module."""
    copy = box.add_bundle(bundle)
    problems = check_entry(scan(box, copy), identity)
    if problems:
        raise StepFailed("\n".join(problems))
    return os.path.join(copy, "Contents", f"{os.uname().machine}-linux",
                        os.path.basename(copy)[:-len(".vst3")] + ".so")
