"""The Linux modules on an older system: a Debian 11 root (glibc 2.31),
made with debootstrap from this machine's Debian mirror and kept in the
build folder, in which module_session (built against that root's C
library) loads both editions through the root's own dynamic loader. Its
output must equal the output of the same session on this system.

older_system_test.py ROOT SESSION_SOURCE ABI_DIR CXX CC HOST_SESSION MODULE...
Needs root (chroot) and debootstrap; either missing fails the test."""

import glob
import os
import re
import shutil
import subprocess
import sys

SUITE = "bullseye"
PACKAGES = "libc6-dev"  # headers, start files and link stubs for the session
STAGE = "/opt/iir1-older-system"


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


def make_root(root):
    """Reuses a finished root; otherwise makes it anew."""
    done = os.path.join(root, ".iir1-root-complete")
    if os.path.exists(done):
        return
    if shutil.which("debootstrap") is None:
        sys.exit("debootstrap is not installed (Debian package debootstrap)")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.dirname(root), exist_ok=True)
    url = mirror()
    print(f"making a {SUITE} root from {url} in {root}", flush=True)
    result = subprocess.run(["debootstrap", "--variant=minbase", f"--include={PACKAGES}", SUITE, root, url],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"debootstrap failed:\n{result.stdout[-3000:]}\n{result.stderr[-3000:]}")
    open(done, "w").close()


def run(command, **kw):
    result = subprocess.run(command, capture_output=True, text=True, **kw)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({result.returncode}):\n{result.stdout}\n{result.stderr}")
    return result.stdout


def main():
    root, source, abi, cxx, cc, host_session = sys.argv[1:7]
    modules = sys.argv[7:]
    if os.geteuid() != 0:
        sys.exit("this test runs as root (it uses chroot)")
    make_root(root)

    # The root's C library says which glibc it is.
    banner = run(["chroot", root, "/lib/x86_64-linux-gnu/libc.so.6"])
    version = re.search(r"version (\d+)\.(\d+)", banner)
    if not version or (int(version.group(1)), int(version.group(2))) >= (2, 34):
        sys.exit(f"the root's C library is not older than 2.34:\n{banner}")
    print(f"root: glibc {version.group(1)}.{version.group(2)}")

    stage = root + STAGE
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(stage)
    obj = os.path.join(stage, "module_session.o")
    session = os.path.join(stage, "module_session")
    run([cxx, f"--sysroot={root}", "-std=c++20", "-O1", "-fno-exceptions", "-fno-rtti", "-Wall", "-Wextra",
         "-Werror", f"-I{abi}", "-c", source, "-o", obj])
    # The root's start files and libraries, named one by one: its libc.so
    # script points at the loader through an absolute link, which would
    # lead out of the root.
    lib = os.path.join(root, "lib/x86_64-linux-gnu")
    loader = sorted(glob.glob(os.path.join(lib, "ld-2.*.so")))
    if not loader:
        sys.exit(f"no dynamic loader in {lib}")
    run([cc, f"--sysroot={root}", f"-B{root}/usr/lib/x86_64-linux-gnu/", "-nodefaultlibs", obj, "-o", session,
         os.path.join(lib, "libc.so.6"), os.path.join(root, "usr/lib/x86_64-linux-gnu/libc_nonshared.a"),
         os.path.join(lib, "libdl.so.2"), loader[-1]])

    failures = 0
    for module in modules:
        bundle = os.path.dirname(os.path.dirname(os.path.dirname(module)))
        shutil.copytree(bundle, os.path.join(stage, os.path.basename(bundle)))
        inside = os.path.join(STAGE, os.path.relpath(module, os.path.dirname(bundle)))
        expected = run([host_session, module])
        result = subprocess.run(["chroot", root, STAGE + "/module_session", inside], capture_output=True,
                                text=True)
        name = os.path.basename(module)
        if result.returncode != 0 or result.stdout != expected:
            failures += 1
            print(f"FAIL {name} in the {SUITE} root (exit {result.returncode}):\n{result.stderr}\n"
                  f"--- there\n{result.stdout}--- here\n{expected}")
        else:
            print(f"ok   {name}: same session in the {SUITE} root as here")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
