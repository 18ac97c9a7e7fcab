// SPDX-License-Identifier: MIT
// Reading the factory the way a host does: the UTF-16 class texts when
// the factory says it is Unicode, the 8-bit ones otherwise. A class
// without a vendor of its own shows the factory's, as hosts list it.
#include "module_description.h"

#include "text.h"

namespace moduleinfo {

using testhost::fieldText;

namespace {

// The identifier's four 32-bit words in upper-case hex: the same text on
// every system, as hosts read it back. Windows keeps the bytes in COM
// order (the first word and the halves of the second least significant
// byte first).
std::string cidText(const char* bytes16)
{
#if defined(_WIN32)
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
    static const int order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; i++) {
        unsigned char b = (unsigned char)bytes16[order[i]];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::vector<std::string> splitAtBars(const std::string& text)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    size_t start = 0;
    for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(text.substr(start, bar - start));
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

bool describe(const testhost::Module& module, const std::string& name, ModuleDescription* out,
              std::string* error)
{
    IPluginFactory3* f = module.factory();
    if (!f) {
        *error = "the module has no factory";
        return false;
    }
    PFactoryInfo info{};
    if (f->vtbl->getFactoryInfo(f, &info) != kResultOk) {
        *error = "getFactoryInfo failed";
        return false;
    }
    out->name = name;
    out->vendor = fieldText(info.vendor, sizeof info.vendor);
    out->url = fieldText(info.url, sizeof info.url);
    out->email = fieldText(info.email, sizeof info.email);
    out->factoryFlags = info.flags;
    const bool unicode = (info.flags & kUnicode) != 0;

    int32 count = f->vtbl->countClasses(f);
    for (int32 i = 0; i < count; i++) {
        PClassInfo2 c{};
        if (f->vtbl->getClassInfo2(f, i, &c) != kResultOk) {
            *error = "getClassInfo2 failed for class " + std::to_string(i);
            return false;
        }
        ClassDescription d;
        d.cid = cidText(c.cid);
        d.category = fieldText(c.category, sizeof c.category);
        d.classFlags = c.classFlags;
        d.cardinality = c.cardinality;
        d.subCategories = splitAtBars(fieldText(c.subCategories, sizeof c.subCategories));
        d.name = fieldText(c.name, sizeof c.name);
        d.vendor = fieldText(c.vendor, sizeof c.vendor);
        d.version = fieldText(c.version, sizeof c.version);
        d.sdkVersion = fieldText(c.sdkVersion, sizeof c.sdkVersion);
        if (unicode) {
            PClassInfoW w{};
            if (f->vtbl->getClassInfoUnicode(f, i, &w) != kResultOk) {
                *error = "getClassInfoUnicode failed for class " + std::to_string(i);
                return false;
            }
            d.name = testhost::utf8(w.name, 64);
            d.vendor = testhost::utf8(w.vendor, 64);
            d.version = testhost::utf8(w.version, 64);
            d.sdkVersion = testhost::utf8(w.sdkVersion, 64);
        }
        if (d.vendor.empty())
            d.vendor = out->vendor;
        out->classes.push_back(d);
    }
    if (out->classes.empty()) {
        *error = "the factory has no classes";
        return false;
    }
    out->version = out->classes.front().version;
    return true;
}

}  // namespace moduleinfo
