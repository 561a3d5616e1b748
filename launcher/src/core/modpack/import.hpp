#pragma once
// Importing a pack archive as a new instance: the launcher's own .velkpack, a .mrpack or a plain ZIP
// of an instance folder, told apart by what they hold rather than by their names.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/host.hpp"
#include "base/record.hpp"
#include "base/result.hpp"

namespace core::modpack {

namespace fs = std::filesystem;

struct ImportResult {
  std::string message;
  std::string instance_id;

  static constexpr std::string_view record_name = "ImportResult";
  static constexpr auto fields() {
    return std::tuple{base::field("message", &ImportResult::message),
                      base::field("instance_id", &ImportResult::instance_id)};
  }
};

// The name the instance will show: the manifest's, else the index's, else `fallback`.
std::string read_pack_display_name(const fs::path& archive, std::string_view fallback);

base::Result<ImportResult> import_pack_archive(base::Events& events, const fs::path& archive);

// The commands' bodies: an archive the user picks, or one downloaded from an address.
base::Result<ImportResult> import_instance(base::Events& events, base::Dialogs& dialogs);
base::Result<ImportResult> import_velkpack_from_url(base::Events& events, std::string_view url);

}  // namespace core::modpack
