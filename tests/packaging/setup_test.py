# SPDX-License-Identifier: MIT
"""The README's set-up, test and uninstall commands, run for real on a copy of the source
tree, with apt-get and sudo replaced by shims that record how they were
called (nothing is installed, nothing is fetched), and dpkg-query by one
that reports the packages listed in a file as missing:

- scripts/setup.sh as root: apt-get directly, sudo never; both bundles
  in ~/.vst3, their factory presets in ~/.vst3/presets, iir1-render in
  ~/.local/bin and its manual page in ~/.local/share/man, each listed;
  the demo's files in demo/; then the README's uninstall, which leaves
  HOME as it was before the install (a preset and a plug-in of the user's
  kept, and a factory preset the user changed, named as kept; the folders
  the install made gone), and run again finds nothing to remove;
- as another user who may use sudo: apt-get through sudo, the build and
  the install into that user's ~/.vst3 as the user; with --system into a
  folder the user may not write, the install through sudo, and the
  uninstall through sudo too, leaving the folder as it was;
- as a user without sudo: a message and a failure before anything is built
  when a package is missing (setup.sh, and install.sh into a system folder
  the user may not write); with every package installed, no package step
  and the install as that user;
- a mistyped option: told before any package step;
- .ci/run (beside a stub scripts/test.sh): directly as root, through sudo
  as a user, refused without sudo.

The user is a user id without an account, so that no other process runs
as it. The shim sudo runs its command as root, as the real one does after
resetting the environment: it hands the command and its standard streams
to this test, which runs as root, over a socket only that user may reach.
All runs share one build folder and only the first renders the demo.

setup_test.py SOURCE
Needs root (it switches users with setpriv)."""

import json
import re
import os
import pwd
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
import edition_list  # noqa: E402

BUNDLES = edition_list.module_names()
DEMO = ["passthrough.wav", "lowpass-1kHz.wav", "highpass-1kHz.wav", "sweep-lowpass.wav", "responses.png",
        "sweep-restart.png"]
PRESET_FOLDERS = edition_list.product_names()
BUILD_PACKAGES = "cmake ninja-build g++"
DEMO_PACKAGES = "libsndfile1-dev libflac-dev pkgconf gnuplot-nox"

APT_GET = """#!/bin/sh
echo "apt-get uid=$(id -u) $*" >>{log}
"""
DPKG_QUERY = """#!/bin/sh
# dpkg-query -W -f=FORMAT PACKAGE: installed unless listed in {missing}
for p; do :; done
if grep -qx "$p" {missing}; then printf 'un '; else printf 'ii '; fi
"""
TEST_SH = """#!/bin/sh
echo "test.sh uid=$(id -u) $*" >>{log}
"""
SUDO = """#!{python}
import json, os, socket, sys
with open({log!r}, "a") as f:
    f.write("sudo uid=%d %s\\n" % (os.getuid(), " ".join(sys.argv[1:])))
env = {{"PATH": {path!r}, "HOME": "/root", "LOGNAME": "root", "USER": "root"}}
if os.geteuid() == 0:
    os.execvpe(sys.argv[1], sys.argv[1:], env)
s = socket.socket(socket.AF_UNIX)
s.connect({sock!r})
request = json.dumps({{"argv": sys.argv[1:], "cwd": os.getcwd(), "env": env}}).encode()
socket.send_fds(s, [request], [0, 1, 2])
s.shutdown(socket.SHUT_WR)
sys.exit(int(s.makefile().read() or 1))
"""


def write_script(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


def free_uid():
    """A user (and group) id that no account has."""
    for uid in range(64000, 65000):
        try:
            pwd.getpwuid(uid)
        except KeyError:
            return uid
    sys.exit("no free user id in 64000-64999")


def serve_as_root(sock_path, uid):
    """Runs what the shim sudo of user UID sends, as root, on its streams."""
    server = socket.socket(socket.AF_UNIX)
    server.bind(sock_path)
    os.chown(sock_path, uid, uid)
    os.chmod(sock_path, 0o600)
    server.listen()

    def loop():
        while True:
            conn, _ = server.accept()
            with conn:
                peer = struct.unpack("3i", conn.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12))
                data, fds, _, _ = socket.recv_fds(conn, 1 << 16, 3)
                try:
                    while chunk := conn.recv(1 << 16):
                        data += chunk
                    if peer[1] != uid or len(fds) != 3:
                        continue
                    request = json.loads(data)
                    try:
                        status = subprocess.run(request["argv"], cwd=request["cwd"], env=request["env"],
                                                stdin=fds[0], stdout=fds[1], stderr=fds[2]).returncode
                    except OSError as e:
                        os.write(fds[2], f"sudo: {request['argv'][0]}: {e.strerror}\n".encode())
                        status = 1
                    conn.sendall(str(status).encode())
                finally:
                    for fd in fds:
                        os.close(fd)

    threading.Thread(target=loop, daemon=True).start()


