#pragma once
// Launcher versions and which of two is newer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The version of this build: what the pages are told, and what every manifest is compared with.
inline constexpr std::string_view current_launcher_version = "1.0.9-beta.7";

// The digits and dots of `text`, in order; everything else is dropped without a trace.
std::string version_number_chars(std::string_view text);

// The numbers between the dots of version_number_chars(text); empty pieces and pieces beyond 32 bits
// are dropped. "1.0.9-beta.7" gives 1, 0, 9, 7.
std::vector<std::uint32_t> parse_version_numbers(std::string_view text);

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // the dot-separated identifiers after "-"; empty for a release
};

// A version in the strict semantic form ("1.2.3", "1.2.3-rc.1", "1.2.3+build"), or nothing.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Whether `candidate` is newer than `current`. When both are semantic versions they are ordered as such,
// so a release is newer than its own pre-releases; otherwise their number lists are compared.
bool is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace core
