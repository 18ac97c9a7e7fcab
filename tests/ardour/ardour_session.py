# SPDX-License-Identifier: MIT
"""Driving one Ardour session through its life: made, given a track and a region, the plug-in
put on and the track bounced through it, saved, and reopened in new processes."""

import os
import shutil

import session_xml
import test_signal
import vst3_chunk
import wavfile
from sandbox import StepFailed

LUA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lua")
SESSION = "S"


def _parse_params(output, count):
    values = {}
    for line in output.splitlines():
        words = line.split()
        if len(words) == 3 and words[0] == "PARAM":
            values[int(words[1])] = float(words[2])
    if sorted(values) != list(range(count)):
        raise StepFailed("Ardour did not report the %d parameter values:\n%s" % (count, output[-2000:]))
    return values


def _parse_block(output):
    for line in output.splitlines():
        if line.startswith("BLOCK "):
            return int(line.split()[1])
    raise StepFailed("Ardour did not report its block size")


def read_bounce(path, rate):
    bounced_rate, channels, data = wavfile.read_float_wav(path)
    if bounced_rate != rate or channels != 1:
        raise StepFailed("%s is %d Hz, %d channels; expected %d Hz mono"
                         % (path, bounced_rate, channels, rate))
    return test_signal.from_bytes(data)


def _bounces(output, names, rate):
    """The files the script reports as BOUNCED <name> <path>, read, as (name, samples)."""
    paths = {}
    for line in output.splitlines():
        if line.startswith("BOUNCED "):
            _, name, path = line.split(" ", 2)
            paths[name] = path
    missing = [n for n in names if n not in paths]
    if missing:
        raise StepFailed("Ardour reported no bounce for %r:\n%s" % (missing, output[-2000:]))
    return [(name, read_bounce(paths[name], rate)) for name in names]


def session_file(folder):
    return os.path.join(folder, SESSION + ".ardour")


def build(box, rate, signal):
    """A session with a mono master and the track T playing signal from position 0. Returns
    its folder and the engine's block size."""
    folder = box.path("built", SESSION)
    box.new_session(folder, SESSION, rate)
    out = box.lua("make-track", os.path.join(LUA, "make_track.lua"), folder, SESSION,
                  marker="TRACK_OK")
    interchange = os.path.join(folder, "interchange")
    names = os.listdir(interchange)
    if len(names) != 1:
        raise StepFailed("expected one folder in %s, found %r" % (interchange, names))
    audio = os.path.join(interchange, names[0], "audiofiles")
    os.makedirs(audio, exist_ok=True)
    wavfile.write_float_wav(os.path.join(audio, "signal.wav"), rate, signal)
    session_xml.add_region(session_file(folder), "T", "signal.wav", len(signal), rate)
    return folder, _parse_block(out)


def render(box, built_folder, tag, rate, plugin_name, settings, length, plugin_preset=None):
    """On a copy of the built session: puts the plug-in on T (created with the preset named
    plugin_preset, if given) with the plain settings, bounces length samples, bounces again
    after switching the plug-in off and on, and saves. Returns the session folder, Ardour's
    block size, the values it shows and the two bounces."""
    folder = box.path(tag, SESSION)
    shutil.copytree(built_folder, folder)
    out = box.lua(tag, os.path.join(LUA, "render.lua"), folder, SESSION, "out", length,
                  plugin_name, *["%d=%r" % kv for kv in sorted(settings.items())],
                  *(["preset=" + plugin_preset] if plugin_preset else []), marker="RENDER_OK")
    return (folder, _parse_block(out), _parse_params(out, box.tools.codec.count),
            _bounces(out, ["out", "out-reactivated"], rate))


def reopen(box, saved_folder, tag, rate, chunk_only, length):
    """Copies the saved session, with chunk_only also without Ardour's per-parameter values,
    opens it in a new process that bounces again and saves. Returns the values Ardour shows,
    the chunk it saved and the bounce."""
    folder = box.path(tag, SESSION)
    shutil.copytree(saved_folder, folder)
    if chunk_only:
        if vst3_chunk.remove_stored_values(session_file(folder)) < box.tools.codec.count:
            raise StepFailed("%s: the saved session held no per-parameter values to remove" % tag)
        if vst3_chunk.stored_values(session_file(folder)):
            raise StepFailed("%s: per-parameter values left after removing them" % tag)
    out = box.lua(tag, os.path.join(LUA, "reopen.lua"), folder, SESSION, "reopened", length,
                  marker="REOPEN_OK")
    return (_parse_params(out, box.tools.codec.count), vst3_chunk.read_chunk(session_file(folder)),
            _bounces(out, ["reopened"], rate))
