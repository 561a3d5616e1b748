/*
 * Writes, reads and removes uninstall entries in the current user's registry, with UTF-8 on the
 * caller's side and UTF-16 on the registry's. Opening creates the key if it is absent and gives an
 * object that owns the handle for setting values; reading and removing work from the key's name
 * alone. Failed writes carry the system's text, while a failed read is just an empty optional.
 */
#include "platform/uninstall_entries.hpp"

#include <windows.h>

#include <string>
#include <vector>

#include "system_text.hpp"

namespace platform {

namespace {

constexpr std::wstring_view uninstall_root = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

using windows_text::narrow;
using windows_text::wide;

std::string describe_status(LSTATUS status) { return windows_text::describe_code(static_cast<DWORD>(status)); }

std::wstring key_path(std::string_view key) { return std::wstring(uninstall_root) + wide(key); }

base::Result<void> checked(LSTATUS status) {
  if (status != ERROR_SUCCESS) return base::fail(base::Error::io(describe_status(status)));
  return {};
}

}  // namespace

// Owns the open handle. The key stays null when opening fails, and then there is nothing to close.
struct UninstallEntry::State {
  HKEY key = nullptr;
  ~State() {
    if (key) RegCloseKey(key);
  }
};

UninstallEntry::UninstallEntry(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Destroying the unique_ptr needs the complete State, so these are defaulted below its definition.
UninstallEntry::UninstallEntry(UninstallEntry&&) noexcept = default;
UninstallEntry& UninstallEntry::operator=(UninstallEntry&&) noexcept = default;
UninstallEntry::~UninstallEntry() = default;

base::Result<UninstallEntry> UninstallEntry::open(std::string_view key) {
  auto state = std::make_unique<State>();
  TRY_VOID(checked(RegCreateKeyExW(HKEY_CURRENT_USER, key_path(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_ALL_ACCESS, nullptr, &state->key, nullptr)));
  return UninstallEntry(std::move(state));
}

base::Result<void> UninstallEntry::set_text(std::string_view name, std::string_view value) {
  // For "1.2" this holds three units; with the NUL that makes four, so 8 bytes are written.
  const std::wstring text = wide(value);
  // The terminating NUL is part of a string value's data.
  const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return checked(
      RegSetValueExW(state_->key, wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes));
}

base::Result<void> UninstallEntry::set_number(std::string_view name, std::uint32_t value) {
  const DWORD number = value;
  return checked(RegSetValueExW(state_->key, wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                sizeof(number)));
}

std::optional<std::string> read_uninstall_text(std::string_view key, std::string_view name) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key_path(key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return std::nullopt;
  const std::wstring value_name = wide(name);
  std::vector<BYTE> buffer(512);
  DWORD type = 0;
  LSTATUS status = ERROR_MORE_DATA;
  while (status == ERROR_MORE_DATA) {
    // Goes in as the buffer's capacity and comes out as the value's length, so it is set anew each
    // turn. A 700-byte value overflows the first 512, the buffer grows to 702, and the second
    // query trims it to 700.
    auto size = static_cast<DWORD>(buffer.size());
    status = RegQueryValueExW(handle, value_name.c_str(), nullptr, &type, buffer.data(), &size);
    if (status == ERROR_MORE_DATA)
      buffer.resize(size + 2);
    else
      buffer.resize(size);
  }
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ)) return std::nullopt;
  // The stored data may lack a terminating NUL, so the length comes from the byte count. Only
  // trailing NULs are dropped: those between the strings of a REG_MULTI_SZ stay.
  std::wstring text(reinterpret_cast<const wchar_t*>(buffer.data()), buffer.size() / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return narrow(text);
}

base::Result<void> remove_uninstall_entry(std::string_view key) {
  const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, key_path(key).c_str());
  // An entry that is already gone counts as removed, so removal can be repeated.
  if (status == ERROR_FILE_NOT_FOUND) return {};
  return checked(status);
}

}  // namespace platform
