/*
 * Prepares what the Windows host needs before its engine starts: the arguments as UTF-8 and the
 * paths of the module's files. Each helper reports failure by an empty result, and ProjectInFolder
 * turns an empty folder into a relative path, so its caller need not check.
 */
#include "host_utils.h"

#include <windows.h>
#include <shellapi.h>

namespace {
// The longest text the conversion takes, in UTF-16 units.
constexpr int kMaxUnits = 32767;
}  // namespace

std::string Utf16ToUtf8(const wchar_t* text) {
    if (!text) return {};
    int units = 0;
    while (units < kMaxUnits && text[units] != L'\0') ++units;
    // A cut between the halves of a pair would make valid text invalid: cut before the pair.
    if (units == kMaxUnits && text[units] != L'\0' && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF &&
        text[units] >= 0xDC00 && text[units] <= 0xDFFF)
        --units;
    if (units == 0) return {};
    // The first call only measures. The explicit length keeps the terminator out of the count, and
    // the flag makes a lone surrogate fail instead of being replaced.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string result(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, result.data(), size, nullptr, nullptr) !=
        size)
        return {};
    return result;
}

std::vector<std::string> CommandLineArgumentsUtf8() {
    int count = 0;
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split) return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Utf16ToUtf8(split[i]));
    // The array and its strings are one block, freed only after each string has been converted.
    LocalFree(split);
    return arguments;
}

std::wstring ExecutableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A truncated path returns the full buffer size, so only a smaller length proves that it
        // fitted. The buffer doubles from 260 up to 33,280 units before the search gives up.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

EngineProject ProjectInFolder(const std::wstring& folder) {
    const std::wstring data = folder.empty() ? std::wstring(L"data") : folder + L"\\data";
    // Entry point, arguments and options keep their defaults; the caller fills in the arguments.
    EngineProject project;
    project.assetsPath = data + L"\\assets";
    project.icuDataPath = data + L"\\icudtl.dat";
    project.modulePath = data + L"\\app.so";
    return project;
}
