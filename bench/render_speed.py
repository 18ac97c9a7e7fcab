#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""iir1-render beside sox and ffmpeg, in one run, on inputs made here.

Lowpass at 1 kHz of a mono 48 kHz 24-bit file, WAV and FLAC, every tool on
one core, best of --runs; each time also as a ratio to sox's. FLAC also
beside the codec's own time (libsndfile decoding and encoding with no
processing), and beside libFLAC's alone (the same without libsndfile's
copies in between, which iir1-render's FLAC skips too). Then a 6-channel
WAV on 1 and on 4 threads, whose outputs must be the same bytes. A tool
that is not installed is printed as missing. Figures only: the exit status says whether the runs could be made, never
how fast they were.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def run(io, cmd, out, cores, runs):
    """Best wall-clock time and the peak resident memory (MB) of cmd, or None.
    Its output file out is removed before each run, so that no
    tool's time includes freeing the file an earlier run wrote."""
    best, peak = None, 0
    for _ in range(runs):
        if os.path.isfile(out):
            os.unlink(out)
        proc = subprocess.run([io, "run"] + cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              preexec_fn=lambda: os.sched_setaffinity(0, cores))
        if proc.returncode != 0:
            sys.stderr.write("failed (%d): %s\n%s" % (proc.returncode, " ".join(cmd), proc.stderr.decode()))
            return None
        took, kb = proc.stdout.split()
        best = float(took) if best is None else min(best, float(took))
        peak = max(peak, int(kb) / 1024.0)
    return best, peak


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tool", required=True, help="the iir1-render to measure")
    ap.add_argument("--plugin", required=True, help="the bundle it renders through")
    ap.add_argument("--io", required=True, help="the render_io helper (inputs and the codec's time)")
    ap.add_argument("--seconds", type=float, default=3600, help="length of the mono inputs (default 3600)")
    ap.add_argument("--runs", type=int, default=3, help="best of this many runs (default 3)")
    ap.add_argument("--dir", help="where to make the files (default: a temporary folder)")
    a = ap.parse_args()
    allowed = sorted(os.sched_getaffinity(0))
    one, four = {allowed[-1]}, set(allowed[-4:])
    work = a.dir or tempfile.mkdtemp(prefix="render-speed-")
    os.makedirs(work, exist_ok=True)
    f = lambda name: os.path.join(work, name)
    try:
        for name, seconds, channels in (("in.wav", a.seconds, 1), ("in.flac", a.seconds, 1),
                                        ("six.wav", a.seconds / 6, 6)):
            subprocess.run([a.io, "make", f(name), str(seconds), str(channels)], check=True)
        lowpass = ["--plugin", a.plugin, "--set", "Cutoff=1000", "--set", "In coeff=0", "--set", "LP coeff=1"]
        sox, ffmpeg = shutil.which("sox"), shutil.which("ffmpeg")
        ff = lambda src, dst, codec: [ffmpeg, "-v", "error", "-y", "-threads", "1", "-filter_threads", "1", "-i",
                                      src, "-af", "lowpass=f=1000:p=1"] + codec + [dst]
        tools = [
            ("iir1-render", lambda s, d: [a.tool, "-q", "-j", "1"] + lowpass + [s, d]),
            ("sox lowpass -1 1000", lambda s, d: [sox, s, d, "lowpass", "-1", "1000"] if sox else None),
            ("ffmpeg lowpass=f=1000:p=1", lambda s, d: (
                ff(s, d, ["-c:a", "pcm_s24le"] if d.endswith(".wav") else ["-c:a", "flac", "-sample_fmt", "s32"])
                if ffmpeg else None)),
        ]
        print("%.0f s of mono 48 kHz 24-bit noise, lowpass at 1 kHz, one core, best of %d" % (a.seconds, a.runs))
        results = {}
        for name, make in tools:
            for ext in ("wav", "flac"):
                out = f("out-%s.%s" % (name.split()[0], ext))
                cmd = make(f("in." + ext), out)
                results[(name, ext)] = run(a.io, cmd, out, one, a.runs) if cmd else None
        codec = run(a.io, [a.io, "copy", f("in.flac"), f("copy.flac")], f("copy.flac"), one, a.runs)
        libflac = run(a.io, [a.io, "copy-libflac", f("in.flac"), f("copy.flac")], f("copy.flac"), one, a.runs)
        print_table(tools, results)
        tool = results[("iir1-render", "flac")]
        if codec:
            print("FLAC codec alone (libsndfile decode + encode): %.3f s; iir1-render %s of it" %
                  (codec[0], "%.2fx" % (tool[0] / codec[0]) if tool else "failed"))
        if libflac:
            print("libFLAC alone (decode + encode, no libsndfile between): %.3f s; iir1-render %s of it" %
                  (libflac[0], "%.2fx" % (tool[0] / libflac[0]) if tool else "failed"))
        if len(allowed) >= 4:
            parallel = {}
            for ext in ("wav", "flac"):
                out = f("out-j4." + ext)
                parallel[ext] = run(a.io, [a.tool, "-q", "-j", "4"] + lowpass + [f("in." + ext), out], out, four,
                                    a.runs)
            if parallel["wav"] and parallel["flac"]:
                print("iir1-render -j 4 on 4 cores (reading and writing beside the filtering): WAV %.3f s (%s), "
                      "FLAC %.3f s (%s)" % (
                          parallel["wav"][0], ratio(parallel["wav"], results[("sox lowpass -1 1000", "wav")], "sox"),
                          parallel["flac"][0], ratio(parallel["flac"], codec, "the codec")))
        tool_ran = all(v is not None for (n, e), v in results.items() if n == "iir1-render")
        return print_threads(a, lowpass, f, allowed, one, four) and tool_ran and codec is not None and libflac is not None
    finally:
        if not a.dir:
            shutil.rmtree(work, ignore_errors=True)


