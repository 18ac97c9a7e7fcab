# SPDX-License-Identifier: MIT
"""A private world for one Ardour test: its own home, configuration, cache and plug-in folder,
and every Ardour step run with a time limit."""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time


class StepFailed(Exception):
    """A step of the test went wrong; the message says which and how."""


def require_binary(path, what, hint="install Debian's ardour package"):
    """Ardour's tools are part of what is tested: a missing one fails the test."""
    if not path or path.endswith("NOTFOUND") or not os.access(path, os.X_OK):
        raise StepFailed("%s not found (%r); %s" % (what, path, hint))
    return path


_running = []  # the process group of the step under way, for _stop_on_signal


def _stop_on_signal(signum, _frame):
    """ctest's own time limit ends this driver: take the Ardour step down with it."""
    for pid in _running:
        _kill_group(pid)
    sys.exit(128 + signum)


signal.signal(signal.SIGTERM, _stop_on_signal)
signal.signal(signal.SIGINT, _stop_on_signal)


class Sandbox:
    def __init__(self, tools, tag):
        self.tools = tools
        self.root = tempfile.mkdtemp(prefix="%s-" % tag, dir=tools.work_dir)
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.home, ".config")
        self.cache = os.path.join(self.home, ".cache")
        self.vst3 = os.path.join(self.root, "vst3")
        for d in (self.config, self.cache, self.vst3):
            os.makedirs(d)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "JACK_DEFAULT_SERVER", "PULSE_SERVER",
                            "LD_PRELOAD", "ARDOUR_CONFIG_PATH", "ARDOUR_DATA_PATH")}
        env.update(HOME=self.home, XDG_CONFIG_HOME=self.config, XDG_CACHE_HOME=self.cache,
                   VST3_PATH=self.vst3, LC_ALL="C",
                   IIR1_PARAMETER_COUNT=str(tools.codec.count))
        self.env = env

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def add_bundle(self, bundle):
        """Copies a built bundle into the sandbox's plug-in folder; returns the copy."""
        target = os.path.join(self.vst3, os.path.basename(bundle.rstrip("/")))
        shutil.copytree(bundle, target)
        # The scanner stamps its cache with whole seconds, and Ardour ignores a cache entry that
        # is not newer than the module: a module built in the second of the scan would be
        # missing from the session. Date the copy an hour back.
        past = time.time() - 3600
        for folder, _, files in os.walk(target):
            for name in files + [""]:
                os.utime(os.path.join(folder, name), (past, past))
        return target

    def run(self, step, argv, timeout, env=None, marker=None, end_at_marker=False):
        """Runs one step in its own process group, killed when it overruns. Returns its output.
        With marker, the step must print it; with end_at_marker, the step is ended as soon as it
        has printed it, its exit status unread (see lua() and new_session())."""
        log = self.path("%s.log" % step)
        deadline = time.monotonic() + timeout
        with open(log, "wb") as out:
            proc = subprocess.Popen(argv, env=env or self.env, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT,
                                    stdin=subprocess.PIPE if end_at_marker else subprocess.DEVNULL,
                                    cwd=self.root, start_new_session=True)
            _running.append(proc.pid)
            try:
                ended = _follow(proc, out, deadline, marker if end_at_marker else None)
                if ended:
                    _kill_group(proc.pid)
                code = proc.wait(timeout=max(0.0, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                code = None
            finally:
                _running.remove(proc.pid)
                if proc.stdin:
                    proc.stdin.close()
                proc.stdout.close()
        if code is None or ended is None:
            _kill_group(proc.pid)
            proc.wait()
            raise StepFailed("%s: no result within %d s (killed)\n%s" % (step, timeout, _tail(log)))
        with open(log, errors="replace") as f:
            text = f.read()
        if end_at_marker and ended:
            return text
        if code != 0 or (marker and marker not in text.split()):
            raise StepFailed("%s: %s%s\n%s" % (
                step, _exit_status(code), "" if not marker or code else ", no " + marker, _tail(log)))
        return text

    def lua(self, step, script, *args, timeout=60, marker):
        """Runs a luasession script. Ardour's own teardown (closing the session, leaving the
        interpreter) crashes now and then after everything is written, with or without a
        plug-in, and checks nothing of ours: so the script prints marker once all it was asked
        for is complete and then waits, and the step ends there. A script that dies or overruns
        before the marker fails the step with its log."""
        return self.run(step, [self.tools.lua, "-X", script] + [str(a) for a in args], timeout,
                        marker=marker, end_at_marker=True)

    def new_session(self, folder, name, rate):
        """An empty session with a mono master, made by ardour7-new_session. Like a script, the
        tool is ended once it reports the session made (the session file is in place by then):
        its teardown crashes now and then, as luasession's does."""
        self.run("new-session", [self.tools.new_session, "-m", "1", "-s", str(rate), folder, name],
                 60, marker="Created", end_at_marker=True)
        if not os.path.isfile(os.path.join(folder, name + ".ardour")):
            raise StepFailed("new-session: no %s.ardour in %s" % (name, folder))

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def _kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except OSError:  # already gone
        pass


def _follow(proc, out, deadline, marker):
    """Copies the step's output into its log until it ends (False), prints marker as a word
    (True) or the deadline passes (None)."""
    fd = proc.stdout.fileno()
    seen = b""
    want = marker.encode() if marker else None
    while True:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return None
        chunk = os.read(fd, 65536)
        if not chunk:
            return False
        out.write(chunk)
        out.flush()
        if want:
            # Keep only the tail a marker split across two reads needs.
            seen = seen[-len(want) - 1:] + chunk
            if want in seen.split():
                return True


def _exit_status(code):
    if code < 0:
        try:
            return "killed by %s" % signal.Signals(-code).name
        except ValueError:
            return "killed by signal %d" % -code
    return "exit code %d" % code


def _tail(log, lines=40):
    with open(log, errors="replace") as f:
        return "".join(f.readlines()[-lines:])


def run_test(make_tools, tag, body, keep=False):
    """Runs body(sandbox) and prints PASS, or FAIL with the reason and exits 1. A failed run
    leaves its sandbox, logs included, for inspection."""
    box = None
    try:
        box = Sandbox(make_tools(), tag)
        body(box)
    except (StepFailed, OSError, ValueError, LookupError) as e:
        print("FAIL: %s" % e)
        if box:
            print("sandbox kept: %s" % box.root)
        sys.exit(1)
    if not keep:
        box.remove()
    print("PASS")
