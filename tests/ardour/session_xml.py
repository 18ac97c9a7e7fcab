# SPDX-License-Identifier: MIT
"""Edits of a saved Ardour 7 session file that luasession cannot make itself."""

import xml.etree.ElementTree as ET

SUPERCLOCK_PER_SECOND = 282240000


def superclock(samples, rate):
    """A position in Ardour 7's audio time: 'a' and superclock ticks."""
    ticks = samples * SUPERCLOCK_PER_SECOND
    if ticks % rate:
        raise ValueError("%d samples at %d Hz are no whole number of superclock ticks" % (samples, rate))
    return "a%d" % (ticks // rate)


def _route(root, name):
    for route in root.iter("Route"):
        if route.get("name") == name:
            return route
    raise LookupError("no route %r in the session" % name)


def add_region(path, track, wav_name, samples, rate):
    """Places the whole file interchange/NAME/audiofiles/wav_name at position 0 of the track's
    playlist, with fades and envelope off. The IDs are taken above the session's counter."""
    tree = ET.parse(path)
    root = tree.getroot()
    first_id = int(root.get("id-counter")) + 1000
    source_id, whole_id, region_id = (str(first_id + i) for i in range(3))
    root.set("id-counter", str(first_id + 10))

    ET.SubElement(root.find("Sources"), "Source", {
        "name": wav_name, "type": "audio", "flags": "", "id": source_id,
        "captured-for": "", "take-id": "", "channel": "0", "origin": "", "gain": "1"})

    # Durations are written as distance@position.
    length = superclock(samples, rate) + "@a0"
    common = {
        "muted": "0", "opaque": "1", "locked": "0", "automatic": "0", "import": "0",
        "external": "0", "hidden": "0", "start": "a0", "length": length, "position": "a0",
        "sync-position": "a0", "ancestral-start": "a0", "ancestral-length": "a0@a0", "stretch": "1",
        "shift": "1", "layering-index": "0", "type": "audio", "scale-amplitude": "1",
        "envelope-active": "0", "default-fade-in": "0", "default-fade-out": "0",
        "fade-in-active": "0", "fade-out-active": "0", "channels": "1",
        "master-source-0": source_id, "source-0": source_id}
    stem = wav_name.rsplit(".", 1)[0]
    ET.SubElement(root.find("Regions"), "Region",
                  dict(common, name=stem, id=whole_id, **{"whole-file": "1"}))

    route = _route(root, track)
    playlist_id = route.get("audio-playlist")
    for playlist in root.find("Playlists").iter("Playlist"):
        if playlist.get("id") == playlist_id:
            ET.SubElement(playlist, "Region",
                          dict(common, name=stem + ".1", id=region_id, **{"whole-file": "0"}))
            break
    else:
        raise LookupError("no playlist %s for track %r" % (playlist_id, track))

    # Session-wide fades would shape the region's ends and the transport's start and stop.
    config = root.find("Config")
    for option in ("use-region-fades", "use-transport-fades", "use-monitor-fades"):
        node = next((n for n in config.iter("Option") if n.get("name") == option), None)
        if node is None:
            node = ET.SubElement(config, "Option", {"name": option})
        node.set("value", "0")
    tree.write(path, encoding="UTF-8", xml_declaration=True)