def ratio(r, ref, name):
    return "%.2fx %s" % (r[0] / ref[0], name) if ref else "no " + name


def print_table(tools, results):
    print("| tool | WAV | x sox | FLAC | x sox | peak memory |")
    print("|---|---|---|---|---|---|")
    for name, make in tools:
        cells = []
        for ext in ("wav", "flac"):
            r, ref = results[(name, ext)], results[("sox lowpass -1 1000", ext)]
            if r is None:
                cells += ["missing" if make("x", "y." + ext) is None else "failed", ""]
            else:
                cells += ["%.3f s" % r[0], "%.2f" % (r[0] / ref[0]) if ref else "no sox"]
        peaks = [results[(name, e)][1] for e in ("wav", "flac") if results[(name, e)]]
        cells.append("%.1f MB" % max(peaks) if peaks else "")
        print("| %s | %s |" % (name, " | ".join(cells)))


def print_threads(a, lowpass, f, allowed, one, four):
    """The 6-channel file on 1 and on 4 threads: times and whether the bytes agree."""
    if len(allowed) < 4:
        print("6 channels: fewer than 4 cores here, not measured")
        return True
    r1 = run(a.io, [a.tool, "-q", "-j", "1"] + lowpass + [f("six.wav"), f("six-1.wav")], f("six-1.wav"), one, a.runs)
    r4 = run(a.io, [a.tool, "-q", "-j", "4"] + lowpass + [f("six.wav"), f("six-4.wav")], f("six-4.wav"), four, a.runs)
    if not r1 or not r4:
        return False
    same = open(f("six-1.wav"), "rb").read() == open(f("six-4.wav"), "rb").read()
    print("6 channels, %g s: 1 thread on 1 core %.3f s, 4 threads on 4 cores %.3f s: %.2fx, peak %.1f MB, "
          "output %s" % (a.seconds / 6, r1[0], r4[0], r1[0] / r4[0], max(r1[1], r4[1]),
                         "the same bytes" if same else "DIFFERS"))
    return same


if __name__ == "__main__":
    sys.exit(0 if main() else 1)
