// Takes the place of the system's dwmapi.dll: logs the window attributes set.
#include <windows.h>

#include "stand_in_log.h"

extern "C" __declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND, DWORD attribute, LPCVOID value,
                                                                      DWORD size) {
    if (size == sizeof(BOOL))
        StandInLog("dwm_attribute %lu %d", static_cast<unsigned long>(attribute), *static_cast<const BOOL*>(value));
    else
        StandInLog("dwm_attribute %lu size=%lu", static_cast<unsigned long>(attribute), static_cast<unsigned long>(size));
    return S_OK;
}
