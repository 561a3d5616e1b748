#pragma once
// The runtimes the launcher can see, the major version each one is, and the per-major defaults.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/record.hpp"
#include "base/result.hpp"

namespace core::java {

// The major version in the first line of `text` that names one (`version "17.0.2"`, `version
// "1.8.0_292"`), so a notice printed before the banner does not hide the runtime.
std::optional<std::uint32_t> parse_java_version_output(std::string_view text);

// Runs the executable with -version and reads its banner, from standard error first.
std::optional<std::uint32_t> java_major_version(const std::string& executable);

struct DetectedJavaRuntime {
  std::string path;
  std::uint32_t major = 0;
  std::string label;

  static constexpr std::string_view record_name = "DetectedJavaRuntime";
  static constexpr auto fields() {
    using R = DetectedJavaRuntime;
    return std::tuple{base::field("path", &R::path), base::field("major", &R::major), base::field("label", &R::label)};
  }
};

// The launcher's own runtimes (java-N and the chosen builds) and the global path of the settings, each
// with its probed major version; those that do not answer with a version are left out.
std::vector<DetectedJavaRuntime> list_detected_java_runtimes();

// Stores `folder` (relative to the java folder) as the default runtime of `major`, or removes the
// default when there is none.
base::Result<void> set_java_default_for_major(std::uint32_t major, const std::optional<std::string>& folder);

}  // namespace core::java
