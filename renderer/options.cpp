// SPDX-License-Identifier: MIT
// Option parsing from one table, which also writes the help: every
// mistake is reported before anything is loaded or written.
#include "options.h"

#include <cmath>

#include "units.h"

namespace renderer {

namespace {

// Printed by usageText ahead of the option table. The blank line at its end sets the table apart.
const char* const synopsis =
    "usage: iir1-render [OPTION]... IN OUT\n"
    "       iir1-render [OPTION]... --response PLOT [--rate HZ | IN OUT]\n"
    "       iir1-render [OPTION]... --save-preset FILE\n"
    "       iir1-render [--plugin BUNDLE|NAME] [--block N] [--rate HZ] --demo DIR\n"
    "       iir1-render [--plugin BUNDLE|NAME] --list\n"
    "\n"
    "Filters the audio file IN through a mono VST3 effect into OUT, each channel\n"
    "through its own instance. OUT keeps IN's container, rate and channels, unless\n"
    "its extension or --format names another (.wav .aiff .flac .mp3 .opus .ogg ...);\n"
    "its encoding is IN's where OUT's container holds it, else 24-bit PCM (or the\n"
    "container's codec). IN or OUT may be - for standard input or output; after --\n"
    "every argument is a file.\n"
    "\n"
    "Our filter's output is In coeff x the input + LP coeff x the input lowpassed at\n"
    "Cutoff: a lowpass is In coeff 0 and LP coeff 1, a highpass In coeff 1 and\n"
    "LP coeff -1 (--lowpass and --highpass set all three).\n"
    "\n";

// Printed after the option table, hence the newline at its start. The exit statuses listed here
// must agree with ExitCode in main.cpp.
const char* const notes =
    "\n"
    "Values and times take units: Hz, kHz or k, s or ms, with or without a space\n"
    "(\"1.5k\", \"8 kHz\", \"250ms\"); hexadecimal, inf and nan are refused.\n"
    "Integer output is rounded to nearest and clipped at full scale; the summary\n"
    "says what was written and gives the levels of the samples written and the\n"
    "number clipped. Warnings and errors go to standard error; the summary goes to\n"
    "standard output (standard error when OUT is -).\n"
    "\n"
    "Exit status: 0 done (also after a warning), 1 failed (files, plug-in,\n"
    "rendering), 2 bad usage (options, names, values, extensions, presets),\n"
    "128 + N when stopped by signal N (130 for Ctrl-C).\n"
    "\n"
    "Examples: a lowpass at 8 kHz, then a highpass at 80 Hz, each two ways:\n"
    "iir1-render --lowpass 8k in.wav lp.wav\n"
    "iir1-render --set Cutoff=8k --set \"In coeff=0\" --set \"LP coeff=1\" in.wav lp.wav\n"
    "iir1-render --highpass 80 in.wav hp.wav\n"
    "iir1-render --set Cutoff=80 --set \"In coeff=1\" --set \"LP coeff=-1\" in.wav hp.wav\n";

using Handler = bool (*)(Options* o, const std::string& value, std::string* error);

// One row drives both parsing and help. A null argument marks a flag: findOption then refuses an
// inline value, parseArguments takes no further argument and usageText prints no placeholder. The
// handler is a plain function pointer, so a lambda in the table cannot capture anything.
struct OptionSpec {
    const char* shortName;  // "-q", or null
    const char* longName;   // "--quiet"
    const char* argument;   // "N" for an option with a value, null for a flag
    const char* help;       // lines for the help, each ending in \n
    Handler handle;
};

// The bounds are inclusive, and comparing with floor refuses fractions: 512.5 fails. A number that
// parses but is out of range or not whole also returns false. *out may then already hold it, so
// the handlers parse into a local n and store it only on success.
bool wholeNumber(const std::string& text, double low, double high, double* out, std::string* why)
{
    return parseQuantity(text, {}, out, why) && *out >= low && *out <= high && *out == std::floor(*out);
}

// "--block wants ..., not "x"", with the reason a number is refused.
bool numberError(const std::string& wants, const std::string& value, const std::string& why,
                 std::string* error)
{
    *error = wants + ", not \"" + value + "\"" + (why.empty() ? "" : " (" + why + ")");
    // Returns false so that a handler can report and refuse in one return statement.
    return false;
}

// --lowpass F and --highpass F: the three parameters of our filter, by
// their titles, so that --set after them still changes one.
bool setFilter(Options* o, const char* option, const std::string& cutoff, const char* coefficients,
               std::string* error)
{
    // Refuses a second shortcut, also the same one given twice, since its values would silently
    // override the first.
    if (!o->filterShortcut.empty()) {
        *error = std::string(option) + " after " + o->filterShortcut +
            ": each sets all three parameters; give one of them";
        return false;
    }
    o->filterShortcut = option;
    // The cutoff goes in as typed, such as "Cutoff=8k"; it is parsed later, when the settings are
    // resolved against the effect.
    o->sets.push_back("Cutoff=" + cutoff);
    const std::string c = coefficients;
    // The coefficients come as "input,lowpass" and are split at the comma: "1,-1" gives "Input
    // coefficient=1" here and "Lowpass coefficient=-1" on the next line.
    o->sets.push_back("Input coefficient=" + c.substr(0, c.find(',')));
    o->sets.push_back("Lowpass coefficient=" + c.substr(c.find(',') + 1));
    return true;
}

// The order of the rows is the order of the help. Each handler stores its value in Options and
// returns true, or fills *error and returns false; the short ones use the comma operator to assign
// and then yield true. Options that take names store the text as it is, to be checked later, while
// numbers are checked here.
const OptionSpec optionTable[] = {
    {nullptr, "--plugin", "BUNDLE|NAME",
     "a bundle or module path, or a bundle name looked up in\n"
     "~/.vst3, /usr/lib/vst3 and /usr/local/lib/vst3\n"
     "(default: kx_example_fx_iir1)\n",
     [](Options* o, const std::string& v, std::string*) { return o->plugin = v, true; }},
    {nullptr, "--set", "NAME=VALUE",
     "a parameter by its name or short name, in plain units,\n"
     "e.g. --set \"Cutoff=8 kHz\" (see the examples below)\n",
     [](Options* o, const std::string& v, std::string* error) {
         // Looking for '=' first also makes front() valid, as a string that contains '=' is not
         // empty. "=8k" is refused for its missing name.
         if (v.find('=') == std::string::npos || v.front() == '=') {
             *error = "--set wants NAME=VALUE, not \"" + v + "\"";
             return false;
         }
         // Repeated --set options add up in the order given, in the same list that --lowpass and
         // --highpass add to.
         o->sets.push_back(v);
         return true;
     }},
    {nullptr, "--lowpass", "HZ", "a lowpass at HZ: Cutoff HZ, In coeff 0, LP coeff 1\n",
     [](Options* o, const std::string& v, std::string* error) {
         return setFilter(o, "--lowpass", v, "0,1", error);
     }},
    {nullptr, "--highpass", "HZ", "a highpass at HZ: Cutoff HZ, In coeff 1, LP coeff -1\n",
     [](Options* o, const std::string& v, std::string* error) {
         // Input coefficient 1 and lowpass coefficient -1: the input minus its lowpassed self,
         // which leaves the highs.
         return setFilter(o, "--highpass", v, "1,-1", error);
     }},
    {nullptr, "--automate", "NAME=TIME:VALUE,TIME:VALUE,...",
     "an automation lane: plain values at times (s or ms), in\n"
     "straight lines between them, sent where it changes; each\n"
     "change restarts the filter from rest at that block\n",
     [](Options* o, const std::string& v, std::string*) { return o->automate.push_back(v), true; }},
    {nullptr, "--preset", "NAME|FILE",
     "start from a preset: a .vstpreset file, or a name in the\n"
     "preset folders (~/.vst3/presets, /usr/share/vst3/presets,\n"
     "/usr/local/share/vst3/presets); --set applies after it\n",
     [](Options* o, const std::string& v, std::string*) { return o->preset = v, true; }},
    {nullptr, "--save-preset", "FILE", "write the settings as a .vstpreset file\n",
     [](Options* o, const std::string& v, std::string*) { return o->savePreset = v, true; }},
    {nullptr, "--list", nullptr,
     "print the plug-in's parameters and presets; with\n"
     "--preset, the preset's values\n",
     [](Options* o, const std::string&, std::string*) { return o->list = true; }},
    {nullptr, "--block", "N", "samples per processing call (default 512)\n",
     [](Options* o, const std::string& v, std::string* error) {
         double n = 0;
         std::string why;
         // n is local, so a refused value leaves o->block as it was.
         if (!wholeNumber(v, 1, 65536, &n, &why))
             return numberError("--block wants a whole number of samples from 1 to 65536", v, why, error);
         return o->block = (int)n, true;
     }},
    {"-j", "--threads", "N",
     "threads for a render (default: the cores this process\n"
     "may use): from 3, one reads, one writes and the others\n"
     "filter the channels side by side\n",
     [](Options* o, const std::string& v, std::string* error) {
         double n = 0;
         std::string why;
         // The range starts at 1, which leaves 0 free to mean "not given"; renderFiles then takes
         // the available cores.
         if (!wholeNumber(v, 1, 1024, &n, &why))
             return numberError("--threads wants a whole number from 1 to 1024", v, why, error);
         return o->threads = (int)n, true;
     }},
    {nullptr, "--format", "NAME",
     "the container to write (wav, aiff, flac, mp3, opus,\n"
     "ogg, au, raw ...); for standard output one that\n"
     "streams: wav, au, flac, mp3, opus, ogg, raw\n",
     [](Options* o, const std::string& v, std::string*) { return o->format = v, true; }},
    {"-b", "--bits", "BITS", "the depth of PCM output: 8, 16, 24 or 32 (64: float)\n",
     [](Options* o, const std::string& v, std::string* error) {
         double n = 0;
         std::string why;
         // The range alone would let 12 or 20 through, so the depths are also listed one by one.
         // None of them is 0, which stands for "not given" in checkCombination.
         if (!wholeNumber(v, 8, 64, &n, &why) || (n != 8 && n != 16 && n != 24 && n != 32 && n != 64))
             return numberError("--bits wants 8, 16, 24, 32 or 64", v, why, error);
         return o->bits = (int)n, true;
     }},
    {"-e", "--encoding", "NAME",
     "the encoding of PCM output: signed-integer,\n"
     "unsigned-integer, floating-point, u-law, a-law\n"
     "(or signed, unsigned, float)\n",
     [](Options* o, const std::string& v, std::string*) { return o->encoding = v, true; }},
    {nullptr, "--bitrate", "KBPS", "the bit rate of MP3 (constant) or Opus, in kbit/s\n",
     [](Options* o, const std::string& v, std::string* error) {
         std::string why;
         // Parsed straight into Options, unlike the whole numbers. The negated comparison refuses
         // 0, negative values and a NaN alike, so any accepted rate passes the "bitrate > 0" test
         // in checkCombination.
         if (!parseQuantity(v, bitrateUnits, &o->bitrate, &why) || !(o->bitrate > 0))
             return numberError("--bitrate wants a bit rate in kbit/s, such as 128", v, why, error);
         return true;
     }},
    {nullptr, "--in-rate", "HZ",
     "read IN as raw (headerless) PCM at this rate, with\n"
     "--in-channels N (default 1), --in-encoding NAME\n"
     "(as -e; default signed), --in-bits BITS (default 16)\n",
     [](Options* o, const std::string& v, std::string* error) {
         std::string why;
         // The rate must be whole because rawInput casts it to int: 11025.5 is refused rather than
         // cut to 11025. The lower bound of 1 keeps that cast from giving 0, which main takes for
         // a refused format.
         if (!parseQuantity(v, frequencyUnits, &o->inRate, &why) || o->inRate < 1 || o->inRate > 768000 ||
             o->inRate != std::floor(o->inRate))
             return numberError("--in-rate wants a sample rate in Hz up to 768000", v, why, error);
         return true;
     }},
    {nullptr, "--in-channels", "N", "the channels of raw IN\n",
     [](Options* o, const std::string& v, std::string* error) {
         double n = 0;
         std::string why;
         // Starts at 1, as 0 means "not given", for which rawInput takes one channel.
         if (!wholeNumber(v, 1, 64, &n, &why))
             return numberError("--in-channels wants 1 to 64 channels", v, why, error);
         return o->inChannels = (int)n, true;
     }},
    {nullptr, "--in-encoding", "NAME", "the encoding of raw IN (names as for -e)\n",
     [](Options* o, const std::string& v, std::string*) { return o->inEncoding = v, true; }},
    {nullptr, "--in-bits", "BITS", "the depth of raw IN: 8, 16, 24, 32 or 64\n",
     [](Options* o, const std::string& v, std::string* error) {
         double n = 0;
         std::string why;
         // The same depths as --bits. When the option is absent inBits stays 0, so
         // checkCombination does not count it as a raw option.
         if (!wholeNumber(v, 8, 64, &n, &why) || (n != 8 && n != 16 && n != 24 && n != 32 && n != 64))
             return numberError("--in-bits wants 8, 16, 24, 32 or 64", v, why, error);
         return o->inBits = (int)n, true;
     }},
    {nullptr, "--dither", nullptr, "TPDF dither before rounding to an integer format\n",
     [](Options* o, const std::string&, std::string*) { return o->dither = true; }},
    {nullptr, "--in-place", nullptr, "allow OUT to be IN itself (replaced when complete)\n",
     [](Options* o, const std::string&, std::string*) { return o->inPlace = true; }},
    {nullptr, "--response", "PLOT",
     "measure the magnitude and phase response from the impulse\n"
     "response and write PLOT.csv, PLOT.png and PLOT.svg\n"
     "(at the rate of IN when files are given)\n",
     [](Options* o, const std::string& v, std::string*) { return o->response = v, true; }},
    {nullptr, "--rate", "HZ",
     "sample rate for --response without files and for --demo\n"
     "(default 48000; \"44.1 kHz\" and \"44.1k\" also do)\n",
     [](Options* o, const std::string& v, std::string* error) {
         std::string why;
         // Unlike --in-rate this may be a fraction, since no file header has to hold it.
         if (!parseQuantity(v, frequencyUnits, &o->rate, &why) || o->rate < 8000 || o->rate > 768000)
             return numberError("--rate wants a sample rate from 8000 to 768000 Hz", v, why, error);
         // Records that the option was given, which the value cannot show: "--rate 48000" equals
         // the default, yet must be refused together with files.
         return o->rateGiven = true;
     }},
    {nullptr, "--demo", "DIR",
     "render a sweep and noise with pass-through, lowpass 1 kHz,\n"
     "highpass 1 kHz and a cutoff sweep into DIR, with plots\n",
     [](Options* o, const std::string& v, std::string*) { return o->demo = v, true; }},
    {"-q", "--quiet", nullptr, "no summary and no progress bar (warnings still shown)\n",
     [](Options* o, const std::string&, std::string*) { return o->quiet = true; }},
    {nullptr, "--version", nullptr, "print the version\n",
     [](Options* o, const std::string&, std::string*) { return o->version = true; }},
    {"-h", "--help", nullptr, "print this help\n",
     [](Options* o, const std::string&, std::string*) { return o->help = true; }},
};

// The option an argument names, with its value when given in the same
// argument (--name=value, -bVALUE); null if none.
const OptionSpec* findOption(const std::string& a, std::string* name, std::string* value, bool* inlineValue)
{
    *name = a;
    *inlineValue = false;
    // rfind with position 0 tests only the start of the string. The split is at the first '=', so
    // "--set=Cutoff=8k" gives the name "--set" and the value "Cutoff=8k". The branch after it
    // handles short options: "-b24" gives "-b" and "24".
    if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
        *name = a.substr(0, a.find('='));
        *value = a.substr(a.find('=') + 1);
        *inlineValue = true;
    } else if (a.size() > 2 && a[0] == '-' && a[1] != '-') {
        *name = a.substr(0, 2);
        *value = a.substr(2);
        *inlineValue = true;
    }
    // A flag with an inline value, such as "--quiet=yes" or "-qx", gives null here, so it is
    // reported as an unknown option instead of having its value dropped.
    for (const OptionSpec& spec : optionTable)
        if (*name == spec.longName || (spec.shortName && *name == spec.shortName))
            return *inlineValue && !spec.argument ? nullptr : &spec;
    return nullptr;
}

// Goes through the arguments once, from left to right, and stops at the first mistake, so on false
// *o may be partly filled. The order is kept: files[0] is IN and files[1] is OUT.
bool parseArguments(int argc, char** argv, Options* o, std::string* error)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // Only the first "--" ends the options; a second one is taken as a file name.
        if (a == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is shorter than two characters and so counts as a file, which is how standard
        // input and output are named.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            o->files.push_back(a);
            continue;
        }
        std::string name, value;
        bool inlineValue = false;
        const OptionSpec* spec = findOption(a, &name, &value, &inlineValue);
        if (!spec) {
            *error = "unknown option " + a;
            return false;
        }
        // The next argument is taken whatever it looks like, so a value may begin with a dash.
        // Only the end of the command line makes it missing.
        if (spec->argument && !inlineValue) {
            if (i + 1 >= argc) {
                *error = name + " needs a value";
                return false;
            }
            // Moves the loop's own index on, so that the value is not read again as an option or a
            // file.
            value = argv[++i];
        }
        // Catches "--format=" as well as an empty quoted argument. The later checks rely on this:
        // an empty string in Options means that the option was not given.
        if (spec->argument && value.empty()) {
            *error = name + " needs a value";
            return false;
        }
        if (!spec->handle(o, value, error))
            return false;
    }
    return true;
}

