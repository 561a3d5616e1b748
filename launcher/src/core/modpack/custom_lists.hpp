#pragma once
// The custom pack list: ready-made packs that services.json names, as a list of its own or as the
// address of one. The last list that was had is kept in memory and in custom_packs_cache.json.

#include <optional>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"

namespace core::modpack {

// The list inside a document: the document itself when it is an array, else its `packs` member, else
// its `items` member, when that is an array; otherwise an empty list.
base::Json extract_pack_list(const base::Json& value);

// A pack's address: its `url`, else `mrpack_url`, else `download_url`, whichever member is there first.
std::optional<std::string> pack_address(const base::Json& entry);
std::optional<base::Json> find_custom_pack_by_url(const base::Json& entries, std::string_view url);

// The list from memory, else from the cache file; an empty array when neither has one.
base::Json get_custom_packs();

// Builds the list anew and keeps it. A refused or unreadable remote list is an error and leaves the
// kept list as it was.
base::Result<base::Json> refresh_custom_packs_list();

// Refreshes once in the background, as the launcher starts; what comes of it is not told.
void start_custom_packs_refresh();

// A remote document as it is, not kept; an empty array for a blank address.
base::Result<base::Json> fetch_custom_packs(std::string_view url);

// The configuration as services.json gives it.
base::Json load_custom_packs_config();

}  // namespace core::modpack
