/*
 * Keeps one tally of passed and failed checks for the whole program and prints each failure as it
 * happens. The check macros end in record(), which adds the current group name to the message, and
 * the show() overloads turn compared values into text for it. summary() reads the tally, so it has
 * to run after the last check.
 */
#include "check.h"

#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>

namespace check {

static int passed, failed;
static std::string current;

void group(const std::string& name) { current = name; }

bool record(bool ok, const char* file, int line, const std::string& what)
{
    if (ok) {
        passed++;
        return true;
    }
    failed++;
    printf("FAILED %s:%d [%s] %s\n", file, line, current.c_str(), what.c_str());
    return false;
}

int summary()
{
    printf("%d passed, %d failed\n", passed, failed);
    fflush(stdout);
    return failed == 0 ? 0 : 1;
}

static std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
static std::string format(const char* f, ...)
{
    // Longer text would be cut off here, so strings are shown without passing through format().
    char text[128];
    va_list args;
    va_start(args, f);
    vsnprintf(text, sizeof text, f, args);
    va_end(args);
    return text;
}

std::string show(bool v) { return v ? "true" : "false"; }
std::string show(int64_t v) { return format("%" PRId64 " (0x%" PRIx64 ")", v, (uint64_t)v); }
std::string show(uint64_t v) { return format("%" PRIu64 " (0x%" PRIx64 ")", v, v); }
std::string show(int32_t v) { return format("%" PRId32 " (0x%08" PRIx32 ")", v, (uint32_t)v); }
std::string show(uint32_t v) { return format("%" PRIu32 " (0x%08" PRIx32 ")", v, v); }
// 17 significant digits tell any two different doubles apart.
std::string show(double v) { return format("%.17g", v); }
std::string show(const std::string& v) { return "\"" + v + "\""; }
// A null pointer prints without quotes, which keeps it distinct from the text "null".
std::string show(const char* v) { return v ? show(std::string(v)) : std::string("null"); }
std::string show(const void* v) { return format("%p", v); }

}  // namespace check
