// SPDX-License-Identifier: MIT
// A plug-in module loaded the way a host loads it: open the file, call
// its entry routine, take its factory; exit and unload on destruction.
#pragma once

#include <string>
#include <vector>

#include "interface_ref.h"
#include "module_loader.h"
#include "vst3.h"

namespace testhost {

// Names of the exported entry and exit routines; null where the system
// calls them itself (Windows DllMain).
struct EntryNames {
    const char* entry;
    const char* exit;
};
// The names that hosts of the loader's system call: ModuleEntry/ModuleExit
// on Linux, bundleEntry/bundleExit on macOS, none on Windows. Each module
// loader defines it beside its loading functions.
EntryNames platformEntryNames();
inline constexpr EntryNames macEntryNames = {"bundleEntry", "bundleExit"};

// One class as the factory describes it (from getClassInfo2 and
// getClassInfoUnicode).
struct ClassEntry {
    Uid cid;
    int32 cardinality;
    std::string category;
    std::string name;
    std::u16string nameW;
    uint32 classFlags;
    std::string subCategories;
    std::string version;
    std::string sdkVersion;
};

class Module {
public:
    // Loads path. With enter set, calls the entry routine at once (a false
    // result is kept in entered() and the module stays loaded).
    explicit Module(const std::string& path, bool enter = true, EntryNames names = platformEntryNames());
    // Calls the exit routine once per successful enter() not yet matched
    // by exit(), then unloads.
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool loaded() const { return library_ != nullptr; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    // Where the system enters the module on load (Windows), as long as it
    // is loaded.
    bool entered() const { return pendingExits_ > 0 || (loaded() && !names_.entry); }

    // The raw entry and exit routines; their results as the module gives them.
    bool enter();
    bool exit();
    // Address of any exported symbol, or null.
    void* symbol(const char* name) const;
    // GetPluginFactory's result (null if the export is missing).
    IPluginFactory3* factory() const;

    std::vector<ClassEntry> classes() const;

    // createInstance with the given identifiers; the result code goes to
    // *result when given. Null on failure.
    void* create(const Uid& cid, const Uid& iid, tresult* result = nullptr) const;
    // The first class of category "Audio Module Class" as IComponent, and
    // the first "Component Controller Class" as IEditController.
    Ref<IComponent> createProcessor() const;
    Ref<IEditController> createController() const;
    // The class id of the first class of a category, if there is one.
    bool classIdOf(const char* category, Uid* cid) const;

private:
    std::string path_;
    std::string error_;
    LibraryHandle library_ = nullptr;
    EntryNames names_;
    int pendingExits_ = 0;
};

// queryInterface through any interface pointer; null on failure. The
// returned pointer carries the reference the query added.
template <class T, class From>
Ref<T> query(From* from, const Uid& iid)
{
    void* obj = nullptr;
    if (from->vtbl->queryInterface(from, iid.bytes, &obj) != kResultOk)
        return Ref<T>();
    return Ref<T>(static_cast<T*>(obj));
}

// Reference count of an object as addRef/release report it, unchanged.
template <class T>
uint32 refCountOf(T* p)
{
    p->vtbl->addRef(p);
    return p->vtbl->release(p);
}

}  // namespace testhost
