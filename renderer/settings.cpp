// SPDX-License-Identifier: MIT
// Setting parameters in plain units through the controller's conversion.
#include "settings.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "units.h"

namespace renderer {

namespace {

// Turns NAME=VALUE texts into normalized settings for an effect's parameters, and formats values
// and ranges for messages. Each text is split, its name looked up, its value parsed in the
// parameter's units, converted by the effect and checked against the range in normalized form. The
// first text that fails stops the work with a message, and settings stored from earlier texts stay
// in the output list.
std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Ends the message for an unknown name. A short title is shown only when it exists and differs
// from the title.
std::string validNames(const Effect& effect)
{
    if (effect.parameters().empty())
        return "it has no parameters";
    std::string names = "the parameters are:";
    for (const Parameter& p : effect.parameters()) {
        names += "\n  " + p.title;
        if (!p.shortTitle.empty() && p.shortTitle != p.title)
            names += " (" + p.shortTitle + ")";
    }
    return names;
}

}  // namespace

// Keeps six significant digits and drops trailing zeros, so 1234567 reads 1.23457e+06.
std::string plainText(double v)
{
    char s[64];
    std::snprintf(s, sizeof s, "%.6g", v);
    return s;
}

// A parameter whose minimum is the larger number still reads from low to high.
std::string rangeText(const Parameter& p)
{
    return plainText(std::fmin(p.minimum, p.maximum)) + " to " + plainText(std::fmax(p.minimum, p.maximum));
}

bool resolveSettings(const Effect& effect, const std::vector<std::string>& texts, std::vector<Setting>* out,
                     std::string* error)
{
    for (const std::string& text : texts) {
        const size_t eq = text.find('=');
        // The first '=' splits the text. With none, find gives npos: the name is then the whole
        // text, and eq + 1 wraps to 0, so the value is the whole text too.
        const std::string name = trim(text.substr(0, eq));
        const Parameter* p = effect.find(name);
        if (!p) {
            *error = "unknown parameter \"" + name + "\" for " + effect.name() + "; " + validNames(effect);
            return false;
        }
        double plain = 0;
        const std::vector<Unit> units = unitsOf(p->units);
        std::string why;
        // An empty why means the text did not read as a quantity, and the message then lists the
        // accepted units, if there are any. Otherwise why carries the reason for the refusal.
        if (!parseQuantity(text.substr(eq + 1), units, &plain, &why)) {
            *error = p->title + ": \"" + trim(text.substr(eq + 1)) + "\" " +
                (why.empty() ? "is not a number" + (units.empty() ? "" : " (in " + unitNames(units) + ")")
                             : "is refused: " + why);
            return false;
        }
        // The ends of the range map to normalized 0 and 1 only to within
        // rounding (the cutoff's top is a few units in the last place below
        // 20000), so the range check allows for that and clamps.
        double normalized = effect.toNormalized(*p, plain);
        constexpr double slack = 1e-9;
        // Written as a negated "inside" test so that NaN, which fails every comparison, is
        // rejected too. A result of 1 + 1e-12 passes and is clamped to 1 below.
        if (!(normalized >= -slack && normalized <= 1 + slack)) {
            *error = p->title + "=" + plainText(plain) + " is outside its range, " + rangeText(*p) +
                (p->units.empty() ? "" : " " + p->units);
            return false;
        }
        normalized = std::fmin(1.0, std::fmax(0.0, normalized));
        bool replaced = false;
        // A later value for the same parameter overwrites the earlier one in place, including one
        // already in the list on entry: 500 and then 800 leaves a single entry, for 800.
        for (Setting& s : *out)
            if (s.id == p->id) {
                s.normalized = normalized;
                replaced = true;
            }
        if (!replaced)
            out->push_back({p->id, normalized});
    }
    return true;
}

}  // namespace renderer
