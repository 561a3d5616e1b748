#include "platform/shortcuts.hpp"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include <string>

#include "platform/folders.hpp"
#include "system_text.hpp"

namespace platform {

namespace {

std::string describe_result(HRESULT result) { return windows_text::describe_code(static_cast<DWORD>(result)); }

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