// Which tasks and files go together.
bool checkTask(const Options& o, std::string* error)
{
    // After this check files is 0 or 2. Zero files need --list, --demo, --response or
    // --save-preset; a plain render needs both names. The branches go from the most exclusive task
    // to the least, so --list with --demo is reported as a mistake of --list.
    const size_t files = o.files.size();
    // True for --lowpass and --highpass too, as they add to sets.
    const bool settings = !o.sets.empty() || !o.automate.empty() || !o.preset.empty();
    if (o.list) {
        if (files || !o.sets.empty() || !o.automate.empty() || !o.response.empty() || !o.demo.empty() ||
            !o.savePreset.empty()) {
            *error = "--list takes no files and no other task (but --preset, to print its values)";
            return false;
        }
    } else if (!o.demo.empty()) {
        // --rate and --block are not refused here: main passes both on to the demo.
        if (files || settings || !o.response.empty() || !o.savePreset.empty()) {
            *error = "--demo chooses its own signal and settings: it takes no files, --set, --automate, "
                     "--preset, --save-preset or --response";
            return false;
        }
    } else if (!o.response.empty()) {
        // One file is refused, since a response either stands alone at --rate or follows a
        // complete render.
        if (files != 0 && files != 2) {
            *error = "--response takes either no files or IN and OUT";
            return false;
        }
    } else if (!(!o.savePreset.empty() && files == 0) && files != 2) {
        *error =
            files < 2 ? "need an input and an output file" : "too many files: need one input and one output";
        return false;
    }
    return true;
}

