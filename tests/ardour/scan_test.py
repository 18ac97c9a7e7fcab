"""Ardour's VST3 scanner lists each edition as its own mono audio effect, with the names,
vendor and category the factory gives, and the two with different class ids; one Ardour
session then loads both side by side."""

import os

import edition_identity
import scanner
import tools
from sandbox import StepFailed, run_test

LUA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lua")


def loaded_side_by_side(box, names):
    """Both editions in one session: the plug-ins Ardour created, as (uid, inputs, outputs, name)."""
    folder = box.path("S")
    box.run("new-session", [box.tools.new_session, "-m", "1", "-s", "48000", folder, "S"], 60)
    out = box.lua("both-editions", os.path.join(LUA, "both_editions.lua"), folder, "S", *names,
                  marker="BOTH_OK")
    return [tuple(line.split(" ", 4)[1:]) for line in out.splitlines() if line.startswith("PLUGIN ")]


def main():
    p = tools.parser(__doc__)
    p.add_argument("--edition", nargs=3, action="append", required=True,
                   metavar=("NAME", "BUNDLE", "IDENTITY_HEADER"))
    args = p.parse_args()

    def body(box):
        problems, identities = [], []
        for name, bundle, header in args.edition:
            identity = edition_identity.read_identity(header)
            identities.append(identity)
            entries = scanner.scan(box, box.add_bundle(bundle))
            problems += ["%s: %s" % (name, p) for p in scanner.check_entry(entries, identity)]
            print("%s: %r" % (name, entries))
        uids = [i["uid"] for i in identities]
        if len(set(uids)) != len(uids):
            problems.append("the editions share a class id: %r" % uids)
        if problems:
            raise StepFailed("\n".join(problems))

        loaded = loaded_side_by_side(box, [i["name"] for i in identities])
        print("loaded together: %r" % loaded)
        want = [(i["uid"], "1", "1", i["name"]) for i in identities]
        if loaded != want:
            raise StepFailed("one session made %r of the editions, expected %r" % (loaded, want))

    run_test(lambda: tools.Tools(args), "scan", body, args.keep)


if __name__ == "__main__":
    main()
