// SPDX-License-Identifier: MIT
// Breakpoints fall on the sample nearest their time.
#include "automation.h"

#include <cmath>
#include <cstdlib>

#include "effect.h"
#include "settings.h"
#include "units.h"

namespace renderer {

namespace {

// Both laneValue and blockPoints place breakpoints through this rounding, so they agree on the
// sample where one lies: 0.5 s at 44100 Hz is frame 22050.
int64_t frameOf(double seconds, double rate) { return (int64_t)std::llround(seconds * rate); }

}  // namespace

// Points are appended to out as they pass, so after a failure out may already hold the earlier
// ones.
bool parseLane(const Effect& effect, const std::string& text, Lane* out, std::string* error)
{
    const size_t eq = text.find('=');
    const std::string form =
        "--automate wants NAME=TIME:VALUE,TIME:VALUE,... (times in s or ms, plain values)";
    if (eq == std::string::npos || eq == 0 || eq + 1 >= text.size()) {
        *error = form + ", not \"" + text + "\"";
        return false;
    }
    std::vector<std::string> settings;
    size_t start = eq + 1;
    // Below every accepted time, so the first point passes the order check.
    double lastTime = -1;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string point = text.substr(start, comma == std::string::npos ? comma : comma - start);
        const size_t colon = point.find(':');
        double t = NAN;
        std::string why;
        if (colon == std::string::npos || !parseQuantity(point.substr(0, colon), timeUnits, &t, &why) ||
            t < 0) {
            *error = form + "; \"" + point + "\" is no TIME:VALUE with a time of 0 or more" +
                (why.empty() ? "" : " (" + why + ")");
            return false;
        }
        // Equal times pass: two points at one time make the lane jump.
        if (t < lastTime) {
            *error =
                "--automate: the times must not go back (" + point + " after " + plainText(lastTime) + ")";
            return false;
        }
        lastTime = t;
        // The value through --set's own checks: name, number, unit, range.
        std::vector<Setting> one;
        if (!resolveSettings(effect, {text.substr(0, eq) + "=" + point.substr(colon + 1)}, &one, error))
            return false;
        out->id = one[0].id;
        out->points.push_back({t, one[0].normalized});
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

// The lane needs at least one point, since front() and back() are read unchecked.
double laneValue(const Lane& lane, double rate, int64_t frame)
{
    const std::vector<Breakpoint>& p = lane.points;
    if (frame <= frameOf(p.front().seconds, rate))
        return p.front().normalized;
    for (size_t i = 1; i < p.size(); i++) {
        const int64_t a = frameOf(p[i - 1].seconds, rate), b = frameOf(p[i].seconds, rate);
        // Earlier passes leave frame at or after a, so frame < b also means b > a: points on the
        // same sample never divide by zero. From 0 at frame 0 to 1 at frame 100, frame 25 gives
        // 0.25.
        if (frame < b) {
            const double part = (double)(frame - a) / (double)(b - a);
            return p[i - 1].normalized + (p[i].normalized - p[i - 1].normalized) * part;
        }
    }
    return p.back().normalized;
}

std::vector<testhost::ScriptedPoint> blockPoints(const Lane& lane, double rate, int64_t start, int32 n)
{
    std::vector<testhost::ScriptedPoint> points = {{0, laneValue(lane, rate, start)}};
    for (const Breakpoint& b : lane.points) {
        const int64_t offset = frameOf(b.seconds, rate) - start;
        // Offsets 0 and n - 1 belong to the end points, and offsets must rise, so breakpoints
        // rounded to one sample give one point. With start 1024 and n 512, frame 1030 lands at
        // offset 6, while 1535 is left to the closing point.
        if (offset > 0 && offset < n - 1 && offset > points.back().sampleOffset)
            points.push_back({(int32)offset, laneValue(lane, rate, start + offset)});
    }
    // In a block of one sample the opening point is also the last.
    if (n > 1)
        points.push_back({n - 1, laneValue(lane, rate, start + n - 1)});
    return points;
}

// The last sent value carries over between calls, so blocks must come in playing order, with a
// separate sender for each lane.
std::vector<testhost::ScriptedPoint> LaneSender::changes(const std::vector<testhost::ScriptedPoint>& points,
                                                         const std::function<double(double)>& toPlain)
{
    std::vector<testhost::ScriptedPoint> sent;
    for (const testhost::ScriptedPoint& p : points) {
        const double plain = toPlain(p.value);
        // Without sent_, a first plain value of 0 would match the initial lastPlain_ and be
        // dropped.
        if (sent_ && plain == lastPlain_)
            continue;
        sent.push_back(p);
        sent_ = true;
        lastPlain_ = plain;
    }
    return sent;
}

}  // namespace renderer
