"""Ardour's VST3 scanner lists each edition as its own mono audio effect, with the names,
vendor and category the factory gives, and the two with different class ids."""

import sys

import edition_identity
import scanner
import tools
from sandbox import Sandbox, StepFailed, main_guard


def main():
    p = tools.parser(__doc__)
    p.add_argument("--edition", nargs=3, action="append", required=True,
                   metavar=("NAME", "BUNDLE", "IDENTITY_HEADER"))
    p.add_argument("--keep", action="store_true", help="keep the sandbox for inspection")
    args = p.parse_args()

    def body():
        box = Sandbox(tools.Tools(args), "scan")
        problems, uids = [], {}
        for name, bundle, header in args.edition:
            identity = edition_identity.read_identity(header)
            entries = scanner.scan(box, box.add_bundle(bundle))
            problems += ["%s: %s" % (name, p) for p in scanner.check_entry(entries, identity)]
            uids[name] = entries[0].get("uid")
            print("%s: %r" % (name, entries))
        if len(set(uids.values())) != len(uids):
            problems.append("the editions share a class id: %r" % uids)
        if problems:
            raise StepFailed("\n".join(problems) + "\nsandbox: " + box.root)
        if not args.keep:
            box.remove()

    main_guard(body)


if __name__ == "__main__":
    main()
