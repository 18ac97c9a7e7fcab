// SPDX-License-Identifier: MIT
// On AArch64, Apple's calling convention differs from Linux's where the
// imports meet it: a variadic call passes every variadic argument on the
// stack in 8-byte slots, and a va_list is a plain pointer to such slots,
// where Linux's is a record that also walks the register save areas.
// printf and vsnprintf get stand-ins that turn the one into the other.
// Nothing else the modules import is variadic or takes a va_list. The
// caller's widening of arguments narrower than 32 bits is on the calling
// side (abi/vst3_types.h); the host objects the modules call back pass
// and return nothing narrower, and no call has arguments enough to reach
// the stack, where Apple packs them more tightly.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "macho_host.h"
#include "macho_universal.h"

namespace {

// Linux's va_list on AArch64, as the procedure call standard lays it out.
// With both register areas used up (offsets 0), va_arg reads from `stack`
// alone, one 8-byte slot after the other.
struct LinuxVaList {
    void* stack;
    void* generalTop;
    void* vectorTop;
    int generalOffset;
    int vectorOffset;
};
static_assert(sizeof(LinuxVaList) == sizeof(va_list));

// A Linux va_list over Apple's slots.
void listOfSlots(va_list& list, void* slots)
{
    LinuxVaList layout{slots, nullptr, nullptr, 0, 0};
    memcpy(&list, &layout, sizeof list);
}

int appleVsnprintf(char* text, size_t size, const char* format, void* slots)
{
    va_list list;
    listOfSlots(list, slots);
    return vsnprintf(text, size, format, list);
}

}  // namespace

extern "C" __attribute__((visibility("hidden"))) int machoVprintfSlots(const char* format, void* slots)
{
    va_list list;
    listOfSlots(list, slots);
    return vprintf(format, list);
}

// printf(format, ...) as Apple's callers make the call: the variadic
// arguments start at the stack pointer, which goes on as their pointer.
extern "C" int machoApplePrintf(const char* format, ...);
asm(".text\n"
    ".p2align 2\n"
    ".hidden machoApplePrintf\n"
    ".type machoApplePrintf, %function\n"
    "machoApplePrintf:\n"
    "    mov x1, sp\n"
    "    b machoVprintfSlots\n"
    ".size machoApplePrintf, .-machoApplePrintf\n");

namespace testhost {

const uint32_t machoHostCpu = machoCpuArm64;
const uint64_t machoImagePage = 16384;

void* machoConventionShim(const char* name)
{
    if (strcmp(name, "printf") == 0)
        return (void*)&machoApplePrintf;
    if (strcmp(name, "vsnprintf") == 0)
        return (void*)&appleVsnprintf;
    return nullptr;
}

}  // namespace testhost