def path_without_sudo(farm):
    """A folder of links to every program on PATH except sudo."""
    os.makedirs(farm)
    for folder in os.environ["PATH"].split(os.pathsep):
        if not os.path.isdir(folder):
            continue
        for name in os.listdir(folder):
            link = os.path.join(farm, name)
            program = os.path.join(folder, name)
            if name != "sudo" and not os.path.lexists(link) and os.access(program, os.X_OK):
                os.symlink(program, link)
    return farm


class Runner:
    def __init__(self, scratch):
        self.scratch, self.failures = scratch, []
        self.log = os.path.join(scratch, "calls.log")

    def run(self, what, command, env, uid=0, expect_success=True):
        """Runs COMMAND from the scratch folder as root or as UID; returns
        the output and the shims' record of this run."""
        open(self.log, "w").close()
        os.chmod(self.log, 0o666)
        if uid:
            command = ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", *command]
        done = subprocess.run(command, cwd=self.scratch, env=env, capture_output=True, text=True, timeout=600)
        with open(self.log) as f:
            calls = f.read().splitlines()
        if (done.returncode == 0) != expect_success:
            self.failures.append(f"{what}: exit status {done.returncode}\n{done.stdout[-3000:]}\n"
                                 f"{done.stderr[-3000:]}\ncalls: {calls}")
        return done.stdout + done.stderr, calls

    def expect(self, what, ok, detail=""):
        if not ok:
            self.failures.append(f"{what} {detail}".rstrip())

    def expect_calls(self, what, calls, expected):
        self.expect(f"{what}: the calls were", calls == expected, f"{calls}, not {expected}")

    def expect_installed(self, what, output, target, owner):
        listed = output.split("Installed:\n", 1)[1].splitlines() if "Installed:\n" in output else []
        for name in BUNDLES:
            so = os.path.join(target, f"{name}.vst3", "Contents", f"{os.uname().machine}-linux", f"{name}.so")
            self.expect(f"{what}: no {so}", os.path.isfile(so))
            if os.path.isfile(so):
                self.expect(f"{what}: {so} belongs to", os.stat(so).st_uid == owner,
                            f"{os.stat(so).st_uid}, not {owner}")
            self.expect(f"{what}: the Installed: list does not name {name}.vst3",
                        f"  {target}/{name}.vst3" in listed, f"in {target}:\n{output[-2000:]}")

    def expect_presets(self, what, output, folder):
        for name in PRESET_FOLDERS:
            preset = os.path.join(folder, "Velmorin", name, "Pass-through.vstpreset")
            self.expect(f"{what}: no {preset}", os.path.isfile(preset))
            self.expect(f"{what}: the presets folder is not listed", f"  {os.path.dirname(preset)}\n" in output,
                        output[-2000:])

    def expect_tool(self, what, output, prefix):
        tool = os.path.join(prefix, "bin", "iir1-render")
        man = os.path.join(prefix, "share", "man", "man1", "iir1-render.1")
        self.expect(f"{what}: no {tool}", os.access(tool, os.X_OK))
        self.expect(f"{what}: no {man}", os.path.isfile(man))
        self.expect(f"{what}: the tool is not listed", f"  {tool} (manual: {man})" in output, output[-2000:])


def readme_section(source, heading):
    """The README's section under HEADING: its text and its indented
    commands."""
    with open(os.path.join(source, "README.md")) as f:
        text = f.read()
    section = text.split(f"\n## {heading}\n", 1)[1].split("\n## ", 1)[0]
    return section, [line.strip() for line in section.splitlines() if line.startswith("    ")]


def readme_setup(source):
    """The README's set-up section: its indented commands and the ~/
    paths it names."""
    section, commands = readme_section(source, "Set-up on a fresh Debian 12 machine")
    paths = sorted(set(re.findall(r"`(~/[^`]*)`", section)))
    return commands, paths


def tree(folder):
    """Every path below FOLDER, relative, a folder's with a slash."""
    found = []
    for here, dirs, files in os.walk(folder):
        rel = os.path.relpath(here, folder)
        found += [os.path.normpath(os.path.join(rel, d)) + "/" for d in dirs]
        found += [os.path.normpath(os.path.join(rel, f)) for f in files]
    return sorted(found)


