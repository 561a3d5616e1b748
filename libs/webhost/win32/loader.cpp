#include "loader.hpp"

#include <string_view>
#include <system_error>

#include "base/files.hpp"
#include "platform/digest.hpp"
#include "wide.hpp"

namespace webhost::win32 {

namespace {

base::Result<std::string_view> embedded_loader() {
  const auto instance = GetModuleHandleW(nullptr);
  const auto found = FindResourceW(instance, view_loader_resource, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  const auto loaded = found ? LoadResource(instance, found) : nullptr;
  const auto* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!bytes) return base::fail(base::Error::message("this program carries no browser view loader"));
  return std::string_view(bytes, SizeofResource(instance, found));
}

constexpr std::wstring_view loader_stem = L"WebView2Loader";

// Loaders that other versions of ours wrote. One that a running program still has loaded stays, as
// Windows keeps a loaded library from going.
void remove_other_loaders(const std::filesystem::path& folder, const std::filesystem::path& kept) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const auto name = entry.path().filename().wstring();
    if (entry.path() == kept || !name.starts_with(loader_stem) || !name.ends_with(L".dll")) continue;
    DeleteFileW(entry.path().wstring().c_str());
  }
}

}  // namespace

base::Result<std::filesystem::path> write_view_loader(const std::filesystem::path& folder, std::string_view bytes) {
  // Named by what it holds: a running older program may have its own loaded, which cannot be replaced,
  // and a new one goes beside it.
  const auto digest = platform::digest_hex(platform::DigestKind::sha256, bytes).substr(0, 16);
  const auto target = folder / (std::wstring(loader_stem) + L"-" + platform::windows::to_wide(digest) + L".dll");
  std::error_code error;
  if (std::filesystem::file_size(target, error) == bytes.size() && !error) return target;
  TRY_VOID(base::create_folders(folder));
  TRY_VOID(place_view_loader(target, bytes));
  remove_other_loaders(folder, target);
  return target;
}

base::Result<void> place_view_loader(const std::filesystem::path& target, std::string_view bytes) {
  auto written = base::replace_file(target, bytes);
  if (written) return {};
  // Another program of ours, started at the same moment, wrote the same loader first and has it loaded,
  // so it cannot be replaced: its file, byte for byte ours, serves.
  const auto there = base::read_file(target);
  if (there && *there == bytes) return {};
  return written;
}

base::Result<HMODULE> load_view_loader(const std::filesystem::path& folder) {
  const auto bytes = TRY(embedded_loader());
  const auto target = TRY(write_view_loader(folder, bytes));
  const auto module = LoadLibraryW(target.wstring().c_str());
  if (!module)
    return base::fail(base::Error::message("the browser view's loader could not be loaded: " +
                                           platform::windows::error_text(GetLastError())));
  return module;
}

}  // namespace webhost::win32
