#include "platform/shortcuts.hpp"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include <string>

#include "platform/folders.hpp"

namespace platform {

namespace {

std::string describe_result(HRESULT result) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length ? std::wstring(buffer, length) : L"HRESULT " + std::to_wstring(result);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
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

template <typename T>
struct Released {
  T* pointer = nullptr;
  ~Released() {
    if (pointer) pointer->Release();
  }
};

}  // namespace

std::string_view shortcut_suffix() { return ".lnk"; }

std::optional<std::filesystem::path> program_menu_folder() {
  auto roaming = roaming_data_folder();
  if (!roaming) return std::nullopt;
  return *roaming / L"Microsoft" / L"Windows" / L"Start Menu" / L"Programs";
}

base::Result<void> write_shortcut(const std::filesystem::path& file, const Shortcut& shortcut) {
  const ComScope com;
  Released<IShellLinkW> link;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&link.pointer));
  if (FAILED(result)) return base::fail(base::Error::io(describe_result(result)));
  const std::wstring target = shortcut.target.wstring();
  const std::wstring folder = shortcut.target.parent_path().wstring();
  if (FAILED(result = link.pointer->SetPath(target.c_str())) ||
      FAILED(result = link.pointer->SetWorkingDirectory(folder.c_str())))
    return base::fail(base::Error::io(describe_result(result)));
  Released<IPersistFile> persist;
  result = link.pointer->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist.pointer));
  if (FAILED(result)) return base::fail(base::Error::io(describe_result(result)));
  if (FAILED(result = persist.pointer->Save(file.wstring().c_str(), TRUE)))
    return base::fail(base::Error::io(describe_result(result) + " (" + file.string() + ")"));
  return {};
}

}  // namespace platform
