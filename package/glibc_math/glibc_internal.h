/* What glibc's double-precision sources (sysdeps/ieee754/dbl-64) take from glibc's own build:
   word access to doubles, branch hints, symbol aliases and the floating-point environment
   helpers. Every glibc-internal header that those sources include is generated as a one-line
   include of this file (see CMakeLists.txt), so that they compile against MinGW-w64's headers.

   The values are those of glibc's x86-64 build: round to nearest is the only mode the package
   runs in, so the rounding-mode guards are empty; exceptions are not raised on purpose; errno is
   set where glibc sets it. */
#ifndef GLIBC_INTERNAL_H
#define GLIBC_INTERNAL_H

#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

/* glibc's classification order, which the sources compare against (FP_ZERO ranks above the
   non-finite classes); MinGW-w64's values and the macros built on them differ. */
#undef FP_NAN
#undef FP_INFINITE
#undef FP_ZERO
#undef FP_SUBNORMAL
#undef FP_NORMAL
#define FP_NAN 0
#define FP_INFINITE 1
#define FP_ZERO 2
#define FP_SUBNORMAL 3
#define FP_NORMAL 4
#undef fpclassify
#undef isfinite
#undef isinf
#undef isnan
#undef isnormal
#undef signbit
#define fpclassify(x) __builtin_fpclassify(FP_NAN, FP_INFINITE, FP_NORMAL, FP_SUBNORMAL, FP_ZERO, x)
#define isfinite(x) __builtin_isfinite(x)
#define isinf(x) __builtin_isinf_sign(x)
#define isnan(x) __builtin_isnan(x)
#define isnormal(x) __builtin_isnormal(x)
#define signbit(x) __builtin_signbit(x)

/* Byte order: the tables index the halves of a double. */
#define __LITTLE_ENDIAN 1234
#define __BIG_ENDIAN 4321
#define __BYTE_ORDER __LITTLE_ENDIAN
#define __FLOAT_WORD_ORDER __BYTE_ORDER
#define LITTLE_ENDI 1
#define HIGH_HALF 1
#define LOW_HALF 0
#define HIGH_ORDER_BIT_IS_SET_FOR_SNAN 0

#define __glibc_likely(cond) __builtin_expect(!!(cond), 1)
#define __glibc_unlikely(cond) __builtin_expect(!!(cond), 0)
#define __always_inline __inline __attribute__((__always_inline__))
#define attribute_hidden
#define __set_errno(value) (errno = (value))

/* Symbols: the entry points are defined in entry_points.c, not by aliases. */
#define hidden_def(name)
#define strong_alias(name, alias)
#define libm_alias_double(from, to)
#define libm_alias_double_other(from, to)
#define libm_alias_finite(from, to)
#define versioned_symbol(lib, local, symbol, version)
#define LIBM_SVID_COMPAT 0

/* Which operations glibc's x86-64 build leaves to compiler built-ins. */
#define USE_FMA_BUILTIN 0
#define USE_FMAX_BUILTIN 0
#define USE_FMIN_BUILTIN 0
#define USE_SQRT_BUILTIN 1

/* Evaluation barriers, as glibc defines them for SSE registers. */
#define math_opt_barrier(x) ({ __typeof(x) barrier_ = (x); __asm__("" : "+x"(barrier_)); barrier_; })
#define math_force_eval(x) ({ __typeof(x) barrier_ = (x); __asm__ __volatile__("" : : "x"(barrier_)); })
#define math_narrow_eval(x) (x)
#define math_check_force_underflow(x) ((void)0)
#define math_check_force_underflow_nonneg(x) ((void)0)
#define SET_RESTORE_ROUND(mode) ((void)0)
#define SET_RESTORE_ROUND_NOEX(mode) ((void)0)
#define SET_RESTORE_ROUND_53BIT(mode) ((void)0)

#define DIAG_PUSH_NEEDS_COMMENT
#define DIAG_POP_NEEDS_COMMENT
#define DIAG_IGNORE_NEEDS_COMMENT(version, option)
#define DIAG_IGNORE_Os_NEEDS_COMMENT(version, option)

/* Word access (glibc's math_private.h). */
#define EXTRACT_WORDS64(i, d)                     \
    do {                                          \
        double value_ = (d);                      \
        uint64_t word_;                           \
        memcpy(&word_, &value_, sizeof word_);    \
        (i) = word_;                              \
    } while (0)
#define INSERT_WORDS64(d, i)                      \
    do {                                          \
        uint64_t word_ = (i);                     \
        memcpy(&(d), &word_, sizeof word_);       \
    } while (0)
#define EXTRACT_WORDS(high, low, d)               \
    do {                                          \
        uint64_t words_;                          \
        EXTRACT_WORDS64(words_, d);               \
        (high) = (uint32_t)(words_ >> 32);        \
        (low) = (uint32_t)words_;                 \
    } while (0)
#define GET_HIGH_WORD(high, d)                    \
    do {                                          \
        uint64_t words_;                          \
        EXTRACT_WORDS64(words_, d);               \
        (high) = (uint32_t)(words_ >> 32);        \
    } while (0)
#define GET_LOW_WORD(low, d)                      \
    do {                                          \
        uint64_t words_;                          \
        EXTRACT_WORDS64(words_, d);               \
        (low) = (uint32_t)words_;                 \
    } while (0)
#define INSERT_WORDS(d, high, low) \
    INSERT_WORDS64(d, ((uint64_t)(uint32_t)(high) << 32) | (uint32_t)(low))
#define SET_HIGH_WORD(d, high)                                                \
    do {                                                                      \
        uint64_t words_;                                                      \
        EXTRACT_WORDS64(words_, d);                                           \
        INSERT_WORDS64(d, (words_ & 0xffffffffu) | ((uint64_t)(uint32_t)(high) << 32)); \
    } while (0)
#define SET_LOW_WORD(d, low)                                                  \
    do {                                                                      \
        uint64_t words_;                                                      \
        EXTRACT_WORDS64(words_, d);                                           \
        INSERT_WORDS64(d, (words_ & 0xffffffff00000000u) | (uint32_t)(low));  \
    } while (0)

/* Internal functions that the sources call across files. */
#define __ldexp __scalbn
double __frexp(double, int*);
double __scalbn(double, int);
double __ieee754_fmod(double, double);
double __ieee754_remainder(double, double);
double __log1p(double);
double __sin(double);
double __cos(double);
int __branred(double, double*, double*);

#endif
