#pragma once
// The host's helpers that need no engine: text conversion, the command line, the
// executable's folder and the engine's file description.

#include <string>
#include <vector>

// UTF-8 of `text` (up to its terminator, at most 32,767 units); "" for none or for text
// that is not valid UTF-16.
std::string Utf16ToUtf8(const wchar_t* text);

// The process's arguments after the program name, as UTF-8; one that cannot be converted
// stays in its place as "".
std::vector<std::string> CommandLineArgumentsUtf8();

// The folder holding the running executable, without a trailing backslash; "" when the
// system cannot tell.
std::wstring ExecutableFolder();

// Where the engine finds its files, and what it is started with.
struct EngineProject {
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring modulePath;
    std::string entryPoint;
    std::vector<std::string> arguments;
    int options[3] = {0, 0, 0};
};

// The project of the files in "<folder>\data"; a relative "data" when `folder` is empty.
EngineProject ProjectInFolder(const std::wstring& folder);
