// Hiding credentials in the texts that services send back: error pages of any size and shape.
// Besides not crashing on long input, short inputs are checked against the rules written as
// regular expressions, which are plain to read but too deep in recursion for long text.

#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

#include "core/auth/redaction.hpp"

namespace {

std::string by_expressions(const std::string& text) {
  static const std::regex member(
      R"re(("[^"\\]*(?:[Tt][Oo][Kk][Ee][Nn]|[Tt][Ii][Cc][Kk][Ee][Tt]|[Ss][Ee][Cc][Rr][Ee][Tt]|[Pp][Aa][Ss][Ss][Ww][Oo][Rr][Dd]|[Vv][Ee][Rr][Ii][Ff][Ii][Ee][Rr])[^"\\]*"\s*:\s*"|"(?:[Dd][Ee][Vv][Ii][Cc][Ee]_)?[Cc][Oo][Dd][Ee]"\s*:\s*")(?:[^"\\]|\\.)*)re");
  static const std::regex field(
      R"(((?:^|[?&\s])[A-Za-z_]*(?:[Tt][Oo][Kk][Ee][Nn]|[Tt][Ii][Cc][Kk][Ee][Tt]|[Ss][Ee][Cc][Rr][Ee][Tt]|[Pp][Aa][Ss][Ss][Ww][Oo][Rr][Dd]|[Vv][Ee][Rr][Ii][Ff][Ii][Ee][Rr]|[Cc][Oo][Dd][Ee])=)[^&\s"]*)");
  static const std::regex token(R"(eyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{4,}(\.[A-Za-z0-9_-]*)?)");
  std::string out = std::regex_replace(text, member, "$1***");
  out = std::regex_replace(out, field, "$1***");
  return std::regex_replace(out, token, "***");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string cleaned = core::auth::without_secrets_text(text);
  if (size <= 256 && cleaned != by_expressions(text)) __builtin_trap();
  return 0;
}
