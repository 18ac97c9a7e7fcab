// SPDX-License-Identifier: MIT
// The plug-in factory: describes the two classes of this edition and
// creates their objects with only the header set.
#include "factory.h"

#include <stdlib.h>
#include <string.h>

#include "controller.h"
#include "edition.h"
#include "module_export.h"
#include "processor.h"
#include "product.h"
#include "product_version.h"

// Answers a host's questions about the module's two classes and builds the one it asks for. A host
// counts the classes, reads a description by index, then hands that description's cid to
// createInstance, which branches to createProcessor or createController. The three description
// calls share classAt for the index check and putCommon for the fields they have in common, and
// differ in the texts they add. The factory itself is static, while a created record is a heap
// block that starts with one reference, owned by the caller.
#define CATEGORY_PROCESSOR "Audio Module Class"
#define CATEGORY_CONTROLLER "Component Controller Class"

// factory.h declares these extern; without that, const would make them local to this file. The
// initializer zero-fills the units after the text.
const char16 dataProductNameW[64] = EDITION_PRODUCT_NAME_W;
const char16 dataVST3ControllerNameW[64] = EDITION_CONTROLLER_NAME_W;
const char16 dataProductVersionW[64] = PRODUCT_VERSION_W;
const char16 dataVST3SDKVersionW[64] = PRODUCT_SDK_VERSION_W;

// sizeof counts the terminator, so a 64-unit array takes at most 63 units of text. putText checks
// no length; these stop the build when a listed text outgrows its field.
static_assert(sizeof(EDITION_PRODUCT_NAME_W) <= sizeof(dataProductNameW));
static_assert(sizeof(EDITION_CONTROLLER_NAME_W) <= sizeof(dataVST3ControllerNameW));
static_assert(sizeof(EDITION_CONTROLLER_NAME) <= sizeof(PClassInfo{}.name));
static_assert(sizeof(PRODUCT_VERSION_W) <= sizeof(dataProductVersionW));
static_assert(sizeof(PRODUCT_VERSION) <= sizeof(PClassInfo2{}.version));
static_assert(sizeof(PRODUCT_SDK_VERSION_W) <= sizeof(dataVST3SDKVersionW));
static_assert(sizeof(PRODUCT_SDK_VERSION) <= sizeof(PClassInfo2{}.sdkVersion));
static_assert(sizeof(PRODUCT_SUBCATEGORIES) <= sizeof(PClassInfo2{}.subCategories));
static_assert(sizeof(PRODUCT_VENDOR_NAME) <= sizeof(PFactoryInfo{}.vendor));
static_assert(sizeof(PRODUCT_VENDOR_URL) <= sizeof(PFactoryInfo{}.url));
static_assert(sizeof(PRODUCT_VENDOR_EMAIL) <= sizeof(PFactoryInfo{}.email));

// Class descriptions, by class index.
struct ClassText {
    const Uid* cid;
    const char* category;
    const char* name;
    uint32 classFlags;
    const char* subCategories;  // "" for none
    // Must point to a full 64-unit array: getClassInfoUnicode copies the whole field, not just up
    // to the terminator.
    const char16* nameW;
};

// The row is the class index a host passes: 0 for the processor, 1 for the controller. Another row
// would also need the test in classAt and the number in factoryCountClasses changed.
static const ClassText dataClasses[2] = {
    {&dataPluginCID, CATEGORY_PROCESSOR, EDITION_PRODUCT_NAME, kDistributable, PRODUCT_SUBCATEGORIES,
     dataProductNameW},
    {&dataControllerCID, CATEGORY_CONTROLLER, EDITION_CONTROLLER_NAME, 0, "", dataVST3ControllerNameW},
};

// Null for an index other than 0 or 1.
static const ClassText* classAt(int32 index)
{
    return (index == 0 || index == 1) ? &dataClasses[index] : nullptr;
}

// Copies text with its terminator; the bytes after it are left alone.
static void putText(char8* field, const char* text) { memcpy(field, text, strlen(text) + 1); }

// The fields come one by one because the callers fill three different struct types.
static void putCommon(const ClassText* c, TUID cid, int32* cardinality, char8* category)
{
    // cid is an array parameter and so really a pointer: sizeof(cid) would give the pointer's
    // size, not the ID's 16 bytes.
    memcpy(cid, c->cid->bytes, sizeof(TUID));
    *cardinality = kManyInstances;
    putText(category, c->category);
}

