#pragma once
// The content folders of an instance (mods, resource packs, shader packs), the ".disabled"
// convention, and the metadata file that remembers where each content file came from.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/record.hpp"
#include "base/result.hpp"
#include "config/records.hpp"

namespace core::mods {

namespace fs = std::filesystem;

using MetaMap = std::map<std::string, config::ModMeta>;

inline constexpr std::string_view disabled_suffix = ".disabled";

// The name without any ".disabled": the key of its metadata, the same in both states.
std::string strip_disabled_suffix(std::string_view name);

// The instance's folder `folder`, both refused unless they are plain names.
base::Result<fs::path> content_folder(std::string_view instance_id, std::string_view folder);
// Where `folder`'s metadata lives: ".data/{folder}_meta.json" in the instance; ".data" is created.
base::Result<fs::path> meta_path(std::string_view instance_id, std::string_view folder);

// A missing or unparsable file reads as an empty map.
MetaMap read_meta(const fs::path& file);
base::Result<void> write_meta(const fs::path& file, const MetaMap& meta);

// Deletes the instance's three metadata files; the first deletion that fails ends it.
base::Result<void> reset_content_metadata(std::string_view instance_id);

// The file behind a clean name, enabled or disabled.
std::optional<fs::path> find_content_file(const fs::path& folder, std::string_view clean_name);

struct ContentRow {
  std::string filename;
  std::string clean_name;
  bool enabled = true;
  std::string hash;
  std::string title;
  std::string icon_url;
  std::string version_name;
  std::string project_id;
  std::string version_id;

  static constexpr std::string_view record_name = "ContentRow";
  static constexpr auto fields() {
    using R = ContentRow;
    return std::tuple{base::field("filename", &R::filename),
                      base::field("clean_name", &R::clean_name),
                      base::field("enabled", &R::enabled),
                      base::field("hash", &R::hash),
                      base::field("title", &R::title),
                      base::field("icon_url", &R::icon_url),
                      base::field("version_name", &R::version_name),
                      base::field("project_id", &R::project_id),
                      base::field("version_id", &R::version_id)};
  }
};

enum class FileHashes { included, left_out };

base::Result<std::vector<ContentRow>> list_content_folder(std::string_view instance_id, std::string_view folder,
                                                          FileHashes hashes);

struct ContentCounts {
  std::uint64_t mods = 0;
  std::uint64_t resourcepacks = 0;
  std::uint64_t shaderpacks = 0;

  static constexpr std::string_view record_name = "ContentCounts";
  static constexpr auto fields() {
    using R = ContentCounts;
    return std::tuple{base::field("mods", &R::mods), base::field("resourcepacks", &R::resourcepacks),
                      base::field("shaderpacks", &R::shaderpacks)};
  }
};

base::Result<ContentCounts> content_counts(std::string_view instance_id);

enum class Toggle { enable, disable };

base::Result<void> toggle_content_file(std::string_view instance_id, std::string_view folder, std::string_view filename,
                                       Toggle toggle);
base::Result<void> delete_content_file(std::string_view instance_id, std::string_view folder,
                                       std::string_view filename);
base::Result<void> install_dropped_file(std::string_view instance_id, std::string_view source_path,
                                        std::string_view folder);

// The SHA-1 of a file's bytes, in lower-case hexadecimal, read in pieces.
base::Result<std::string> file_sha1(const fs::path& file);

}  // namespace core::mods
