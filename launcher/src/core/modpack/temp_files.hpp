#pragma once
// The pages cannot read files themselves; they may ask for the bytes of a file the launcher wrote
// into its own tmp folder (an export for a chat invitation), and of no other file.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace core::modpack {

// The file's bytes in standard base64. Errors are plain texts.
base::Result<std::string> read_data_tmp_file_base64(std::string_view path);

}  // namespace core::modpack
