#include "platform/shortcuts.hpp"

#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/digest.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "system_text.hpp"

namespace platform {

namespace {

base::Error system_failure(DWORD code, const std::filesystem::path& path) {
  return base::Error::io(windows_text::describe_code(code) + " (" + windows_text::narrow(path.native()) + ")");
}

// COM for the calling thread, for as long as the scope lives; a thread that already has it keeps it.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT result_;
};

// Little-endian fields of the shell link format, appended in file order.
class LinkBytes {
 public:
  void u16(std::uint16_t value) { bytes(&value, sizeof value); }
  void u32(std::uint32_t value) { bytes(&value, sizeof value); }
  void zeros(std::size_t count) { out_.append(count, '\0'); }
  void bytes(const void* data, std::size_t size) { out_.append(static_cast<const char*>(data), size); }
  // A counted string of the string data: its length in UTF-16 units, then the units, with no NUL.
  void counted(std::wstring_view text) {
    u16(static_cast<std::uint16_t>(text.size()));
    bytes(text.data(), text.size() * sizeof(wchar_t));
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

constexpr std::uint32_t has_target_item_list = 0x1;
constexpr std::uint32_t has_relative_path = 0x8;
constexpr std::uint32_t has_working_folder = 0x10;
constexpr std::uint32_t is_unicode = 0x80;
constexpr std::array<std::uint8_t, 16> shell_link_class = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                           0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// The link as the format lays it out: the header with the target's size and the normal attribute
// (its times left at zero), the shell's item list of the target, the relative path "./<name>" and
// the working folder. Nothing else is set: no arguments, icon, description or hot key.
std::string link_bytes(std::string_view item_list, std::uint32_t target_size, std::wstring_view relative_path,
                       std::wstring_view working_folder) {
  LinkBytes out;
  out.u32(0x4C);
  out.bytes(shell_link_class.data(), shell_link_class.size());
  out.u32(has_target_item_list | has_relative_path | has_working_folder | is_unicode);
  out.u32(FILE_ATTRIBUTE_NORMAL);
  out.zeros(3 * 8);  // creation, access and write times
  out.u32(target_size);
  out.u32(0);              // icon index
  out.u32(SW_SHOWNORMAL);  // show command
  out.u16(0);              // hot key
  out.zeros(2 + 4 + 4);    // reserved
  out.u16(static_cast<std::uint16_t>(item_list.size()));
  out.bytes(item_list.data(), item_list.size());
  out.counted(relative_path);
  out.counted(working_folder);
  out.u32(0);  // the end of the (empty) extra data
  return out.take();
}

// The shell's own item list for the file at `full_path`, terminator included.
base::Result<std::string> item_list_of(const std::wstring& full_path) {
  const ComScope com;
  PIDLIST_ABSOLUTE items = ILCreateFromPathW(full_path.c_str());
  if (!items) return base::fail(system_failure(ERROR_FILE_NOT_FOUND, full_path));
  std::string out(reinterpret_cast<const char*>(items), ILGetSize(items));
  ILFree(items);
  return out;
}

}  // namespace

std::string_view shortcut_suffix() { return ".lnk"; }

std::optional<std::filesystem::path> program_menu_folder() {
  auto roaming = roaming_data_folder();
  if (!roaming) return std::nullopt;
  return *roaming / L"Microsoft" / L"Windows" / L"Start Menu" / L"Programs";
}

base::Result<void> write_shortcut(const std::filesystem::path& file, const Shortcut& shortcut) {
  const std::wstring target = shortcut.target.wstring();
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(target.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return base::fail(system_failure(GetLastError(), shortcut.target));
    const bool fits = length < full.size();
    full.resize(fits ? length : length + 1);
    if (fits) break;
  }
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!GetFileAttributesExW(full.c_str(), GetFileExInfoStandard, &attributes))
    return base::fail(system_failure(GetLastError(), shortcut.target));
  const auto items = TRY(item_list_of(full));
  if (items.size() > UINT16_MAX) return base::fail(system_failure(ERROR_FILENAME_EXCED_RANGE, shortcut.target));
  const std::string bytes = link_bytes(items, attributes.nFileSizeLow, L"./" + shortcut.target.filename().wstring(),
                                       shortcut.target.parent_path().wstring());
  // Written beside the link and renamed over it, so that two installs at once each leave a whole one.
  std::filesystem::path sibling = file;
  sibling += L".part-" + std::to_wstring(process_id()) + L"-" + windows_text::wide(random_uuid().substr(0, 8));
  TRY_VOID(write_and_flush(sibling, bytes));
  if (const auto error = move_replacing(sibling, file)) {
    std::error_code ignored;
    std::filesystem::remove(sibling, ignored);
    return base::fail(base::Error::io(describe_error(error) + " (" + windows_text::narrow(file.native()) + ")"));
  }
  return {};
}

}  // namespace platform
