"""One edition at one sample rate in a headless Ardour session: the plug-in on a mono track,
three non-default parameter values, a known signal exported as float WAV and compared bit for
bit with the project's reference renderer; then the session saved, reopened in a new process,
and reopened again with only the plug-in's own state to restore the values."""

import math
import os
import shutil
import struct

import edition_identity
import export_preset
import scanner
import session_xml
import test_signal
import tools
import vst3_chunk
import wavfile
from sandbox import StepFailed, require_binary, run_test

HERE = os.path.dirname(os.path.abspath(__file__))
LUA = os.path.join(HERE, "lua")
SESSION = "S"
# Plain values by parameter index: cutoff in Hz, input coefficient, lowpass coefficient.
SETTINGS = {0: 2500.0, 1: 0.3, 2: -0.6}
DEFAULTS = {0: 1000.0, 1: 1.0, 2: 0.0}


def parse_params(output):
    values = {}
    for line in output.splitlines():
        words = line.split()
        if len(words) == 3 and words[0] == "PARAM":
            values[int(words[1])] = float(words[2])
    if sorted(values) != [0, 1, 2]:
        raise StepFailed("Ardour did not report the three parameter values:\n" + output[-2000:])
    return values


def parse_block(output):
    for line in output.splitlines():
        if line.startswith("BLOCK "):
            return int(line.split()[1])
    raise StepFailed("Ardour did not report its block size")


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def build_session(box, rate, signal):
    folder = box.path(SESSION)
    box.run("new-session", [box.tools.new_session, "-m", "1", "-s", str(rate), folder, SESSION],
            60)
    box.lua("make-track", os.path.join(LUA, "make_track.lua"), folder, SESSION, marker="TRACK_OK")
    interchange = os.path.join(folder, "interchange")
    names = os.listdir(interchange)
    if len(names) != 1:
        raise StepFailed("expected one folder in %s, found %r" % (interchange, names))
    audio = os.path.join(interchange, names[0], "audiofiles")
    os.makedirs(audio, exist_ok=True)
    wavfile.write_float_wav(os.path.join(audio, "signal.wav"), rate, signal)
    session_xml.add_region(os.path.join(folder, SESSION + ".ardour"), "T", "signal.wav",
                           len(signal), rate)
    return folder


def compare_samples(got, want, what):
    """Bit for bit, except that -0 and +0 count as equal."""
    problems = []
    if len(got) != len(want):
        problems.append("%s: %d samples, expected %d" % (what, len(got), len(want)))
    bad = [i for i in range(min(len(got), len(want))) if not got[i] == want[i]]
    if bad:
        shown = ", ".join("[%d] %r vs %r" % (i, got[i], want[i]) for i in bad[:5])
        problems.append("%s: %d of %d samples differ, first %s" % (what, len(bad), len(want), shown))
    return problems


def close_to(a, b):
    return math.isclose(a, b, rel_tol=1e-5, abs_tol=1e-6)


def check_state_bytes(comp, what):
    if len(comp) != 12:
        return ["%s: processor state of %d bytes, expected 12" % (what, len(comp))]
    values = struct.unpack("<3f", comp)
    return ["%s: processor state holds %r for parameter %d, expected about %r"
            % (what, values[i], i, SETTINGS[i]) for i in range(3) if not close_to(values[i], SETTINGS[i])]


def check_values_back(before, after, what):
    """A value restored through the 32-bit state equals the value before saving at float
    precision."""
    return ["%s: parameter %d came back as %r, it was %r" % (what, i, after[i], before[i])
            for i in range(3) if f32(after[i]) != f32(before[i])]


def reopen(box, saved_folder, tag, strip):
    folder = box.path(tag, SESSION)
    shutil.copytree(saved_folder, folder)
    session_file = os.path.join(folder, SESSION + ".ardour")
    if strip:
        if vst3_chunk.remove_stored_values(session_file) < 3:
            raise StepFailed("%s: the saved session held no per-parameter values to remove" % tag)
        if vst3_chunk.stored_values(session_file):
            raise StepFailed("%s: per-parameter values left after removing them" % tag)
    out = box.lua(tag, os.path.join(LUA, "reopen.lua"), folder, SESSION, marker="REOPEN_OK")
    return parse_params(out), vst3_chunk.read_chunk(session_file)


