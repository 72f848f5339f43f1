#pragma once
// Reads the strings of an executable's version block; the module names its per-user
// folders after two of them.

#include <string>

// The string `name` ("CompanyName", "ProductName", ...) of the version block of the file
// at `path` (empty: the running executable), from the block's first translation; "" when
// it is missing.
std::wstring VersionString(const std::wstring& path, const wchar_t* name);
