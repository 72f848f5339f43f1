// The host's engine-free helpers, run under Windows (or wine): prints one line per failed
// check and exits with the number of failures.
//   host_helpers_test <kolvane.exe>                   the checks
//   host_helpers_test spawn-surrogate <kolvane.exe>  starts it with a lone high surrogate
//                                                     as its second argument; its exit code

#include <windows.h>

#include <cstdio>
#include <string>

#include "check.h"
#include "host_utils.h"
#include "version_info.h"

namespace {

// Each row gives UTF-16 input and the exact UTF-8 expected. The rows pin two rules: a surrogate
// without its partner empties the whole result, not just the bad unit, and at most 32,767 units
// are converted, counted in UTF-16 and not in bytes.
void ConversionCases() {
    struct Case {
        const char* name;
        std::wstring input;
        std::string expected;
    };
    // Two UTF-16 units but four UTF-8 bytes. After 32,765 letters it ends exactly at unit 32,767
    // and is kept, giving 32,769 bytes; after 32,766 its second half would be unit 32,768, so both
    // halves go.
    const std::wstring pair = L"\xD83D\xDE8B";  // a tram
    const Case cases[] = {
        {"empty", L"", ""},
        {"ascii", L"Kolvane", "Kolvane"},
        {"umlaut and space", L"Stephansplatz \x00E4", "Stephansplatz \xC3\xA4"},
        {"pair", pair, "\xF0\x9F\x9A\x8B"},
        {"lone high surrogate", L"a\xD800" L"b", ""},
        {"lone low surrogate", L"\xDC00", ""},
        {"trailing high surrogate", L"ab\xD83D", ""},
        {"40,000 units keep 32,767", std::wstring(40000, L'x'), std::string(32767, 'x')},
        {"exactly 32,767", std::wstring(32767, L'y'), std::string(32767, 'y')},
        // The cut falls between the halves of the pair: it goes before the pair instead.
        {"pair at the cut stays whole", std::wstring(32766, L'z') + pair + L"zzz", std::string(32766, 'z')},
        {"pair before the cut", std::wstring(32765, L'z') + pair + L"zzz", std::string(32765, 'z') + "\xF0\x9F\x9A\x8B"},
        {"lone high surrogate at the cut", std::wstring(32766, L'z') + L"\xD800" L"zz", ""},
    };
    for (const Case& c : cases) Check(Utf16ToUtf8(c.input.c_str()) == c.expected, c.name);
    Check(Utf16ToUtf8(nullptr).empty(), "none");
}

void PathCases() {
    const std::wstring folder = ExecutableFolder();
    wchar_t own[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::wstring path(own, length);
    // The folder must be the direct parent of this test's own executable, without a trailing
    // backslash. For C:\t\a.exe the folder C:\t has 4 characters, the separator sits at index 4,
    // and the search from index 5 must find no further backslash.
    Check(!folder.empty() && path.rfind(folder + L"\\", 0) == 0 && path.find(L'\\', folder.size() + 1) == std::wstring::npos,
          "executable folder");
    const EngineProject project = ProjectInFolder(L"C:\\Program Files\\K");
    Check(project.assetsPath == L"C:\\Program Files\\K\\data\\assets", "assets path");
    Check(project.icuDataPath == L"C:\\Program Files\\K\\data\\icudtl.dat", "icu path");
    Check(project.modulePath == L"C:\\Program Files\\K\\data\\app.so", "module path");
    Check(project.entryPoint.empty() && project.arguments.empty(), "no entry point, no arguments");
    Check(project.options[0] == 0 && project.options[1] == 0 && project.options[2] == 0, "options");
    // An empty folder must not leave a leading backslash, because \data\app.so would start at the
    // root of the current drive.
    Check(ProjectInFolder(L"").modulePath == L"data\\app.so", "relative without a folder");
}

// The expected version is written out twice, as the text 1.0.9+15 and as packed numbers in the
// last check, so a new version of the executable needs both changed.
void VersionCases(const wchar_t* exe) {
    Check(VersionString(exe, L"CompanyName") == L"" KOLVANE_COMPANY_NAME_W, "company name");
    Check(VersionString(exe, L"ProductName") == L"" KOLVANE_PRODUCT_NAME_W, "product name");
    Check(VersionString(exe, L"FileVersion") == L"1.0.9+15", "file version");
    Check(VersionString(exe, L"OriginalFilename") == L"kolvane.exe", "original file name");
    Check(VersionString(exe, L"NoSuchString").empty(), "missing string");
    Check(VersionString(L"Z:\\no\\such\\file.exe", L"CompanyName").empty(), "missing file");
    // This program has no version block at all.
    Check(VersionString(L"", L"CompanyName").empty(), "no block");

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe, &handle);
    std::string block(size, '\0');
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT bytes = 0;
    // MAKELONG takes the low word first: MAKELONG(0, 1) stands for 1.0 and MAKELONG(15, 9) for
    // 9.15. The chain stops at the first failing call, so fixed is read only once it points into
    // block.
    Check(size && GetFileVersionInfoW(exe, 0, size, block.data()) &&
              VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &bytes) && fixed &&
              fixed->dwFileVersionMS == MAKELONG(0, 1) && fixed->dwFileVersionLS == MAKELONG(15, 9) &&
              fixed->dwProductVersionMS == MAKELONG(0, 1) && fixed->dwProductVersionLS == MAKELONG(15, 9),
          "fixed version 1.0.9.15");
}

int SpawnWithSurrogate(const wchar_t* exe) {
    // The quotes keep a path with spaces in one piece. CreateProcessW may write into the command
    // line, so it gets the string's own mutable buffer.
    std::wstring line = L"\"" + std::wstring(exe) + L"\" first \xD800 third";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("FAIL CreateProcessW %lu\n", GetLastError());
        return 100;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    // Stays 100 if the exit code can't be read, the same answer as for a process that did not
    // start.
    DWORD code = 100;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"spawn-surrogate") return SpawnWithSurrogate(argv[2]);
    if (argc != 2) {
        std::printf("usage: host_helpers_test <kolvane.exe>\n");
        // 100 is more than the number of checks here, so wrong usage can't be mistaken for a
        // failure count.
        return 100;
    }
    ConversionCases();
    PathCases();
    VersionCases(argv[1]);
    std::printf("%d failures\n", failures);
    return failures;
}
