// SPDX-License-Identifier: MIT
// UTF-16, field and identifier text helpers.
#include "text.h"

#include <string.h>

namespace testhost {

// Converts plug-in texts into standard strings for comparing and printing. The readers of raw
// buffers test the limit before the unit, so a text that fills its field without a closing zero is
// not read past its end.
std::u16string utf16(const char16_t* s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n])
        n++;
    return std::u16string(s, n);
}

std::u16string utf16(const std::string& a) { return std::u16string(a.begin(), a.end()); }

std::string ascii(const char16_t* s, size_t max)
{
    std::string out;
    for (size_t i = 0; i < max && s[i]; i++)
        out += s[i] < 0x80 ? (char)s[i] : '?';
    return out;
}

std::string utf8(const char16_t* s, size_t max)
{
    std::string out;
    auto put = [&out](char32_t c) {
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3F));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    };
    for (size_t i = 0; i < max && s[i]; i++) {
        char32_t c = s[i];
        // A pair is joined only if its second half lies within max; a high surrogate in the last
        // allowed unit counts as lone.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < max && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600,
            // written as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            i++;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        put(c);
    }
    return out;
}

std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string hex(const char* bytes16)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; i++) {
        // Without the unsigned cast, a byte above 0x7F could be negative and index before digits.
        unsigned char b = (unsigned char)bytes16[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace testhost
