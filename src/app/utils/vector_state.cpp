#include "utils/vector_state.h"

#include <QCoreApplication>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace {

// Compiled for AVX alone, and only reached after the run-time check: the rest of the build
// stays at the base instruction set.
__attribute__((target("avx"))) void zeroUpper() {
    _mm256_zeroupper();
}

bool hasAvx() {
    // The check includes the operating system's support for the AVX register state.
    static const bool avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    return avx;
}

}  // namespace

void clearUpperVectorState() {
    if (hasAvx()) zeroUpper();
}
#else
void clearUpperVectorState() {}
#endif

// Every process that loads this module (the application, tests, benchmarks, fuzzers) starts
// its main thread clean once its application object exists.
Q_COREAPP_STARTUP_FUNCTION(clearUpperVectorState)
