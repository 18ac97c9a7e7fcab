# SPDX-License-Identifier: MIT
"""The known signal played through the plug-in: an impulse, white noise and a sine, each a
quarter of a second, as values that float32 holds exactly."""

import math
import random
import struct


def as_float32(values):
    return list(struct.unpack("<%df" % len(values), struct.pack("<%df" % len(values), *values)))


def make_signal(rate):
    quarter = rate // 4
    impulse = [0.0] * quarter
    impulse[rate // 100] = 1.0
    rnd = random.Random(20261222)  # fixed: the same noise in every run
    noise = [rnd.uniform(-0.9, 0.9) for _ in range(quarter)]
    sine = [0.7 * math.sin(2 * math.pi * 997.0 * i / rate) for i in range(quarter)]
    return as_float32(impulse + noise + sine)


def to_bytes(values):
    return struct.pack("<%df" % len(values), *values)


def from_bytes(blob):
    return list(struct.unpack("<%df" % (len(blob) // 4), blob))
