#include <windows.h>
// windows.h first: the other system headers need its types.
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <map>

#include "platform/child.hpp"

namespace platform {

std::vector<unsigned long> process_tree(unsigned long root) {
  std::multimap<unsigned long, unsigned long> children;
  bool root_found = false;
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (bool more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
      if (entry.th32ProcessID == root) root_found = true;
      // A parent id may outlive its process and be reused, so a process is never its own child.
      if (entry.th32ParentProcessID != entry.th32ProcessID)
        children.emplace(entry.th32ParentProcessID, entry.th32ProcessID);
    }
    ::CloseHandle(snapshot);
  }
  std::vector<unsigned long> tree;
  if (!root_found) return tree;
  tree.push_back(root);
  for (std::size_t next = 0; next < tree.size(); ++next) {
    const auto [first, last] = children.equal_range(tree[next]);
    for (auto child = first; child != last; ++child)
      if (std::ranges::find(tree, child->second) == tree.end()) tree.push_back(child->second);
  }
  return tree;
}

std::optional<ProcessUsage> process_usage(unsigned long pid) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!process) return std::nullopt;
  PROCESS_MEMORY_COUNTERS memory{};
  FILETIME created{}, ended{}, kernel{}, user{};
  const bool measured = ::GetProcessMemoryInfo(process, &memory, sizeof(memory)) &&
                        ::GetProcessTimes(process, &created, &ended, &kernel, &user);
  ::CloseHandle(process);
  if (!measured) return std::nullopt;
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  // File times count in units of 100 ns.
  return ProcessUsage{memory.WorkingSetSize, static_cast<double>(ticks(kernel) + ticks(user)) / 1e7};
}

namespace {

struct WindowSearch {
  const std::vector<unsigned long>* pids;
  std::vector<ScreenRect> rects;
};

BOOL CALLBACK visit_window(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (std::ranges::find(*search.pids, owner) == search.pids->end()) return TRUE;
  if (!::IsWindowVisible(window) || ::IsIconic(window)) return TRUE;
  RECT rect{};
  if (!::GetWindowRect(window, &rect) || rect.right <= rect.left || rect.bottom <= rect.top) return TRUE;
  search.rects.push_back({rect.left, rect.top, static_cast<std::uint32_t>(rect.right - rect.left),
                          static_cast<std::uint32_t>(rect.bottom - rect.top)});
  return TRUE;
}

}  // namespace

std::vector<ScreenRect> visible_windows_of(const std::vector<unsigned long>& pids) {
  WindowSearch search{&pids, {}};
  ::EnumWindows(visit_window, reinterpret_cast<LPARAM>(&search));
  return search.rects;
}

std::optional<ScreenRect> primary_monitor() {
  const HMONITOR monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!monitor || !::GetMonitorInfoW(monitor, &info)) return std::nullopt;
  const auto& rect = info.rcMonitor;
  return ScreenRect{rect.left, rect.top, static_cast<std::uint32_t>(rect.right - rect.left),
                    static_cast<std::uint32_t>(rect.bottom - rect.top)};
}

}  // namespace platform
