// The Windows modules as a Windows host meets them: each DLL loaded with
// LoadLibrary in both installed forms, DllMain's two paths read from the
// module itself, and the ABI-level behaviour that differs from Linux
// (COM byte order of every identifier, COM values of the result codes),
// with the object routing, a state round trip and audio on top.
#include <windows.h>

#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "check.h"
#include "host_objects.h"
#include "memory_stream.h"
#include "module.h"
#include "module_paths.h"
#include "plugin.h"
#include "pe_symbols.h"
#include "process_block.h"

using namespace testhost;

namespace {

// COM values, written out rather than taken from the interface layer.
constexpr tresult okCode = 0, falseCode = 1;
constexpr tresult noInterface = (tresult)0x80004002u, notImplemented = (tresult)0x80004001u,
                  invalidArgument = (tresult)0x80070057u;

struct Edition {
    const ModuleFile* file;
    unsigned char processorCid[16];   // COM byte order
    unsigned char controllerCid[16];  // COM byte order
    const char* productName;
    const char* controllerName;
};

const Edition editions[] = {
    {&fxModule,
     {0x73, 0x1D, 0x51, 0x0C, 0xDE, 0xA6, 0xDA, 0x41, 0xBD, 0x8B, 0x36, 0x58, 0xC0, 0xB1, 0x0A, 0xD9},
     {0xBA, 0x02, 0xC8, 0xDF, 0x13, 0x45, 0xE4, 0x49, 0x8C, 0x21, 0x66, 0xFB, 0xB6, 0x24, 0x11, 0x3A},
     "Quenfadrel 1st-order IIR filter example",
     "Quenfadrel 1st-order IIR filter example Controller"},
    {&fxppModule,
     {0x2C, 0x71, 0xEF, 0xEB, 0xAD, 0x02, 0x57, 0x4F, 0x9A, 0xB6, 0x33, 0xD4, 0x73, 0xA1, 0x88, 0x94},
     {0xD8, 0xC2, 0x81, 0x9C, 0xFA, 0x35, 0x7C, 0x45, 0x9D, 0x39, 0x3E, 0xF0, 0x81, 0xE8, 0xF1, 0xF4},
     "Quenfadrel 1st-order IIR filter example (C++)",
     "Quenfadrel 1st-order IIR filter example (C++) Controller"},
};

// Interface identifiers in COM order and in the plain order that a
// Windows module must not accept.
const unsigned char comIComponent[16] = {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43,
                                         0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
const unsigned char plainIComponent[16] = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                           0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
const unsigned char comIAudioProcessor[16] = {0x99, 0x3F, 0x04, 0x42, 0xDA, 0xB7, 0x3C, 0x45,
                                              0xA5, 0x69, 0xE7, 0x9D, 0x9A, 0xAE, 0xC3, 0x3D};
const unsigned char plainIAudioProcessor[16] = {0x42, 0x04, 0x3F, 0x99, 0xB7, 0xDA, 0x45, 0x3C,
                                                0xA5, 0x69, 0xE7, 0x9D, 0x9A, 0xAE, 0xC3, 0x3D};
const unsigned char comIContextRequirements[16] = {0x03, 0x43, 0x65, 0x2A, 0x76, 0xEF, 0x3D, 0x4E,
                                                   0x95, 0xB5, 0xFE, 0x83, 0x73, 0x0E, 0xF6, 0xD0};
const unsigned char comIEditController[16] = {0xE3, 0xBB, 0xD7, 0xDC, 0x42, 0x77, 0x8D, 0x44,
                                              0xA8, 0x74, 0xAA, 0xCC, 0x97, 0x9C, 0x75, 0x9E};
const unsigned char plainIEditController[16] = {0xDC, 0xD7, 0xBB, 0xE3, 0x77, 0x42, 0x44, 0x8D,
                                                0xA8, 0x74, 0xAA, 0xCC, 0x97, 0x9C, 0x75, 0x9E};
const unsigned char comIMidiMapping[16] = {0xF7, 0xF9, 0x0F, 0xDF, 0xB7, 0x49, 0x69, 0x46,
                                           0xB6, 0x3A, 0xB7, 0x32, 0x7A, 0xDB, 0xF5, 0xE5};
const unsigned char comIPluginFactory2[16] = {0x50, 0xB6, 0x07, 0x00, 0x4B, 0xF2, 0x0B, 0x4C,
                                              0xA4, 0x64, 0xED, 0xB9, 0xF0, 0x0B, 0x2A, 0xBB};
const unsigned char plainIPluginFactory2[16] = {0x00, 0x07, 0xB6, 0x50, 0xF2, 0x4B, 0x4C, 0x0B,
                                                0xA4, 0x64, 0xED, 0xB9, 0xF0, 0x0B, 0x2A, 0xBB};
const unsigned char iidFUnknownBytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

Uid uid(const unsigned char (&b)[16])
{
    Uid u{};
    memcpy(u.bytes, b, 16);
    return u;
}

// The plain byte order of a COM-order identifier.
Uid plainOf(const unsigned char (&com)[16])
{
    Uid u = uid(com);
    const char c[8] = {(char)com[3], (char)com[2], (char)com[1], (char)com[0],
                       (char)com[5], (char)com[4], (char)com[7], (char)com[6]};
    memcpy(u.bytes, c, 8);
    return u;
}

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

std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

std::u16string wide(const char* ascii)
{
    std::u16string w;
    while (*ascii)
        w += (char16_t)*ascii++;
    return w;
}

// The module-wide variables of the entry code, read from the loaded DLL.
struct EntryState {
    bool found;
    int32_t refs;
    std::string bindir, datadir;
};

EntryState entryStateOf(const std::string& file, HMODULE h)
{
    EntryState s{};
    auto* refs = (int32_t*)peSymbolAddress(file, h, "refs");
    auto* bindir = (char**)peSymbolAddress(file, h, "bindir");
    auto* datadir = (char**)peSymbolAddress(file, h, "datadir");
    s.found = refs && bindir && datadir;
    if (!s.found)
        return s;
    s.refs = *refs;
    s.bindir = *bindir ? *bindir : "(null)";
    s.datadir = *datadir ? *datadir : "(null)";
    return s;
}

// Loads file, checks DllMain's paths against where the file really is,
// and that a second load of the same file changes nothing.
void checkPathsAt(const std::string& file, const std::string& expectBindir, const std::string& expectDatadir)
{
    check::group("paths of " + file);
    Module m(file);
    if (!CHECK(m.loaded())) {
        printf("  %s\n", m.error().c_str());
        return;
    }
    HMODULE h = GetModuleHandleA(file.c_str());
    CHECK(h != nullptr);
    std::string real = fileNameOf(h);
    CHECK_EQ(real, file);
    EntryState s = entryStateOf(file, h);
    if (!CHECK(s.found))
        return;
    CHECK_EQ(s.refs, 1);
    CHECK_EQ(s.bindir, parentOf(real));
    CHECK_EQ(s.datadir, parentOf(parentOf(real)) + "\\Resources");
    CHECK_EQ(s.bindir, expectBindir);
    CHECK_EQ(s.datadir, expectDatadir);
    CHECK(m.factory() != nullptr);

    // The system runs DllMain once per load into the process.
    {
        Module again(file);
        CHECK(again.loaded());
        CHECK(again.factory() == m.factory());
        EntryState t = entryStateOf(file, h);
        CHECK_EQ(t.refs, 1);
        CHECK_EQ(t.bindir, s.bindir);
    }
    EntryState u = entryStateOf(file, h);
    CHECK_EQ(u.refs, 1);
    CHECK_EQ(u.datadir, s.datadir);
}

// DllMain called with each reason code, the way the counting works when
// the system's calls are not the only ones: further attaches only count,
// thread notifications change nothing, the detach that reaches 0 frees
// both paths, a detach with nothing left to match keeps the count at 0,
// and the attach after it derives the paths anew.
void checkDllMainCounting(const Edition& e)
{
    std::string file = windowsPath(e.file->path);
    check::group(std::string(e.file->edition) + " DllMain counting");
    Module m(file);
    if (!CHECK(m.loaded()))
        return;
    HMODULE h = GetModuleHandleA(file.c_str());
    using DllMainFn = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
    auto dllMain = (DllMainFn)(void*)GetProcAddress(h, "DllMain");
    auto* refs = (int32_t*)peSymbolAddress(file, h, "refs");
    auto* bindir = (char**)peSymbolAddress(file, h, "bindir");
    auto* datadir = (char**)peSymbolAddress(file, h, "datadir");
    if (!CHECK(dllMain && refs && bindir && datadir))
        return;
    const std::string firstBindir = *bindir, firstDatadir = *datadir;
    const char* heldBindir = *bindir;
    const char* heldDatadir = *datadir;

    CHECK_EQ(dllMain(h, DLL_THREAD_ATTACH, nullptr), TRUE);
    CHECK_EQ(dllMain(h, DLL_THREAD_DETACH, nullptr), TRUE);
    CHECK_EQ(*refs, 1);

    CHECK_EQ(dllMain(h, DLL_PROCESS_ATTACH, nullptr), TRUE);
    CHECK_EQ(*refs, 2);
    CHECK(*bindir == heldBindir && *datadir == heldDatadir);
    CHECK_EQ(dllMain(h, DLL_PROCESS_DETACH, nullptr), TRUE);
    CHECK_EQ(*refs, 1);
    CHECK(*bindir == heldBindir && *datadir == heldDatadir);

    CHECK_EQ(dllMain(h, DLL_PROCESS_DETACH, nullptr), TRUE);
    CHECK_EQ(*refs, 0);
    CHECK(*bindir == nullptr && *datadir == nullptr);
    CHECK_EQ(dllMain(h, DLL_PROCESS_DETACH, nullptr), TRUE);
    CHECK_EQ(*refs, 0);

    CHECK_EQ(dllMain(h, DLL_PROCESS_ATTACH, nullptr), TRUE);
    CHECK_EQ(*refs, 1);
    CHECK(*bindir && *datadir);
    CHECK_EQ(std::string(*bindir ? *bindir : ""), firstBindir);
    CHECK_EQ(std::string(*datadir ? *datadir : ""), firstDatadir);
    // The unload's own detach brings the count back to 0.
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

// An installed bundle at a path of exactly length bytes (the loader takes
// at most 259), under the Wine prefix's temporary folder.
std::string installCopy(const std::string& dll, const std::string& name, size_t length, std::string* bundle)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string root = std::string(temp) + "Common Files\\VST3";
    std::string tail = "\\" + name + ".vst3\\Contents\\x86_64-win\\" + name + ".vst3";
    if (length > root.size() + tail.size() + 1)
        root += "\\" + std::string(length - root.size() - tail.size() - 1, 'p');
    *bundle = root + "\\" + name + ".vst3";
    std::string file = root + tail;
    if (!makeDirectories(parentOf(file)) || !CopyFileA(dll.c_str(), file.c_str(), FALSE))
        return std::string();
    return file;
}

void checkPaths(const Edition& e)
{
    std::string single = windowsPath(e.file->path);
    std::string bundle = windowsPath(e.file->bundle);
    std::string name = "kx_example_" + std::string(e.file->edition) + "_iir1";
    std::string inBundle = bundle + "\\Contents\\x86_64-win\\" + name + ".vst3";

    // The single file: its folder, and Resources beside that folder.
    checkPathsAt(single, parentOf(single), parentOf(parentOf(single)) + "\\Resources");
    // The bundle form: both paths inside the bundle.
    checkPathsAt(inBundle, bundle + "\\Contents\\x86_64-win", bundle + "\\Contents\\Resources");

    // Installed copies: a folder with a space in its name, and the
    // longest path the loader accepts.
    for (size_t length : {0u, 259u}) {
        std::string copyBundle;
        std::string copy = installCopy(inBundle, name, length, &copyBundle);
        check::group("install copy of " + std::to_string(length) + " bytes");
        if (!CHECK(!copy.empty()))
            continue;
        if (length)
            CHECK_EQ(copy.size(), length);
        checkPathsAt(copy, copyBundle + "\\Contents\\x86_64-win", copyBundle + "\\Contents\\Resources");
    }
}

void checkFactory(const Edition& e, const Module& m)
{
    check::group(std::string(e.file->edition) + " factory");
    IPluginFactory3* f = m.factory();
    if (!CHECK(f != nullptr))
        return;
    CHECK_EQ(f->vtbl->countClasses(f), 2);

    PFactoryInfo info;
    memset(&info, 0x55, sizeof info);
    CHECK_EQ(f->vtbl->getFactoryInfo(f, &info), okCode);
    CHECK_EQ(field(info.vendor, sizeof info.vendor), std::string("Velmorin"));
    CHECK_EQ(info.flags, 16);

    std::vector<ClassEntry> classes = m.classes();
    if (!CHECK_EQ(classes.size(), (size_t)2))
        return;
    CHECK(memcmp(classes[0].cid.bytes, e.processorCid, 16) == 0);
    CHECK(memcmp(classes[1].cid.bytes, e.controllerCid, 16) == 0);
    CHECK_EQ(classes[0].name, std::string(e.productName));
    CHECK_EQ(classes[1].name, std::string(e.controllerName));
    CHECK(classes[0].nameW == wide(e.productName));
    CHECK(classes[1].nameW == wide(e.controllerName));
    CHECK_EQ(classes[0].category, std::string("Audio Module Class"));
    CHECK_EQ(classes[1].category, std::string("Component Controller Class"));
    CHECK_EQ(classes[0].subCategories, std::string("Fx|Filter"));
    CHECK_EQ(classes[0].classFlags, (uint32_t)1);
    CHECK_EQ(classes[1].classFlags, (uint32_t)0);
    CHECK_EQ(classes[0].version, std::string("1.4.0.1"));
    CHECK_EQ(classes[1].sdkVersion, std::string("VST VST 3.7.13 | Duvan"));

    PClassInfoW infoW;
    CHECK_EQ(f->vtbl->getClassInfoUnicode(f, 0, &infoW), okCode);
    CHECK(std::u16string(infoW.version) == u"1.4.0.1");
    CHECK(std::u16string(infoW.sdkVersion) == u"VST 3.7.13");

    // Result codes with their COM values.
    PClassInfo before, after;
    memset(&before, 0x33, sizeof before);
    after = before;
    CHECK_EQ(f->vtbl->getClassInfo(f, 2, &after), invalidArgument);
    CHECK_EQ(f->vtbl->getClassInfo(f, -1, &after), invalidArgument);
    CHECK(memcmp(&before, &after, sizeof before) == 0);
    PClassInfo2 info2;
    CHECK_EQ(f->vtbl->getClassInfo2(f, 2, &info2), invalidArgument);
    CHECK_EQ(f->vtbl->getClassInfoUnicode(f, -1, &infoW), invalidArgument);
    CHECK_EQ(f->vtbl->setHostContext(f, nullptr), notImplemented);

    // The factory answers the COM-order identifiers only.
    void* obj = (void*)1;
    CHECK_EQ(f->vtbl->queryInterface(f, uid(comIPluginFactory2).bytes, &obj), okCode);
    CHECK(obj == f);
    obj = (void*)1;
    CHECK_EQ(f->vtbl->queryInterface(f, uid(plainIPluginFactory2).bytes, &obj), noInterface);
    CHECK(obj == nullptr);
    CHECK_EQ(f->vtbl->addRef(f), (uint32_t)1);
    CHECK_EQ(f->vtbl->release(f), (uint32_t)1);
}

void checkCreation(const Edition& e, const Module& m)
{
    check::group(std::string(e.file->edition) + " creation");
    struct Case {
        Uid cid, iid;
        tresult result;
        bool created;
        bool outNulled;  // out-pointer set to null on failure
    };
    const Case cases[] = {
        {uid(e.processorCid), uid(comIComponent), okCode, true, false},
        {uid(e.processorCid), uid(iidFUnknownBytes), okCode, true, false},
        {uid(e.controllerCid), uid(comIEditController), okCode, true, false},
        // Plain-order class identifiers are unknown classes here.
        {plainOf(e.processorCid), uid(comIComponent), noInterface, false, true},
        {plainOf(e.controllerCid), uid(comIEditController), noInterface, false, true},
        // A known class with a plain-order or wrong interface identifier.
        {uid(e.processorCid), uid(plainIComponent), noInterface, false, false},
        {uid(e.processorCid), uid(comIAudioProcessor), noInterface, false, false},
        {uid(e.controllerCid), uid(comIMidiMapping), noInterface, false, false},
        {uid(e.controllerCid), uid(comIComponent), noInterface, false, false},
    };
    IPluginFactory3* f = m.factory();
    for (const Case& c : cases) {
        void* obj = (void*)&cases;
        tresult r = f->vtbl->createInstance(f, c.cid.bytes, c.iid.bytes, &obj);
        CHECK_EQ(r, c.result);
        if (c.created) {
            CHECK(obj != nullptr && obj != (void*)&cases);
            auto* u = (FUnknown*)obj;
            CHECK_EQ(u->vtbl->release(u), (uint32_t)0);
        } else {
            CHECK(obj == (c.outNulled ? nullptr : (void*)&cases));
        }
    }
}

void checkRouting(const Edition& e, const Module& m)
{
    check::group(std::string(e.file->edition) + " routing");
    Ref<IComponent> p = m.createProcessor();
    if (!CHECK(p.get() != nullptr))
        return;
    void** base = (void**)p.get();
    CHECK_EQ(refCountOf(p.get()), (uint32_t)1);

    void* obj = nullptr;
    CHECK_EQ(p->vtbl->queryInterface(p.get(), uid(comIAudioProcessor).bytes, &obj), okCode);
    CHECK(obj == base + 1);
    auto* audio = (IAudioProcessor*)obj;
    CHECK_EQ(refCountOf(p.get()), (uint32_t)2);
    CHECK_EQ(audio->vtbl->queryInterface(audio, uid(comIContextRequirements).bytes, &obj), okCode);
    CHECK(obj == base + 2);
    auto* ctx = (IProcessContextRequirements*)obj;
    CHECK_EQ(ctx->vtbl->queryInterface(ctx, uid(iidFUnknownBytes).bytes, &obj), okCode);
    CHECK(obj == base);
    CHECK_EQ(refCountOf(p.get()), (uint32_t)4);

    // Plain-order identifiers and the controller's interfaces fail alike.
    for (const unsigned char* iid :
         {plainIAudioProcessor, plainIComponent, comIEditController, comIMidiMapping}) {
        obj = (void*)1;
        Uid u{};
        memcpy(u.bytes, iid, 16);
        CHECK_EQ(audio->vtbl->queryInterface(audio, u.bytes, &obj), noInterface);
        CHECK(obj == nullptr);
    }
    CHECK_EQ(refCountOf(p.get()), (uint32_t)4);
    CHECK_EQ(ctx->vtbl->release(ctx), (uint32_t)3);
    CHECK_EQ(audio->vtbl->release(audio), (uint32_t)2);
    CHECK_EQ(p->vtbl->release(p.get()), (uint32_t)1);
    // The last reference, released through IAudioProcessor, frees the record.
    CHECK_EQ(p->vtbl->queryInterface(p.get(), uid(comIAudioProcessor).bytes, &obj), okCode);
    CHECK_EQ(p->vtbl->release(p.get()), (uint32_t)1);
    p.detach();
    CHECK_EQ(((IAudioProcessor*)obj)->vtbl->release((IAudioProcessor*)obj), (uint32_t)0);

    Ref<IEditController> c = m.createController();
    if (!CHECK(c.get() != nullptr))
        return;
    CHECK_EQ(c->vtbl->queryInterface(c.get(), uid(comIMidiMapping).bytes, &obj), okCode);
    CHECK(obj == (void**)c.get() + 1);
    auto* midi = (IMidiMapping*)obj;
    obj = (void*)1;
    CHECK_EQ(midi->vtbl->queryInterface(midi, uid(plainIEditController).bytes, &obj), noInterface);
    CHECK(obj == nullptr);
    CHECK_EQ(c->vtbl->release(c.get()), (uint32_t)1);
    c.detach();
    CHECK_EQ(midi->vtbl->release(midi), (uint32_t)0);
}

void checkResultCodes(const Edition& e, const Module& m)
{
    check::group(std::string(e.file->edition) + " processor result codes");
    Ref<IComponent> p = m.createProcessor();
    if (!CHECK(p.get() != nullptr))
        return;
    Ref<IAudioProcessor> audio = query<IAudioProcessor>(p.get(), uid(comIAudioProcessor));
    if (!CHECK(audio.get() != nullptr))
        return;
    HostContext context;
    CHECK_EQ(p->vtbl->initialize(p.get(), context.context()), okCode);
    CHECK_EQ(p->vtbl->initialize(p.get(), context.context()), falseCode);
    BusInfo bus;
    RoutingInfo in{}, out{};
    SpeakerArrangement arr = 0;
    SpeakerArrangement mono = 0x80000;
    CHECK_EQ(p->vtbl->setIoMode(p.get(), 0), notImplemented);
    CHECK_EQ(p->vtbl->getRoutingInfo(p.get(), &in, &out), notImplemented);
    CHECK_EQ(p->vtbl->getBusInfo(p.get(), 0, 1, 1, &bus), invalidArgument);
    CHECK_EQ(p->vtbl->getBusInfo(p.get(), 1, 0, 0, &bus), invalidArgument);
    CHECK_EQ(p->vtbl->getBusInfo(p.get(), 0, 1, 0, &bus), okCode);
    CHECK_EQ(p->vtbl->activateBus(p.get(), 0, 0, -1, 1), invalidArgument);
    CHECK_EQ(audio->vtbl->getBusArrangement(audio.get(), 0, 1, &arr), invalidArgument);
    CHECK_EQ(audio->vtbl->getBusArrangement(audio.get(), 2, 0, &arr), invalidArgument);
    CHECK_EQ(audio->vtbl->setBusArrangements(audio.get(), &mono, -1, &mono, 1), invalidArgument);
    CHECK_EQ(audio->vtbl->setBusArrangements(audio.get(), &mono, 2, &mono, 1), falseCode);
    CHECK_EQ(audio->vtbl->canProcessSampleSize(audio.get(), 1), notImplemented);
    CHECK_EQ(audio->vtbl->canProcessSampleSize(audio.get(), 0), okCode);
    CHECK_EQ(audio->vtbl->setProcessing(audio.get(), 1), notImplemented);
    CHECK_EQ(p->vtbl->terminate(p.get()), okCode);

    check::group(std::string(e.file->edition) + " controller result codes");
    Ref<IEditController> c = m.createController();
    if (!CHECK(c.get() != nullptr))
        return;
    CHECK_EQ(c->vtbl->initialize(c.get(), nullptr), okCode);
    Ref<IMidiMapping> midi = query<IMidiMapping>(c.get(), uid(comIMidiMapping));
    ParamID id = 12345;
    CHECK_EQ(midi->vtbl->getMidiControllerAssignment(midi.get(), 0, 0, 7, &id), invalidArgument);
    CHECK_EQ(id, (uint32_t)12345);
    MemoryStream s;
    CHECK_EQ(c->vtbl->setState(c.get(), s.stream()), notImplemented);
    CHECK_EQ(c->vtbl->getState(c.get(), s.stream()), notImplemented);
    CHECK(c->vtbl->createView(c.get(), "editor") == nullptr);
    CHECK_EQ(c->vtbl->terminate(c.get()), okCode);
}

std::vector<uint8_t> bytesOf(const float (&v)[3])
{
    std::vector<uint8_t> b(12);
    memcpy(b.data(), v, 12);  // x86-64: little-endian
    return b;
}

void checkState(const Edition& e, const Module& m)
{
    check::group(std::string(e.file->edition) + " state");
    Ref<IComponent> p = m.createProcessor();
    Ref<IEditController> c = m.createController();
    if (!CHECK(p.get() && c.get()))
        return;
    CHECK_EQ(p->vtbl->initialize(p.get(), nullptr), okCode);
    CHECK_EQ(c->vtbl->initialize(c.get(), nullptr), okCode);

    MemoryStream defaults;
    CHECK_EQ(p->vtbl->getState(p.get(), defaults.stream()), okCode);
    const std::vector<uint8_t> defaultBytes = {0x00, 0x00, 0x7A, 0x44, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0};
    CHECK(defaults.data() == defaultBytes);

    const float values[3] = {440.0f, 0.5f, -0.25f};
    MemoryStream in(bytesOf(values));
    in.seekToEnd();
    CHECK_EQ(p->vtbl->setState(p.get(), in.stream()), okCode);
    MemoryStream out;
    CHECK_EQ(p->vtbl->getState(p.get(), out.stream()), okCode);
    CHECK(out.data() == bytesOf(values));

    MemoryStream forController(out.data());
    CHECK_EQ(c->vtbl->setComponentState(c.get(), forController.stream()), okCode);
    const ParamID ids[3] = {1784049613u, 6888005u, 7084804u};
    for (int i = 0; i < 3; i++) {
        CHECK_EQ(c->vtbl->getParamNormalized(c.get(), ids[i]),
                 c->vtbl->plainParamToNormalized(c.get(), ids[i], values[i]));
    }
    CHECK_EQ(c->vtbl->getParamNormalized(c.get(), ids[1]), 0.75);
    CHECK_EQ(c->vtbl->getParamNormalized(c.get(), ids[2]), 0.375);

    // A short state is refused with the plain kResultFalse.
    MemoryStream shortState(std::vector<uint8_t>(11, 0));
    CHECK_EQ(p->vtbl->setState(p.get(), shortState.stream()), falseCode);
    CHECK_EQ(p->vtbl->getState(p.get(), nullptr), falseCode);
    CHECK_EQ(p->vtbl->terminate(p.get()), okCode);
    CHECK_EQ(c->vtbl->terminate(c.get()), okCode);
}

// Audio through the module, while the main thread saves and loads the
// state: the state calls wait for the lock with SwitchToThread.
void checkAudio(const Edition& e, const Module& m)
{
    check::group(std::string(e.file->edition) + " audio");
    Ref<IComponent> p = m.createProcessor();
    if (!CHECK(p.get() != nullptr))
        return;
    const char* step = "";
    if (!CHECK_EQ(setUpProcessor(p.get(), nullptr, 48000.0, 256, &step), okCode)) {
        printf("  failed at %s\n", step);
        return;
    }
    Ref<IAudioProcessor> audio = query<IAudioProcessor>(p.get(), uid(comIAudioProcessor));
    std::vector<float> input(256);
    for (size_t i = 0; i < input.size(); i++)
        input[i] = (float)((int)(i * 37 % 101) - 50) / 50.0f;
    tresult r = falseCode;
    // The first block at the defaults: the same bits as the engine itself.
    plugin engine;
    plugin_init(&engine);
    plugin_set_sample_rate(&engine, 48000.0f);
    plugin_reset(&engine);
    std::vector<float> expected(input.size());
    plugin_process(&engine, input.data(), expected.data(), (uint32_t)input.size());
    std::vector<float> first = processBlock(audio.get(), input, nullptr, &r);
    CHECK_EQ(r, okCode);
    CHECK(first.size() == expected.size() && memcmp(first.data(), expected.data(), 4 * first.size()) == 0);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, failures{0};
    std::thread audioThread([&] {
        std::vector<float> out(input.size());
        while (!stop.load()) {
            if (processBlock(audio.get(), input.data(), out.data(), (int32)input.size()) != kResultOk)
                failures++;
            blocks++;
        }
    });
    const float values[3] = {1000.0f, 1.0f, 0.0f};
    int stateFailures = 0;
    for (int i = 0; i < 2000; i++) {
        MemoryStream in(bytesOf(values));
        MemoryStream out;
        if (p->vtbl->setState(p.get(), in.stream()) != okCode ||
            p->vtbl->getState(p.get(), out.stream()) != okCode || out.data() != bytesOf(values))
            stateFailures++;
    }
    while (blocks.load() < 100)
        SwitchToThread();
    stop = true;
    audioThread.join();
    CHECK_EQ(stateFailures, 0);
    CHECK_EQ(failures.load(), 0);
    std::vector<float> last = processBlock(audio.get(), input, nullptr, &r);
    CHECK_EQ(r, okCode);
    bool finite = true;
    for (float x : last)
        finite = finite && x == x && x - x == 0.0f;
    CHECK(finite);
    audio.reset();
    tearDownProcessor(p.get());
}

// Both editions loaded at once: two modules, each with its own paths
// and its own classes.
void checkBothLoaded()
{
    check::group("both editions loaded");
    Module fx(windowsPath(fxModule.path));
    Module fxpp(windowsPath(fxppModule.path));
    if (!CHECK(fx.loaded() && fxpp.loaded()))
        return;
    CHECK(fx.factory() != fxpp.factory());
    HMODULE a = GetModuleHandleA(fx.path().c_str());
    HMODULE b = GetModuleHandleA(fxpp.path().c_str());
    CHECK(a != b);
    EntryState sa = entryStateOf(fx.path(), a);
    EntryState sb = entryStateOf(fxpp.path(), b);
    CHECK(sa.found && sb.found);
    CHECK_EQ(sa.refs, 1);
    CHECK_EQ(sb.refs, 1);
    CHECK_EQ(sa.bindir, parentOf(fx.path()));
    CHECK_EQ(sb.bindir, parentOf(fxpp.path()));
    std::vector<ClassEntry> ca = fx.classes(), cb = fxpp.classes();
    if (!CHECK(ca.size() == 2 && cb.size() == 2))
        return;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            CHECK(memcmp(ca[i].cid.bytes, cb[j].cid.bytes, 16) != 0);
    Ref<IComponent> pa = fx.createProcessor(), pb = fxpp.createProcessor();
    CHECK(pa.get() != nullptr && pb.get() != nullptr);
}

}  // namespace

int main()
{
    checkBothLoaded();
    for (const Edition& e : editions) {
        checkPaths(e);
        checkDllMainCounting(e);
        Module m(windowsPath(e.file->bundle) + "\\Contents\\x86_64-win\\kx_example_" + e.file->edition +
                 "_iir1.vst3");
        check::group(std::string(e.file->edition) + " load");
        if (!CHECK(m.loaded()))
            continue;
        checkFactory(e, m);
        checkCreation(e, m);
        checkRouting(e, m);
        checkResultCodes(e, m);
        checkState(e, m);
        checkAudio(e, m);
    }
    return check::summary();
}
