#pragma once
// The reader of the platform metadata that an instance keeps for its content files.

#include <map>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "config/records.hpp"

namespace core {

// A content metadata file: file names to their metadata. A name written twice keeps its later value.
base::Result<std::map<std::string, config::ModMeta>> parse_mod_meta_map(std::string_view text);
// The same from a parsed value; one bad member fails the whole map.
base::Result<std::map<std::string, config::ModMeta>> mod_meta_from_value(const base::Json& value);

}  // namespace core