def users_own_files(folder):
    """What a user keeps beside an install: a preset of their own in the
    factory presets' folder and another maker's plug-in."""
    own = [os.path.join(".vst3", "presets", "Velmorin", PRESET_FOLDERS[0], "My preset.vstpreset"),
           os.path.join(".vst3", "other_maker.vst3", "Contents", "x86_64-linux", "other_maker.so")]
    for rel in own:
        os.makedirs(os.path.dirname(os.path.join(folder, rel)), exist_ok=True)
        with open(os.path.join(folder, rel), "w") as f:
            f.write("the user's\n")


def uninstall(r, what, command, env, folder, before, uid):
    """Runs COMMAND, which uninstalls from FOLDER, twice: the first run
    removes what the install put there and lists it, leaving FOLDER as
    BEFORE, except a factory preset the user changed, which stays and is
    named; the second finds nothing to remove and succeeds."""
    presets = [p for p in tree(folder) if p.endswith("Lowpass 1 kHz.vstpreset")]
    r.expect(f"{what}: no factory preset to change", presets, str(tree(folder)))
    changed = os.path.join(folder, presets[0]) if presets else os.devnull
    if presets:
        with open(changed, "ab") as f:
            f.write(b"changed by the user")
    output, _ = r.run(what, command, env, uid=uid)
    for bundle in BUNDLES:
        r.expect(f"{what}: the removal of {bundle} is not told", f"/{bundle}.vst3/" in output, output[-3000:])
    r.expect(f"{what}: the changed preset is not named as kept", f"kept, changed since the install: {changed}"
             in output, output[-3000:])
    if os.path.isfile(changed):
        os.remove(changed)
        kept = os.path.dirname(changed)
        while os.path.relpath(kept, folder) + "/" not in before and not os.listdir(kept):
            os.rmdir(kept)
            kept = os.path.dirname(kept)
    after = tree(folder)
    r.expect(f"{what}: left behind or removed", after == before,
             f"left: {sorted(set(after) - set(before))}, removed: {sorted(set(before) - set(after))}")
    output, _ = r.run(f"{what}, again", command, env, uid=uid)
    r.expect(f"{what}, again: the message", "Nothing to remove" in output, output[-2000:])


