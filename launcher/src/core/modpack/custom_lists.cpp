#include "core/modpack/custom_lists.hpp"

#include <cstdio>
#include <mutex>

#include "base/files.hpp"
#include "base/tasks.hpp"
#include "base/text.hpp"
#include "config/data_root.hpp"
#include "config/services.hpp"
#include "core/api/client.hpp"
#include "core/api/fetch_json.hpp"

namespace core::modpack {

namespace fs = std::filesystem;

namespace {

struct KeptList {
  std::mutex lock;
  std::optional<base::Json> value;
};

KeptList& kept_list() {
  static KeptList list;
  return list;
}

fs::path cache_path() { return config::data_root_dir() / "custom_packs_cache.json"; }

const base::Json* member(const base::Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// Where the configuration's list comes from: a list in hand, or an address to fetch.
struct ListSource {
  std::optional<base::Json> list;
  std::string address;
};

ListSource configured_source() {
  const auto config = load_custom_packs_config();
  if (config.is_array()) return {config, {}};
  if (const auto* url = member(config, "url"); url && url->is_string())
    if (const auto address = base::trim(url->get_ref<const std::string&>()); !address.empty())
      return {std::nullopt, std::string(address)};
  if (const auto* packs = member(config, "packs")) return {*packs, {}};
  if (const auto* items = member(config, "items")) return {*items, {}};
  return {base::Json::array(), {}};
}

// Whatever the address answers, with any status, is the list's document when it is JSON; an answer
// that is not is the client's decoding failure.
base::Result<base::Json> fetch_list_document(std::string_view address) {
  const auto response = TRY(api_client()->send({.url = std::string(address)}));
  return json_body(response);
}

}  // namespace

base::Json extract_pack_list(const base::Json& value) {
  if (value.is_array()) return value;
  const auto* list = member(value, "packs");
  if (!list) list = member(value, "items");
  return list && list->is_array() ? *list : base::Json::array();
}

std::optional<std::string> pack_address(const base::Json& entry) {
  const auto* address = member(entry, "url");
  if (!address) address = member(entry, "mrpack_url");
  if (!address) address = member(entry, "download_url");
  if (!address || !address->is_string()) return std::nullopt;
  return address->get<std::string>();
}

std::optional<base::Json> find_custom_pack_by_url(const base::Json& entries, std::string_view url) {
  if (!entries.is_array()) return std::nullopt;
  for (const auto& entry : entries)
    if (pack_address(entry) == url) return entry;
  return std::nullopt;
}

base::Json get_custom_packs() {
  {
    auto& kept = kept_list();
    std::lock_guard guard(kept.lock);
    if (kept.value) return *kept.value;
  }
  const auto text = base::read_text_if_exists(cache_path());
  if (!text || !*text) return base::Json::array();
  auto parsed = base::parse_json(**text);
  return parsed ? std::move(parsed->value) : base::Json::array();
}

base::Result<base::Json> refresh_custom_packs_list() {
  const auto source = configured_source();
  auto list =
      source.list ? extract_pack_list(*source.list) : extract_pack_list(TRY(fetch_list_document(source.address)));
  TRY_VOID(base::create_folders(config::data_root_dir()));
  TRY_VOID(base::replace_file(cache_path(), base::to_pretty(list)));
  auto& kept = kept_list();
  std::lock_guard guard(kept.lock);
  kept.value = list;
  return list;
}

void start_custom_packs_refresh() {
  // Detached at once, whatever the list's source: the start waits neither for the network nor for the
  // cache file, and a page that asks first gets what the cache held.
  if (auto started = base::spawn([] { (void)refresh_custom_packs_list(); }); !started)
    std::fprintf(stderr, "Список сборок: %s\n", started.error().display().c_str());
}

base::Result<base::Json> fetch_custom_packs(std::string_view url) {
  const auto address = base::trim(url);
  if (address.empty()) return base::Json::array();
  // The page shows the client's own words.
  auto document = fetch_list_document(address);
  if (!document) return base::fail(base::Error::message(document.error().inner()));
  return std::move(*document);
}

base::Json load_custom_packs_config() {
  const auto& services = config::services();
  const auto found = services.find("custom_packs");
  return found == services.end() ? base::Json::array() : *found;
}

}  // namespace core::modpack
