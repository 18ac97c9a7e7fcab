# SPDX-License-Identifier: MIT
"""A packager's build: plain configure and build of the source tree with
this build's compilers, CMAKE_BUILD_TYPE Release and nothing else, on a
machine without GoogleTest, Google Benchmark (hidden from find_package) and
libsndfile (its header looked for in an empty folder): the configure says
the tests and iir1-render are off, nothing turns warnings into errors, and
the build yields both bundles with their moduleinfo.json. Asking for the
tests without GoogleTest, or for iir1-render without libsndfile, stops
with a message naming the package.

plain_build_test.py SOURCE SCRATCH CC CXX"""

import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
import edition_list  # noqa: E402

HIDDEN = ["-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"]


def cmake(*args):
    return subprocess.run(["cmake", *args], capture_output=True, text=True)


def main():
    source, scratch, cc, cxx = sys.argv[1:5]
    failures = []
    compilers = [f"-DCMAKE_C_COMPILER={cc}", f"-DCMAKE_CXX_COMPILER={cxx}"]

    shutil.rmtree(scratch, ignore_errors=True)
    # A set cache variable is not searched again: libsndfile's header is
    # then looked for only where nothing is.
    no_sndfile = os.path.join(scratch, "no-sndfile")
    os.makedirs(no_sndfile)
    hidden = HIDDEN + [f"-DSNDFILE_INCLUDE_DIR={no_sndfile}"]
    plain = os.path.join(scratch, "plain")
    configure = cmake("-S", source, "-B", plain, "-DCMAKE_BUILD_TYPE=Release", *compilers, *hidden)
    if configure.returncode != 0:
        sys.exit(f"plain configure failed:\n{configure.stdout}\n{configure.stderr}")
    said = configure.stdout + configure.stderr
    for words in ["Tests are off", "libgtest-dev", "Benchmarks are off", "libbenchmark-dev", "iir1-render is off",
                  "libsndfile1-dev"]:
        if words not in said:
            failures.append(f"the configure does not say {words!r}:\n{said}")

    with open(os.path.join(plain, "compile_commands.json")) as f:
        commands = [c["command"] if "command" in c else " ".join(c["arguments"]) for c in json.load(f)]
    if not commands:
        failures.append("no compile commands")
    if any("-Werror" in c for c in commands):
        failures.append("a plain build turns warnings into errors")

    build = subprocess.run(["cmake", "--build", plain, "--parallel", "4"], capture_output=True, text=True)
    if build.returncode != 0:
        sys.exit(f"plain build failed:\n{build.stdout[-4000:]}\n{build.stderr[-4000:]}")
    for edition in edition_list.names():
        name = f"kx_example_{edition}_iir1"
        bundle = os.path.join(plain, "bundles", f"{name}.vst3", "Contents")
        for part in [os.path.join(f"{os.uname().machine}-linux", f"{name}.so"), os.path.join("Resources", "moduleinfo.json")]:
            if not os.path.isfile(os.path.join(bundle, part)):
                failures.append(f"the plain build made no {name}.vst3/Contents/{part}")
    if os.path.exists(os.path.join(plain, "tests")):
        failures.append("the tests were configured without GoogleTest")
    if os.path.exists(os.path.join(plain, "renderer")):
        failures.append("iir1-render was configured without libsndfile")

    for option, package in [("IIR1_BUILD_TESTS", "libgtest-dev"), ("IIR1_BUILD_RENDERER", "libsndfile1-dev")]:
        required = cmake("-S", source, "-B", os.path.join(scratch, f"required-{option}"),
                         "-DCMAKE_BUILD_TYPE=Release", f"-D{option}=ON", *compilers, *hidden)
        if required.returncode == 0:
            failures.append(f"{option}=ON without {package} configured anyway")
        elif package not in required.stdout + required.stderr:
            failures.append(f"the refusal of {option}=ON does not name {package}:\n{required.stderr}")

    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    shutil.rmtree(scratch, ignore_errors=True)
    print("plain Release build: tests and iir1-render off and said so, no -Werror, both bundles with moduleinfo.json")


if __name__ == "__main__":
    main()
