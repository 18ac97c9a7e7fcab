# SPDX-License-Identifier: MIT
"""The plug-in state Ardour keeps in a session: per-parameter values and the VST3 chunk."""

import base64
import struct
import xml.etree.ElementTree as ET


def _plugin_processors(root):
    return [p for p in root.iter("Processor") if p.get("type") == "vst3"]


def _plugin_processor(root):
    found = _plugin_processors(root)
    if len(found) != 1:
        raise LookupError("%d VST3 processors in the session, expected 1" % len(found))
    return found[0]


def _sections(processor):
    node = processor.find("vst3/chunk")
    if node is None or not (node.text or "").strip():
        raise LookupError("plug-in %s has no saved chunk" % processor.get("unique-id"))
    return parse_chunk(base64.b64decode(node.text))


def read_chunk(session_file):
    """The sections of the one plug-in's saved chunk as a dict: 'Comp' (the processor's state)
    and, when the controller saved anything, 'Cont'."""
    return _sections(_plugin_processor(ET.parse(session_file).getroot()))


def read_chunks(session_file):
    """The sections of every VST3 plug-in's chunk, in the session's order, with its unique id."""
    return [(p.get("unique-id"), _sections(p))
            for p in _plugin_processors(ET.parse(session_file).getroot())]


def parse_chunk(blob):
    """Layout: 'VST3', version, class id as 32 hex digits, offset of the list; the list is
    'List', count, then per entry a tag, an offset and a size (little-endian)."""
    if blob[:4] != b"VST3" or len(blob) < 48:
        raise ValueError("the chunk does not begin with a VST3 header")
    list_at = struct.unpack_from("<q", blob, 40)[0]
    if blob[list_at:list_at + 4] != b"List":
        raise ValueError("the chunk has no section list at %d" % list_at)
    count = struct.unpack_from("<i", blob, list_at + 4)[0]
    sections = {"class-id": blob[8:40].decode("ascii")}
    for i in range(count):
        tag, offset, size = struct.unpack_from("<4sqq", blob, list_at + 8 + 20 * i)
        sections[tag.decode("ascii")] = blob[offset:offset + size]
    return sections


def stored_values(session_file):
    """Ardour's own per-parameter values: the <Port> values of the plug-in node, by id."""
    vst3 = _plugin_processor(ET.parse(session_file).getroot()).find("vst3")
    return {int(p.get("id")): float(p.get("value")) for p in vst3.iter("Port")}


def remove_stored_values(session_file):
    """Drops everything but the chunk that could restore the parameters: the <Port> values
    and the plug-in's <Controllable> nodes. Returns how many nodes were removed."""
    tree = ET.parse(session_file)
    proc = _plugin_processor(tree.getroot())
    removed = 0
    vst3 = proc.find("vst3")
    for port in vst3.findall("Port"):
        vst3.remove(port)
        removed += 1
    for ctl in list(proc.findall("Controllable")):
        if ctl.get("parameter") is not None:
            proc.remove(ctl)
            removed += 1
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)
    return removed
