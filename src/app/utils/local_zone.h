#pragma once
// The system's time zone, read once.

#include "app_export.h"

// Without TZ, glibc looks at /etc/localtime again on every local-time conversion (one stat
// call each); parsing a board converts thousands of times. Naming the same file in TZ keeps the
// zone it already read. Does nothing when TZ is set (also when empty, which means UTC).
// Call before the first local-time conversion; a zone change while running is seen at the
// next start.
KOLVANE_APP_EXPORT void pinSystemTimeZone();
