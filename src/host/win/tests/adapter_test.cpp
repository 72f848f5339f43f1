// The module's Qt-free adapter code under Windows (or wine): which adapters are software
// rasterizers, and the system's own adapters looked up as the module does before its first
// window. Prints one line per failed check, and what DXGI lists, and exits with the number of
// failures.

#include <windows.h>

#include <cstdio>

#include "check.h"
#include "display_adapter.h"

int wmain() {
    Check(isSoftwareAdapter({0x1414, 0x8c, 0x2}), "WARP");
    Check(isSoftwareAdapter({0x1414, 0x8c, 0}), "WARP by its ids");
    Check(isSoftwareAdapter({0x1234, 0x1111, 0x2}), "the software flag");
    Check(!isSoftwareAdapter({0x1414, 0x5353, 0}), "Microsoft's Hyper-V video");
    Check(!isSoftwareAdapter({0x10de, 0x1f82, 0}), "NVIDIA");
    Check(!isSoftwareAdapter({0x8086, 0x9bc4, 0x1}), "a remote adapter");

    // Whatever the system lists, asking returns and describes it; past the list, nothing.
    unsigned listed = 0;
    DisplayAdapter adapter;
    while (listed < 16 && displayAdapter(listed, &adapter)) {
        std::printf("adapter %u: vendor 0x%x device 0x%x flags 0x%x software %d\n", listed, adapter.vendorId,
                    adapter.deviceId, adapter.flags, isSoftwareAdapter(adapter) ? 1 : 0);
        ++listed;
    }
    Check(listed < 16, "the list ends");
    DisplayAdapter untouched{1, 2, 3};
    Check(!displayAdapter(1000, &untouched) && untouched.vendorId == 1, "no adapter past the list");
    Check(!displayAdapter(0, nullptr), "nowhere to describe it");
    std::printf("%u adapters, %d failures\n", listed, failures);
    return failures;
}
