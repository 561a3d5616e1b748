#pragma once
// The data root's tmp folder holds what lives only for one step: archives being downloaded and read,
// and exports for chat invitations, each running launcher's in a folder of its own. A run that is
// killed leaves its folder there; the next start sweeps it, and leaves those of launchers still running.
//
// The pages cannot read files themselves; they may ask for the bytes of a file the launcher wrote
// into its own tmp folder (an export for a chat invitation), and of no other file.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace core::modpack {

// A new name in this run's folder of tmp, "{prefix}{random uuid}{extension}"; the folder is created.
base::Result<std::filesystem::path> new_temporary_path(std::string_view prefix, std::string_view extension);

// Removes the archives that runs which have ended left in the tmp folder, and their folders once
// empty, and the archives that older versions left in tmp itself and in the data root. Only files
// named as this program names them go ("temp_<uuid>.mrpack" and the like, finished or not); anything
// else there is the user's and stays. Failures are passed over.
void sweep_temporary_files();

// The file's bytes in standard base64. Errors are plain texts.
base::Result<std::string> read_data_tmp_file_base64(std::string_view path);

}  // namespace core::modpack