// Runs once all arguments are read, so the order of options on the command line does not matter to
// it. It reports the first conflict it finds.
bool checkCombination(const Options& o, std::string* error)
{
    if (!checkTask(o, error))
        return false;
    // checkTask has passed, so this means that both IN and OUT are there.
    const bool files = !o.files.empty();
    if (o.rateGiven && files) {
        *error = "--rate does not apply to files: they are rendered at their own rate";
        return false;
    }
    // Relies on the defaults in Options being empty or 0, so that any other value means the option
    // was given.
    const bool writing = !o.format.empty() || o.bits || !o.encoding.empty() || o.bitrate > 0;
    const bool raw = o.inRate > 0 || o.inChannels || !o.inEncoding.empty() || o.inBits;
    // Without files these options would have no effect, so they are refused rather than ignored.
    // This holds for --response on its own too: it takes --set but not --automate.
    if (!files && (writing || raw || o.dither || o.inPlace || !o.automate.empty())) {
        *error = "--format, --bits, --encoding, --bitrate, --dither, --in-place, --automate and the --in-* "
                 "options apply to rendering IN into OUT";
        return false;
    }
    // By now files are known to be given. An --in-rate is what makes rawInput treat IN as
    // headerless; without it the other --in-* values would go unused.
    if (raw && !(o.inRate > 0)) {
        *error = "raw input has no header to give its rate: --in-rate is needed with --in-channels, "
                 "--in-encoding and --in-bits";
        return false;
    }
    // Reached when a render with files also saves a preset; --automate without files was refused
    // above.
    if (!o.automate.empty() && !o.savePreset.empty()) {
        *error = "--save-preset keeps one value per parameter, not an automation lane";
        return false;
    }
    return true;
}

}  // namespace

