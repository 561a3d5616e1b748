/*
 * Turns UTF-8 text into filesystem paths and back, and decides whether a name or relative path
 * given as text may become a path below a root. contained_join splits at both kinds of slash and
 * holds the components to the same name rules as is_plain_name. These rules apply on every system,
 * so a name that Windows would misread is refused elsewhere too.
 */
#include "base/paths.hpp"

#include <array>

#include "base/text.hpp"

namespace base {

fs::path to_path(std::string_view utf8) {
  const std::string valid = to_valid_utf8(utf8);
  // char8_t marks the bytes as UTF-8; a plain std::string would be read in the system's own narrow
  // encoding.
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(valid.data()), valid.size()));
}

namespace {

// Each system keeps only one of these two path encodings.
[[maybe_unused]] std::string native_text(const std::string& native) { return to_valid_utf8(native); }

[[maybe_unused]] std::string native_text(const std::wstring& native) { return from_wide(native); }

}  // namespace

std::string to_text(const fs::path& path) { return native_text(path.native()); }

namespace {

bool is_device_name(std::string_view component) {
  // CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on Windows, also with an extension.
  std::string stem = ascii_lower(component.substr(0, component.find('.')));
  while (!stem.empty() && (stem.back() == ' ')) stem.pop_back();
  static constexpr std::array<std::string_view, 4> plain = {"con", "prn", "aux", "nul"};
  for (const auto name : plain)
    if (stem == name) return true;
  if (stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9')
    return true;
  return false;
}

// Expects a single component and does not look for slashes: is_plain_name tests for them itself,
// and contained_join has already split at them.
bool is_safe_component(std::string_view component) {
  if (component.empty()) return false;
  // The explicit length 2 keeps the NUL in the search set. On Windows a colon can introduce a
  // drive or a stream.
  if (component.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos) return false;
  if (component.find_first_not_of(". ") == std::string_view::npos) return false;
  // Windows drops the dots and blanks that end a name, so "Same." would reach the folder "Same".
  if (component.back() == '.' || component.back() == ' ') return false;
  if (is_device_name(component)) return false;
  for (const char c : component)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

}  // namespace

bool is_plain_name(std::string_view name) {
  return is_safe_component(name) && name.find_first_of("/\\") == std::string_view::npos;
}

Result<fs::path> contained_join(const fs::path& root, std::string_view relative) {
  if (relative.empty()) return fail(Error::custom("Пустой путь"));
  if (relative.front() == '/' || relative.front() == '\\')
    return fail(Error::custom("Абсолютный путь недопустим: " + std::string(relative)));
  fs::path joined = root;
  bool any = false;
  std::size_t start = 0;
  // i runs one past the last character so that the final component is handled too: "a//./b" adds a
  // and b, while "a/../b" fails as a whole.
  for (std::size_t i = 0; i <= relative.size(); ++i) {
    if (i < relative.size() && relative[i] != '/' && relative[i] != '\\') continue;
    const std::string_view component = relative.substr(start, i - start);
    start = i + 1;
    if (component.empty() || component == ".") continue;
    if (!is_safe_component(component)) return fail(Error::custom("Недопустимый путь: " + std::string(relative)));
    joined /= to_path(component);
    any = true;
  }
  // Input such as "./" adds no component and would otherwise yield the root itself.
  if (!any) return fail(Error::custom("Недопустимый путь: " + std::string(relative)));
  return joined;
}

// Compares whole components of the normalised paths, so /data/apple is not within /data/app, while
// the root counts as within itself.
bool is_within(const fs::path& root, const fs::path& path) {
  std::error_code error;
  const fs::path base_path = fs::absolute(root, error).lexically_normal();
  const fs::path target = fs::absolute(path, error).lexically_normal();
  auto b = base_path.begin();
  auto t = target.begin();
  for (; b != base_path.end(); ++b, ++t) {
    if (b->empty()) continue;  // a trailing separator
    if (t == target.end() || *b != *t) return false;
  }
  return true;
}

}  // namespace base
