// SPDX-License-Identifier: MIT
// The command line of iir1-render.
#pragma once

#include <string>
#include <vector>

namespace renderer {

struct Options {
    std::string plugin;                 // --plugin; empty: our fx edition from the host folders
    std::vector<std::string> sets;      // --set NAME=VALUE, as typed; --lowpass and --highpass add three
    std::string filterShortcut;         // "--lowpass" or "--highpass" when given
    std::vector<std::string> automate;  // --automate NAME=TIME:VALUE,..., as typed
    std::string preset;                 // --preset NAME|FILE
    std::string savePreset;             // --save-preset FILE
    int block = 512;                    // --block: samples per process call
    int threads = 0;                    // -j, --threads: 0 for the cores available
    double rate = 48000;                // --rate: for --response without files and --demo
    bool rateGiven = false;
    bool list = false;               // --list
    bool help = false;               // --help
    bool version = false;            // --version
    bool quiet = false;              // -q, --quiet
    bool inPlace = false;            // --in-place
    bool dither = false;             // --dither
    std::string format;              // --format NAME
    int bits = 0;                    // -b, --bits: 0 for the default
    std::string encoding;            // -e, --encoding NAME
    double bitrate = 0;              // --bitrate, in kbit/s: 0 for the default
    double inRate = 0;               // --in-rate: IN is raw PCM at this rate; 0: IN has a header
    int inChannels = 0;              // --in-channels: raw IN's channels (0: 1)
    std::string inEncoding;          // --in-encoding: raw IN's encoding (empty: signed)
    int inBits = 0;                  // --in-bits: raw IN's depth (0: 16, or 8 for u-law and a-law)
    std::string response;            // --response PLOT
    std::string demo;                // --demo DIR
    std::vector<std::string> files;  // IN OUT
};

// Parses the arguments; false with the reason in *error for bad usage.
bool parseOptions(int argc, char** argv, Options* options, std::string* error);

// The help: the synopsis, each option from the option table, the notes.
std::string usageText();

}  // namespace renderer
