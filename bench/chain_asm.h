// SPDX-License-Identifier: MIT
// Dependent instructions in inline assembly for the benchmarks:
// each reads the register the previous one wrote, and the compiler cannot
// see through the asm to shorten or vectorise the chain.
#pragma once

#define IIR1_SIXTEEN(op) op op op op op op op op op op op op op op op op

#if defined(__x86_64__)
// link becomes zero, in a dependent integer instruction.
#define IIR1_ZERO_LINK(link) asm("and $0, %0" : "+r"(link))
// acc += step, sixteen times; acc *= factor, sixteen times; three adds.
#define IIR1_ADD_CHAIN(acc, step) asm volatile(IIR1_SIXTEEN("addss %1, %0\n\t") : "+x"(acc) : "x"(step))
#define IIR1_MUL_CHAIN(acc, factor) asm volatile(IIR1_SIXTEEN("mulss %1, %0\n\t") : "+x"(acc) : "x"(factor))
#define IIR1_THREE_ADDS(acc, step) \
    asm volatile("addss %1, %0\n\taddss %1, %0\n\taddss %1, %0\n\t" : "+x"(acc) : "x"(step))
#elif defined(__aarch64__)
#define IIR1_ZERO_LINK(link) asm("and %w0, %w0, wzr" : "+r"(link))
#define IIR1_ADD_CHAIN(acc, step) asm volatile(IIR1_SIXTEEN("fadd %s0, %s0, %s1\n\t") : "+w"(acc) : "w"(step))
#define IIR1_MUL_CHAIN(acc, factor) \
    asm volatile(IIR1_SIXTEEN("fmul %s0, %s0, %s1\n\t") : "+w"(acc) : "w"(factor))
#define IIR1_THREE_ADDS(acc, step) \
    asm volatile("fadd %s0, %s0, %s1\n\tfadd %s0, %s0, %s1\n\tfadd %s0, %s0, %s1\n\t" : "+w"(acc) : "w"(step))
#else
#error "chain_asm.h knows x86-64 and AArch64 only"
#endif
