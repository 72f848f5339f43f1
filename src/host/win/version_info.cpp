/*
 * Loads a file's whole version block into memory, takes the language and code page of its first
 * translation and builds from them the path of the wanted string. Each step that fails ends in an
 * empty string, so a caller can't tell a missing file from a missing entry.
 */
#include "version_info.h"

#include <windows.h>

#include <cstdio>
#include <vector>

std::wstring VersionString(const std::wstring& path, const wchar_t* name) {
    std::wstring file = path;
    if (file.empty()) {
        wchar_t own[MAX_PATH * 4];
        const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH * 4);
        // A length that fills the buffer means the path was cut off, which counts as a failure.
        if (length == 0 || length >= MAX_PATH * 4) return {};
        file.assign(own, length);
    }
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0) return {};
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return {};
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT translationBytes = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &translationBytes) ||
        translationBytes < sizeof(Translation))
        return {};
    wchar_t query[128];
    // Both numbers are padded to four hexadecimal digits: 0x0409 and 0x04b0 give
    // \StringFileInfo\040904b0\CompanyName.
    std::swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language,
                  translations[0].codePage, name);
    wchar_t* value = nullptr;
    UINT units = 0;
    if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&value), &units) || !value || units == 0)
        return {};
    // value points into block, so the text is copied out before block goes. The length can include
    // the terminator, which is stripped next.
    std::wstring result(value, units);
    while (!result.empty() && result.back() == L'\0') result.pop_back();
    return result;
}
