#include "core/game/install/version_record.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "config/data_root.hpp"

namespace core::game {

base::Result<VersionInfo> read_version_info(std::string_view text) { return base::parse_as<VersionInfo>(text); }

base::Result<Library> library_from_json(const base::Json& value) { return base::read_record<Library>(value); }

std::optional<std::filesystem::path> version_folder(std::string_view id) {
  if (!base::is_plain_name(id)) return std::nullopt;
  auto folder = config::data_root_dir() / "versions" / base::to_path(id);
  if (platform::is_alias(folder)) return std::nullopt;
  return folder;
}

std::optional<std::filesystem::path> version_json_path(std::string_view id) {
  auto folder = version_folder(id);
  if (!folder) return std::nullopt;
  return *folder / base::to_path(fmt::format("{}.json", id));
}

base::Result<void> save_version_json(std::string_view id, const base::Json& document) {
  const auto path = version_json_path(id);
  if (!path) return base::fail(base::Error::custom(fmt::format("Недопустимый идентификатор версии: «{}»", id)));
  TRY_VOID(base::create_folders(path->parent_path()));
  return base::replace_file(*path, base::to_pretty(document));
}

base::Result<std::optional<base::Json>> load_version_json(std::string_view id) {
  const auto path = version_json_path(id);
  if (!path) return std::optional<base::Json>{};
  const auto text = TRY(base::read_text_if_exists(*path));
  if (!text) return std::optional<base::Json>{};
  auto parsed = TRY(base::parse_json(*text));
  return std::optional<base::Json>(std::move(parsed.value));
}

base::Error inheritance_cycle_error(const std::vector<std::string>& walked, std::string_view again) {
  std::string chain;
  for (const auto& id : walked) chain += id + " -> ";
  return base::Error::custom(fmt::format("Версии наследуют друг друга по кругу: {}{}", chain, again));
}

base::Result<std::vector<ChainLink>> read_version_chain(std::string_view id) {
  std::vector<ChainLink> chain;
  std::vector<std::string> walked;
  std::optional<std::string> next = std::string(id);
  while (next) {
    if (std::ranges::find(walked, *next) != walked.end()) return base::fail(inheritance_cycle_error(walked, *next));
    const auto path = version_json_path(*next);
    if (!path) break;
    const auto text = TRY(base::read_text_if_exists(*path));
    if (!text) break;
    auto document = TRY(base::parse_json(*text)).value;
    auto record = TRY(read_version_info(*text));
    walked.push_back(*next);
    auto parent = record.inheritsFrom;
    chain.push_back({std::move(*next), std::move(document), std::move(record)});
    next = std::move(parent);
  }
  return chain;
}

}  // namespace core::game
