#include "loader.hpp"

#include <string_view>

#include "base/files.hpp"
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

}  // namespace

base::Result<HMODULE> load_view_loader(const std::filesystem::path& folder) {
  const auto bytes = TRY(embedded_loader());
  const auto target = folder / "WebView2Loader.dll";
  // A loader already written by this version is used as it is; another program of ours may have it loaded.
  std::error_code error;
  if (std::filesystem::file_size(target, error) != bytes.size() || error) {
    TRY_VOID(base::create_folders(folder));
    TRY_VOID(base::replace_file(target, bytes));
  }
  const auto module = LoadLibraryW(target.wstring().c_str());
  if (!module)
    return base::fail(base::Error::message("the browser view's loader could not be loaded: " +
                                           platform::windows::error_text(GetLastError())));
  return module;
}

}  // namespace webhost::win32
