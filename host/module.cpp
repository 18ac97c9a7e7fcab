// SPDX-License-Identifier: MIT
// Loading, entering and using a plug-in module through its exports.
#include "module.h"

#include <cstring>

#include "text.h"

namespace testhost {

namespace {
using EntryFn = bool (*)(void*);
using ExitFn = bool (*)();
using FactoryFn = IPluginFactory3* (*)();
}  // namespace

// Loads a plug-in library, runs its entry and exit routines and creates objects through its
// factory. Exports are looked up by name on each use through symbol(), which gives null when
// loading failed, so the factory calls then return null or empty results. Successful entries raise
// pendingExits_, exit() lowers it, and the destructor works off what is left before unloading. The
// class list is not cached either: each search by category asks the factory again.
Module::Module(const std::string& path, bool enterNow, EntryNames names)
    : path_(path)
    , names_(names)
{
    library_ = loadLibrary(path, &error_);
    if (library_ && enterNow)
        enter();
}

Module::~Module()
{
    if (!library_)
        return;
    // The exit routine is code inside the library, so the pending calls must come before the
    // unload.
    while (pendingExits_ > 0)
        exit();
    unloadLibrary(library_);
}

bool Module::enter()
{
    if (!names_.entry)
        return true;  // the system entered the module when it loaded it
    auto fn = reinterpret_cast<EntryFn>(symbol(names_.entry));
    if (!fn) {
        error_ = std::string("no export ") + names_.entry;
        return false;
    }
    // The routine receives the loader's own handle as its argument. A false result is not counted,
    // so the destructor calls no exit for it.
    bool ok = fn(library_);
    if (ok)
        pendingExits_++;
    return ok;
}

bool Module::exit()
{
    if (!names_.exit)
        return false;
    auto fn = reinterpret_cast<ExitFn>(symbol(names_.exit));
    if (!fn)
        return false;
    // The count drops before the call and whatever the routine returns. At zero it stays there,
    // but the routine is still called, so a test can make an unmatched exit.
    if (pendingExits_ > 0)
        pendingExits_--;
    return fn();
}

void* Module::symbol(const char* name) const { return library_ ? findSymbol(library_, name) : nullptr; }

IPluginFactory3* Module::factory() const
{
    auto fn = reinterpret_cast<FactoryFn>(symbol("GetPluginFactory"));
    return fn ? fn() : nullptr;
}

std::vector<ClassEntry> Module::classes() const
{
    std::vector<ClassEntry> out;
    IPluginFactory3* f = factory();
    if (!f)
        return out;
    int32 n = f->vtbl->countClasses(f);
    for (int32 i = 0; i < n; i++) {
        PClassInfo2 info2{};
        PClassInfoW infoW{};
        // A class that refuses this query is left out, so positions in the result can differ from
        // factory indices: if class 1 of 3 refuses, out[1] describes factory class 2.
        if (f->vtbl->getClassInfo2(f, i, &info2) != kResultOk)
            continue;
        ClassEntry e{};
        memcpy(e.cid.bytes, info2.cid, 16);
        e.cardinality = info2.cardinality;
        e.category = fieldText(info2.category, sizeof info2.category);
        e.name = fieldText(info2.name, sizeof info2.name);
        e.classFlags = info2.classFlags;
        e.subCategories = fieldText(info2.subCategories, sizeof info2.subCategories);
        e.version = fieldText(info2.version, sizeof info2.version);
        e.sdkVersion = fieldText(info2.sdkVersion, sizeof info2.sdkVersion);
        // The Unicode name is optional; without it the entry is kept and nameW stays empty.
        if (f->vtbl->getClassInfoUnicode(f, i, &infoW) == kResultOk) {
            size_t len = 0;
            // The bound covers a name that fills its field with no terminator, which then yields
            // 64 characters.
            while (len < 64 && infoW.name[len])
                len++;
            e.nameW.assign(infoW.name, len);
        }
        out.push_back(e);
    }
    return out;
}

void* Module::create(const Uid& cid, const Uid& iid, tresult* result) const
{
    IPluginFactory3* f = factory();
    void* obj = nullptr;
    // A missing factory is reported as kResultFalse, just as a factory's own refusal could be.
    tresult r = f ? f->vtbl->createInstance(f, cid.bytes, iid.bytes, &obj) : kResultFalse;
    if (result)
        *result = r;
    // A pointer written alongside a failure code is dropped, so callers need only test for null.
    return r == kResultOk ? obj : nullptr;
}

bool Module::classIdOf(const char* category, Uid* cid) const
{
    // The comparison is exact and the first match in factory order wins; without a match *cid is
    // left untouched.
    for (const ClassEntry& e : classes())
        if (e.category == category) {
            *cid = e.cid;
            return true;
        }
    return false;
}

Ref<IComponent> Module::createProcessor() const
{
    Uid cid;
    if (!classIdOf("Audio Module Class", &cid))
        return Ref<IComponent>();
    // The cast from void* is right only because create asks for the identifier of the same
    // interface; the two must change together.
    return Ref<IComponent>(static_cast<IComponent*>(create(cid, iidIComponent)));
}

Ref<IEditController> Module::createController() const
{
    Uid cid;
    if (!classIdOf("Component Controller Class", &cid))
        return Ref<IEditController>();
    return Ref<IEditController>(static_cast<IEditController*>(create(cid, iidIEditController)));
}

}  // namespace testhost
