// SPDX-License-Identifier: MIT
// The Windows DLLs where they differ from the other systems' modules: the
// system enters them (DllMain) and they find their own folders from their
// file name, in both installed forms and at the longest path the loader
// takes. All else a host sees (factory, identifiers in COM order, result
// codes, state, audio) is checked on the same DLLs by the shared suites.
//
// The folders are module-wide variables that nothing a host calls gives
// back, so these tests read them, and DllMain's count, from the loaded
// DLL through the symbol table in its file.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "edition_tests.h"
#include "module.h"
#include "module_paths.h"
#include "pe_symbols.h"

namespace {

using testhost::Module;
using testhost::ModuleFile;

// The build's paths are Linux paths; Wine shows the Linux root as Z:.
std::string windowsPath(const char* linuxPath)
{
    std::string p = linuxPath;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p[0] == '\\' ? "Z:" + p : p;
}

std::string parentOf(const std::string& p) { return p.substr(0, p.rfind('\\')); }

std::string fileNameOf(HMODULE h)
{
    char name[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(h, name, sizeof name);
    return std::string(name, n);
}

std::string moduleName(const ModuleFile& m) { return "kx_example_" + std::string(m.edition) + "_iir1"; }

// The DLL inside the bundle form of m.
std::string bundledFile(const ModuleFile& m)
{
    return windowsPath(m.bundle) + "\\Contents\\x86_64-win\\" + moduleName(m) + ".vst3";
}

// The entry code's module-wide variables in the loaded DLL.
struct EntryVariables {
    int32_t* refs = nullptr;
    char** bindir = nullptr;
    char** datadir = nullptr;
    bool found() const { return refs && bindir && datadir; }
};

EntryVariables entryVariablesOf(const std::string& file, HMODULE h)
{
    return {(int32_t*)peSymbolAddress(file, h, "refs"), (char**)peSymbolAddress(file, h, "bindir"),
            (char**)peSymbolAddress(file, h, "datadir")};
}

std::string text(char* const* p) { return *p ? *p : "(null)"; }

// Loads file and checks DllMain's two folders against where the file
// really is and against the expected ones; a second load of the same file
// in the process changes nothing, as the system runs DllMain once.
void expectPathsAt(const std::string& file, const std::string& bindir, const std::string& datadir)
{
    SCOPED_TRACE(file);
    Module m(file);
    ASSERT_TRUE(m.loaded()) << m.error();
    HMODULE h = GetModuleHandleA(file.c_str());
    ASSERT_NE(h, nullptr);
    const std::string real = fileNameOf(h);
    EXPECT_EQ(real, file);
    EntryVariables v = entryVariablesOf(file, h);
    ASSERT_TRUE(v.found());
    EXPECT_EQ(*v.refs, 1);
    EXPECT_EQ(text(v.bindir), parentOf(real));
    EXPECT_EQ(text(v.datadir), parentOf(parentOf(real)) + "\\Resources");
    EXPECT_EQ(text(v.bindir), bindir);
    EXPECT_EQ(text(v.datadir), datadir);
    EXPECT_NE(m.factory(), nullptr);
    {
        Module again(file);
        ASSERT_TRUE(again.loaded());
        EXPECT_EQ(again.factory(), m.factory());
        EXPECT_EQ(*v.refs, 1);
        EXPECT_EQ(text(v.bindir), bindir);
    }
    EXPECT_EQ(*v.refs, 1);
    EXPECT_EQ(text(v.datadir), datadir);
}

bool makeDirectories(const std::string& path)
{
    size_t at = path.find('\\', 3);
    while (true) {
        std::string part = path.substr(0, at);
        if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
        if (at == std::string::npos)
            return true;
        at = path.find('\\', at + 1);
    }
}

class WindowsModule : public ::testing::TestWithParam<ModuleFile> { };

// The single file: its own folder, and Resources beside that folder.
TEST_P(WindowsModule, SingleFileFindsItsFolderAndResourcesBesideIt)
{
    const std::string file = windowsPath(GetParam().path);
    expectPathsAt(file, parentOf(file), parentOf(parentOf(file)) + "\\Resources");
}

// The bundle form: both folders inside the bundle.
TEST_P(WindowsModule, BundleFormFindsBothFoldersInsideTheBundle)
{
    const std::string bundle = windowsPath(GetParam().bundle);
    expectPathsAt(bundledFile(GetParam()), bundle + "\\Contents\\x86_64-win",
                  bundle + "\\Contents\\Resources");
}

// Installed copies of the bundle under the prefix's temporary folder: in
// a folder with a space in its name, and at exactly 259 bytes, the
// longest path the loader takes.
TEST_P(WindowsModule, InstalledCopiesFindTheirBundle)
{
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    const std::string scratch = std::string(temp) + "iir1-" + std::to_string(GetCurrentProcessId());
    const std::string name = moduleName(GetParam());
    const std::string tail = "\\" + name + ".vst3\\Contents\\x86_64-win\\" + name + ".vst3";
    for (size_t length : {0u, 259u}) {
        SCOPED_TRACE("install copy of " + std::to_string(length) + " bytes");
        std::string root = scratch + "\\Common Files\\VST3";
        if (length > root.size() + tail.size() + 1)
            root += "\\" + std::string(length - root.size() - tail.size() - 1, 'p');
        const std::string bundle = root + "\\" + name + ".vst3";
        const std::string file = root + tail;
        if (length) {
            ASSERT_EQ(file.size(), length);
        }
        ASSERT_TRUE(makeDirectories(parentOf(file)));
        ASSERT_TRUE(CopyFileA(bundledFile(GetParam()).c_str(), file.c_str(), FALSE));
        expectPathsAt(file, bundle + "\\Contents\\x86_64-win", bundle + "\\Contents\\Resources");
    }
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

// DllMain called with each reason code, the way the counting works when
// the system's calls are not the only ones: thread notifications change
// nothing, further attaches only count, the detach that reaches 0 frees
// both folders, a detach with nothing left to match keeps the count at 0,
// and the attach after it finds the folders anew.
TEST_P(WindowsModule, DllMainCountsAttachesAndFreesTheFoldersAtZero)
{
    const std::string file = windowsPath(GetParam().path);
    Module m(file);
    ASSERT_TRUE(m.loaded()) << m.error();
    HMODULE h = GetModuleHandleA(file.c_str());
    using DllMainFn = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
    auto dllMain = (DllMainFn)(void*)GetProcAddress(h, "DllMain");
    ASSERT_NE(dllMain, nullptr);
    EntryVariables v = entryVariablesOf(file, h);
    ASSERT_TRUE(v.found());
    ASSERT_TRUE(*v.bindir && *v.datadir);
    const std::string firstBindir = *v.bindir, firstDatadir = *v.datadir;
    const char* heldBindir = *v.bindir;
    const char* heldDatadir = *v.datadir;

    const struct {
        const char* what;
        DWORD reason;
        int32_t refs;
        bool foldersHeld;  // the same two copies as after the load; else none
    } steps[] = {
        {"thread attach", DLL_THREAD_ATTACH, 1, true},
        {"thread detach", DLL_THREAD_DETACH, 1, true},
        {"second attach", DLL_PROCESS_ATTACH, 2, true},
        {"its detach", DLL_PROCESS_DETACH, 1, true},
        {"last detach", DLL_PROCESS_DETACH, 0, false},
        {"detach with nothing to match", DLL_PROCESS_DETACH, 0, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(dllMain(h, s.reason, nullptr), TRUE);
        EXPECT_EQ(*v.refs, s.refs);
        EXPECT_EQ(*v.bindir, s.foldersHeld ? heldBindir : nullptr);
        EXPECT_EQ(*v.datadir, s.foldersHeld ? heldDatadir : nullptr);
    }

    EXPECT_EQ(dllMain(h, DLL_PROCESS_ATTACH, nullptr), TRUE);
    EXPECT_EQ(*v.refs, 1);
    EXPECT_EQ(text(v.bindir), firstBindir);
    EXPECT_EQ(text(v.datadir), firstDatadir);
    // The unload's own detach brings the count back to 0.
}

// Both editions loaded at once: two modules, each with its own count and
// its own folders.
TEST(WindowsModules, BothEditionsLoadedKeepTheirOwnFolders)
{
    Module first(windowsPath(testhost::moduleFiles[0].path));
    Module second(windowsPath(testhost::moduleFiles[1].path));
    ASSERT_TRUE(first.loaded() && second.loaded());
    HMODULE a = GetModuleHandleA(first.path().c_str());
    HMODULE b = GetModuleHandleA(second.path().c_str());
    ASSERT_NE(a, b);
    EntryVariables va = entryVariablesOf(first.path(), a);
    EntryVariables vb = entryVariablesOf(second.path(), b);
    ASSERT_TRUE(va.found() && vb.found());
    EXPECT_EQ(*va.refs, 1);
    EXPECT_EQ(*vb.refs, 1);
    EXPECT_EQ(text(va.bindir), parentOf(first.path()));
    EXPECT_EQ(text(vb.bindir), parentOf(second.path()));
    EXPECT_NE(va.refs, vb.refs) << "one count per module";
    EXPECT_NE(*va.bindir, *vb.bindir) << "each module holds its own copy";
}

INSTANTIATE_TEST_SUITE_P(Editions, WindowsModule, ::testing::ValuesIn(testhost::moduleFiles),
                         testhost::editionName);

}  // namespace
