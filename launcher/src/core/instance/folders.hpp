#pragma once
// Where instances live. An instance is a folder below `instances` in the data root, and its id is
// that folder's name: whatever instance.json says, the folder decides which instance a command
// touches, so a copied record can never point a deletion at another instance.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace core {

namespace fs = std::filesystem;

fs::path instances_folder();

// The folder of instance `id`, whether or not it exists. An id that is not one plain name (empty,
// dots, a separator, a colon, a device name) names no instance and gives nullopt, and so does another
// spelling of an existing folder's name (a Windows short name, another letter case).
std::optional<fs::path> instance_folder(std::string_view id);

// An id for a new instance: the name's letters, digits, "-" and "_", with spaces as "_".
std::string instance_id_from_name(std::string_view name);
// The first id a new instance of that name is offered, by every road that makes one: the name's id,
// with "_" after a device name such as CON, which letters alone make but no folder can be called on
// Windows.
std::string new_instance_id(std::string_view name);

// True when `path` is a file inside `folder`. Links are followed, so that one inside cannot lead out.
bool is_file_inside(const fs::path& folder, const fs::path& path);

// What the pages see of a path: canonical when it exists, else as given.
std::string icon_path_text(const fs::path& path);

}  // namespace core
