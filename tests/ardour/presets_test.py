# SPDX-License-Identifier: MIT
"""The factory presets in Ardour: with the .vstpreset files in the user's preset folder
(~/.vst3/presets/Velmorin/PLUGIN/, where set-up installs them), Ardour lists every one for
the plug-in by its file name, with the processor's class id, and not a name that is not
there; a track whose plug-in is created with a preset bounces, bit for bit, what the
reference renderer gives for the preset's values, and the session saves the preset's own
component state."""

import os
import shutil

import ardour_session
import edition_identity
import scanner
import test_signal
import tools
import vst3_chunk
from reference import render_reference
from sandbox import StepFailed, require_binary, run_test
from session_test import compare_bounces, compare_samples

LUA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lua")
RATE = 48000
# The preset rendered, and its plain values by parameter index.
RENDERED = "Highpass 80 Hz (rumble cut)"
RENDERED_VALUES = {0: 80.0, 1: 1.0, 2: -1.0}


def preset_chunk(path):
    """The 'Comp' chunk of a .vstpreset file, read through its chunk list."""
    with open(path, "rb") as f:
        data = f.read()
    list_at = int.from_bytes(data[40:48], "little")
    count = int.from_bytes(data[list_at + 4:list_at + 8], "little")
    for i in range(count):
        at = list_at + 8 + 20 * i
        if data[at:at + 4] == b"Comp":
            offset = int.from_bytes(data[at + 4:at + 12], "little")
            size = int.from_bytes(data[at + 12:at + 20], "little")
            return data[offset:offset + size]
    raise StepFailed("%s has no 'Comp' chunk" % path)


def run(box, args):
    require_binary(args.render, "the reference renderer", "build the target iir1_render")
    identity = edition_identity.read_identity(args.editions, args.edition[0])
    module = scanner.add_scanned(box, args.edition[1], identity)
    problems = []

    # The presets where a user install puts them.
    shipped = os.path.join(args.presets, "Velmorin", identity["name"])
    folder = os.path.join(box.home, ".vst3", "presets", "Velmorin", identity["name"])
    shutil.copytree(shipped, folder)
    labels = sorted(name[:-len(".vstpreset")] for name in os.listdir(folder))
    if len(labels) < 3:
        raise StepFailed("only %r shipped in %s" % (labels, shipped))

    session = box.path("list", "S")
    box.new_session(session, "S", RATE)
    out = box.lua("list-presets", os.path.join(LUA, "list_presets.lua"), session, "S",
                  identity["name"], *(labels + ["Bandpass 3 kHz"]), marker="LIST_OK")
    listed = {}
    for line in out.splitlines():
        if line.startswith("PRESET "):
            label, uri, user = line[len("PRESET "):].split("\t")
            listed[label] = (uri, user)
    print("Ardour lists %r" % sorted(listed))
    for label in labels:
        if label not in listed:
            problems.append("Ardour does not list the preset %r" % label)
        elif listed[label][0] != "VST3-S:%s:%s" % (identity["uid"], label):
            problems.append("%r is listed as %r" % (label, listed[label][0]))
    if "Bandpass 3 kHz" in listed:
        problems.append("Ardour lists a preset that is not there: %r" % listed["Bandpass 3 kHz"])

    # A render with a preset loaded as Ardour loads it.
    signal = test_signal.make_signal(RATE)
    built, block = ardour_session.build(box, RATE, signal)
    length = len(signal) + 2 * 8192
    padded = signal + [0.0] * (length - len(signal))
    expected = render_reference(box, args.render, module, RATE, RENDERED_VALUES, padded, block)
    if not compare_samples(expected, padded, "unfiltered"):
        raise StepFailed("the reference equals the unfiltered signal: the preset does nothing")

    saved, _, values, bounces = ardour_session.render(
        box, built, "render-preset", RATE, identity["name"], {}, length, plugin_preset=RENDERED)
    print("render-preset: parameters %r after loading %r" % (values, RENDERED))
    problems += compare_bounces(bounces, expected, "render-preset")
    comp = vst3_chunk.read_chunk(ardour_session.session_file(saved)).get("Comp", b"")
    want = preset_chunk(os.path.join(folder, RENDERED + ".vstpreset"))
    if comp != want:
        problems.append("the session saved the processor state %s, the preset holds %s"
                        % (comp.hex(), want.hex()))
    if problems:
        raise StepFailed("\n".join(problems))


def main():
    p = tools.parser(__doc__)
    p.add_argument("--edition", nargs=2, required=True, metavar=("NAME", "BUNDLE"))
    p.add_argument("--presets", required=True, help="the build's presets folder")
    p.add_argument("--render", required=True, help="the reference renderer iir1_render")
    args = p.parse_args()
    run_test(lambda: tools.Tools(args), "presets-%s" % args.edition[0], lambda box: run(box, args),
             args.keep)


if __name__ == "__main__":
    main()
