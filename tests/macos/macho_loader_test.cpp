// SPDX-License-Identifier: MIT
// The test host's Mach-O loader takes the slice for its processor from a
// universal file, and refuses what it cannot load, with an error that
// names what it met, and never crashes: damaged copies of a built bundle
// executable's slice and of universal files made from its slices, and
// files of the other systems.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "macho_host.h"
#include "macho_image.h"
#include "macho_universal.h"
#include "module_paths.h"

namespace {

namespace fs = std::filesystem;
using testhost::machoHostCpu;
using testhost::machoLoad;
using testhost::machoUnload;

// The processor of the slice this loader cannot run.
const uint32_t otherCpu =
    machoHostCpu == testhost::machoCpuX86_64 ? testhost::machoCpuArm64 : testhost::machoCpuX86_64;

using Bytes = std::vector<uint8_t>;

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t get32(const Bytes& b, size_t at)
{
    uint32_t v;
    memcpy(&v, b.data() + at, 4);
    return v;
}

void put32(Bytes& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }

uint32_t getBig32(const Bytes& b, size_t at)
{
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

void putBig32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (uint8_t)(v >> (24 - 8 * i));
}

std::string hex(uint32_t v)
{
    char text[16];
    snprintf(text, sizeof text, "0x%x", v);
    return text;
}

// The slice for cpu of a universal file with a 32-bit header (what lipo
// writes for files this small), read here without the loader's code.
Bytes sliceOf(const Bytes& universal, uint32_t cpu)
{
    for (uint32_t i = 0, n = getBig32(universal, 4); i < n; i++) {
        size_t entry = 8 + 20 * i;
        if (getBig32(universal, entry) == cpu) {
            auto begin = universal.begin() + getBig32(universal, entry + 8);
            return Bytes(begin, begin + getBig32(universal, entry + 12));
        }
    }
    return {};
}

struct Slice {
    uint32_t cpu;
    Bytes bytes;
    uint32_t subtype = 0;
};

// A universal file of the slices in this order, each at a 16 KiB boundary;
// with wide, the header of 64-bit offsets and sizes (FAT_MAGIC_64).
Bytes universalOf(const std::vector<Slice>& slices, bool wide = false)
{
    const size_t entrySize = wide ? 32 : 20, align = 16384;
    Bytes out(8 + entrySize * slices.size(), 0);
    putBig32(out, 0, wide ? 0xCAFEBABF : 0xCAFEBABE);
    putBig32(out, 4, (uint32_t)slices.size());
    for (size_t i = 0; i < slices.size(); i++) {
        out.resize((out.size() + align - 1) / align * align, 0);
        size_t entry = 8 + entrySize * i, offset = out.size(), size = slices[i].bytes.size();
        putBig32(out, entry, slices[i].cpu);
        putBig32(out, entry + 4, slices[i].subtype);
        if (wide) {
            putBig32(out, entry + 12, (uint32_t)offset);
            putBig32(out, entry + 20, (uint32_t)size);
            putBig32(out, entry + 24, 14);
        } else {
            putBig32(out, entry + 8, (uint32_t)offset);
            putBig32(out, entry + 12, (uint32_t)size);
            putBig32(out, entry + 16, 14);
        }
        out.insert(out.end(), slices[i].bytes.begin(), slices[i].bytes.end());
    }
    return out;
}

// File offset of the first load command of type cmd, or 0.
size_t commandOffset(const Bytes& b, uint32_t cmd)
{
    size_t at = 32;
    for (uint32_t i = 0, n = get32(b, 16); i < n; i++) {
        if (get32(b, at) == cmd)
            return at;
        at += get32(b, at + 4);
    }
    return 0;
}

// Offset and size of one dyld information stream: 0 rebase, 1 bind,
// 2 weak bind, 3 lazy bind, 4 export.
std::pair<size_t, size_t> dyldStream(const Bytes& b, int which)
{
    size_t c = commandOffset(b, 0x80000022);
    return {get32(b, c + 8 + 8 * which), get32(b, c + 12 + 8 * which)};
}

class MachOLoaderRefuses : public ::testing::Test {
protected:
    void SetUp() override
    {
        universal = readFile(testhost::fxModule.path);
        ASSERT_EQ(getBig32(universal, 0), 0xCAFEBABEu) << "the built bundle is not a universal file";
        original = sliceOf(universal, machoHostCpu);
        other = sliceOf(universal, otherCpu);
        ASSERT_GT(original.size(), 4096u);
        ASSERT_GT(other.size(), 4096u);
        scratch = fs::path(TEST_SCRATCH_DIR) / ("macho-" + std::to_string(getpid()));
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }

    // Writes bytes into the scratch folder and loads them; the load must
    // fail with an error that contains every one of the words.
    std::string write(const Bytes& bytes)
    {
        fs::path file = scratch / "damaged";
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
        return file.string();
    }
    void expectRefused(const Bytes& bytes, const std::vector<std::string>& words)
    {
        expectRefusedFile(write(bytes), words);
    }
    void expectRefusedFile(const std::string& path, const std::vector<std::string>& words)
    {
        std::string error;
        testhost::MachOImage* image = machoLoad(path, &error);
        EXPECT_EQ(image, nullptr);
        machoUnload(image);
        for (const std::string& w : words)
            EXPECT_NE(error.find(w), std::string::npos) << "error \"" << error << "\" lacks \"" << w << "\"";
    }

