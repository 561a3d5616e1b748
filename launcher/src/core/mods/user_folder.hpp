#pragma once
// Saving a mod where the user wants it instead of into an instance.

#include <optional>
#include <string>

#include "base/host.hpp"
#include "base/result.hpp"

namespace core::mods {

struct UserDownload {
  std::optional<std::string> url;
  std::optional<std::string> modrinth_version_id;
  std::optional<std::string> curseforge_project_id;
  std::optional<std::string> curseforge_file_id;
  std::optional<std::string> filename_hint;
};

// Asks for a folder first, then saves the file there and answers with its path.
base::Result<std::string> download_to_user_folder(base::Dialogs& dialogs, const UserDownload& download);

// The newest versions for the files of these SHA-1 hashes; an error status is a failure.
base::Result<base::Json> check_updates(const std::vector<std::string>& hashes, std::string_view loader,
                                       std::string_view game_version);

}  // namespace core::mods
