"""A packager's build: plain configure and build of the source tree with
this build's compilers, CMAKE_BUILD_TYPE Release and nothing else, on a
machine without GoogleTest and Google Benchmark (hidden from find_package):
the configure says the tests are off, nothing turns warnings into errors,
and the build yields both bundles with their moduleinfo.json. Asking for
the tests without GoogleTest stops with a message naming the package.

plain_build_test.py SOURCE SCRATCH CC CXX"""

import json
import os
import shutil
import subprocess
import sys

HIDDEN = ["-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"]


def cmake(*args):
    return subprocess.run(["cmake", *args], capture_output=True, text=True)


def main():
    source, scratch, cc, cxx = sys.argv[1:5]
    failures = []
    compilers = [f"-DCMAKE_C_COMPILER={cc}", f"-DCMAKE_CXX_COMPILER={cxx}"]

    shutil.rmtree(scratch, ignore_errors=True)
    plain = os.path.join(scratch, "plain")
    configure = cmake("-S", source, "-B", plain, "-DCMAKE_BUILD_TYPE=Release", *compilers, *HIDDEN)
    if configure.returncode != 0:
        sys.exit(f"plain configure failed:\n{configure.stdout}\n{configure.stderr}")
    said = configure.stdout + configure.stderr
    for words in ["Tests are off", "libgtest-dev", "Benchmarks are off", "libbenchmark-dev"]:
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
    for edition in ["fx", "fxpp"]:
        name = f"kx_example_{edition}_iir1"
        bundle = os.path.join(plain, "bundles", f"{name}.vst3", "Contents")
        for part in [os.path.join("x86_64-linux", f"{name}.so"), os.path.join("Resources", "moduleinfo.json")]:
            if not os.path.isfile(os.path.join(bundle, part)):
                failures.append(f"the plain build made no {name}.vst3/Contents/{part}")
    if os.path.exists(os.path.join(plain, "tests")):
        failures.append("the tests were configured without GoogleTest")

    required = cmake("-S", source, "-B", os.path.join(scratch, "required"), "-DCMAKE_BUILD_TYPE=Release",
                     "-DIIR1_BUILD_TESTS=ON", *compilers, *HIDDEN)
    if required.returncode == 0:
        failures.append("IIR1_BUILD_TESTS=ON without GoogleTest configured anyway")
    elif "libgtest-dev" not in required.stdout + required.stderr:
        failures.append(f"the refusal does not name libgtest-dev:\n{required.stderr}")

    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    shutil.rmtree(scratch, ignore_errors=True)
    print("plain Release build: tests off and said so, no -Werror, both bundles with moduleinfo.json")


if __name__ == "__main__":
    main()
