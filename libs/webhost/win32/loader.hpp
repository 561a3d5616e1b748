#pragma once
// The browser view's loader library travels inside the program as a resource, so that the program
// stays one file; it is written out beside the view's profile and loaded from there.

#include <windows.h>

#include <filesystem>
#include <string_view>

#include "base/result.hpp"

namespace webhost::win32 {

// The resource's name, as the program's resource script declares it.
inline constexpr wchar_t view_loader_resource[] = L"PELLISAR_VIEW_LOADER";

base::Result<HMODULE> load_view_loader(const std::filesystem::path& folder);
// Writes `bytes` into `folder` under a name of their own, unless they are there already; gives the file.
base::Result<std::filesystem::path> write_view_loader(const std::filesystem::path& folder, std::string_view bytes);
// Writes `bytes` to `target` through a sibling of this process's own, or takes the file there when it
// already holds exactly those bytes and cannot be replaced.
base::Result<void> place_view_loader(const std::filesystem::path& target, std::string_view bytes);

}  // namespace webhost::win32
