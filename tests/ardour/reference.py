# SPDX-License-Identifier: MIT
"""The project's reference renderer, tools/render, run on the module Ardour loaded."""

import test_signal


def render_reference(box, tool, module, rate, settings, samples, block):
    """The renderer's output for samples, in cycles of block, with the plain settings."""
    tag = "reference-%d" % block
    source, result = box.path(tag + ".in.f32"), box.path(tag + ".out.f32")
    with open(source, "wb") as f:
        f.write(test_signal.to_bytes(samples))
    argv = [tool, "--module", module, "--rate", str(rate), "--block", str(block)]
    for kv in sorted(settings.items()):
        argv += ["--set", "%d=%r" % kv]
    box.run(tag, argv + [source, result], 60)
    with open(result, "rb") as f:
        return test_signal.from_bytes(f.read())
