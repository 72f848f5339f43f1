/*
 * Formats each log line in memory and appends it with a single write to a file opened and closed
 * within the call, so callers share no handle and need no setup. A line that can't be formatted or
 * written is dropped silently. A separate helper reads other environment settings as UTF-8.
 */
#pragma once
// The stand-ins' shared log: one line per call, appended to the file that
// KOLVANE_STANDIN_LOG names (nothing when unset).

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

inline void StandInLog(const char* format, ...) {
    wchar_t path[1024];
    const DWORD length = GetEnvironmentVariableW(L"KOLVANE_STANDIN_LOG", path, 1024);
    if (length == 0 || length >= 1024) return;
    va_list arguments;
    va_start(arguments, format);
    // The first pass only measures. It uses up the argument list, so the list is started again for
    // the second pass.
    const int size = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (size < 0) return;
    std::string line(static_cast<size_t>(size) + 1, '\0');
    va_start(arguments, format);
    std::vsnprintf(line.data(), line.size(), format, arguments);
    va_end(arguments);
    line.back() = '\n';
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

// The value of an environment variable as UTF-8 ("" when unset).
inline std::string StandInSetting(const wchar_t* name) {
    wchar_t value[4096];
    const DWORD length = GetEnvironmentVariableW(name, value, 4096);
    if (length == 0 || length >= 4096) return {};
    // One UTF-16 unit needs at most 3 bytes in UTF-8 (a surrogate pair takes 4 for two units), so
    // the result always fits.
    std::string result(static_cast<size_t>(length) * 3, '\0');
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, value, static_cast<int>(length), result.data(), int(result.size()), nullptr, nullptr);
    result.resize(size > 0 ? size : 0);
    return result;
}
