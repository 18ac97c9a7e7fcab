# SPDX-License-Identifier: MIT
"""One edition at one sample rate in a headless Ardour session: the plug-in on a mono track,
non-default parameter values, a known signal bounced through it and compared bit for bit
with the project's reference renderer; then the session saved, reopened in a new process, and
reopened again with only the plug-in's own state to restore the values."""

import math
import struct

import ardour_session
import edition_identity
import scanner
import test_signal
import tools
import vst3_chunk
from reference import render_reference
from sandbox import StepFailed, require_binary, run_test

# Plain values by parameter index: cutoff in Hz, input coefficient, lowpass coefficient; any
# other parameter keeps its default. None of these is a default (1000, 1, 0), so a state that
# is lost cannot pass for one that came back.
SETTINGS = {0: 2500.0, 1: 0.3, 2: -0.6}
ODD_BLOCK = 173


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def close_to(a, b):
    """Equal up to the float32 steps between a plain value and what the host shows."""
    return math.isclose(a, b, rel_tol=1e-5, abs_tol=1e-6)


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


def compare_bounces(bounces, expected, tag):
    problems = []
    for name, audio in bounces:
        problems += compare_samples(audio, expected, "%s: %s against the reference" % (tag, name))
    return problems


def check_state_bytes(codec, comp, what):
    """The processor's part of the chunk: the plain values, one float32 per parameter."""
    values = codec.decode(comp)
    if values is None:
        return ["%s: processor state of %d bytes, expected %d" % (what, len(comp), codec.size)]
    want = codec.with_defaults(SETTINGS)
    return ["%s: processor state holds %r for parameter %d, expected about %r"
            % (what, values[i], i, want[i]) for i in range(codec.count) if not close_to(values[i], want[i])]


def check_values_back(before, after, what):
    """A value restored through the 32-bit state equals the one shown before saving, at float32
    precision."""
    return ["%s: parameter %d came back as %r, it was %r" % (what, i, after[i], before[i])
            for i in range(len(before)) if f32(after[i]) != f32(before[i])]


def run(box, args):
    require_binary(args.render, "the reference renderer", "build the target iir1_render")
    identity = edition_identity.read_identity(args.editions, args.edition[0])
    codec = box.tools.codec
    rate = args.rate

    # Ardour only reads the scanner's cache: scan the copy it will load.
    module = scanner.add_scanned(box, args.edition[1], identity)
    problems = []

    signal = test_signal.make_signal(rate)
    built, block = ardour_session.build(box, rate, signal)

    # Bounce well beyond the signal and compare all of it, the filter's ring-out included.
    length = len(signal) + 2 * 8192
    padded = signal + [0.0] * (length - len(signal))

    # Without a parameter change during the signal the output does not depend on how it is
    # cut into blocks: Ardour's cycle and an odd one give the same samples.
    expected = render_reference(box, args.render, module, rate, SETTINGS, padded, block)
    problems += compare_samples(
        render_reference(box, args.render, module, rate, SETTINGS, padded, ODD_BLOCK), expected,
        "the reference in blocks of %d against blocks of %d" % (ODD_BLOCK, block))
    if not compare_samples(expected, padded, "unfiltered"):
        problems.append("the reference equals the unfiltered signal: the settings do nothing")

    folder, cycle, values, bounces = ardour_session.render(
        box, built, "render", rate, identity["name"], SETTINGS, length)
    print("render: %r samples at %d Hz, block %d, parameters %r"
          % ([len(a) for _, a in bounces], rate, cycle, values))
    if cycle != block:
        raise StepFailed("render: block size %d, the session was made with %d" % (cycle, block))
    problems += compare_bounces(bounces, expected, "render")
    want = codec.with_defaults(SETTINGS)
    if len(values) != codec.count:
        problems.append("Ardour shows %d parameters, the list has %d" % (len(values), codec.count))
    problems += ["Ardour shows parameter %d as %r, expected %r" % (i, values[i], want[i])
                 for i in range(min(len(values), codec.count)) if not close_to(values[i], want[i])]

    # The state Ardour saved with the session.
    saved = ardour_session.session_file(folder)
    chunk = vst3_chunk.read_chunk(saved)
    if chunk.get("class-id") != identity["uid"]:
        problems.append("the chunk names class %r, expected %r"
                        % (chunk.get("class-id"), identity["uid"]))
    comp = chunk.get("Comp", b"")
    problems += check_state_bytes(codec, comp, "saved session")
    print("saved processor state %s, per-parameter values %r"
          % (comp.hex(), vst3_chunk.stored_values(saved)))

    # Reopened in new processes: as saved, and with the chunk as the only way back. Each time
    # the values, the state saved again and the sound are those of the first session.
    for what, chunk_only in (("reopen", False), ("reopen-chunk-only", True)):
        after, again, bounces = ardour_session.reopen(box, folder, what, rate, chunk_only, length)
        again = again.get("Comp", b"")
        print("%s: parameters %r, processor state %s" % (what, after, again.hex()))
        problems += compare_bounces(bounces, expected, what)
        problems += check_values_back(values, after, what)
        if again != comp:
            problems.append("%s: processor state saved after reopening is %s, first saved %s"
                            % (what, again.hex(), comp.hex()))

    if problems:
        raise StepFailed("\n".join(problems))


def main():
    p = tools.parser(__doc__)
    p.add_argument("--edition", nargs=2, required=True, metavar=("NAME", "BUNDLE"))
    p.add_argument("--rate", type=int, required=True)
    p.add_argument("--render", required=True, help="the reference renderer iir1_render")
    args = p.parse_args()
    run_test(lambda: tools.Tools(args), "%s-%d" % (args.edition[0], args.rate),
             lambda box: run(box, args), args.keep)


if __name__ == "__main__":
    main()
