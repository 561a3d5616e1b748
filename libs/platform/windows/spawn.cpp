#include "spawn.hpp"

#include <optional>

#include "command_line.hpp"
#include "wide.hpp"

namespace platform::windows {

namespace {

// Only the listed handles reach the child, whatever else of ours is inheritable.
class HandleList {
 public:
  explicit HandleList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return;
    attributes_ = attributes;
    if (!::UpdateProcThreadAttribute(attributes_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      ::DeleteProcThreadAttributeList(attributes_);
      attributes_ = nullptr;
    }
  }
  ~HandleList() {
    if (attributes_) ::DeleteProcThreadAttributeList(attributes_);
  }
  HandleList(const HandleList&) = delete;
  HandleList& operator=(const HandleList&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST attributes() const { return attributes_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST attributes_ = nullptr;
};

}  // namespace

base::Error start_failure(const std::filesystem::path& program) {
  return base::Error::io(error_text(::GetLastError()) + " (" + to_utf8(program.native()) + ")");
}

bool make_pipe(HANDLE& read_end, HANDLE& write_end) {
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!::CreatePipe(&read_end, &write_end, &security, 0)) return false;
  return ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0) != 0;
}

base::Result<PROCESS_INFORMATION> spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                        const SpawnOptions& options) {
  std::vector<HANDLE> inherited;
  for (const HANDLE stream : {options.input, options.output, options.errors})
    if (stream != nullptr && stream != INVALID_HANDLE_VALUE) inherited.push_back(stream);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup.StartupInfo);
  DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | options.flags;
  std::optional<HandleList> list;
  if (!inherited.empty()) {
    list.emplace(inherited);
    if (!list->attributes()) return base::fail(start_failure(program));
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = options.input;
    startup.StartupInfo.hStdOutput = options.output;
    startup.StartupInfo.hStdError = options.errors;
    startup.lpAttributeList = list->attributes();
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }

  auto line = command_line(program, arguments);
  auto* environment = const_cast<wchar_t*>(options.environment);
  const auto folder = options.working_folder.native();
  const auto create = [&](DWORD chosen, PROCESS_INFORMATION& started) {
    return ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, !inherited.empty(), chosen, environment,
                            folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &started) != 0;
  };
  PROCESS_INFORMATION started{};
  bool created = create(options.leave_job ? flags | CREATE_BREAKAWAY_FROM_JOB : flags, started);
  if (!created && options.leave_job && ::GetLastError() == ERROR_ACCESS_DENIED) created = create(flags, started);
  if (!created) return base::fail(start_failure(program));
  return started;
}

}  // namespace platform::windows
