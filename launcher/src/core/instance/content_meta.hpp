#pragma once
// Readers of two records that other areas store in an instance: the platform metadata of content
// files, and the kind of an instance's pack source.

#include <map>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "config/records.hpp"

namespace core {

enum class PackSourceKind { modrinth, curseforge, custom };

base::Result<config::ModMeta> parse_mod_meta(std::string_view text);
// A content metadata file: file names to their metadata. A name written twice keeps its later value.
base::Result<std::map<std::string, config::ModMeta>> parse_mod_meta_map(std::string_view text);
// The same from a parsed value; one bad member fails the whole map.
base::Result<std::map<std::string, config::ModMeta>> mod_meta_from_value(const base::Json& value);

base::Result<PackSourceKind> parse_pack_source_kind(std::string_view text);
base::Result<PackSourceKind> pack_source_kind_from_value(const base::Json& value);

}  // namespace core
