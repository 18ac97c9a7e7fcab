# SPDX-License-Identifier: MIT
"""Wine stays out of the user's home. cmake/run-under-wine.sh, which starts
every Windows program of the tests and of the build, is given a new, empty
folder as the home (and no XDG_* folders) and a new prefix, which it makes
(where Wine writes its desktop integration: menus, file types,
applications); it runs a program of ours there, which must work, and
afterwards the home must still be empty. An empty home also stays empty
when Wine is handed it, so the prefix's user folders (Desktop, Documents
and the like, which Wine links to the home it sees) must link into the
home run-under-wine.sh makes beside the prefix, not into the caller's.

wine_home_test.py RUN_UNDER_WINE SCRATCH PROGRAM ARGS..."""

import os
import shutil
import subprocess
import sys


def home_link_faults(prefix, wine_home):
    users = os.path.join(prefix, "drive_c", "users")
    links = [os.path.join(here, n) for here, dirs, names in os.walk(users) for n in sorted(dirs + names)
             if os.path.islink(os.path.join(here, n))]
    if not links:
        return [f"no user folder of the prefix links to a home ({users})"]
    wine_home = os.path.realpath(wine_home)
    return [f"{os.path.relpath(link, prefix)} links to {os.path.realpath(link)}, not into {wine_home}"
            for link in links
            if os.path.commonpath([os.path.realpath(link), wine_home]) != wine_home]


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
    failures += home_link_faults(prefix, prefix + ".home")
    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print("ok   a new prefix made and a program run under Wine: the user's home untouched")
    shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
