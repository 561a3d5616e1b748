#pragma once
// Starting a program from an argument list with CreateProcessW, the one way every facility here starts
// one: without a console window, and handing the child only the handles it is meant to have.

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace platform::windows {

struct SpawnOptions {
  std::filesystem::path working_folder;  // empty: ours
  // Inheritable handles that become the child's standard streams; with none at all it gets no streams.
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE errors = nullptr;
  const wchar_t* environment = nullptr;  // a block of UTF-16 variables; null: ours
  DWORD flags = 0;                       // beyond CREATE_NO_WINDOW
  // Outside our job, so that the child outlives us; where the job forbids that, inside it.
  bool leave_job = false;
};

// The started process; the caller closes both of its handles.
base::Result<PROCESS_INFORMATION> spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                        const SpawnOptions& options = {});

// A pipe whose write end alone may be inherited.
bool make_pipe(HANDLE& read_end, HANDLE& write_end);

// The last system error, naming the program.
base::Error start_failure(const std::filesystem::path& program);

}  // namespace platform::windows
