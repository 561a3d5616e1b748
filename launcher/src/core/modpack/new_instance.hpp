#pragma once
// The new instance a pack install or import builds: a folder of its own, claimed so that two installs
// of one name never share it, and taken away again when the install fails before the instance is
// usable.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "config/records.hpp"

namespace core::modpack {

namespace fs = std::filesystem;

class NewInstance {
 public:
  // The id is the name made into an id, with "_2", "_3"... when a folder of that name exists.
  static base::Result<NewInstance> claim(std::string_view name);
  NewInstance(NewInstance&& other) noexcept;
  NewInstance& operator=(NewInstance&&) = delete;
  // Removes the folder unless the instance was kept.
  ~NewInstance();

  const std::string& id() const { return id_; }
  const fs::path& folder() const { return folder_; }
  // From here on the folder stays, whatever fails later.
  void keep() { kept_ = true; }

 private:
  NewInstance(std::string id, fs::path folder) : id_(std::move(id)), folder_(std::move(folder)) {}
  std::string id_;
  fs::path folder_;
  bool kept_ = false;
};

// A record from a pack speaks of another machine: the instance's id is its folder's name, its icon
// is kept only when it is a file inside `folder`, and no program path of that machine may become
// the one Play runs here.
void make_local(config::InstanceConfig& record, const fs::path& folder, std::string_view id);

// The same for the record as a plain value, as the pack manifest carries it.
base::Json without_local_paths(base::Json instance);

// Writes the record as the instance's instance.json.
base::Result<void> write_instance_record(const fs::path& folder, const config::InstanceConfig& record);

// Reads instance.json; nullopt when it is missing or does not read as a record.
base::Result<std::optional<config::InstanceConfig>> read_instance_record(const fs::path& folder);

// The first of ".icon.png", ".icon.jpg", ".icon.webp" in the folder, as full path text; empty for none.
std::string find_icon_file(const fs::path& folder);

}  // namespace core::modpack
