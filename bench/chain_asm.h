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
// One sample of the filter's own recursion: y = bx + s, t = a1 * y,
// s = b1x - t (the copies are register renames, off the chain).
#define IIR1_ADD_MUL_SUB(state, in0, coeff, in1)                                       \
    do {                                                                               \
        float y_, t_;                                                                  \
        asm volatile("movaps %[bx], %[y]\n\taddss %[s], %[y]\n\tmovaps %[y], %[t]\n\t" \
                     "mulss %[a], %[t]\n\tmovaps %[b], %[s]\n\tsubss %[t], %[s]\n\t"   \
                     : [s] "+x"(state), [y] "=&x"(y_), [t] "=&x"(t_)                   \
                     : [bx] "x"(in0), [a] "x"(coeff), [b] "x"(in1));                   \
    } while (0)
#elif defined(__aarch64__)
#define IIR1_ZERO_LINK(link) asm("and %w0, %w0, wzr" : "+r"(link))
#define IIR1_ADD_CHAIN(acc, step) asm volatile(IIR1_SIXTEEN("fadd %s0, %s0, %s1\n\t") : "+w"(acc) : "w"(step))
#define IIR1_MUL_CHAIN(acc, factor) \
    asm volatile(IIR1_SIXTEEN("fmul %s0, %s0, %s1\n\t") : "+w"(acc) : "w"(factor))
#define IIR1_THREE_ADDS(acc, step) \
    asm volatile("fadd %s0, %s0, %s1\n\tfadd %s0, %s0, %s1\n\tfadd %s0, %s0, %s1\n\t" : "+w"(acc) : "w"(step))
#define IIR1_ADD_MUL_SUB(state, in0, coeff, in1)                                                             \
    do {                                                                                                     \
        float y_, t_;                                                                                        \
        asm volatile("fadd %s[y], %s[bx], %s[s]\n\tfmul %s[t], %s[y], %s[a]\n\tfsub %s[s], %s[b], %s[t]\n\t" \
                     : [s] "+w"(state), [y] "=&w"(y_), [t] "=&w"(t_)                                         \
                     : [bx] "w"(in0), [a] "w"(coeff), [b] "w"(in1));                                         \
    } while (0)
#else
#error "chain_asm.h knows x86-64 and AArch64 only"
#endif
