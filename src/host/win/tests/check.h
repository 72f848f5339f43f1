#pragma once
// The Windows tests run under wine without a test framework: each prints one line per
// failed check and exits with the number of failures.

#include <cstdio>

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    if (ok) return;
    ++failures;
    std::printf("FAIL %s\n", what);
}

}  // namespace
