#pragma once
// The application configuration, compiled into the program and built once at start: who the program
// is, which windows open at start, the pages' security policy, what the asset protocol may serve,
// the framework commands each window may call, and the embedded page files.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "webhost/assets.hpp"
#include "webhost/permissions.hpp"
#include "webhost/window.hpp"

namespace webhost {

struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  std::string pre_release;  // "beta.7"
  std::string build;

  bool operator==(const SemanticVersion&) const = default;
};

base::Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct AppConfig {
  std::string product_name;
  std::string version_text;
  SemanticVersion version;
  std::string identifier;
  std::vector<WindowOptions> windows;  // opened at start, in this order
  std::string content_security_policy;
  std::vector<std::string> asset_scope;  // glob patterns of the local files the asset protocol serves
  Permissions permissions;
  const EmbeddedAssets* assets = nullptr;
  // The pages' background, 0xRRGGBB: what an opaque window shows before its page paints and between pages.
  std::uint32_t page_background = 0x000000;
  PageLookup page_lookup = PageLookup::routed;
  // The windows' default icon, 32 by 32 RGBA pixels row by row from the top; without one, the desktop's.
  // On Windows the program's own icon resource takes its place.
  std::span<const unsigned char> window_icon;
  // The words before the reason when the windows cannot be opened or the loop fails.
  std::string run_failure = "running the application failed";
  // A development build's server of the pages ("http://localhost:1420"): the windows show its pages, at
  // its path "/", in place of the embedded files. Empty in a release, which always shows its own.
  std::string development_server;
  // Outside addresses that the pages reach by themselves, by name, as the text of one JSON object of
  // texts; the bridge hands it to our pages' top frames.
  std::string page_addresses = "{}";
};

// Whether `origin` is a plain-HTTP origin of this machine with a port, as a development server has.
bool is_development_server(std::string_view origin);

// The policy sent with one page: the configured text with the page's script hashes among the script
// sources (a `script-src` directive is added from `default-src` when the text has none).
std::string policy_with_hashes(std::string_view policy, const std::vector<std::string_view>& hashes);

// Where the application's own pages and the local files are found, as the pages address them. Both
// back ends use these names; only the form of the origin differs between browser views.
inline constexpr std::string_view page_scheme = "pellisar";
inline constexpr std::string_view asset_scheme = "asset";

// "pellisar://localhost" where the browser view serves custom schemes as they are, and
// "http://pellisar.localhost" where it maps them onto a host of plain HTTP.
// A development build names its page server once, before the first window opens; from then on it is
// the pages' own origin.
std::string own_origin();
void serve_pages_from(std::string origin);
// Where the embedded files are answered, whichever origin the pages come from: a development build's
// server answers its own requests, and the browser view reaches it as any web address.
std::string embedded_origin();
std::string asset_origin();
// The prefix that turns a percent-encoded absolute path into an asset URL. It holds a key drawn once
// per run, which only our pages' top frames learn (from the bridge script): a browser view cannot
// say which frame asked for a file, and a remote page framed in ours must not read or probe any.
std::string asset_base();

}  // namespace webhost
