#pragma once
// The graphics adapter Direct 3D draws on, without Qt (like monitor_dpi.h, so that the Windows
// host's tests run it under wine). Where Windows has no GPU driver (virtual machines, remote
// sessions) Direct 3D draws on WARP, the Microsoft Basic Render Driver: a software rasterizer,
// as Mesa's llvmpipe is for OpenGL. Only the lookup is Windows' own.

// What DXGI tells of an adapter (DXGI_ADAPTER_DESC1).
struct DisplayAdapter {
    unsigned vendorId = 0;
    unsigned deviceId = 0;
    unsigned flags = 0;  // DXGI_ADAPTER_FLAG_*
};

// Whether Direct 3D on `adapter` rasterizes on the processor: DXGI's software flag, or WARP's
// own ids (vendor 0x1414, device 0x8c) should a description come without the flag.
bool isSoftwareAdapter(const DisplayAdapter& adapter);

#if defined(_WIN32)

// The `index`th adapter DXGI lists (Qt's Direct 3D 11 takes the first, or QT_D3D_ADAPTER_INDEX's);
// false where DXGI is missing or lists no such adapter. Loads no driver: DXGI only describes the
// adapter, a device would load the driver.
bool displayAdapter(unsigned index, DisplayAdapter* adapter);

#endif
