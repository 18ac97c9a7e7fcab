# SPDX-License-Identifier: MIT
"""Ardour's VST3 scanner lists each edition as its own mono audio effect, with the names,
vendor and category the factory gives, and the two with different class ids; one Ardour
session then loads both side by side, and for each the defaults Ardour shows (from the
controller) are those the processor saves."""

import math
import os

import edition_identity
import scanner
import tools
import vst3_chunk
from sandbox import StepFailed, run_test

LUA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lua")


def loaded_side_by_side(box, names):
    """Both editions in one session. Returns the plug-ins Ardour created as
    (uid, inputs, outputs, name), the values it shows for each, and the saved chunks."""
    folder = box.path("S")
    box.new_session(folder, "S", 48000)
    out = box.lua("both-editions", os.path.join(LUA, "both_editions.lua"), folder, "S", *names,
                  marker="BOTH_OK")
    plugins, shown = [], []
    for line in out.splitlines():
        if line.startswith("PLUGIN "):
            plugins.append(tuple(line.split(" ", 4)[1:]))
            shown.append([])
        elif line.startswith("PARAM ") and shown:
            shown[-1].append(float(line.split()[2]))
    return plugins, shown, vst3_chunk.read_chunks(os.path.join(folder, "S.ardour"))


def check_defaults(codec, uid, shown, chunk):
    """Ardour never sends the controller's defaults to the processor, so the two must agree."""
    comp = chunk.get("Comp", b"")
    problems = []
    if comp != codec.default_state():
        problems.append("%s: untouched processor saves %s, expected %s"
                        % (uid, comp.hex(), codec.default_state().hex()))
    # Ardour keeps normalized values as float32: what it shows lies within that step of the
    # controller's value (1000 Hz shows as 1000.00006).
    saved = codec.decode(comp) or ()
    if len(saved) != len(shown) or not all(math.isclose(a, b, rel_tol=1e-6, abs_tol=1e-7)
                                           for a, b in zip(shown, saved)):
        problems.append("%s: Ardour shows %r from the controller, the processor saves %r"
                        % (uid, shown, saved))
    return problems


def main():
    p = tools.parser(__doc__)
    p.add_argument("--edition", nargs=2, action="append", required=True, metavar=("NAME", "BUNDLE"))
    args = p.parse_args()

    def body(box):
        problems, identities = [], []
        for name, bundle in args.edition:
            identity = edition_identity.read_identity(args.editions, name)
            identities.append(identity)
            entries = scanner.scan(box, box.add_bundle(bundle))
            problems += ["%s: %s" % (name, p) for p in scanner.check_entry(entries, identity)]
            print("%s: %r" % (name, entries))
        uids = [i["uid"] for i in identities]
        if len(set(uids)) != len(uids):
            problems.append("the editions share a class id: %r" % uids)
        if problems:
            raise StepFailed("\n".join(problems))

        loaded, shown, chunks = loaded_side_by_side(box, [i["name"] for i in identities])
        print("loaded together: %r, showing %r" % (loaded, shown))
        want = [(i["uid"], "1", "1", i["name"]) for i in identities]
        if loaded != want:
            raise StepFailed("one session made %r of the editions, expected %r" % (loaded, want))
        if [uid for uid, _ in chunks] != uids:
            raise StepFailed("the session saved chunks for %r, expected %r"
                             % ([uid for uid, _ in chunks], uids))
        for (uid, chunk), values in zip(chunks, shown):
            problems += check_defaults(box.tools.codec, uid, values, chunk)
        if problems:
            raise StepFailed("\n".join(problems))

    run_test(lambda: tools.Tools(args), "scan", body, args.keep)


if __name__ == "__main__":
    main()
