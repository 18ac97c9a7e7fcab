// A very small check library for the programs that run under Wine, where
// GoogleTest is not available: each check prints its failures, and
// checkSummary() prints the closing "N passed, M failed" line and gives
// the exit code.
#pragma once

#include <stdint.h>

#include <string>

namespace check {

// Records one check; prints the failure with its place and message.
bool record(bool ok, const char* file, int line, const std::string& what);
// Prints the closing line; 0 when nothing failed, 1 otherwise.
int summary();
// Names the group of checks that follow, for failure messages.
void group(const std::string& name);

std::string show(bool v);
std::string show(int64_t v);
std::string show(uint64_t v);
std::string show(int32_t v);
std::string show(uint32_t v);
std::string show(double v);
std::string show(const std::string& v);
std::string show(const char* v);
std::string show(const void* v);

template <class A, class B>
bool equal(const A& a, const B& b, const char* ea, const char* eb, const char* file, int line)
{
    bool ok = a == b;
    return record(ok, file, line,
                  ok ? std::string() : std::string(ea) + " == " + eb + ": " + show(a) + " vs " + show(b));
}

}  // namespace check

#define CHECK(cond) ::check::record((cond), __FILE__, __LINE__, #cond)
#define CHECK_EQ(a, b) ::check::equal((a), (b), #a, #b, __FILE__, __LINE__)
