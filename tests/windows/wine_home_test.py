# SPDX-License-Identifier: MIT
"""Wine stays out of the user's home. cmake/run-under-wine.sh, which starts
every Windows program of the tests and of the build, is given a new, empty
folder as the home (and no XDG_* folders) and a new prefix, which it makes
(where Wine writes its desktop integration: menus, file types,
applications); it runs a program of ours there, which must work, and
afterwards the home must still be empty.

wine_home_test.py RUN_UNDER_WINE SCRATCH PROGRAM ARGS..."""

import os
import shutil
import subprocess
import sys


def main():
    run_under_wine, scratch, program = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3:]
    shutil.rmtree(scratch, ignore_errors=True)
    home, prefix = os.path.join(scratch, "home"), os.path.join(scratch, "prefix")
    os.makedirs(home)
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env["HOME"] = home
    result = subprocess.run([run_under_wine, prefix, *program], env=env, capture_output=True, text=True,
                            timeout=300)
    # Wine's programs in the prefix (wineboot's helpers among them) may
    # outlive the one started: the home is looked at once they are done.
    subprocess.run(["wineserver", "--wait"], env=dict(env, WINEPREFIX=prefix), timeout=300)
    failures = []
    if result.returncode != 0:
        failures.append(f"{' '.join(program)} failed under Wine ({result.returncode}):\n{result.stdout}{result.stderr}")
    failures += [f"Wine wrote into the user's home: {os.path.relpath(os.path.join(path, n), home)}"
                 for path, dirs, names in os.walk(home) for n in sorted(dirs + names)]
    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print("ok   a new prefix made and a program run under Wine: the user's home untouched")
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
