#include "platform/process.hpp"

#include <windows.h>
// windows.h first: the other system headers need its types.

#include <objbase.h>
#include <shellapi.h>

#include <optional>
#include <vector>

#include "spawn.hpp"
#include "wide.hpp"

namespace platform {

namespace {

// A child that stays ours shares our standard streams, and only them.
class InheritedStreams {
 public:
  InheritedStreams() {
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      HANDLE own = ::GetStdHandle(which);
      HANDLE copy = nullptr;
      const bool usable =
          own != nullptr && own != INVALID_HANDLE_VALUE &&
          ::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
      streams_.push_back(usable ? copy : nullptr);
    }
  }
  ~InheritedStreams() {
    for (HANDLE handle : streams_)
      if (handle) ::CloseHandle(handle);
  }
  InheritedStreams(const InheritedStreams&) = delete;
  InheritedStreams& operator=(const InheritedStreams&) = delete;

  void hand_to(windows::SpawnOptions& options) const {
    options.input = streams_[0];
    options.output = streams_[1];
    options.errors = streams_[2];
  }

 private:
  std::vector<HANDLE> streams_;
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
  windows::SpawnOptions how{.working_folder = options.working_folder};
  std::optional<InheritedStreams> streams;
  if (options.detached) {
    how.flags = CREATE_NEW_PROCESS_GROUP;
  } else {
    streams.emplace();
    streams->hand_to(how);
  }
  const auto started = TRY(windows::spawn(program, arguments, how));
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return Started{static_cast<long>(started.dwProcessId)};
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

// ShellExecuteEx tells a refusal as it returns.
base::Result<void> open_with_system_telling_refusal(const std::string& target) { return open_with_system(target); }

}  // namespace platform
