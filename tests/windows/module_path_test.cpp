// SPDX-License-Identifier: MIT
// The Windows module-path lookup against a stand-in for the system: file
// names of any length (the real loader refuses paths of 260 bytes or
// more, so the growing buffer is reachable only this way), truncation
// exactly as GetModuleFileNameA does it, and a heap that counts every
// block and can refuse any one request.
#include <gtest/gtest.h>

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "entry_windows_path.h"

namespace {

struct StandIn {
    std::string name;          // what the file-name service reports
    bool noModule = false;     // the handle lookup fails
    int failNameCall = -1;     // this file-name call (0-based) returns 0
    int failHeapRequest = -1;  // this heap request (0-based) returns null
    const void* anchorSeen = nullptr;
    std::vector<uint32_t> nameSizes;  // sizes passed to the file-name service
    std::vector<size_t> growSizes;    // sizes passed to reallocate
    int heapRequests = 0;
    int live = 0;             // blocks handed out and not yet released
    bool badRelease = false;  // a pointer released that was never handed out
    std::vector<void*> blocks;
};

StandIn* standIn;
int moduleToken;

void* moduleFromAddress(const void* address)
{
    standIn->anchorSeen = address;
    return standIn->noModule ? nullptr : &moduleToken;
}

// GetModuleFileNameA on XP and later: on truncation size - 1 bytes and a
// NUL, the result is size (last error ERROR_INSUFFICIENT_BUFFER).
uint32_t moduleFileName(void* module, char* buffer, uint32_t size)
{
    if (module != &moduleToken)
        return 0;
    int call = (int)standIn->nameSizes.size();
    standIn->nameSizes.push_back(size);
    if (call == standIn->failNameCall)
        return 0;
    const std::string& n = standIn->name;
    if (n.size() < size) {
        memcpy(buffer, n.c_str(), n.size() + 1);
        return (uint32_t)n.size();
    }
    memcpy(buffer, n.data(), size - 1);
    buffer[size - 1] = 0;
    return size;
}

bool refuse() { return standIn->heapRequests++ == standIn->failHeapRequest; }

void track(void* p)
{
    if (p) {
        standIn->live++;
        standIn->blocks.push_back(p);
    }
}

bool untrack(void* p)
{
    for (size_t i = 0; i < standIn->blocks.size(); i++)
        if (standIn->blocks[i] == p) {
            standIn->blocks.erase(standIn->blocks.begin() + (std::ptrdiff_t)i);
            standIn->live--;
            return true;
        }
    standIn->badRelease = true;
    return false;
}

void* allocate(size_t size)
{
    if (refuse())
        return nullptr;
    void* p = malloc(size);
    track(p);
    return p;
}

void* reallocate(void* block, size_t size)
{
    standIn->growSizes.push_back(size);
    if (refuse())
        return nullptr;  // the old block stays valid, as with realloc
    // Take the block off the list first: after a successful realloc its
    // old address must not be looked at again.
    if (!untrack(block))
        return nullptr;
    void* p = realloc(block, size);
    track(p ? p : block);
    return p;
}

void release(void* block)
{
    if (block && untrack(block))
        free(block);
}

char* duplicate(const char* text)
{
    if (refuse())
        return nullptr;
    char* p = strdup(text);
    track(p);
    return p;
}

const ModuleFileServices services = {
    .moduleFromAddress = moduleFromAddress,
    .moduleFileName = moduleFileName,
    .allocate = allocate,
    .reallocate = reallocate,
    .release = release,
    .duplicate = duplicate,
};

const std::string tail = "\\kx_example_fx_iir1.vst3\\Contents\\x86_64-win\\kx_example_fx_iir1.vst3";

// A bundle path of exactly length bytes: C:\ and directories of up to 40
// characters, then the bundle's own tail.
std::string nameOfLength(size_t length)
{
    std::string s = "C:";
    size_t fill = length - s.size() - tail.size();
    while (fill > 0) {
        size_t part = fill > 41 ? 41 : fill;
        if (part == 1) {  // no empty directory names
            s += 'x';
            fill--;
            break;
        }
        s += '\\';
        s += std::string(part - 1, 'd');
        fill -= part;
    }
    s += tail;
    return s;
}

std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('\\')); }

struct Outcome {
    bool found;
    std::string bindir, datadir;
};

Outcome run(StandIn& s)
{
    standIn = &s;
    char sentinel[] = "untouched";
    char* bindir = sentinel;
    char* datadir = sentinel;
    static int anchor;
    Outcome out{};
    out.found = modulePathsFind(&services, &anchor, &bindir, &datadir);
    EXPECT_EQ(s.anchorSeen, &anchor);
    if (out.found) {
        out.bindir = bindir;
        out.datadir = datadir;
        release(bindir);
        release(datadir);
    } else {
        EXPECT_EQ(bindir, sentinel);
        EXPECT_EQ(datadir, sentinel);
    }
    EXPECT_EQ(s.live, 0);
    EXPECT_FALSE(s.badRelease);
    return out;
}

