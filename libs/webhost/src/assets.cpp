/*
 * Finds embedded page files by request path, unpacks their Brotli data and names their media type.
 * A lookup cleans the path, then searches the sorted file table, trying page names where the rule
 * allows it. It returns pointers into that table, not copies, so they are valid only as long as
 * the table is.
 */
#include "webhost/assets.hpp"

#include <algorithm>

#include <brotli/decode.h>

namespace webhost {

namespace {

// Cuts at whichever mark comes first: "/a.html?v=2#top" gives "/a.html". The result is a view into
// the argument.
std::string_view without_query(std::string_view path) {
  const auto end = path.find_first_of("?#");
  return end == std::string_view::npos ? path : path.substr(0, end);
}

}  // namespace

// A binary search, so `files` must be sorted by path in plain string order. lower_bound gives the
// first path not less than the key, which may be another file; hence the comparison after it.
const EmbeddedFile* EmbeddedAssets::find(std::string_view key) const {
  const auto found =
      std::lower_bound(files.begin(), files.end(), key,
                       [](const EmbeddedFile& file, std::string_view wanted) { return file.path < wanted; });
  if (found == files.end() || found->path != key) return nullptr;
  return &*found;
}

// Under the looser rule "settings?tab=1" becomes "/settings", then "/settings", "/settings.html"
// and "/settings/index.html" are tried in turn. If none exists the start page answers, so nullptr
// then means that the start page is not in the table either.
const EmbeddedFile* EmbeddedAssets::lookup(std::string_view request_path, PageLookup rule) const {
  std::string key(without_query(request_path));
  if (key.empty() || key.front() != '/') key.insert(key.begin(), '/');
  if (rule == PageLookup::exact) return find(key);
  // Without this, the suffixes would lead "/" to "/index.html" even when the start page is another
  // file.
  if (key == "/") return find(start_page);
  for (const std::string_view suffix : {"", ".html", "/index.html"}) {
    std::string candidate = key;
    // "/settings/" and "/settings" name the same folder page.
    if (suffix == "/index.html" && candidate.ends_with('/')) candidate.pop_back();
    if (const auto* file = find(candidate + std::string(suffix))) return file;
  }
  return find(start_page);
}

// A page without an entry of its own gets the shared hashes alone. The key is compared as given,
// without the clean-up that lookup does.
std::vector<std::string_view> EmbeddedAssets::hashes_for(std::string_view key) const {
  std::vector<std::string_view> out(script_hashes.begin(), script_hashes.end());
  for (const auto& page : page_hashes)
    if (page.page == key) out.insert(out.end(), page.hashes.begin(), page.hashes.end());
  return out;
}

base::Result<std::string> decompress(const EmbeddedFile& file) {
  auto* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  std::string out;
  auto available_in = file.brotli.size();
  auto next_in = reinterpret_cast<const std::uint8_t*>(file.brotli.data());
  auto result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // The decoder has all the input from the start, so a call for more input means a truncated file;
  // it ends the loop and fails like corrupt data. An output of 150000 bytes arrives as 65536,
  // 65536 and 18928.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t chunk[65536];
    auto available_out = sizeof chunk;
    auto next_out = chunk;
    result = BrotliDecoderDecompressStream(decoder, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
  }
  // Released before the result is judged, so that the failure return does not leak it.
  BrotliDecoderDestroyInstance(decoder);
  if (result != BROTLI_DECODER_RESULT_SUCCESS)
    return base::fail(base::Error::io("embedded page file " + std::string(file.path) + " is damaged"));
  return out;
}

// Matches the end of the path, so a query must be removed beforehand: "/app.js?v=2" would get the
// fallback type. The dot in each extension keeps ".mjs" from matching ".js".
std::string_view content_type(std::string_view path) {
  struct Type {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr Type types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".wav", "audio/wav"},
      {".mp4", "video/mp4"},
      {".webm", "video/webm"},
      {".txt", "text/plain; charset=utf-8"},
  };
  std::string lower(path);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [extension, type] : types)
    if (lower.ends_with(extension)) return type;
  return "application/octet-stream";
}

}  // namespace webhost
