#pragma once
// Turning the payload (a ZIP archive or a folder that holds the launcher) into files in the install
// folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace installer {

namespace fs = std::filesystem;

// A payload whose name ends with ".zip", in any letter case, is an archive.
bool is_archive(const fs::path& payload);

// A folder that exists only while it lives, made afresh with a random name and readable by the user
// alone, so that nothing planted beforehand can end up installed.
class PrivateFolder {
 public:
  static base::Result<PrivateFolder> create(const fs::path& parent);
  PrivateFolder(PrivateFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  ~PrivateFolder();

  const fs::path& path() const { return path_; }

 private:
  explicit PrivateFolder(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

// Unpacks the archive into `folder`. Links and entries whose names would leave the folder are
// skipped; any other entry that cannot be unpacked fails the whole extraction, with a text that
// names the step and the entry.
base::Result<void> extract_payload(const fs::path& archive, const fs::path& folder);

// Every file below `folder`, in a stable order and through links to folders; folders themselves are
// not listed. A link back into a folder above fails the listing.
base::Result<std::vector<fs::path>> collect_files(const fs::path& folder);

// True when both name one existing file, through whatever links or spellings.
bool same_file(const fs::path& a, const fs::path& b);

// Copies `from` over `to` through a sibling that is renamed into place, so that a copy that fails
// half-way never leaves a broken file. Failure: the system's text alone.
base::Result<void> copy_over(const fs::path& from, const fs::path& to);

enum class Transfer { copy, move };

struct PlacedFile {
  fs::path relative;  // below both the source and the destination
  std::size_t done = 0;
  std::size_t total = 0;
};

// Places each file below `source` at the same relative path below `destination`, replacing files
// there, and reports each file once it is in place. Moving falls back to copying across volumes.
base::Result<void> place_files(const fs::path& source, const std::vector<fs::path>& files, const fs::path& destination,
                               Transfer transfer, const std::function<void(const PlacedFile&)>& placed);

// The bytes the payload will take once installed: an archive's unpacked size, a folder's content.
base::Result<std::uint64_t> payload_size(const fs::path& payload);

}  // namespace installer
