# SPDX-License-Identifier: MIT
"""The processor's state as the DAW tests write and read it, the twin of
tests/support/state_codec.h: one little-endian float32 per parameter, the plain values in the
order of the parameter list, nothing else. The list comes as the JSON that parameter_list_json
writes from parameter_list/parameter_list.h at build time."""

import json
import struct


class StateCodec:
    def __init__(self, list_path):
        with open(list_path) as f:
            self.parameters = json.load(f)["parameters"]
        self.count = len(self.parameters)
        self.size = 4 * self.count
        self.defaults = [p["default"] for p in self.parameters]

    def encode(self, values):
        if len(values) != self.count:
            raise ValueError("%d values for %d parameters" % (len(values), self.count))
        return struct.pack("<%df" % self.count, *values)

    def decode(self, blob):
        """The values of a state; None when it is not a state's size."""
        if len(blob) != self.size:
            return None
        return list(struct.unpack("<%df" % self.count, blob))

    def with_defaults(self, settings):
        """Plain values by parameter number: those of settings ({number: value}), the defaults
        for the rest."""
        return [settings.get(i, d) for i, d in enumerate(self.defaults)]

    def default_state(self):
        return self.encode(self.defaults)
