/*
 * Reads the ids and flags of one graphics adapter from DXGI and judges from them whether drawing
 * happens on the processor. isSoftwareAdapter works on the plain numbers alone, so it builds on
 * every platform, while displayAdapter, which can fill in those numbers, exists only on Windows.
 */
#include "display_adapter.h"

namespace {
constexpr unsigned kSoftwareFlag = 0x2;  // DXGI_ADAPTER_FLAG_SOFTWARE
constexpr unsigned kMicrosoft = 0x1414;
constexpr unsigned kBasicRenderDriver = 0x8c;
}  // namespace

bool isSoftwareAdapter(const DisplayAdapter& adapter) {
    return (adapter.flags & kSoftwareFlag) != 0 ||
           (adapter.vendorId == kMicrosoft && adapter.deviceId == kBasicRenderDriver);
}

#if defined(_WIN32)

#include <windows.h>
#include <dxgi.h>

bool displayAdapter(unsigned index, DisplayAdapter* adapter) {
    // `*adapter` is written only when the whole lookup succeeds; on false it keeps its old
    // content.
    if (!adapter) return false;
    // Looked up, not linked: the module asks once, before Qt's own Direct 3D loads it anyway.
    HMODULE dxgi = LoadLibraryW(L"dxgi.dll");
    if (!dxgi) return false;
    using CreateFactory = HRESULT(WINAPI*)(REFIID, void**);
    const auto create =
        reinterpret_cast<CreateFactory>(reinterpret_cast<void*>(GetProcAddress(dxgi, "CreateDXGIFactory1")));
    IDXGIFactory1* factory = nullptr;
    bool found = false;
    if (create && SUCCEEDED(create(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory))) && factory) {
        IDXGIAdapter1* listed = nullptr;
        if (SUCCEEDED(factory->EnumAdapters1(index, &listed)) && listed) {
            DXGI_ADAPTER_DESC1 description{};
            if (SUCCEEDED(listed->GetDesc1(&description))) {
                *adapter = {description.VendorId, description.DeviceId, description.Flags};
                found = true;
            }
            listed->Release();
        }
        factory->Release();
    }
    // This comes after both Release calls, because their code lives in the library being unloaded.
    FreeLibrary(dxgi);
    return found;
}

#endif
