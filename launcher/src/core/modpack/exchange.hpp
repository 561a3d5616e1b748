#pragma once
// The files of a pack update move in as one: each file the update drops, and whatever a new file
// replaces, is set aside first, so that a failure on the way puts every file and folder back as it
// was. Setting aside and putting back are renames on the file's own file system, never copies, so
// that undoing needs no room and no write that could be refused.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"

namespace core::modpack {

namespace fs = std::filesystem;

// The folders of an update's own: one below the instance's .data, where the downloads wait until all
// are whole, and, for a content folder that is a link to another disk, one at the top of that folder.
// The files set aside wait there until the new record is saved. Each goes, with everything in it, when
// the update ends.
// The process id in the name of an update's staging folder, "pack-update-<process id>-<uuid>" in the
// instance's `.data`; none for another name.
std::optional<unsigned long> update_staging_writer(std::string_view folder_name);

class Staging {
 public:
  explicit Staging(const fs::path& instance);
  ~Staging();
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  fs::path file(std::size_t index) const;
  // Renames `target` into a staging folder on its own file system; answers where it went.
  base::Result<fs::path> take(const fs::path& target);

 private:
  base::Result<fs::path> made(const fs::path& folder);

  fs::path instance_;
  fs::path own_;  // below .data
  std::string name_;
  std::vector<fs::path> made_;
  std::size_t taken_ = 0;
};

// Whether nothing stands at `target` once the dropped files have gone: a folder of nothing but folders
// and dropped files, or a dropped file itself, which Windows also finds under another letter case.
bool free_once_dropped(const fs::path& target, const std::vector<fs::path>& dropped);

// What would stop the new files from taking their places once the dropped ones have gone, found
// before anything moves: a folder at a file's own path that still holds something, or a file where
// one of its folders belongs.
base::Result<void> check_places(const fs::path& instance, const std::vector<fs::path>& targets,
                                const std::vector<fs::path>& dropped);

class Exchange {
 public:
  explicit Exchange(Staging& staging) : staging_(staging) {}
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  // Undoes every step, latest first, unless kept.
  ~Exchange();

  base::Result<void> drop(const fs::path& target) { return set_aside(target); }
  // Moves a staged file to `to`, after the empty folders that stood there and whatever file was there.
  base::Result<void> put(const fs::path& from, const fs::path& to);
  void keep() { kept_ = true; }

 private:
  struct Aside {
    fs::path target;
    fs::path aside;
  };
  struct Placed {
    fs::path file;
  };
  struct Created {
    fs::path folder;
  };
  struct Removed {
    fs::path folder;
  };
  using Step = std::variant<Aside, Placed, Created, Removed>;

  base::Result<void> set_aside(const fs::path& target);
  base::Result<void> remove_empty_folders(const fs::path& folder);
  base::Result<void> create_parents(const fs::path& folder);
  void undo();

  Staging& staging_;
  std::vector<Step> steps_;
  bool kept_ = false;
};

}  // namespace core::modpack
