#pragma once
// The application's own page files, compiled into the program Brotli-compressed, with the script
// hashes that the security policy of every served page carries.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace webhost {

struct EmbeddedFile {
  std::string_view path;    // "/" and the path inside the page build's output folder
  std::string_view brotli;  // the file's bytes, compressed
};

struct PageHashes {
  std::string_view page;
  std::span<const std::string_view> hashes;  // of the page's inline scripts
};

// How a request path is matched against the keys. The launcher's pages route by path, so a page
// name finds its file and anything else the start page; the installer's one page is matched exactly.
enum class PageLookup { routed, exact };

// Keys are sorted, so that lookups are a binary search; the generated table guarantees it.
struct EmbeddedAssets {
  std::span<const EmbeddedFile> files;
  std::span<const std::string_view> script_hashes;  // "'sha256-<base64>'", one for every script file
  std::span<const PageHashes> page_hashes;

  const EmbeddedFile* find(std::string_view key) const;

  // The file that answers a request path: the exact key, then with ".html", then with "/index.html",
  // and the start page for anything else; only the exact key when `rule` is exact. Query and fragment
  // take no part.
  const EmbeddedFile* lookup(std::string_view request_path, PageLookup rule = PageLookup::routed) const;

  // The global script hashes and those of this page's inline scripts.
  std::vector<std::string_view> hashes_for(std::string_view key) const;
};

inline constexpr std::string_view start_page = "/index.html";

base::Result<std::string> decompress(const EmbeddedFile& file);

// The content type a page file is served with, from its extension.
std::string_view content_type(std::string_view path);

}  // namespace webhost
