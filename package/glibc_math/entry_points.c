/* The C library's double-precision functions that the package calls, from glibc's sources, so
   that the Windows package computes what the Linux package computes with glibc's libm, bit for
   bit, whichever C runtime it runs on.

   glibc on x86-64 picks one of two builds of some functions when it loads: the one compiled
   with FMA and AVX2 where the processor has both, the plain SSE2 one elsewhere (and an FMA4 one
   on processors with FMA4 only, which this selection leaves to the SSE2 build). They round alike
   almost always but not always, so the same choice is made here. */
#include <cpuid.h>
#include <errno.h>
#include <math.h>

double __sin(double);
double __sin_fma(double);
double __cos(double);
double __cos_fma(double);
void __sincos(double, double*, double*);
void __sincos_fma(double, double*, double*);
double __atan(double);
double __atan_fma(double);
double __ieee754_atan2(double, double);
double __ieee754_atan2_fma(double, double);
double __ieee754_asin(double);
double __ieee754_asin_fma(double);
double __ieee754_acos(double);
double __ieee754_acos_fma(double);
double __exp(double);
double __ieee754_exp_fma(double);
double __log(double);
double __ieee754_log_fma(double);
double __log1p(double);
double __log1p_fma(double);
double __expm1(double);
double __expm1_fma(double);
double __ieee754_sinh(double);
double __ieee754_atanh(double);
double __cbrt(double);
double __hypot(double, double);
double __remquo(double, double, int*);
double __ieee754_remainder(double, double);

/* Whether the processor has FMA and AVX2 and the system saves the AVX registers. */
static int DetectFmaBuild(void) {
    unsigned int eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
    const unsigned int fma = 1u << 12, osxsave = 1u << 27, avx = 1u << 28;
    if ((ecx & (fma | osxsave | avx)) != (fma | osxsave | avx)) return 0;
    unsigned int xcr0_low, xcr0_high;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    if ((xcr0_low & 6u) != 6u) return 0;  /* SSE and AVX state */
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return 0;
    return (ebx & (1u << 5)) != 0;  /* AVX2 */
}

/* Decided on the first call; a repeated detection in a race gives the same answer. */
static int UseFmaBuild(void) {
    static int choice = -1;
    int known = __atomic_load_n(&choice, __ATOMIC_RELAXED);
    if (known < 0) {
        known = DetectFmaBuild();
        __atomic_store_n(&choice, known, __ATOMIC_RELAXED);
    }
    return known;
}

double sin(double x) { return UseFmaBuild() ? __sin_fma(x) : __sin(x); }
double cos(double x) { return UseFmaBuild() ? __cos_fma(x) : __cos(x); }
void sincos(double x, double* sine, double* cosine) {
    if (UseFmaBuild()) {
        __sincos_fma(x, sine, cosine);
    } else {
        __sincos(x, sine, cosine);
    }
}
double atan(double x) { return UseFmaBuild() ? __atan_fma(x) : __atan(x); }
double atan2(double y, double x) { return UseFmaBuild() ? __ieee754_atan2_fma(y, x) : __ieee754_atan2(y, x); }
double exp(double x) { return UseFmaBuild() ? __ieee754_exp_fma(x) : __exp(x); }
double log(double x) { return UseFmaBuild() ? __ieee754_log_fma(x) : __log(x); }
double log1p(double x) { return UseFmaBuild() ? __log1p_fma(x) : __log1p(x); }
double expm1(double x) { return UseFmaBuild() ? __expm1_fma(x) : __expm1(x); }
double atanh(double x) { return __ieee754_atanh(x); }
double sinh(double x) { return __ieee754_sinh(x); }
double cbrt(double x) { return __cbrt(x); }
double hypot(double x, double y) { return __hypot(x, y); }
double remquo(double x, double y, int* quotient) { return __remquo(x, y, quotient); }
double remainder(double x, double y) { return __ieee754_remainder(x, y); }

/* Outside [-1, 1] glibc's wrapper sets EDOM and returns a positive NaN. */
static double Arc(double (*sse2)(double), double (*fma)(double), double x) {
    if (isgreater(fabs(x), 1.0)) {
        errno = EDOM;
        return NAN;
    }
    return UseFmaBuild() ? fma(x) : sse2(x);
}
double asin(double x) { return Arc(__ieee754_asin, __ieee754_asin_fma, x); }
double acos(double x) { return Arc(__ieee754_acos, __ieee754_acos_fma, x); }

/* GeographicLib's float and long double instantiations call these, which the C runtime keeps in
   one object with its sincos: defined here, that object stays out and its sincos with it. The
   package computes in double only; these keep the runtime's sinf, cosf, sinl and cosl. */
void sincosf(float x, float* sine, float* cosine) {
    *sine = sinf(x);
    *cosine = cosf(x);
}
void sincosl(long double x, long double* sine, long double* cosine) {
    *sine = sinl(x);
    *cosine = cosl(x);
}
