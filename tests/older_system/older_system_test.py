# SPDX-License-Identifier: MIT
"""The Linux modules on an older system: a Debian 11 root (glibc 2.31),
made with debootstrap from this machine's Debian mirror and kept in the
build folder, in which module_session (built against that root's C
library) loads both editions through the root's own dynamic loader. Its
output must equal the output of the same session on this system's
x86-64 modules.

older_system_test.py PROCESSOR ROOT SESSION_SOURCE ABI_DIR CXX CC REFERENCE_SESSION REFERENCE_DIR REFERENCE_FOLDER MODULE...

PROCESSOR is x86_64 or aarch64. An x86-64 root is entered with chroot
(needs root). An arm64 root is only unpacked (debootstrap's first stage,
nothing of it runs) and its programs run under qemu-aarch64-static with
the root as the emulator's library prefix. REFERENCE_SESSION is the
x86-64 session program; the expected output for a module is its session
with the module of the same name in REFERENCE_DIR's bundles, in their
Contents/REFERENCE_FOLDER (for an x86-64 run, the module itself). Needs root and debootstrap; either
missing fails the test."""

import glob
import os
import re
import shutil
import subprocess
import sys

SUITE = "bullseye"
PACKAGES = "libc6-dev"  # headers, start files and link stubs for the session
STAGE = "/opt/iir1-older-system"

# Per processor: Debian's name for it, the libraries' folder, the emulator.
PROCESSORS = {
    "x86_64": {"debian": "amd64", "triple": "x86_64-linux-gnu", "emulator": None},
    "aarch64": {"debian": "arm64", "triple": "aarch64-linux-gnu", "emulator": "qemu-aarch64-static"},
}


def mirror():
    """The first Debian archive the machine's apt is configured with."""
    candidates = []
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        with open(path) as f:
            for stanza in f.read().split("\n\n"):
                fields = dict(re.findall(r"^(\w[\w-]*):\s*(.*)$", stanza, re.M))
                if "security" in fields.get("Suites", "") or not fields.get("URIs"):
                    continue
                if fields.get("Enabled", "yes") == "no" or "deb" not in fields.get("Types", "").split():
                    continue
                candidates += fields["URIs"].split()
    for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
        if os.path.exists(path):
            with open(path) as f:
                for line in f:
                    m = re.match(r"^deb\s+(?:\[[^]]*\]\s+)?(\S+)\s+(\S+)", line)
                    if m and "security" not in m.group(2):
                        candidates.append(m.group(1))
    debian = [u for u in candidates if "debian" in u]
    if not debian:
        sys.exit("no Debian mirror in the apt configuration")
    return debian[0]


def make_root(root, processor):
    """Reuses a finished root; otherwise makes it anew. A foreign root is
    only unpacked: its libc6-dev, fetched but left packed by the first
    stage, is unpacked here too."""
    done = os.path.join(root, ".iir1-root-complete")
    if os.path.exists(done):
        return
    if shutil.which("debootstrap") is None:
        sys.exit("debootstrap is not installed (Debian package debootstrap)")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.dirname(root), exist_ok=True)
    url = mirror()
    foreign = PROCESSORS[processor]["emulator"] is not None
    arch = PROCESSORS[processor]["debian"]
    print(f"making a {SUITE} {arch} root from {url} in {root}", flush=True)
    command = ["debootstrap", "--variant=minbase", f"--include={PACKAGES}", f"--arch={arch}"]
    result = subprocess.run(command + (["--foreign"] if foreign else []) + [SUITE, root, url],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"debootstrap failed:\n{result.stdout[-3000:]}\n{result.stderr[-3000:]}")
    if foreign:
        debs = glob.glob(os.path.join(root, f"var/cache/apt/archives/{PACKAGES}_*_{arch}.deb"))
        if len(debs) != 1:
            sys.exit(f"debootstrap left no single {PACKAGES} package for {arch}: {debs}")
        run(["dpkg-deb", "-x", debs[0], root])
    open(done, "w").close()