// Builds the help from synopsis, one entry for each row of optionTable, and notes, so an option
// added to the table appears in the help without further work.
std::string usageText()
{
    std::string text = synopsis;
    // The column where the help texts start, counted from the left edge.
    constexpr size_t column = 25;
    for (const OptionSpec& spec : optionTable) {
        std::string left = "  ";
        if (spec.shortName)
            left += std::string(spec.shortName) + ", ";
        left += spec.longName;
        if (spec.argument)
            left += std::string(" ") + spec.argument;
        const std::string indent(column, ' ');
        // "  --block N" is 11 characters, so 14 spaces bring it to the column. A left part of 25
        // or more, such as that of --automate, gets a line of its own and its help starts indented
        // on the next one. The strict comparison leaves at least one space between the two.
        text += left.size() < column ? left + std::string(column - left.size(), ' ') : left + "\n" + indent;
        const std::string help = spec.help;
        // Copies the help line by line, newline included. The first line needs no indent because
        // the text already stands at the column. Text after the last newline would be left out, so
        // each help string has to end in one.
        for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
            text += (start ? indent : "") + help.substr(start, end - start + 1);
    }
    return text + notes;
}

// Expects *o with its default values, since options that are not given are left untouched.
bool parseOptions(int argc, char** argv, Options* o, std::string* error)
{
    if (!parseArguments(argc, argv, o, error))
        return false;
    // With --help or --version the combinations are not checked, so "iir1-render --help" works
    // without files. Unknown options and refused values still fail, because parseArguments comes
    // first.
    return o->help || o->version || checkCombination(*o, error);
}

}  // namespace renderer
