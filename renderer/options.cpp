// SPDX-License-Identifier: MIT
// Option parsing: every mistake is reported before anything is loaded or
// written.
#include "options.h"

#include <cmath>
#include <cstdlib>

namespace renderer {

const char* const usageText =
    "usage: iir1-render [OPTION]... IN OUT\n"
    "       iir1-render [OPTION]... --response PLOT [--rate HZ | IN OUT]\n"
    "       iir1-render [OPTION]... --save-preset FILE\n"
    "       iir1-render [--plugin BUNDLE|NAME] [--block N] [--rate HZ] --demo DIR\n"
    "       iir1-render [--plugin BUNDLE|NAME] --list\n"
    "\n"
    "Filters the audio file IN through a mono VST3 effect into OUT, each channel\n"
    "through its own instance. OUT keeps IN's format, rate and channels, unless its\n"
    "extension or --format names another container (.wav .aiff .flac .ogg ...).\n"
    "IN or OUT may be - for standard input or output.\n"
    "\n"
    "  --plugin BUNDLE|NAME   a bundle or module path, or a bundle name looked up in\n"
    "                         ~/.vst3, /usr/lib/vst3 and /usr/local/lib/vst3\n"
    "                         (default: kx_example_fx_iir1)\n"
    "  --set NAME=VALUE       a parameter by its name or short name, in plain units,\n"
    "                         e.g. --set Cutoff=500 --set \"Lowpass coefficient=1\"\n"
    "  --automate NAME=TIME:VALUE,TIME:VALUE,...\n"
    "                         an automation lane: plain values at times in seconds,\n"
    "                         in straight lines between them, sent with every block\n"
    "  --preset NAME|FILE     start from a preset: a .vstpreset file, or a name in the\n"
    "                         preset folders (~/.vst3/presets, /usr/share/vst3/presets,\n"
    "                         /usr/local/share/vst3/presets); --set applies after it\n"
    "  --save-preset FILE     write the settings as a .vstpreset file\n"
    "  --list                 print the plug-in's parameters and presets\n"
    "  --block N              samples per processing call (default 512)\n"
    "  --format NAME          the container to write (wav, aiff, flac, au, ogg, raw ...);\n"
    "                         for standard output one that streams: au, flac, ogg, raw\n"
    "  --dither               TPDF dither before rounding to an integer format\n"
    "  --in-place             allow OUT to be IN itself (replaced when complete)\n"
    "  --response PLOT        measure the magnitude and phase response from the impulse\n"
    "                         response and write PLOT.csv, PLOT.png and PLOT.svg\n"
    "                         (at the rate of IN when files are given)\n"
    "  --rate HZ              sample rate for --response without files and for --demo\n"
    "                         (default 48000)\n"
    "  --demo DIR             render a sweep and noise with pass-through, lowpass 1 kHz,\n"
    "                         highpass 1 kHz and a cutoff sweep into DIR, with a plot\n"
    "  -q, --quiet            no summary and no progress bar (warnings still shown)\n"
    "  --version              print the version\n"
    "  -h, --help             print this help\n"
    "\n"
    "Integer output is rounded to nearest and clipped at full scale; the summary\n"
    "gives the levels of the samples written. Warnings and errors go to standard\n"
    "error; the summary goes to standard output (standard error when OUT is -).\n"
    "\n"
    "Exit status: 0 done (also after a warning), 1 failed, 2 bad usage,\n"
    "128 + N when stopped by signal N (130 for Ctrl-C).\n";

namespace {

bool number(const char* text, double* out)
{
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end != text && *end == 0 && std::isfinite(*out);
}

}  // namespace

bool parseOptions(int argc, char** argv, Options* o, std::string* error)
{
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // --name=value is the same as --name value.
        std::string name = a, value;
        bool inlineValue = false;
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            name = a.substr(0, a.find('='));
            value = a.substr(a.find('=') + 1);
            inlineValue = true;
        }
        auto takeValue = [&]() {
            if (inlineValue)
                return true;
            if (i + 1 >= argc)
                return false;
            value = argv[++i];
            return true;
        };
        if (name == "--help" || name == "-h") {
            o->help = true;
        } else if (name == "--version") {
            o->version = true;
        } else if (name == "--list") {
            o->list = true;
        } else if (name == "-q" || name == "--quiet") {
            o->quiet = true;
        } else if (name == "--in-place") {
            o->inPlace = true;
        } else if (name == "--dither") {
            o->dither = true;
        } else if (name == "--plugin" || name == "--set" || name == "--block" || name == "--rate" ||
                   name == "--response" || name == "--demo" || name == "--automate" || name == "--preset" ||
                   name == "--save-preset" || name == "--format") {
            if (!takeValue() || value.empty()) {
                *error = name + " needs a value";
                return false;
            }
            double v = 0;
            if (name == "--plugin") {
                o->plugin = value;
            } else if (name == "--set") {
                if (value.find('=') == std::string::npos || value.front() == '=') {
                    *error = "--set wants NAME=VALUE, not \"" + value + "\"";
                    return false;
                }
                o->sets.push_back(value);
            } else if (name == "--automate") {
                o->automate.push_back(value);
            } else if (name == "--preset") {
                o->preset = value;
            } else if (name == "--save-preset") {
                o->savePreset = value;
            } else if (name == "--format") {
                o->format = value;
            } else if (name == "--block") {
                if (!number(value.c_str(), &v) || v < 1 || v > 65536 || v != std::floor(v)) {
                    *error = "--block wants a whole number of samples from 1 to 65536, not \"" + value + "\"";
                    return false;
                }
                o->block = (int)v;
            } else if (name == "--rate") {
                if (!number(value.c_str(), &v) || v < 8000 || v > 768000) {
                    *error = "--rate wants a sample rate from 8000 to 768000 Hz, not \"" + value + "\"";
                    return false;
                }
                o->rate = v;
                o->rateGiven = true;
            } else if (name == "--response") {
                o->response = value;
            } else {
                o->demo = value;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            *error = "unknown option " + a;
            return false;
        } else {
            o->files.push_back(a);
        }
    }
    if (o->help || o->version)
        return true;

    const size_t files = o->files.size();
    const bool settings = !o->sets.empty() || !o->automate.empty() || !o->preset.empty();
    if (o->list) {
        if (files || settings || !o->response.empty() || !o->demo.empty() || !o->savePreset.empty()) {
            *error = "--list takes no files and no other task";
            return false;
        }
    } else if (!o->demo.empty()) {
        if (files || settings || !o->response.empty() || !o->savePreset.empty()) {
            *error = "--demo chooses its own signal and settings: it takes no files, --set, --automate, "
                     "--preset, --save-preset or --response";
            return false;
        }
    } else if (!o->response.empty()) {
        if (files != 0 && files != 2) {
            *error = "--response takes either no files or IN and OUT";
            return false;
        }
    } else if (!o->savePreset.empty() && files == 0) {
    } else if (files != 2) {
        *error =
            files < 2 ? "need an input and an output file" : "too many files: need one input and one output";
        return false;
    }
    if (o->rateGiven && files) {
        *error = "--rate does not apply to files: they are rendered at their own rate";
        return false;
    }
    if (!files && (!o->format.empty() || o->dither || o->inPlace || !o->automate.empty())) {
        *error = "--format, --dither, --in-place and --automate apply to rendering IN into OUT";
        return false;
    }
    if (!o->automate.empty() && !o->savePreset.empty()) {
        *error = "--save-preset keeps one value per parameter, not an automation lane";
        return false;
    }
    return true;
}

}  // namespace renderer
