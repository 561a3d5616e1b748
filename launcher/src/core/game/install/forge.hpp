#pragma once
// Forge and NeoForge: their Maven files with the installer, the client copy in the Maven layout, and
// the move from the wrapper profile to the installer's own once the installer's work is done.

#include <filesystem>
#include <set>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "core/game/install/batch.hpp"
#include "core/game/install/version_record.hpp"

namespace core::game {

// Fetches the missing Maven files and provides versions/<id>/installer.jar; answers the files that
// could not be had (the installer is required).
std::vector<FailedJob> download_forge_files(const std::vector<Library>& maven_files, std::string_view version_id,
                                            Progress& progress);

// The files of the libraries folder that the version's installer's processors write on the first
// start (empty without an installer): a library that could not be fetched may be one of them.
std::set<std::filesystem::path> processor_outputs(std::string_view version_id);

// Copies the client jar to libraries/net/minecraft/client/<dir>/client-<dir>-official.jar for Forge.
base::Result<void> copy_client_jar_for_forge(std::string_view version_id, std::string_view jar_id,
                                             const std::filesystem::path& jar);

// Replaces a Forge or NeoForge wrapper profile with the installer's version.json once every library it
// lists and every client file its processors produce is present; otherwise leaves it for next time.
base::Result<void> apply_forge_installer_profile(std::string_view version_id);

bool is_forge_version_id(std::string_view version_id);

}  // namespace core::game
