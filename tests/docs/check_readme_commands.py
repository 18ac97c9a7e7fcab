#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the commands of the README's first screen (every indented line
before its Parameters section) as a newcomer would, in a fresh home where
this build's bundles and factory presets lie as set-up puts them:

- iir1-render commands with the built tool, on a short input file of two
  tones, each to succeed and write its output, a lowpass or a highpass
  (by the output's name) weakening the tone above or below the cutoff;
- scripts: each must be there, know every option the command gives (its
  usage lists it), and, but for the install itself, run: the uninstall
  in a home with nothing installed says so and succeeds. The install is
  run for real by the set-up test (tests/packaging/setup_test.py).

A command of another kind fails, so that one added to the first screen
gets a check here.

    check_readme_commands.py SOURCE_DIR IIR1_RENDER BUNDLES_DIR PRESETS_DIR
"""
import math
import os
import shlex
import struct
import subprocess
import sys
import tempfile
import wave

INSTALL = "scripts/setup.sh"
TONES = (100, 5000)  # Hz: whole cycles in the input, one below and one above the README's cutoffs


def first_screen_commands(source):
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        text = f.read()
    screen = text.split("\n## Parameters\n", 1)[0]
    return [line.strip() for line in screen.splitlines() if line.startswith("    ") and line.strip()]


def write_input(path, rate=48000, seconds=0.2):
    """A mono 16-bit WAV: two tones, one below and one above the cutoffs."""
    frames = b"".join(
        struct.pack("<h", int(12000 * sum(math.sin(2 * math.pi * hz * n / rate) for hz in TONES)))
        for n in range(int(rate * seconds)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames)


def fresh_home(scratch, bundles, presets):
    home = os.path.join(scratch, "home")
    vst3 = os.path.join(home, ".vst3")
    os.makedirs(vst3)
    for name in os.listdir(bundles):
        os.symlink(os.path.join(bundles, name), os.path.join(vst3, name))
    os.symlink(presets, os.path.join(vst3, "presets"))
    return home


def run(argv, cwd, home):
    env = {"PATH": os.environ["PATH"], "HOME": home, "LANG": "C.UTF-8"}
    return subprocess.run(argv, cwd=cwd, env=env, capture_output=True, text=True, timeout=120)


def tone_levels(path):
    """The amplitudes of the input's two tones in a 16-bit mono WAV file."""
    with wave.open(path, "rb") as w:
        rate, data = w.getframerate(), w.readframes(w.getnframes())
    samples = struct.unpack(f"<{len(data) // 2}h", data)
    levels = []
    for hz in TONES:
        c = sum(s * math.cos(2 * math.pi * hz * n / rate) for n, s in enumerate(samples))
        s_ = sum(s * math.sin(2 * math.pi * hz * n / rate) for n, s in enumerate(samples))
        levels.append(2 * math.hypot(c, s_) / len(samples))
    return levels


def check_render(argv, tool, work, home):
    """Runs the command; an output named as a lowpass or a highpass must
    weaken the tone it names (the README's settings are the right ones)."""
    done = run([tool] + argv[1:], work, home)
    if done.returncode != 0:
        return f"exit status {done.returncode}: {done.stderr.strip()[-500:]}"
    output = os.path.join(work, argv[-1])
    if not os.path.isfile(output) or os.path.getsize(output) <= 44:
        return f"no output {argv[-1]}"
    low, high = tone_levels(output)
    if "lowpass" in argv[-1] and not high < 0.3 * low:
        return f"not a lowpass: {TONES[0]} Hz at {low:.0f}, {TONES[1]} Hz at {high:.0f}"
    if "highpass" in argv[-1] and not low < 0.6 * high:
        return f"not a highpass: {TONES[0]} Hz at {low:.0f}, {TONES[1]} Hz at {high:.0f}"
    return None


def check_script(argv, source, work, home):
    script = os.path.join(source, argv[0])
    if not os.access(script, os.X_OK):
        return f"{argv[0]} is not an executable script of the tree"
    usage = run([script, "--help"], work, home)
    text = usage.stdout + usage.stderr
    unknown = [a for a in argv[1:] if a.startswith("-") and a not in text]
    if unknown:
        return f"its usage does not list {unknown}"
    if argv == [INSTALL]:
        return None
    done = run([script] + argv[1:], work, home)
    if done.returncode != 0:
        return f"exit status {done.returncode}: {(done.stdout + done.stderr).strip()[-500:]}"
    if "--uninstall" in argv and "Nothing to remove" not in done.stdout:
        return f"with nothing installed it does not say so: {done.stdout.strip()[-500:]}"
    return None


def main():
    source, tool, bundles, presets = (os.path.abspath(a) for a in sys.argv[1:5])
    commands = first_screen_commands(source)
    failures = []
    if not any(c.startswith("iir1-render ") for c in commands):
        failures.append("the first screen shows no iir1-render command")
    with tempfile.TemporaryDirectory(prefix="iir1-readme-") as scratch:
        home = fresh_home(scratch, bundles, presets)
        work = os.path.join(scratch, "work")
        os.makedirs(work)
        write_input(os.path.join(work, "in.wav"))
        for command in commands:
            argv = shlex.split(command)
            if argv[0] == "iir1-render":
                fault = check_render(argv, tool, work, home)
            elif argv[0].startswith("scripts/"):
                fault = check_script(argv, source, work, home)
            else:
                fault = "no check for a command of this kind: add one to this test"
            if fault:
                failures.append(f"{command}\n    {fault}")
    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print(f"the README's {len(commands)} first-screen commands work")


if __name__ == "__main__":
    main()