TEST(WindowsModulePath, FullNamesAtEveryLength)
{
    struct Case {
        size_t length;
        std::vector<uint32_t> sizes;  // buffer sizes tried, in order
    };
    const Case cases[] = {
        {100, {260}},
        {259, {260}},
        {260, {260, 520}},
        {261, {260, 520}},
        {519, {260, 520}},
        {520, {260, 520, 1040}},
        {1039, {260, 520, 1040}},
        {2000, {260, 520, 1040, 2080}},
        {40000, {260, 520, 1040, 2080, 4160, 8320, 16640, 33280, 66560}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("name of " + std::to_string(c.length) + " bytes");
        StandIn s;
        s.name = nameOfLength(c.length);
        EXPECT_EQ(s.name.size(), c.length);
        Outcome o = run(s);
        EXPECT_TRUE(o.found);
        EXPECT_EQ(s.nameSizes, c.sizes);
        std::vector<size_t> grown(c.sizes.begin() + 1, c.sizes.end());
        EXPECT_EQ(s.growSizes, grown);
        std::string bin = parentOf(s.name);
        EXPECT_EQ(o.bindir, bin);
        EXPECT_EQ(o.datadir, parentOf(bin) + "\\Resources");
        EXPECT_TRUE(o.bindir.size() >= 2 &&
                    o.bindir.substr(o.bindir.size() - 20) == "\\Contents\\x86_64-win");
        EXPECT_TRUE(o.datadir.substr(o.datadir.size() - 19) == "\\Contents\\Resources");
    }
}

// Separator handling on short, hand-written names.
TEST(WindowsModulePath, CutsAtBackslashes)
{
    struct Case {
        const char* name;
        bool found;
        const char* bindir;
        const char* datadir;
    };
    const Case cases[] = {
        {"C:\\VST3\\m.vst3", true, "C:\\VST3", "C:\\Resources"},
        {"C:\\a\\b\\c\\m.vst3", true, "C:\\a\\b\\c", "C:\\a\\b\\Resources"},
        {"\\\\server\\share\\m.vst3", true, "\\\\server\\share", "\\\\server\\Resources"},
        {"Z:\\tmp\\x y\\m.vst3", true, "Z:\\tmp\\x y", "Z:\\tmp\\Resources"},
        // Slashes are not separators in the names this service returns.
        {"C:\\a/b\\c/m.vst3", true, "C:\\a/b", "C:\\Resources"},
        // No directory above the module's own: refused, nothing held.
        {"C:\\m.vst3", false, "", ""},
        {"m.vst3", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("name ") + c.name);
        StandIn s;
        s.name = c.name;
        Outcome o = run(s);
        EXPECT_EQ(o.found, c.found);
        EXPECT_EQ(o.bindir, std::string(c.bindir));
        EXPECT_EQ(o.datadir, std::string(c.datadir));
    }
}

// Every heap request and every call of the system services can fail;
// each failure must report false and leave nothing allocated.
TEST(WindowsModulePath, EveryFailureFreesWhatItTook)
{
    for (size_t length : {259u, 260u, 261u, 520u, 2000u}) {
        StandIn ok;
        ok.name = nameOfLength(length);
        run(ok);
        int requests = ok.heapRequests;
        int calls = (int)ok.nameSizes.size();

        for (int r = 0; r < requests; r++) {
            SCOPED_TRACE("length " + std::to_string(length) + ", heap request " + std::to_string(r) +
                         " refused");
            StandIn s;
            s.name = ok.name;
            s.failHeapRequest = r;
            EXPECT_FALSE(run(s).found);
        }
        for (int c = 0; c < calls; c++) {
            SCOPED_TRACE("length " + std::to_string(length) + ", file-name call " + std::to_string(c) +
                         " fails");
            StandIn s;
            s.name = ok.name;
            s.failNameCall = c;
            EXPECT_FALSE(run(s).found);
            EXPECT_EQ(s.nameSizes.size(), (size_t)c + 1);
        }
    }
    SCOPED_TRACE("no module handle");
    StandIn s;
    s.name = nameOfLength(300);
    s.noModule = true;
    EXPECT_FALSE(run(s).found);
    EXPECT_EQ(s.heapRequests, 0);
    EXPECT_TRUE(s.nameSizes.empty());
}

// A service that keeps claiming truncation must not wrap the size round.
TEST(WindowsModulePath, EndlessTruncationEnds)
{
    struct Liar {
        static uint32_t name(void*, char* buffer, uint32_t size)
        {
            standIn->nameSizes.push_back(size);
            buffer[0] = 0;
            return size;
        }
        // Hands out no real memory beyond the first small block.
        static void* grow(void* block, size_t size)
        {
            standIn->growSizes.push_back(size);
            return block;
        }
    };
    ModuleFileServices liar = services;
    liar.moduleFileName = Liar::name;
    liar.reallocate = Liar::grow;
    StandIn s;
    standIn = &s;
    char* bindir = nullptr;
    char* datadir = nullptr;
    EXPECT_FALSE(modulePathsFind(&liar, &s, &bindir, &datadir));
    EXPECT_EQ(s.live, 0);
    ASSERT_FALSE(s.growSizes.empty());
    EXPECT_GT(s.growSizes.back(), (size_t)UINT32_MAX / 2);
    for (size_t i = 1; i < s.nameSizes.size(); i++)
        EXPECT_EQ(s.nameSizes[i], 2 * s.nameSizes[i - 1]);
}

}  // namespace
