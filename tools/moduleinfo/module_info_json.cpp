// SPDX-License-Identifier: MIT
// moduleinfo.json: plain JSON, two-space indents, keys in the order hosts'
// own tools write them.
#include <stdio.h>

#include "module_description.h"

namespace moduleinfo {

namespace {

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            // The escape is always six characters plus the terminating zero, so eight bytes are
            // enough.
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

const char* boolean(bool b) { return b ? "true" : "false"; }

}  // namespace

// The text is joined by hand, so the commas are part of the literals: the last member of each
// object must be the one without a comma. A member added after it has to move that comma too.
std::string moduleInfoJson(const ModuleDescription& d)
{
    enum : int32 { kClassesDiscardable = 1, kComponentNonDiscardable = 8 };
    std::string j = "{\n";
    j += "  \"Name\": " + quoted(d.name) + ",\n";
    j += "  \"Version\": " + quoted(d.version) + ",\n";
    j += "  \"Factory Info\": {\n";
    j += "    \"Vendor\": " + quoted(d.vendor) + ",\n";
    j += "    \"URL\": " + quoted(d.url) + ",\n";
    j += "    \"E-Mail\": " + quoted(d.email) + ",\n";
    j += "    \"Flags\": {\n";
    // The masked flag is an int; passing it as bool turns any nonzero bit into true.
    j += std::string("      \"Unicode\": ") + boolean(d.factoryFlags & kUnicode) + ",\n";
    j += std::string("      \"Classes Discardable\": ") + boolean(d.factoryFlags & kClassesDiscardable) +
        ",\n";
    j += std::string("      \"Component Non Discardable\": ") +
        boolean(d.factoryFlags & kComponentNonDiscardable) + "\n";
    j += "    }\n";
    j += "  },\n";
    j += "  \"Classes\": [\n";
    for (size_t i = 0; i < d.classes.size(); i++) {
        const ClassDescription& c = d.classes[i];
        j += "    {\n";
        j += "      \"CID\": " + quoted(c.cid) + ",\n";
        j += "      \"Category\": " + quoted(c.category) + ",\n";
        j += "      \"Name\": " + quoted(c.name) + ",\n";
        j += "      \"Vendor\": " + quoted(c.vendor) + ",\n";
        j += "      \"Version\": " + quoted(c.version) + ",\n";
        j += "      \"SDKVersion\": " + quoted(c.sdkVersion) + ",\n";
        j += "      \"Sub Categories\": [";
        // The separator goes before each entry but the first, so an empty list gives [].
        for (size_t s = 0; s < c.subCategories.size(); s++)
            j += (s ? ", " : "") + quoted(c.subCategories[s]);
        j += "],\n";
        j += "      \"Class Flags\": " + std::to_string(c.classFlags) + ",\n";
        j += "      \"Cardinality\": " + std::to_string(c.cardinality) + ",\n";
        j += "      \"Snapshots\": []\n";
        // JSON allows no comma after the last element, so only classes with a successor get one.
        j += i + 1 < d.classes.size() ? "    },\n" : "    }\n";
    }
    j += "  ]\n";
    j += "}\n";
    return j;
}

}  // namespace moduleinfo
