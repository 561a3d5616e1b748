#include "core/utils/maven.hpp"

#include <fmt/format.h>

#include "base/text.hpp"

namespace core::maven {

namespace {

// "1.0@zip" -> {"1.0", "zip"}; without an at-sign the extension is left as it was.
std::string_view split_extension(std::string_view part, std::string_view& extension) {
  const auto pieces = base::split(part, '@');
  if (pieces.size() > 1) extension = pieces[1];
  return pieces[0];
}

}  // namespace

std::string path(std::string_view coordinate, std::optional<std::string_view> given_classifier) {
  const auto parts = base::split(coordinate, ':');
  if (parts.size() < 3) return std::string(coordinate);
  std::string_view extension = "jar";
  const auto version = split_extension(parts[2], extension);
  std::string suffix;
  if (parts.size() > 3) {
    const auto own_classifier = split_extension(parts[3], extension);
    suffix = "-" + std::string(given_classifier.value_or(own_classifier));
  } else if (given_classifier) {
    suffix = "-" + std::string(*given_classifier);
  }
  return fmt::format("{}/{}/{}/{}-{}{}.{}", base::replace_all(parts[0], ".", "/"), parts[1], version, parts[1], version,
                     suffix, extension);
}

std::optional<std::string_view> classifier(std::string_view coordinate) {
  const auto parts = base::split(coordinate, ':');
  if (parts.size() < 4) return std::nullopt;
  return base::split(parts[3], '@')[0];
}

}  // namespace core::maven
