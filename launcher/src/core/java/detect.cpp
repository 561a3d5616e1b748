#include "core/java/detect.hpp"

#include <charconv>
#include <chrono>

#include <fmt/format.h>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "config/settings.hpp"
#include "core/java/runtime_folder.hpp"
#include "core/java/runtimes.hpp"
#include "platform/process.hpp"

namespace core::java {

namespace {

// A wrong program chosen as the global Java may never end; it then counts as no runtime.
constexpr auto probe_time_limit = std::chrono::seconds(20);
// "java -version" says what it is in a few short lines, after a line or two about options it picked
// up; a program that says more is not one, and its flood is not kept.
constexpr std::size_t probe_kept_bytes = 16 * 1024;

std::optional<std::uint32_t> to_major(std::string_view digits) {
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> major_in_line(std::string_view line) {
  constexpr std::string_view marker = "version \"";
  const auto start = line.find(marker);
  if (start == std::string_view::npos) return std::nullopt;
  const auto rest = line.substr(start + marker.size());
  const auto close = rest.find('"');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view value = rest.substr(0, close);
  // Up to Java 8 the major version followed "1."; since 9 it comes first.
  if (value.starts_with("1.")) return to_major(value.substr(2, value.substr(2).find_first_of(".-_")));
  return to_major(value.substr(0, value.find_first_of(".-+")));
}

void add_detected(std::vector<DetectedJavaRuntime>& found, const fs::path& folder, const std::string& label_name) {
  const auto executable = find_java_binary(folder);
  if (!executable) return;
  if (const auto major = java_major_version(*executable))
    found.push_back({*executable, *major, fmt::format("{} (Java {})", label_name, *major)});
}

std::vector<fs::path> subfolders(const fs::path& folder) {
  std::vector<fs::path> folders;
  std::error_code error;
  for (fs::directory_iterator listing(folder, error), end; !error && listing != end; listing.increment(error)) {
    std::error_code ignored;
    if (fs::is_directory(listing->path(), ignored)) folders.push_back(listing->path());
  }
  return folders;
}

}  // namespace

std::optional<std::uint32_t> parse_java_version_output(std::string_view text) {
  for (auto line : base::split(text, '\n')) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find("version \"") == std::string_view::npos) continue;
    return major_in_line(line);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> java_major_version(const std::string& executable) {
  const auto finished =
      platform::run_program(base::to_path(executable), {"-version"}, probe_time_limit, probe_kept_bytes);
  if (!finished || finished->timed_out) return std::nullopt;
  if (auto major = parse_java_version_output(base::to_valid_utf8(finished->errors))) return major;
  return parse_java_version_output(base::to_valid_utf8(finished->output));
}

std::vector<DetectedJavaRuntime> list_detected_java_runtimes() {
  std::vector<DetectedJavaRuntime> found;
  for (const auto& folder : subfolders(java_folder())) {
    const std::string name = base::to_text(folder.filename());
    if (name == "runtimes") {
      for (const auto& build : subfolders(folder))
        add_detected(found, build, "runtimes/" + base::to_text(build.filename()));
    } else if (name.starts_with("java-")) {
      add_detected(found, folder, name);
    }
  }
  const auto settings = config::load_launcher_settings();
  if (!settings) return found;
  const std::string global(base::trim(settings->custom_java_path));
  if (global.empty()) return found;
  const auto major = java_major_version(global);
  const bool listed = std::ranges::any_of(found, [&](const auto& runtime) { return runtime.path == global; });
  if (major && !listed) found.push_back({global, *major, fmt::format("Глобальный путь (Java {})", *major)});
  return found;
}

base::Result<void> set_java_default_for_major(std::uint32_t major, const std::optional<std::string>& folder) {
  std::optional<std::string> value;
  if (folder) {
    value = std::string(base::trim(*folder));
    if (value->empty() || value->find("..") != std::string::npos)
      return base::fail(base::Error::message("Некорректный подкаталог"));
  }
  TRY_VOID(config::edit_launcher_settings([&](config::LauncherSettings& settings) {
    if (value)
      settings.java_major_default_subdir[std::to_string(major)] = *value;
    else
      settings.java_major_default_subdir.erase(std::to_string(major));
  }));
  return {};
}

}  // namespace core::java