static tresult factoryQueryInterface(IPluginFactory3* self, const TUID iid, void** obj)
{
    // Each factory interface extends the one before it, so a single pointer and table serve all
    // four IDs.
    if (uidEqual(iid, iidFUnknown) || uidEqual(iid, iidIPluginFactory) || uidEqual(iid, iidIPluginFactory2) ||
        uidEqual(iid, iidIPluginFactory3)) {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// The factory is static: nothing to count.
static uint32 factoryAddRef(IPluginFactory3*) { return 1; }
static uint32 factoryRelease(IPluginFactory3*) { return 1; }

static tresult factoryGetFactoryInfo(IPluginFactory3*, PFactoryInfo* info)
{
    putText(info->vendor, PRODUCT_VENDOR_NAME);
    putText(info->url, PRODUCT_VENDOR_URL);
    putText(info->email, PRODUCT_VENDOR_EMAIL);
    info->flags = kUnicode;
    return kResultOk;
}

static int32 factoryCountClasses(IPluginFactory3*) { return 2; }

static tresult factoryGetClassInfo(IPluginFactory3*, int32 index, PClassInfo* info)
{
    const ClassText* c = classAt(index);
    if (!c)
        return kInvalidArgument;
    putCommon(c, info->cid, &info->cardinality, info->category);
    putText(info->name, c->name);
    return kResultOk;
}

static tresult factoryGetClassInfo2(IPluginFactory3*, int32 index, PClassInfo2* info)
{
    const ClassText* c = classAt(index);
    if (!c)
        return kInvalidArgument;
    putCommon(c, info->cid, &info->cardinality, info->category);
    putText(info->name, c->name);
    info->classFlags = c->classFlags;
    putText(info->subCategories, c->subCategories);
    // The class entry carries no vendor of its own; getFactoryInfo supplies the name.
    info->vendor[0] = 0;
    putText(info->version, PRODUCT_VERSION);
    putText(info->sdkVersion, PRODUCT_SDK_VERSION);
    return kResultOk;
}

static tresult factoryGetClassInfoUnicode(IPluginFactory3*, int32 index, PClassInfoW* info)
{
    const ClassText* c = classAt(index);
    if (!c)
        return kInvalidArgument;
    putCommon(c, info->cid, &info->cardinality, info->category);
    memcpy(info->name, c->nameW, sizeof(info->name));
    info->classFlags = c->classFlags;
    putText(info->subCategories, c->subCategories);
    info->vendor[0] = 0;
    memcpy(info->version, dataProductVersionW, sizeof(info->version));
    memcpy(info->sdkVersion, dataVST3SDKVersionW, sizeof(info->sdkVersion));
    return kResultOk;
}

// A zeroed record with its header set: a host that calls an operation
// before initialize meets defined values.
static tresult createProcessor(const char* iid, void** obj)
{
    // Only IDs served by the record's first interface field are accepted, because the record's own
    // address is returned as the interface pointer. IAudioProcessor sits one pointer further in,
    // so a host gets it through queryInterface.
    if (!uidEqual(iid, iidFUnknown) && !uidEqual(iid, iidIPluginBase) && !uidEqual(iid, iidIComponent))
        return kNoInterface;
    pluginInstance* p = (pluginInstance*)calloc(1, sizeof(pluginInstance));
    if (!p)
        return kOutOfMemory;
    p->componentVtbl = &pluginVtblIComponent;
    p->audioProcessorVtbl = &pluginVtblIAudioProcessor;
    p->processContextRequirementsVtbl = &pluginVtblIProcessContextRequirements;
    p->refCount = 1;
    p->hostContext = nullptr;
    *obj = p;
    return kResultOk;
}

static tresult createController(const char* iid, void** obj)
{
    // The same rule as for the processor: IMidiMapping has its own field, and
    // controllerQueryInterface returns that field's address. Checking before the allocation means
    // a refusal has nothing to free.
    if (!uidEqual(iid, iidFUnknown) && !uidEqual(iid, iidIPluginBase) && !uidEqual(iid, iidIEditController))
        return kNoInterface;
    // controllerRelease ends with free, so the block must come from calloc or malloc, not new.
    controller* c = (controller*)calloc(1, sizeof(controller));
    if (!c)
        return kOutOfMemory;
    c->editControllerVtbl = &controllerVtblIEditController;
    c->midiMappingVtbl = &controllerVtblIMidiMapping;
    // This is the caller's reference; a single release with no addRef brings the count to 0 and
    // frees the record.
    c->refCount = 1;
    c->hostContext = nullptr;
    c->componentHandler = nullptr;
    *obj = c;
    return kResultOk;
}

static tresult factoryCreateInstance(IPluginFactory3*, FIDString cid, FIDString iid, void** obj)
{
    // Both IDs are typed as strings but hold raw bytes, which may include zeros, so they are
    // compared with uidEqual and not as text.
    if (uidEqual(cid, dataPluginCID))
        return createProcessor(iid, obj);
    if (uidEqual(cid, dataControllerCID))
        return createController(iid, obj);
    *obj = nullptr;
    return kNoInterface;
}

// The context is neither stored nor referenced.
static tresult factorySetHostContext(IPluginFactory3*, FUnknown*) { return kNotImplemented; }

// Hosts call by slot position, so the order is the interface's binary layout: createInstance
// belongs to the first factory version and precedes the later description calls.
const IPluginFactory3Vtbl factoryVtbl = {
    .queryInterface = factoryQueryInterface,
    .addRef = factoryAddRef,
    .release = factoryRelease,
    .getFactoryInfo = factoryGetFactoryInfo,
    .countClasses = factoryCountClasses,
    .getClassInfo = factoryGetClassInfo,
    .createInstance = factoryCreateInstance,
    .getClassInfo2 = factoryGetClassInfo2,
    .getClassInfoUnicode = factoryGetClassInfoUnicode,
    .setHostContext = factorySetHostContext,
};

IPluginFactory3 factory = {.vtbl = &factoryVtbl};

// Same pointer every time, no reference added, valid before any entry.
MODULE_EXPORT IPluginFactory3* GetPluginFactory() { return &factory; }