def main():
    source = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0:
        sys.exit("this test runs as root (it runs the set-up as root and as another user)")
    # The shim sudo runs as the user: with the system's Python, which any
    # user may run.
    python = "/usr/bin/python3"
    for tool in ["setpriv", python]:
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing")
    uid = free_uid()
    scratch = tempfile.mkdtemp(prefix="iir1-setup-")
    os.chmod(scratch, 0o755)
    r = Runner(scratch)

    def not_copied(folder, names):
        if folder != source:
            return []
        return [n for n in names if n in (".git", "demo", "dist", "out") or n.startswith("build")]

    src = os.path.join(scratch, "src")
    shutil.copytree(source, src, symlinks=True, ignore=not_copied)
    build = os.path.join(scratch, "build")
    shims = os.path.join(scratch, "shims")
    os.makedirs(shims)
    private = os.path.join(scratch, "sudo")
    os.makedirs(private, mode=0o700)
    os.chown(private, uid, uid)
    sock = os.path.join(private, "socket")
    path = shims + os.pathsep + os.environ["PATH"]
    missing = os.path.join(scratch, "missing-packages")
    all_packages = "\n".join((BUILD_PACKAGES + " " + DEMO_PACKAGES).split()) + "\n"

    def set_missing(text):
        with open(missing, "w") as f:
            f.write(text)
        os.chmod(missing, 0o644)

    set_missing(all_packages)
    write_script(os.path.join(shims, "apt-get"), APT_GET.format(log=r.log))
    write_script(os.path.join(shims, "dpkg-query"), DPKG_QUERY.format(missing=missing))
    write_script(os.path.join(shims, "sudo"), SUDO.format(python=python, log=r.log, path=path, sock=sock))
    serve_as_root(sock, uid)
    no_sudo = os.path.join(scratch, "no-sudo")
    os.makedirs(no_sudo)
    shutil.copy(os.path.join(shims, "apt-get"), no_sudo)
    shutil.copy(os.path.join(shims, "dpkg-query"), no_sudo)
    no_sudo_path = no_sudo + os.pathsep + path_without_sudo(os.path.join(scratch, "programs"))

    def home(name, owner):
        folder = os.path.join(scratch, name)
        os.makedirs(folder)
        os.chown(folder, owner, owner)
        return folder

    def env(home, build_dir=build, path=path):
        return {"PATH": path, "HOME": home, "LANG": "C.UTF-8", "IIR1_INSTALL_BUILD_DIR": build_dir,
                "CMAKE_BUILD_PARALLEL_LEVEL": "2"}

    setup = [os.path.join(src, "scripts", "setup.sh")]
    apt = "env DEBIAN_FRONTEND=noninteractive apt-get"

    # As root, with the demo: sudo is there but never called.
    what = "setup.sh as root"
    root_home = home("home-root", 0)
    users_own_files(root_home)
    before_install = tree(root_home)
    output, calls = r.run(what, setup, env(root_home))
    r.expect_calls(what, calls, [
        "apt-get uid=0 update -qq",
        f"apt-get uid=0 install -y -qq {BUILD_PACKAGES} {DEMO_PACKAGES}",
    ])
    r.expect_installed(what, output, os.path.join(root_home, ".vst3"), 0)
    r.expect_presets(what, output, os.path.join(root_home, ".vst3", "presets"))
    r.expect_tool(what, output, os.path.join(root_home, ".local"))
    # The README's set-up: exactly its one command, the test run's, and
    # each path it names made by the run above.
    commands, paths = readme_setup(source)
    r.expect("README: the set-up commands are", commands == ["scripts/setup.sh"], str(commands))
    _, test_commands = readme_section(source, "Build and test")
    r.expect("README: the test command is", test_commands[:1] == [".ci/run"], str(test_commands))
    r.expect("README: the set-up section names no path", len(paths) >= 3, str(paths))
    for path in paths:
        made = os.path.join(root_home, path[2:].replace("PLUGIN", PRESET_FOLDERS[0]))
        r.expect(f"README: {path} is not what set-up made", os.path.exists(made), made)
    for name in DEMO:
        file = os.path.join(src, "demo", name)
        r.expect(f"{what}: no demo/{name}", os.path.isfile(file) and os.path.getsize(file) > 0)

    # The README's uninstall, twice: HOME as it was before the install (the
    # user's files kept, the folders made removed), then nothing to remove.
    _, commands = readme_section(source, "Uninstall")
    r.expect("README: the uninstall commands are", commands == ["scripts/setup.sh --uninstall"], str(commands))
    uninstall(r, "setup.sh --uninstall as root", [*setup, "--uninstall"], env(root_home), root_home,
              before_install, 0)
    r.expect("setup.sh --uninstall as root: the demo was removed", all(
        os.path.isfile(os.path.join(src, "demo", name)) for name in DEMO))

    # As the user, into ~/.vst3: only apt-get through sudo.
    for folder, dirs, files in os.walk(build):
        for name in [folder] + [os.path.join(folder, f) for f in dirs + files]:
            os.lchown(name, uid, uid)
    what = "setup.sh --no-demo as a user"
    user_home = home("home-user", uid)
    output, calls = r.run(what, setup + ["--no-demo"], env(user_home), uid=uid)
    user_apt = [
        f"sudo uid={uid} {apt} update -qq",
        "apt-get uid=0 update -qq",
        f"sudo uid={uid} {apt} install -y -qq {BUILD_PACKAGES}",
        f"apt-get uid=0 install -y -qq {BUILD_PACKAGES}",
    ]
    r.expect_calls(what, calls, user_apt)
    r.expect_installed(what, output, os.path.join(user_home, ".vst3"), uid)

    # As the user, into a system folder the user may not write: the
    # install through sudo.
    what = "setup.sh --system --prefix as a user"
    system = os.path.join(scratch, "system")
    os.makedirs(system, mode=0o755)
    system_before = tree(system)
    output, calls = r.run(what, setup + ["--system", "--prefix", system, "--no-demo"], env(user_home), uid=uid)
    install = f"sudo uid={uid} cmake --install {build} --prefix {system} --component plugins"
    manifest = os.path.join(system, "share", "velmorin-iir1", "install-manifest.txt")
    # The manifest is written through sudo too, from a scratch file of the install's.
    written = [c for c in calls if c.startswith(f"sudo uid={uid} install -D -m 0644 ") and c.endswith(f" {manifest}")]
    r.expect_calls(what, [c for c in calls if c not in written], user_apt + [install])
    r.expect(f"{what}: the manifest written through sudo", len(written) == 1, str(calls))
    r.expect_installed(what, output, os.path.join(system, "lib", "vst3"), 0)
    r.expect_presets(what, output, os.path.join(system, "share", "vst3", "presets"))
    # Uninstalled by the user, through sudo: the folder as it was.
    uninstall(r, "setup.sh --uninstall --system --prefix as a user", [*setup, "--uninstall", "--system", "--prefix",
              system], env(user_home), system, system_before, uid)

    # A user without sudo: refused before anything is built.
    what = "setup.sh as a user without sudo"
    unbuilt = os.path.join(user_home, "build")  # a folder the user could make
    output, calls = r.run(what, setup + ["--no-demo"], env(user_home, unbuilt, no_sudo_path), uid=uid,
                          expect_success=False)
    r.expect(f"{what}: the message", "needs root: run this as root, or install sudo" in output, output[-2000:])
    r.expect_calls(what, calls, [])
    r.expect(f"{what}: a build folder was made", not os.path.exists(unbuilt))

    # A mistyped option: the usage, before any package step.
    what = "setup.sh with an unknown option"
    output, calls = r.run(what, setup + ["--bogus"], env(user_home), uid=uid, expect_success=False)
    r.expect(f"{what}: the message", "unknown option: --bogus" in output, output[-2000:])
    r.expect(f"{what}: its own usage", "scripts/setup.sh --system" in output and "install.sh --system" not in output,
             output[-2000:])
    r.expect_calls(what, calls, [])

    # Every package there: a user without sudo installs, no package step.
    what = "setup.sh as a user without sudo, every package installed"
    set_missing("")
    output, calls = r.run(what, setup + ["--no-demo"], env(user_home, path=no_sudo_path), uid=uid)
    r.expect_calls(what, calls, [])
    r.expect_installed(what, output, os.path.join(user_home, ".vst3"), uid)
    r.expect_presets(what, output, os.path.join(user_home, ".vst3", "presets"))
    set_missing(all_packages)

    # install.sh into a system folder the user may not write, without
    # sudo: refused before anything is built too.
    what = "install.sh --system --prefix as a user without sudo"
    install_sh = [os.path.join(src, "scripts", "install.sh")]
    output, calls = r.run(what, install_sh + ["--system", "--prefix", system, "--no-demo"],
                          env(user_home, unbuilt, no_sudo_path), uid=uid, expect_success=False)
    r.expect(f"{what}: the message", "run as root, or install sudo" in output, output[-2000:])
    r.expect(f"{what}: a build folder was made", not os.path.exists(unbuilt))

    # .ci/run beside a stub test.sh, started from another folder by a
    # relative path: as root directly, as a user through sudo, whole.
    ci = os.path.join(scratch, "ci")
    os.makedirs(os.path.join(ci, ".ci"))
    os.makedirs(os.path.join(ci, "scripts"))
    shutil.copy(os.path.join(source, ".ci", "run"), os.path.join(ci, ".ci"))
    shutil.copy(os.path.join(source, "scripts", "test-packages.txt"), os.path.join(ci, "scripts"))
    write_script(os.path.join(ci, "scripts", "test.sh"), TEST_SH.format(log=r.log))
    with open(os.path.join(source, "scripts", "test-packages.txt")) as f:
        test_packages = " ".join(f.read().split())
    as_root = ["apt-get uid=0 update -qq", f"apt-get uid=0 install -y -qq {test_packages}", "test.sh uid=0 "]
    ci_run = ["ci/.ci/run"]
    _, calls = r.run(".ci/run as root", ci_run, env(root_home))
    r.expect_calls(".ci/run as root", calls, as_root)
    _, calls = r.run(".ci/run as a user", ci_run, env(user_home), uid=uid)
    r.expect_calls(".ci/run as a user", calls, [f"sudo uid={uid} {os.path.join(ci, '.ci', 'run')}"] + as_root)
    output, calls = r.run(".ci/run as a user without sudo", ci_run, env(user_home, path=no_sudo_path), uid=uid,
                          expect_success=False)
    r.expect(".ci/run without sudo: the message", "run this as root, or install sudo" in output, output[-2000:])
    r.expect_calls(".ci/run without sudo", calls, [])

    for f in r.failures:
        print("FAIL", f)
    if r.failures:
        print(f"the scratch folder is kept: {scratch}")
        sys.exit(1)
    shutil.rmtree(scratch)
    print("setup.sh as root, as a user with sudo (also --system) and without; .ci/run likewise")


if __name__ == "__main__":
    main()
