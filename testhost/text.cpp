// UTF-16 and identifier text helpers.
#include "text.h"

namespace testhost {

std::u16string utf16(const char16_t* s, size_t max)
{
    size_t n = 0;
    // Testing max first keeps a full array without a terminator from being read past its end.
    while (n < max && s[n])
        n++;
    return std::u16string(s, n);
}

// Widens each char by itself without decoding UTF-8, so a is to be ASCII.
std::u16string utf16(const std::string& a) { return std::u16string(a.begin(), a.end()); }

std::string ascii(const char16_t* s, size_t max)
{
    std::string out;
    // A surrogate pair gives two '?'.
    for (size_t i = 0; i < max && s[i]; i++)
        out += s[i] < 0x80 ? (char)s[i] : '?';
    return out;
}

std::string hex(const char* bytes16)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; i++) {
        // Where char is signed, 0xAB unconverted would give a negative index.
        unsigned char b = (unsigned char)bytes16[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace testhost
