#pragma once
// Reading pack archives: one entry by name, and unpacking under rules that decide where each entry
// goes. Entry names come from strangers: each passes the contained join, and links are never made.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace core::modpack {

namespace fs = std::filesystem;

// Far more than any index or manifest holds (a pack of thousands of mods has an index of a few
// megabytes), and little enough to keep in memory and parse.
inline constexpr std::size_t document_limit = 8 * 1024 * 1024;

// An entry's name as the rules compare it: "\" read as "/", trailing "/" cut.
struct EntryName {
  std::string name;
  bool folder = false;
};
EntryName entry_name(std::string_view stored);

// The bytes of the first file entry whose name is `name`; nullopt when there is none.
base::Result<std::optional<std::string>> read_entry(const fs::path& archive, std::string_view name);

// Calls `visit` with the name and bytes of each file entry that `wanted` takes by name; only those are
// read. Entries larger than the document limit, and entries whose bytes cannot be read, are passed by.
// Stops where the archive itself cannot be read on.
base::Result<void> each_document(const fs::path& archive, const std::function<bool(const EntryName&)>& wanted,
                                 const std::function<void(const EntryName&, std::string_view bytes)>& visit);

// A document that a pack put into an instance (its index, its record); nullopt when there is none. One
// larger than the document limit fails with its name.
base::Result<std::optional<std::string>> read_unpacked_document(const fs::path& file);

// Where an entry goes, relative to the folder; nullopt leaves it out.
using Placement = std::function<std::optional<std::string>(const EntryName&)>;

struct UnpackCount {
  std::uint64_t files = 0;
  std::uint64_t skipped = 0;  // links, and names that would leave the folder
};

// An archive whose file entries declare more than the folder's volume has free fails before anything
// is written; an entry that unpacks to more than it declares fails the unpack while it is written.
base::Result<UnpackCount> unpack_placed(const fs::path& archive, const fs::path& folder, const Placement& place);

}  // namespace core::modpack
