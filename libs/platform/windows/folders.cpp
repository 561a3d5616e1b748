#include "platform/folders.hpp"

#include <windows.h>
// windows.h first: the other system headers need its types.

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/system.hpp"
#include "wide.hpp"

namespace platform {

namespace {

// Asked without flags: a folder the system knows but that is not there counts as unknown, and the home
// folder stands in for it. A folder whose registry value names an unset variable comes back
// unexpanded, as a relative path, and counts as unknown too.
std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(id, 0, nullptr, &path);
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(result) && path != nullptr) folder.emplace(path);
  ::CoTaskMemFree(path);
  if (folder && !folder->is_absolute()) return std::nullopt;
  return folder;
}

}  // namespace

std::optional<std::filesystem::path> local_data_folder() { return known_folder(FOLDERID_LocalAppData); }
std::optional<std::filesystem::path> roaming_data_folder() { return known_folder(FOLDERID_RoamingAppData); }
std::optional<std::filesystem::path> home_folder() { return known_folder(FOLDERID_Profile); }
std::optional<std::filesystem::path> state_folder() { return known_folder(FOLDERID_LocalAppData); }
std::optional<std::filesystem::path> desktop_folder() { return known_folder(FOLDERID_Desktop); }

std::vector<std::optional<std::filesystem::path>> program_folder_bases() {
  std::vector<std::optional<std::filesystem::path>> out;
  for (const std::string_view name : {"LOCALAPPDATA", "APPDATA"}) {
    const auto value = environment(name);
    out.push_back(value ? std::optional(std::filesystem::path(windows::to_wide(*value))) : std::nullopt);
  }
  out.emplace_back(L"C:\\Program Files");
  return out;
}

std::filesystem::path executable_path(std::error_code& error) {
  error.clear();
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      error = windows::win32_error(::GetLastError());
      return {};
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path executable_path() {
  std::error_code ignored;
  return executable_path(ignored);
}

}  // namespace platform
