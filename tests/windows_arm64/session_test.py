#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A test program with an arm64 DLL under Wine for arm64 must print
exactly what the same program prints with the x86-64 DLL of the same
edition under Wine: the module session (factory, classes, state round
trip, a filtered block) or the rules (arrangements, automation, float
modes). Each ends with "session complete".

usage: session_test.py X86_RUNNER X86_PREFIX X86_SESSION X86_MODULE ARM64_COMMAND...
ARM64_COMMAND runs the arm64 session program on the arm64 module."""
import subprocess
import sys


def output_of(command):
    result = subprocess.run(command, capture_output=True, timeout=600)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({result.returncode}):\n"
                 f"{result.stdout.decode(errors='replace')}\n{result.stderr.decode(errors='replace')}")
    return result.stdout


def main():
    runner, prefix, session, module = sys.argv[1:5]
    arm64 = sys.argv[5:]
    expected = output_of(["sh", runner, prefix, session, module])
    actual = output_of(arm64)
    if not expected.rstrip().endswith(b"session complete"):
        sys.exit(f"the x86-64 run did not complete:\n{expected.decode(errors='replace')}")
    if actual != expected:
        print("x86-64:\n" + expected.decode(errors="replace"))
        print("arm64:\n" + actual.decode(errors="replace"))
        sys.exit("the arm64 DLL's text differs from the x86-64 one's")
    print(actual.decode(errors="replace"))
    print("the arm64 DLL's text equals the x86-64 one's")
    return 0


if __name__ == "__main__":
    sys.exit(main())