def run(box, args):
    require_binary(args.render, "the reference renderer", "build the target iir1_render")
    identity = edition_identity.read_identity(args.edition[2])
    rate = args.rate
    problems = []

    # Ardour only reads the scanner's cache: scan the copy it will load.
    bundle = box.add_bundle(args.edition[1])
    problems += scanner.check_entry(scanner.scan(box, bundle), identity)
    if problems:
        raise StepFailed("\n".join(problems))
    module = os.path.join(bundle, "Contents", "x86_64-linux",
                          os.path.basename(bundle)[:-len(".vst3")] + ".so")

    signal = test_signal.make_signal(rate)
    folder = build_session(box, rate, signal)
    preset = export_preset.install(box.config)

    # Export two cycles more than the signal (a short export comes out empty), then compare
    # everything Ardour wrote, the filter's ring-out included.
    length = len(signal) + 2 * 8192
    out = box.lua("render", os.path.join(LUA, "render.lua"), folder, SESSION, box.path("export"),
                  "out", preset, length, identity["name"],
                  *["%d=%r" % kv for kv in sorted(SETTINGS.items())], marker="RENDER_OK")
    block = parse_block(out)
    values = parse_params(out)
    problems += ["Ardour shows parameter %d as %r after setting %r" % (i, values[i], SETTINGS[i])
                 for i in range(3) if not close_to(values[i], SETTINGS[i])]

    exported_rate, channels, data = wavfile.read_float_wav(box.path("export", "out.wav"))
    if exported_rate != rate or channels != 1:
        raise StepFailed("export is %d Hz, %d channels; expected %d Hz mono"
                         % (exported_rate, channels, rate))
    exported = test_signal.from_bytes(data)
    if len(exported) < len(signal):
        raise StepFailed("export holds %d samples, fewer than the %d of the signal"
                         % (len(exported), len(signal)))
    padded = signal + [0.0] * (len(exported) - len(signal))
    with open(box.path("input.f32"), "wb") as f:
        f.write(test_signal.to_bytes(padded))
    box.run("reference", [args.render, "--module", module, "--rate", str(rate),
                          "--block", str(block)]
            + sum((["--set", "%d=%r" % kv] for kv in sorted(SETTINGS.items())), [])
            + [box.path("input.f32"), box.path("reference.f32")], 60)
    with open(box.path("reference.f32"), "rb") as f:
        reference = test_signal.from_bytes(f.read())
    problems += compare_samples(exported, reference, "Ardour's export against the reference")
    if not compare_samples(exported, padded, "unfiltered"):
        problems.append("the export equals the unfiltered signal: the plug-in did nothing")
    print("export: %d samples at %d Hz, block %d, parameters %r" % (len(exported), rate, block, values))

    # State: the chunk Ardour saved, then two reopenings.
    session_file = os.path.join(folder, SESSION + ".ardour")
    first = vst3_chunk.read_chunk(session_file)
    if first.get("class-id") != identity["uid"]:
        problems.append("chunk names class %r, expected %r" % (first.get("class-id"), identity["uid"]))
    comp = first.get("Comp", b"")
    problems += check_state_bytes(comp, "saved session")
    print("saved processor state: %s %r" % (comp.hex(), struct.unpack("<3f", comp) if len(comp) == 12 else None))
    print("stored per-parameter values: %r" % vst3_chunk.stored_values(session_file))

    for tag, strip in (("reopen", False), ("reopen-chunk-only", True)):
        after, chunk = reopen(box, folder, tag, strip)
        print("%s: parameters %r, processor state %s" % (tag, after, chunk.get("Comp", b"").hex()))
        problems += check_values_back(values, after, tag)
        if chunk.get("Comp") != comp:
            problems.append("%s: processor state saved after reopening is %s, first saved %s"
                            % (tag, chunk.get("Comp", b"").hex(), comp.hex()))

    if problems:
        raise StepFailed("\n".join(problems))


def main():
    p = tools.parser(__doc__)
    p.add_argument("--edition", nargs=3, required=True, metavar=("NAME", "BUNDLE", "IDENTITY_HEADER"))
    p.add_argument("--rate", type=int, required=True)
    p.add_argument("--render", required=True, help="the reference renderer iir1_render")
    args = p.parse_args()
    run_test(lambda: tools.Tools(args), "%s-%d" % (args.edition[0], args.rate),
             lambda box: run(box, args), args.keep)


if __name__ == "__main__":
    main()
