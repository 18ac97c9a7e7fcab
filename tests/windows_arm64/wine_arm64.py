#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Wine for arm64 in an arm64 Debian 12 root, run through qemu-aarch64-static
on this x86-64 machine.

wine_arm64.py ROOT make
wine_arm64.py ROOT run [--bind DIR]... -- PROGRAM.exe ARGS...

The host runs no aarch64 file by itself and its binfmt_misc registrations
are not ours to change. So every use of the root happens in a private
user, mount and PID namespace (its uid and gid maps written from outside)
with a binfmt_misc of its own, where qemu-aarch64-static is registered
for aarch64 programs with the F flag (the emulator opened at registration,
so that it needs no copy inside the root). The root is made once
(debootstrap --foreign, then its second stage inside the namespace) and
kept; a kernel that refuses any of this fails the run with the reason.
Each run gets a copy of the root's Wine prefix in the namespace's own
/tmp, so that runs in parallel share nothing. The
Windows program's exit status is this script's."""

import os
import shutil
import subprocess
import sys
import time

SUITE = "bookworm"
WINE_PACKAGES = ["wine", "wine64"]
QEMU = "/usr/bin/qemu-aarch64-static"
# aarch64 ELF: the usual qemu-binfmt magic and mask, with the F flag.
BINFMT = (":iir1-aarch64:M::"
          r"\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00"
          ":"
          r"\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff"
          f":{QEMU}:F")
COMPLETE = ".iir1-wine-arm64-complete"
PREFIX = "/opt/iir1-wine-prefix"


def fail(why):
    sys.exit(f"wine_arm64: {why}")


def mirror():
    """This machine's Debian archive, as the Debian 11 root uses it."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "older_system"))
    from older_system_test import mirror as apt_mirror
    return apt_mirror()


def in_namespace(script, env=None, timeout=None):
    """Runs the shell script as PID 1 of a new user, mount and PID
    namespace, uid and gid 0-65535 mapped onto the same ids outside."""
    if os.geteuid() != 0:
        fail("needs root, to map the namespace's users onto this system's")
    wrapper = ("while [ \"$(cat /proc/self/uid_map | tr -s ' ' | sed 's/^ //')\" != '0 0 65536' ]; do sleep 0.01; done\n"
               "set -e\n"
               "mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || "
               "{ echo 'this kernel gives a user namespace no binfmt_misc of its own' >&2; exit 97; }\n"
               f"echo '{BINFMT}' >/proc/sys/fs/binfmt_misc/register || "
               "{ echo 'qemu-aarch64-static could not be registered in the namespace binfmt_misc' >&2; exit 97; }\n"
               + script)
    own = os.readlink("/proc/self/ns/user")
    child = subprocess.Popen(["unshare", "--user", "--mount", "--pid", "--fork", "--mount-proc",
                              "sh", "-c", wrapper], env=env)
    deadline = time.monotonic() + 10
    while os.readlink(f"/proc/{child.pid}/ns/user") == own:
        if time.monotonic() > deadline or child.poll() is not None:
            child.kill()
            fail("unshare made no user namespace (unprivileged user namespaces refused?)")
        time.sleep(0.005)
    try:
        for name in ("uid_map", "gid_map"):
            with open(f"/proc/{child.pid}/{name}", "w") as f:
                f.write("0 0 65536\n")
    except OSError as e:
        child.kill()
        fail(f"could not write the namespace's id maps: {e}")
    try:
        return child.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        child.kill()
        fail(f"timed out after {timeout} s")


def chroot_script(root, binds, command):
    """Mounts what the root needs (proc, /dev, a /tmp, the bound folders
    at their own paths) and runs command inside it."""
    lines = [f"mount -t proc proc {root}/proc", f"mount --rbind /dev {root}/dev",
             f"mount -t tmpfs tmpfs {root}/tmp"]
    for d in binds:
        lines += [f"mkdir -p {root}{d}", f"mount --bind {d} {root}{d}"]
    return "\n".join(lines) + "\nexec chroot " + root + " " + command + "\n"


def make_root(root):
    if os.path.exists(os.path.join(root, COMPLETE)):
        return
    if shutil.which("debootstrap") is None:
        fail("debootstrap is not installed (Debian package debootstrap)")
    if not os.path.exists(QEMU):
        fail(f"{QEMU} is missing (Debian package qemu-user-static)")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.dirname(root), exist_ok=True)
    url = mirror()
    print(f"making a {SUITE} arm64 root with Wine from {url} in {root}", flush=True)
    first = subprocess.run(["debootstrap", "--arch=arm64", "--foreign", "--variant=minbase", SUITE, root, url],
                           capture_output=True, text=True)
    if first.returncode != 0:
        fail(f"debootstrap's first stage failed:\n{first.stdout[-3000:]}\n{first.stderr[-3000:]}")
    shutil.copy(QEMU, os.path.join(root, "usr/bin"))
    with open(os.path.join(root, "etc/apt/sources.list"), "w") as f:
        f.write(f"deb {url} {SUITE} main\n")
    env = dict(os.environ, container="lxc", DEBIAN_FRONTEND="noninteractive", LC_ALL="C")
    inner = ("sh -c '/debootstrap/debootstrap --second-stage && apt-get update -qq && "
             "apt-get install -y -qq --no-install-recommends " + " ".join(WINE_PACKAGES) + " >/dev/null && "
             "apt-get clean'")
    status = in_namespace(chroot_script(root, [], inner), env=env)
    if status != 0:
        log = os.path.join(root, "debootstrap/debootstrap.log")
        tail = open(log).read()[-3000:] if os.path.exists(log) else ""
        fail(f"the root's second stage or Wine's installation failed ({status}){tail and ':'}\n{tail}")
    if not shutil.which("wine", path=f"{root}/usr/bin"):
        fail("Wine is not in the root after its installation")
    # One Wine prefix, made here once (seconds under the emulator); each run
    # takes a copy of it.
    boot = f"sh -c 'WINEPREFIX={PREFIX} WINEDEBUG=-all wineboot --init >/dev/null 2>&1; wineserver --wait'"
    if in_namespace(chroot_script(root, [], boot), env=env) != 0 or not os.path.isdir(root + PREFIX):
        fail("wineboot could not make a Wine prefix in the root")
    open(os.path.join(root, COMPLETE), "w").close()


def run(root, binds, program):
    if not os.path.exists(os.path.join(root, COMPLETE)):
        fail(f"no finished root in {root}: make it first")
    # The program's exit status comes back as wine's.
    command = ("env WINEPREFIX=/tmp/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= HOME=/tmp "
               f"sh -c 'cp -a {PREFIX} /tmp/wine-prefix && exec wine \"$@\"' wine "
               + " ".join("'" + a.replace("'", "'\\''") + "'" for a in program))
    return in_namespace(chroot_script(root, binds, command), env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin"})


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in ("make", "run"):
        sys.exit(__doc__)
    root = os.path.abspath(sys.argv[1])
    if sys.argv[2] == "make":
        make_root(root)
        return 0
    args = sys.argv[3:]
    binds = []
    while args and args[0] == "--bind":
        binds.append(os.path.abspath(args[1]))
        args = args[2:]
    if not args or args[0] != "--":
        sys.exit(__doc__)
    return run(root, binds, args[1:])


if __name__ == "__main__":
    sys.exit(main())
