#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Renders a table of cases with two builds of iir1-render and compares them.

For a change that must keep every output byte and every printed level (a
faster pass, another processor's code): mono, stereo and six channels; WAV,
AIFF and AU; 16-, 24- and 32-bit in and out, float out; gain into clipping;
dither; lengths that no vector width divides; one and four threads, and
to standard output (WAV and AU). The clock stamp of a float WAV's PEAK chunk is masked. Inputs are made with sox.
Prints one line per case that differs and exits 1 if any does.

  compare_builds.py OLD_TOOL OLD_BUNDLE NEW_TOOL NEW_BUNDLE [--dir DIR]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

INPUTS = [  # name, channels, bits, frames
    ("mono16.wav", 1, 16, 48000 * 4 + 13), ("mono24.wav", 1, 24, 48000 * 4 + 7), ("mono32.wav", 1, 32, 131071),
    ("stereo24.aiff", 2, 24, 96001), ("six16.wav", 6, 16, 50003), ("mono24.au", 1, 24, 70001),
    ("stereo16.aiff", 2, 16, 33), ("mono24-short.wav", 1, 24, 5),
]
SETTINGS = {
    "lowpass": ["--lowpass", "1000"],
    "clipping": ["--set", "Cutoff=20000", "--set", "In coeff=1", "--set", "LP coeff=1"],
    "edge": ["--set", "Cutoff=20", "--set", "In coeff=-1", "--set", "LP coeff=-1"],
}
OUTPUTS = [  # suffix, options
    ("same", []), ("b16", ["-b", "16"]), ("b24", ["-b", "24"]), ("b32", ["-b", "32"]), ("b8", ["-b", "8"]),
    ("float", ["-e", "float", "-b", "32"]), ("dither16", ["--dither", "-b", "16"]), ("dither24", ["--dither"]),
]


def masked(path):
    data = bytearray(open(path, "rb").read())
    at = data.find(b"PEAK")
    if at >= 0:
        data[at + 12:at + 16] = b"\0\0\0\0"  # after the size and the version: the time stamp
    return bytes(data)


def levels(text):
    return [line for line in text.splitlines() if "dBFS" in line or "clipped" in line]


def render(tool, bundle, args, src, dst, stream):
    """Into dst, or to standard output (saved as dst) when stream."""
    if os.path.exists(dst):
        os.unlink(dst)
    if stream:
        with open(dst, "wb") as out:
            p = subprocess.run([tool, "--plugin", bundle, "--format", dst.rsplit(".", 1)[1]] + args + [src, "-"],
                               stdout=out, stderr=subprocess.PIPE, text=True)
        return p.returncode, levels(p.stderr)
    p = subprocess.run([tool, "--plugin", bundle] + args + [src, dst], stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True)
    return p.returncode, levels(p.stdout)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("old_tool")
    ap.add_argument("old_bundle")
    ap.add_argument("new_tool")
    ap.add_argument("new_bundle")
    ap.add_argument("--dir")
    a = ap.parse_args()
    work = a.dir or tempfile.mkdtemp(prefix="compare-builds-")
    os.makedirs(work, exist_ok=True)
    cases = differ = 0
    for name, channels, bits, frames in INPUTS:
        src = os.path.join(work, name)
        subprocess.run(["sox", "-D", "-n", "-r", "48000", "-c", str(channels), "-b", str(bits), src, "synth",
                        "%ds" % frames, "whitenoise", "vol", "0.9"], check=True)
        ext = os.path.splitext(name)[1]
        for setting, values in SETTINGS.items():
            for suffix, options in OUTPUTS:
                for threads, stream in (("1", False), ("4", False), ("1", ext != ".aiff")):
                    args = values + options + ["-j", threads]
                    old, new = os.path.join(work, "old" + ext), os.path.join(work, "new" + ext)
                    old_run, new_run = render(a.old_tool, a.old_bundle, args, src, old, stream), render(
                        a.new_tool, a.new_bundle, args, src, new, stream)
                    cases += 1
                    same = old_run == new_run and (old_run[0] != 0 or masked(old) == masked(new))
                    if not same:
                        differ += 1
                        print("DIFFERS: %s %s %s -j %s%s: %s / %s" % (name, setting, suffix, threads,
                                                                      " to a pipe" if stream else "", old_run, new_run))
    print("%d cases, %d differ" % (cases, differ))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
