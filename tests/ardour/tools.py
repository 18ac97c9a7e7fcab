# SPDX-License-Identifier: MIT
"""The Ardour programs the tests drive, as given on the command line."""

import argparse
import os

import state_codec
from sandbox import require_binary


def add_arguments(parser):
    parser.add_argument("--lua", required=True, help="ardour7-lua (luasession)")
    parser.add_argument("--new-session", required=True, help="ardour7-new_session")
    parser.add_argument("--scanner", required=True, help="ardour-vst3-scanner")
    parser.add_argument("--work-dir", help="where the sandboxes go (default: the system's temp)")
    parser.add_argument("--keep", action="store_true", help="keep the sandbox even when passing")
    parser.add_argument("--parameters", required=True,
                        help="the parameter list as JSON (written by parameter_list_json)")
    parser.add_argument("--editions", required=True, help="editions/editions.json")


class Tools:
    def __init__(self, args):
        self.lua = require_binary(args.lua, "ardour7-lua")
        self.new_session = require_binary(args.new_session, "ardour7-new_session")
        self.scanner = require_binary(args.scanner, "ardour-vst3-scanner")
        self.codec = state_codec.StateCodec(args.parameters)
        self.editions = args.editions
        self.work_dir = args.work_dir
        if self.work_dir:
            os.makedirs(self.work_dir, exist_ok=True)


def parser(description):
    p = argparse.ArgumentParser(description=description)
    add_arguments(p)
    return p
