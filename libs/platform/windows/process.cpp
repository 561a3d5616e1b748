#include "platform/process.hpp"

#include <windows.h>
// windows.h first: the other system headers need its types.

#include <objbase.h>
#include <shellapi.h>

#include <optional>

#include "command_line.hpp"
#include "wide.hpp"

namespace platform {

namespace {

base::Error start_error(const std::filesystem::path& program) {
  return base::Error::io(windows::error_text(::GetLastError()) + " (" + windows::to_utf8(program.native()) + ")");
}

// A child that stays ours shares our standard streams, and only them: every other inheritable handle of this
// process stays out of it.
class InheritedStreams {
 public:
  InheritedStreams() {
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      HANDLE own = ::GetStdHandle(which);
      HANDLE copy = nullptr;
      const bool usable =
          own != nullptr && own != INVALID_HANDLE_VALUE &&
          ::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
      if (usable) handles_.push_back(copy);
      streams_.push_back(usable ? copy : nullptr);
    }
  }
  ~InheritedStreams() {
    for (HANDLE handle : handles_) ::CloseHandle(handle);
    if (attributes_ != nullptr) ::DeleteProcThreadAttributeList(attributes_);
  }
  InheritedStreams(const InheritedStreams&) = delete;
  InheritedStreams& operator=(const InheritedStreams&) = delete;

  bool any() const { return !handles_.empty(); }

  bool fill(STARTUPINFOEXW& startup) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    attributes_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(attributes_, 1, 0, &size)) {
      attributes_ = nullptr;
      return false;
    }
    if (!::UpdateProcThreadAttribute(attributes_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr))
      return false;
    startup.StartupInfo.cb = sizeof(startup);
    startup.lpAttributeList = attributes_;
    startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = streams_[0];
    startup.StartupInfo.hStdOutput = streams_[1];
    startup.StartupInfo.hStdError = streams_[2];
    return true;
  }

 private:
  std::vector<HANDLE> handles_;
  std::vector<HANDLE> streams_;
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST attributes_ = nullptr;
};

// The shell may hand the target to a COM server, which wants this thread in an apartment.
class ComApartment {
 public:
  ComApartment() : entered_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComApartment() {
    if (entered_) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool entered_;
};

}  // namespace

base::Result<Started> start_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                    const StartOptions& options) {
  std::wstring line = windows::command_line(program, arguments);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup.StartupInfo);
  DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
  std::optional<InheritedStreams> streams;
  if (options.detached) {
    flags |= CREATE_NEW_PROCESS_GROUP;
  } else {
    streams.emplace();
  }
  const bool inherit = streams && streams->any();
  if (inherit) {
    if (!streams->fill(startup)) return base::fail(start_error(program));
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  const wchar_t* folder = options.working_folder.empty() ? nullptr : options.working_folder.c_str();
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, flags, nullptr, folder, &startup.StartupInfo,
                        &process))
    return base::fail(start_error(program));
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return Started{static_cast<long>(process.dwProcessId)};
}

base::Result<void> open_with_system(const std::string& target) {
  const ComApartment apartment;
  const std::wstring wide = windows::to_wide(target);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = wide.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&info))
    return base::fail(base::Error::io(windows::error_text(::GetLastError()) + " (" + target + ")"));
  return {};
}

}  // namespace platform