    Bytes universal, original, other;  // the built file, its slice for this processor, the other slice
    // The arm64 slice, whichever of the two it is.
    const Bytes& arm64() const { return machoHostCpu == testhost::machoCpuArm64 ? original : other; }
    fs::path scratch;
};

TEST_F(MachOLoaderRefuses, TruncatedFiles)
{
    // Cut inside the header, the load commands, the dyld information and
    // the segments' file contents.
    size_t sizeofcmds = get32(original, 20);
    auto [bindOffset, bindSize] = dyldStream(original, 1);
    const size_t cuts[] = {0, 3, 20, 32 + sizeofcmds / 2, bindOffset + bindSize / 2, original.size() - 1};
    for (size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        expectRefused(Bytes(original.begin(), original.begin() + (long)cut), {"truncated"});
    }
}

TEST_F(MachOLoaderRefuses, FilesOfOtherSystemsAndKinds)
{
    // The C library this test runs with: an ELF shared object.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&strlen), &info), 0);
    expectRefusedFile(info.dli_fname, {"ELF", "Linux"});

    // The start of a Windows DLL: the MZ stub with the PE signature behind it.
    Bytes dll(512, 0);
    dll[0] = 'M', dll[1] = 'Z';
    put32(dll, 0x3C, 0x80);
    memcpy(dll.data() + 0x80, "PE\0\0", 4);
    expectRefused(dll, {"PE", "Windows"});

    struct Case {
        const char* what;
        const Bytes& slice;  // damaged in a copy
        size_t at;
        uint32_t value;
        std::vector<std::string> words;
    } cases[] = {
        {"an image for the other processor",
         original,
         4,
         otherCpu,
         {"CPU type " + hex(otherCpu), "not " + testhost::machoCpuName(machoHostCpu)}},
        {"arm64e code (signed pointers)", arm64(), 8, testhost::machoSubtypeArm64e, {"(arm64e), not"}},
        {"a dylib instead of a bundle", original, 12, 6, {"file type 6", "not a bundle"}},
        {"an executable instead of a bundle", original, 12, 2, {"file type 2"}},
        {"text", original, 0, 0x6c6c6568, {"not a Mach-O file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = c.slice;
        put32(b, c.at, c.value);
        expectRefused(b, c.words);
    }
}

TEST_F(MachOLoaderRefuses, UnknownLoadCommands)
{
    struct Case {
        uint32_t from, to;
        const char* named;
    } cases[] = {
        {0x1B, 0x7777, "load command 0x7777"},                // LC_UUID turned into nonsense
        {0x1B, 0x80000034, "load command 0x80000034"},        // chained fixups, as newer targets use
        {0x80000022, 0x80000033, "load command 0x80000033"},  // the export trie command of newer targets
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        Bytes b = original;
        size_t at = commandOffset(b, c.from);
        ASSERT_NE(at, 0u);
        put32(b, at, c.to);
        expectRefused(b, {c.named, "not handled"});
    }
}

TEST_F(MachOLoaderRefuses, UnknownOpcodes)
{
    struct Case {
        const char* what;
        int stream;
        uint8_t opcode;
        std::string named;
    } cases[] = {
        {"rebase", 0, 0x90, "rebase opcode 0x90"},
        {"rebase", 0, 0xF0, "rebase opcode 0xf0"},
        {"bind", 1, 0xD0, "bind opcode 0xd0"},
        {"lazy bind", 3, 0xE5, "lazy bind: bind opcode 0xe5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        Bytes b = original;
        auto [offset, size] = dyldStream(b, c.stream);
        ASSERT_GT(size, 0u);
        b[offset] = c.opcode;
        expectRefused(b, {c.named, "not handled"});
    }
}

TEST_F(MachOLoaderRefuses, ImportsItCannotBind)
{
    // Rename one import in each bind stream to a function Linux lacks.
    struct Case {
        int stream;
        const char* from;
        const char* to;
    } cases[] = {
        {1, "___stack_chk_guard", "___stack_chk_guarX"},
        {3, "_strrchr", "_strrchX"},
        {3, "_realpath", "_realpatX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        Bytes b = original;
        auto [offset, size] = dyldStream(b, c.stream);
        auto begin = b.begin() + (long)offset, end = begin + (long)size;
        auto found = std::search(begin, end, c.from, c.from + strlen(c.from) + 1);
        ASSERT_NE(found, end) << c.from << " is not in the stream";
        memcpy(&*found, c.to, strlen(c.to));
        expectRefused(b, {std::string("import ") + c.to, "cannot be bound"});
    }
}

// A segment must start on the image's pages (16 KiB on arm64, though the
// system's may be 4 KiB): half a page off is refused before anything is mapped.
TEST_F(MachOLoaderRefuses, SegmentsOffTheImagesPages)
{
    Bytes b = original;
    size_t at = 32;
    for (uint32_t i = 0, n = get32(b, 16); i < n; i++, at += get32(b, at + 4))
        if (get32(b, at) == 0x19 && memcmp(b.data() + at + 8, "__DATA", 7) == 0)
            break;
    ASSERT_EQ(get32(b, at), 0x19u) << "no __DATA segment";
    uint64_t vmaddr;
    memcpy(&vmaddr, b.data() + at + 24, 8);
    vmaddr += testhost::machoImagePage / 2;
    memcpy(b.data() + at + 24, &vmaddr, 8);
    expectRefused(b,
                  {"segment __DATA",
                   "not aligned to the " + std::to_string(testhost::machoImagePage / 1024) + " KiB pages"});
}

// A library the loader cannot stand in for.
TEST_F(MachOLoaderRefuses, OtherLibraries)
{
    Bytes b = original;
    size_t at = commandOffset(b, 0xC);
    ASSERT_NE(at, 0u);
    char* name = reinterpret_cast<char*>(b.data() + at + get32(b, at + 8));
    const char other[] = "/usr/lib/libc++.1.dylib";
    ASSERT_LE(strlen(other), strlen(name));
    memcpy(name, other, sizeof other);
    expectRefused(b, {"loads /usr/lib/libc++.1.dylib"});
}

// Universal files: the slice for this processor is taken wherever it
// lies and whichever header holds it; anything else is refused by name.
using MachOLoaderUniversal = MachOLoaderRefuses;
TEST_F(MachOLoaderUniversal, TakesThisProcessorsSliceOnly)
{
    struct Loads {
        const char* what;
        Bytes file;
    } loads[] = {
        {"this processor's slice first", universalOf({{machoHostCpu, original}, {otherCpu, other}})},
        {"this processor's slice last", universalOf({{otherCpu, other}, {machoHostCpu, original}})},
        {"64-bit header", universalOf({{otherCpu, other}, {machoHostCpu, original}}, true)},
        {"one slice", universalOf({{machoHostCpu, original}})},
        // A loader that took the arm64e entry for arm64 would meet no code there.
        {"an arm64e slice first",
         universalOf({{testhost::machoCpuArm64, Bytes(4096, 0), testhost::machoSubtypeArm64e},
                      {otherCpu, other},
                      {machoHostCpu, original}})},
    };
    for (const Loads& c : loads) {
        SCOPED_TRACE(c.what);
        std::string error;
        testhost::MachOImage* image = machoLoad(write(c.file), &error);
        ASSERT_NE(image, nullptr) << error;
        EXPECT_NE(testhost::machoExport(image, "_GetPluginFactory"), nullptr);
        machoUnload(image);
    }

    const std::string host = testhost::machoCpuName(machoHostCpu), foreign = testhost::machoCpuName(otherCpu);
    Bytes onlyOther = universalOf({{otherCpu, other}});
    Bytes mislabelled = universalOf({{machoHostCpu, other}});
    Bytes many = universal;
    putBig32(many, 4, 51);  // what a Java class file has there
    Bytes none = universal;
    putBig32(none, 4, 0);
    const size_t hostEntry = getBig32(universal, 8) == machoHostCpu ? 8 : 28;
    Bytes cut = universalOf({{otherCpu, other}, {machoHostCpu, original}});
    cut.resize(cut.size() - 100);
    Bytes beyond = universal;
    putBig32(beyond, hostEntry + 12, (uint32_t)universal.size());
    struct Refusals {
        const char* what;
        Bytes file;
        std::vector<std::string> words;
    } refusals[] = {
        {"no slice for this processor", onlyOther, {"slices for " + foreign, "none for " + host}},
        {"a slice labelled for this processor holding the other's code", mislabelled, {"not " + host}},
        {"header cut short", Bytes(universal.begin(), universal.begin() + 6), {"truncated"}},
        {"slice table cut short", Bytes(universal.begin(), universal.begin() + 30), {"truncated"}},
        {"slice cut short", cut, {"truncated"}},
        {"slice beyond the end", beyond, {"truncated"}},
        {"too many slices", many, {"51 slices"}},
        {"no slices", none, {"0 slices"}},
    };
    for (const Refusals& c : refusals) {
        SCOPED_TRACE(c.what);
        expectRefused(c.file, c.words);
    }
}

// The undamaged file loads, and the loader answers for it as it must.
TEST(MachOLoader, LoadsTheBuiltBundle)
{
    std::string error;
    testhost::MachOImage* image = machoLoad(testhost::fxModule.path, &error);
    ASSERT_NE(image, nullptr) << error;
    void* factory = testhost::machoExport(image, "_GetPluginFactory");
    EXPECT_NE(factory, nullptr);
    EXPECT_EQ(testhost::machoExport(image, "_GetPluginFactor"), nullptr);
    EXPECT_EQ(testhost::machoExport(image, "_GetPluginFactoryX"), nullptr);
    EXPECT_EQ(testhost::machoExport(image, "_vstExit"), nullptr);
    EXPECT_NE(testhost::machoSymbol(image, "_bindir"), nullptr);
    EXPECT_EQ(testhost::machoPath(image), testhost::fxModule.path);
    machoUnload(image);
}

}  // namespace
