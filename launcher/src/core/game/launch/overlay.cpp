#include "core/game/launch/overlay.hpp"

#include <chrono>
#include <map>
#include <mutex>

#include "core/game/launch/sessions.hpp"
#include "platform/child.hpp"

namespace core::game::launch {

namespace {

constexpr std::uint32_t smallest_game_width = 320;
constexpr std::uint32_t smallest_game_height = 240;

std::vector<unsigned long> all_game_processes() {
  std::vector<unsigned long> pids;
  for (const auto& [id, pid] : running_processes()) {
    const auto tree = platform::process_tree(pid);
    pids.insert(pids.end(), tree.begin(), tree.end());
  }
  return pids;
}

// The processor seconds each process had at the previous call, to tell the use since then.
struct CpuSamples {
  std::mutex mutex;
  std::chrono::steady_clock::time_point taken;
  std::map<unsigned long, double> seconds;
};

CpuSamples& samples() {
  static CpuSamples instance;
  return instance;
}

double cpu_percent_since_last_call(const std::map<unsigned long, double>& now_seconds) {
  auto& last = samples();
  std::lock_guard lock(last.mutex);
  const auto now = std::chrono::steady_clock::now();
  const double wall = std::chrono::duration<double>(now - last.taken).count();
  double used = 0;
  for (const auto& [pid, seconds] : now_seconds)
    if (const auto before = last.seconds.find(pid); before != last.seconds.end() && seconds >= before->second)
      used += seconds - before->second;
  const bool comparable = !last.seconds.empty() && wall > 0;
  last.taken = now;
  last.seconds = now_seconds;
  return comparable ? used / wall * 100.0 : 0.0;
}

}  // namespace

OverlayTargetRect overlay_target_rect() {
  if (const auto pids = all_game_processes(); !pids.empty()) {
    std::optional<platform::ScreenRect> largest;
    for (const auto& rect : platform::visible_windows_of(pids)) {
      if (rect.width < smallest_game_width || rect.height < smallest_game_height) continue;
      if (!largest || std::uint64_t(rect.width) * rect.height > std::uint64_t(largest->width) * largest->height)
        largest = rect;
    }
    if (largest) return {largest->x, largest->y, largest->width, largest->height, "game"};
  }
  if (const auto monitor = platform::primary_monitor())
    return {monitor->x, monitor->y, monitor->width, monitor->height, "monitor"};
  return {};
}

GameOverlayStats game_overlay_stats() {
  GameOverlayStats stats;
  for (const auto& id : running_instance_ids()) stats.instance_ids.push_back(id);
  stats.sessions = stats.instance_ids.size();
  std::map<unsigned long, double> seconds;
  std::uint64_t resident = 0;
  for (const auto pid : all_game_processes()) {
    const auto usage = platform::process_usage(pid);
    if (!usage) continue;
    stats.pids.push_back(static_cast<std::uint32_t>(pid));
    resident += usage->resident_bytes;
    seconds[pid] = usage->processor_seconds;
  }
  stats.memory_used_mb = static_cast<double>(resident) / (1024.0 * 1024.0);
  stats.cpu_percent_total = cpu_percent_since_last_call(seconds);
  return stats;
}

}  // namespace core::game::launch
