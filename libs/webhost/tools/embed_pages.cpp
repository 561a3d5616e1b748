// pellisar-embed-pages NAME PAGES_DIR OUTPUT_DIR
//
// Turns the page build's output folder into OUTPUT_DIR/NAME.cpp and NAME.hpp: every file Brotli-
// compressed under the key "/" + its relative path, the SHA-256 source of every script file for the
// security policy, and the hashes of each page's inline scripts. Runs on the build machine, so it
// uses nothing of the project but the libraries the pages are read with.

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

struct Page {
  std::string key;
  std::string compressed;
  std::vector<std::string> inline_hashes;
};

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Writes only a changed file, so that an unchanged page build rebuilds nothing.
void write_if_changed(const fs::path& path, const std::string& text) {
  if (fs::exists(path) && read(path) == text) return;
  std::ofstream(path, std::ios::binary) << text;
}

std::string compress(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  auto size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    throw std::runtime_error("Brotli could not compress a page file");
  out.resize(size);
  return out;
}

// The policy source of a script: "'sha256-" + base64 of the SHA-256 digest + "'".
std::string hash_source(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string base64(4 * ((length + 2) / 3) + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest, static_cast<int>(length));
  base64.resize(static_cast<std::size_t>(written));
  return fmt::format("'sha256-{}'", base64);
}

std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The bodies of the page's <script> elements that have no src attribute.
std::vector<std::string> inline_scripts(const std::string& html) {
  std::vector<std::string> out;
  const auto folded = lower(html);
  for (auto open = folded.find("<script"); open != std::string::npos; open = folded.find("<script", open + 1)) {
    const auto tag_end = folded.find('>', open);
    if (tag_end == std::string::npos) break;
    const auto close = folded.find("</script", tag_end);
    if (close == std::string::npos) break;
    const auto tag = folded.substr(open, tag_end - open);
    const bool has_source = tag.find(" src=") != std::string::npos || tag.find("\tsrc=") != std::string::npos;
    if (!has_source) out.push_back(html.substr(tag_end + 1, close - tag_end - 1));
    open = close;
  }
  return out;
}

bool is_script(const fs::path& path) {
  const auto extension = lower(path.extension().string());
  return extension == ".js" || extension == ".mjs";
}

bool is_page(const fs::path& path) { return lower(path.extension().string()) == ".html"; }

// Every byte as a three-digit octal escape: no escape can run into the next character.
std::string literal(const std::string& bytes) {
  std::string out = "\"";
  std::size_t column = 0;
  for (const unsigned char byte : bytes) {
    out += fmt::format("\\{:03o}", byte);
    if (++column % 64 == 0) out += "\"\n    \"";
  }
  return out + "\"";
}

std::string string_literal(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pellisar-embed-pages NAME PAGES_DIR OUTPUT_DIR\n");
    return 2;
  }
  const std::string name = argv[1];
  const fs::path pages_dir = argv[2], output_dir = argv[3];
  try {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(pages_dir))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::vector<Page> pages;
    std::vector<std::pair<std::string, std::string>> script_hashes;  // key, hash
    for (const auto& file : files) {
      const auto bytes = read(file);
      Page page{"/" + fs::relative(file, pages_dir).generic_string(), compress(bytes), {}};
      if (is_script(file)) script_hashes.emplace_back(page.key, hash_source(bytes));
      if (is_page(file))
        for (const auto& script : inline_scripts(bytes)) page.inline_hashes.push_back(hash_source(script));
      pages.push_back(std::move(page));
    }
    // The host finds files by binary search over the keys.
    std::ranges::sort(pages, {}, &Page::key);
    std::ranges::sort(script_hashes);

    std::string cpp = fmt::format(
        "// Generated by pellisar-embed-pages from the page build; do not edit.\n#include \"{}.hpp\"\n\n"
        "namespace embedded {{\n\nnamespace {{\n\nusing namespace std::string_view_literals;\n\n",
        name);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      cpp += fmt::format("constexpr char file_{}[] =\n    {};\n\n", i, literal(pages[i].compressed));
      if (pages[i].inline_hashes.empty()) continue;
      cpp += fmt::format("constexpr std::string_view inline_hashes_{}[] = {{\n", i);
      for (const auto& hash : pages[i].inline_hashes) cpp += fmt::format("    {}sv,\n", string_literal(hash));
      cpp += "};\n\n";
    }
    cpp += "constexpr webhost::EmbeddedFile files[] = {\n";
    for (std::size_t i = 0; i < pages.size(); ++i)
      cpp +=
          fmt::format("    {{{}sv, {{file_{}, {}}}}},\n", string_literal(pages[i].key), i, pages[i].compressed.size());
    cpp += "};\n\nconstexpr std::string_view script_hashes[] = {\n";
    for (const auto& [key, hash] : script_hashes) cpp += fmt::format("    {}sv,  // {}\n", string_literal(hash), key);
    if (script_hashes.empty()) cpp += "    \"\"sv,\n";
    cpp += "};\n\nconstexpr webhost::PageHashes page_hashes[] = {\n";
    std::size_t page_count = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (!is_page(pages[i].key)) continue;
      ++page_count;
      if (pages[i].inline_hashes.empty())
        cpp += fmt::format("    {{{}sv, {{}}}},\n", string_literal(pages[i].key));
      else
        cpp += fmt::format("    {{{}sv, inline_hashes_{}}},\n", string_literal(pages[i].key), i);
    }
    if (page_count == 0) cpp += "    {\"\"sv, {}},\n";
    cpp += fmt::format(
        "}};\n\n}}  // namespace\n\nconst webhost::EmbeddedAssets& {}() {{\n"
        "  static const webhost::EmbeddedAssets assets{{\n"
        "      files, std::span(script_hashes, {}), std::span(page_hashes, {})}};\n"
        "  return assets;\n}}\n\n}}  // namespace embedded\n",
        name, script_hashes.size(), page_count);

    const auto hpp = fmt::format(
        "// Generated by pellisar-embed-pages; do not edit.\n#pragma once\n\n#include \"webhost/assets.hpp\"\n\n"
        "namespace embedded {{\n\nconst webhost::EmbeddedAssets& {}();\n\n}}  // namespace embedded\n",
        name);
    fs::create_directories(output_dir);
    write_if_changed(output_dir / (name + ".cpp"), cpp);
    write_if_changed(output_dir / (name + ".hpp"), hpp);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pellisar-embed-pages: %s\n", error.what());
    return 1;
  }
  return 0;
}
