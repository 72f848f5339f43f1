#pragma once
// The upper halves of the AVX registers.

#include "app_export.h"

// Qt Core's string hash takes a 256-bit AES path on processors that have one and returns
// without clearing the upper halves of the vector registers. Loading the QML library runs it
// (type registration hashes module names), and so does every QHash or QSet of strings later,
// on any thread. While those halves stay in use, every SSE instruction of this process, libm's
// sin, cos and asin included, pays a transition penalty: a pass of distances ran 30 times
// slower than the same code in a process without QML. This clears them where the processor has
// AVX and does nothing on others. Call it when a thread starts and at the top of passes that
// are mostly arithmetic; it costs a few cycles.
KOLVANE_APP_EXPORT void clearUpperVectorState();
