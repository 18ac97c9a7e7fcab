// SPDX-License-Identifier: MIT
// Helpers for reading and comparing plug-in texts: UTF-16 and the
// fixed-size 8-bit fields of the factory's records.
#pragma once

#include <string>

#include "vst3.h"

namespace testhost {

// Units up to the first zero (or max units).
std::u16string utf16(const char16_t* s, size_t max = 128);
// Widens ASCII to UTF-16.
std::u16string utf16(const std::string& ascii);
// Narrows UTF-16 to ASCII; units above 0x7F become '?'.
std::string ascii(const char16_t* s, size_t max = 128);
// UTF-16 to UTF-8, units up to the first zero (or max units); a lone
// surrogate becomes U+FFFD.
std::string utf8(const char16_t* s, size_t max = 128);
// An 8-bit text field of size bytes, up to its first zero (or all of it).
std::string fieldText(const char* field, size_t size);
// Lower-case hex of 16 identifier bytes, for failure messages.
std::string hex(const char* bytes16);

}  // namespace testhost
