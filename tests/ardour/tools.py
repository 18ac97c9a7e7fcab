"""The Ardour programs the tests drive, as given on the command line."""

import argparse

from sandbox import require_binary


def add_arguments(parser):
    parser.add_argument("--lua", required=True, help="ardour7-lua (luasession)")
    parser.add_argument("--new-session", required=True, help="ardour7-new_session")
    parser.add_argument("--scanner", required=True, help="ardour-vst3-scanner")


class Tools:
    def __init__(self, args):
        self.lua = require_binary(args.lua, "ardour7-lua")
        self.new_session = require_binary(args.new_session, "ardour7-new_session")
        self.scanner = require_binary(args.scanner, "ardour-vst3-scanner")


def parser(description):
    p = argparse.ArgumentParser(description=description)
    add_arguments(p)
    return p
