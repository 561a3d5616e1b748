/*
 * Parses semantic versions, works out the origins that pages and local files are served under, and
 * adds script hashes to a content security policy. A malformed version comes back as an error that
 * quotes the whole text. The page origin depends on one process-wide string: while it is empty,
 * `own_origin` gives the embedded origin, and once `serve_pages_from` fills it, the development
 * origin.
 */
#include "webhost/config.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "platform/digest.hpp"
#include "platform/system.hpp"

namespace webhost {

namespace {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto blank = text.find_first_not_of(" \t", start);
    if (blank == std::string_view::npos) break;
    const auto end = std::min(text.find_first_of(" \t", blank), text.size());
    out.emplace_back(text.substr(blank, end - blank));
    start = end;
  }
  return out;
}

std::vector<Directive> directives(std::string_view policy) {
  std::vector<Directive> out;
  std::size_t start = 0;
  // At the end of the text `start` becomes `size + 1`, which ends the loop. Empty pieces, such as
  // the one after a closing `;`, yield no directive.
  while (start <= policy.size()) {
    const auto end = std::min(policy.find(';', start), policy.size());
    auto parts = words(policy.substr(start, end - start));
    if (!parts.empty()) out.push_back({parts.front(), {parts.begin() + 1, parts.end()}});
    start = end + 1;
  }
  return out;
}

base::Result<unsigned> numeric_part(std::string_view text, std::string_view whole) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Semantic versions forbid leading zeros, so "01" is as wrong as "x".
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || (text.size() > 1 && text[0] == '0'))
    return base::fail(base::Error::message(fmt::format("`{}` is not a semantic version", whole)));
  return value;
}

}  // namespace

base::Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion out;
  auto core = text;
  // Build data is cut off first because it may hold a dash: `1.2.3+a-b` has build `a-b` and no
  // pre-release.
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    out.build = core.substr(plus + 1);
    core = core.substr(0, plus);
  }
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    out.pre_release = core.substr(dash + 1);
    core = core.substr(0, dash);
    if (out.pre_release.empty())
      return base::fail(base::Error::message(fmt::format("`{}` is not a semantic version", text)));
  }
  const auto first = core.find('.');
  const auto second = first == std::string_view::npos ? first : core.find('.', first + 1);
  if (second == std::string_view::npos)
    return base::fail(base::Error::message(fmt::format("`{}` is not a semantic version", text)));
  out.major = TRY(numeric_part(core.substr(0, first), text));
  out.minor = TRY(numeric_part(core.substr(first + 1, second - first - 1), text));
  out.patch = TRY(numeric_part(core.substr(second + 1), text));
  return out;
}

namespace {

std::string origin_of(std::string_view scheme) {
  if (platform::system_name() == "windows") return fmt::format("http://{}.localhost", scheme);
  return fmt::format("{}://localhost", scheme);
}

std::string& development_origin() {
  static std::string origin;
  return origin;
}

}  // namespace

bool is_development_server(std::string_view origin) {
  constexpr std::string_view scheme = "http://";
  if (!origin.starts_with(scheme)) return false;
  const auto authority = origin.substr(scheme.size());
  // Splitting at the last colon keeps the host `[::1]` whole in `[::1]:5173`. What follows must be
  // digits only, so an origin with a trailing slash or a path is not accepted.
  const auto colon = authority.rfind(':');
  if (colon == std::string_view::npos) return false;
  const auto host = authority.substr(0, colon);
  const auto port = authority.substr(colon + 1);
  const bool local = host == "localhost" || host == "127.0.0.1" || host == "[::1]";
  return local && !port.empty() && port.size() <= 5 &&
         std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; });
}

void serve_pages_from(std::string origin) { development_origin() = std::move(origin); }

std::string own_origin() {
  if (!development_origin().empty()) return development_origin();
  return embedded_origin();
}
std::string embedded_origin() { return origin_of(page_scheme); }
std::string asset_origin() { return origin_of(asset_scheme); }
std::string asset_base() {
  // Chosen once per process, so addresses built on this base stay the same for the whole run and
  // differ in the next.
  static const std::string key = platform::random_uuid();
  return asset_origin() + "/" + key + "/";
}

// Without `script-src`, browsers apply `default-src` to scripts, and a new `script-src` replaces
// it for them. Its sources are therefore copied over before the hashes are added: `default-src
// 'self'` with hash `h` becomes `default-src 'self'; script-src 'self' h;`.
std::string policy_with_hashes(std::string_view policy, const std::vector<std::string_view>& hashes) {
  auto list = directives(policy);
  if (!hashes.empty()) {
    auto script = std::ranges::find(list, "script-src", &Directive::name);
    if (script == list.end()) {
      const auto fallback = std::ranges::find(list, "default-src", &Directive::name);
      list.push_back({"script-src", fallback == list.end() ? std::vector<std::string>{} : fallback->sources});
      // Appending may move the vector's storage, so `script` is taken afresh.
      script = list.end() - 1;
    }
    script->sources.insert(script->sources.end(), hashes.begin(), hashes.end());
  }
  std::string out;
  for (const auto& directive : list) {
    if (!out.empty()) out += ' ';
    out += directive.name;
    for (const auto& source : directive.sources) out += ' ' + source;
    out += ';';
  }
  return out;
}

}  // namespace webhost