def run(command, **kw):
    result = subprocess.run(command, capture_output=True, text=True, **kw)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({result.returncode}):\n{result.stdout}\n{result.stderr}")
    return result.stdout


def main():
    # includes: the session program's include folders, joined by ':'.
    processor, root, source, includes, cxx, cc, reference_session, reference_dir, reference_folder = sys.argv[1:10]
    modules = sys.argv[10:]
    if processor not in PROCESSORS:
        sys.exit(f"unknown processor {processor}")
    triple = PROCESSORS[processor]["triple"]
    emulator = PROCESSORS[processor]["emulator"]
    if os.geteuid() != 0:
        sys.exit("this test runs as root (it uses chroot and debootstrap)")
    if emulator and shutil.which(emulator) is None:
        sys.exit(f"{emulator} is not installed (Debian package qemu-user-static)")
    make_root(root, processor)

    # A program of the root run inside it: through chroot, or by the
    # emulator with the root as the prefix of every path the program opens
    # (its loader, its libraries, the module).
    def inside(command):
        if emulator:
            return [emulator, "-L", root, root + command[0]] + command[1:]
        return ["chroot", root] + command

    # The root's C library says which glibc it is.
    banner = run(inside([f"/lib/{triple}/libc.so.6"]))
    version = re.search(r"version (\d+)\.(\d+)", banner)
    if not version or (int(version.group(1)), int(version.group(2))) >= (2, 34):
        sys.exit(f"the root's C library is not older than 2.34:\n{banner}")
    print(f"root: glibc {version.group(1)}.{version.group(2)} ({PROCESSORS[processor]['debian']})")

    stage = root + STAGE
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(stage)
    obj = os.path.join(stage, "module_session.o")
    session = os.path.join(stage, "module_session")
    # A compiler given with its options (clang's --target) comes as one word.
    cxx, cc = cxx.split(), cc.split()
    run(cxx + [f"--sysroot={root}", "-std=c++20", "-O1", "-fno-exceptions", "-fno-rtti", "-Wall", "-Wextra",
               "-Werror"] + [f"-I{d}" for d in includes.split(":")] + ["-c", source, "-o", obj])
    # The root's start files and libraries, named one by one: its libc.so
    # script points at the loader through an absolute link, which would
    # lead out of the root.
    lib = os.path.join(root, f"lib/{triple}")
    loader = sorted(glob.glob(os.path.join(lib, "ld-2.*.so")))
    if not loader:
        sys.exit(f"no dynamic loader in {lib}")
    run(cc + [f"--sysroot={root}", f"-B{root}/usr/lib/{triple}/", "-nodefaultlibs", obj, "-o", session,
              os.path.join(lib, "libc.so.6"), os.path.join(root, f"usr/lib/{triple}/libc_nonshared.a"),
              os.path.join(lib, "libdl.so.2"), loader[-1]])

    failures = 0
    for module in modules:
        bundle = os.path.dirname(os.path.dirname(os.path.dirname(module)))
        shutil.copytree(bundle, os.path.join(stage, os.path.basename(bundle)))
        staged = os.path.join(STAGE, os.path.relpath(module, os.path.dirname(bundle)))
        name = os.path.basename(module)
        reference = os.path.join(reference_dir, os.path.basename(bundle), "Contents", reference_folder, name)
        if not os.path.exists(reference) or not os.path.exists(reference_session):
            sys.exit(f"no reference {reference} and {reference_session}: build the release preset first")
        expected = run([reference_session, reference])
        result = subprocess.run(inside([STAGE + "/module_session", staged]), capture_output=True, text=True)
        if result.returncode != 0 or result.stdout != expected:
            failures += 1
            print(f"FAIL {name} in the {SUITE} root (exit {result.returncode}):\n{result.stderr}\n"
                  f"--- there\n{result.stdout}--- reference here\n{expected}")
        else:
            print(f"ok   {name}: the reference session's output in the {SUITE} {PROCESSORS[processor]['debian']} root")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
