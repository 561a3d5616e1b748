#pragma once
// What the in-game overlay shows and where it sits, over the process trees of the running games.
// Both are asked for several times a second, so neither waits for anything.

#include <cstdint>
#include <string>
#include <vector>

#include "base/record.hpp"

namespace core::game::launch {

struct OverlayTargetRect {
  std::int64_t x = 0;  // signed 32-bit on screen
  std::int64_t y = 0;
  std::uint32_t width = 1280;
  std::uint32_t height = 720;
  std::string source = "fallback";  // "game", "monitor" or "fallback"

  static constexpr std::string_view record_name = "OverlayTargetRect";
  static constexpr auto fields() {
    using R = OverlayTargetRect;
    using base::field;
    return std::tuple{field("x", &R::x), field("y", &R::y), field("width", &R::width), field("height", &R::height),
                      field("source", &R::source)};
  }
};

struct GameOverlayStats {
  std::uint64_t sessions = 0;
  std::vector<std::string> instance_ids;
  double memory_used_mb = 0;
  double cpu_percent_total = 0;
  std::vector<std::uint32_t> pids;

  static constexpr std::string_view record_name = "GameOverlayStats";
  static constexpr auto fields() {
    using R = GameOverlayStats;
    using base::field;
    return std::tuple{field("sessions", &R::sessions), field("instance_ids", &R::instance_ids),
                      field("memory_used_mb", &R::memory_used_mb), field("cpu_percent_total", &R::cpu_percent_total),
                      field("pids", &R::pids)};
  }
};

OverlayTargetRect overlay_target_rect();
// Processor use is measured between two calls: the first call after a quiet time tells 0.
GameOverlayStats game_overlay_stats();

}  // namespace core::game::launch
