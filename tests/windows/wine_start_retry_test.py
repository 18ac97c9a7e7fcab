# SPDX-License-Identifier: MIT
"""A start that Wine's server drops is made again, and nothing else is.
cmake/run-under-wine.sh runs, in place of Wine, a stand-in that fails its
first starts as a closing server makes a program fail ("wine client
error:0: recvmsg: Connection reset by peer"), or fails as a program of
ours may; the script must start the program again only in the first case,
give up after three starts, and pass the program's own output, standard
error and exit status through.

wine_start_retry_test.py RUN_UNDER_WINE SCRATCH"""

import os
import shutil
import subprocess
import sys

STAND_IN = """#!/bin/sh
n=$(cat "$STARTS" 2>/dev/null || echo 0); n=$((n + 1)); echo $n >"$STARTS"
if [ $n -le "$DROPPED" ]; then
    echo "wine client error:0: recvmsg: Connection reset by peer" >&2
    exit 1
fi
echo "ran $*"
echo "its own message" >&2
exit "$STATUS"
"""

# dropped starts, the program's exit status -> starts made, status seen,
# whether the program ran.
CASES = [
    (0, 0, 1, 0, True),
    (0, 3, 1, 3, True),  # a program's own failure is not a dropped start
    (1, 0, 2, 0, True),
    (2, 5, 3, 5, True),
    (3, 0, 3, 1, False),  # three dropped starts: it gives up
]


def main():
    run_under_wine, scratch = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(scratch, ignore_errors=True)
    bin_dir, prefix = os.path.join(scratch, "bin"), os.path.join(scratch, "prefix")
    os.makedirs(bin_dir)
    os.makedirs(prefix)
    for name, text in (("wine", STAND_IN), ("wineboot", "#!/bin/sh\n"), ("wineserver", "#!/bin/sh\n")):
        with open(os.path.join(bin_dir, name), "w") as f:
            f.write(text)
        os.chmod(os.path.join(bin_dir, name), 0o755)
    # A prefix that is ready, so that the script makes none.
    with open(os.path.join(prefix, ".ready"), "w") as f:
        f.write(f"home {prefix}.home\n")
    failures = []
    for dropped, status, starts, seen, ran in CASES:
        counter = os.path.join(scratch, "starts")
        if os.path.exists(counter):
            os.remove(counter)
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"], STARTS=counter,
                   DROPPED=str(dropped), STATUS=str(status))
        r = subprocess.run([run_under_wine, prefix, "prog.exe", "a"], env=env, capture_output=True, text=True,
                           timeout=60)
        with open(counter) as f:
            made = int(f.read())
        case = f"{dropped} dropped, status {status}"
        if made != starts:
            failures.append(f"{case}: {made} starts, not {starts}")
        if r.returncode != seen:
            failures.append(f"{case}: exit status {r.returncode}, not {seen}")
        if ("ran prog.exe a" in r.stdout) != ran or (ran and "its own message" not in r.stderr):
            failures.append(f"{case}: the program's output did not come through: {r.stdout!r} {r.stderr!r}")
    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print(f"ok   {len(CASES)} cases: only a dropped start is made again, at most three starts")
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
