"""A private world for one Ardour test: its own home, configuration, cache and plug-in folder,
and every Ardour step run with a time limit."""

import os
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
        try:
            os.killpg(pid, signal.SIGKILL)
        except OSError:
            pass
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

    def run(self, step, argv, timeout, env=None, marker=None):
        """Runs one step in its own process group, killed when it overruns. Returns its output."""
        log = self.path("%s.log" % step)
        with open(log, "w") as out:
            proc = subprocess.Popen(argv, env=env or self.env, stdout=out, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, cwd=self.root,
                                    start_new_session=True)
            _running.append(proc.pid)
            try:
                code = proc.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
                raise StepFailed("%s: no result within %d s (killed)\n%s" % (step, timeout, _tail(log)))
            finally:
                _running.remove(proc.pid)
        with open(log, errors="replace") as f:
            text = f.read()
        if code != 0 or (marker and marker not in text.split()):
            raise StepFailed("%s: exit code %d%s\n%s" % (
                step, code, "" if not marker or code else ", no " + marker, _tail(log)))
        return text

    def lua(self, step, script, *args, timeout=60, marker=None):
        return self.run(step, [self.tools.lua, "-X", script] + [str(a) for a in args], timeout,
                        marker=marker)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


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
