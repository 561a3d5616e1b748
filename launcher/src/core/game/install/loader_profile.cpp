/*
 * Builds the record of a modded version by laying a loader's profile over the vanilla record. The
 * install runs strictly in order: check the inputs, fetch the vanilla record, the profile and its
 * dependencies, merge, then save. Any failed fetch returns before the save, so no half-merged
 * record is stored. The merge itself does no I/O and works on a record it owns. Choosing a loader
 * version is a separate step that callers can run beforehand.
 */
#include "core/game/install/loader_profile.hpp"

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/text.hpp"
#include "config/services.hpp"
#include "core/api/fetch_json.hpp"
#include "core/game/install/loader_versions.hpp"
#include "core/game/install/manifest.hpp"
#include "core/game/install/version_record.hpp"

namespace core::game {

namespace {

// Covers the C0 range, DEL and the C1 range. It takes code points, not bytes, since 0x80 to 0x9F
// also occur as continuation bytes inside ordinary UTF-8 characters.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Decodes the text first and cuts only at code point starts, so a multi-byte character is never
// split. The result is a view into `text` and lives no longer than it does.
template <typename Predicate>
std::string_view trim_where(std::string_view text, Predicate drop) {
  std::vector<std::pair<std::size_t, char32_t>> points;
  for (std::size_t offset = 0; offset < text.size();) {
    // next_code_point advances `offset`, so the start is saved beforehand; passing `offset` itself
    // would record where the character ends.
    const auto start = offset;
    points.emplace_back(start, base::next_code_point(text, offset));
  }
  std::size_t first = 0;
  std::size_t last = points.size();
  while (first < last && drop(points[first].second)) ++first;
  while (last > first && drop(points[last - 1].second)) --last;
  if (first == last) return {};
  // The cut ends where the first dropped character begins. For 0x01, `0.15.7`, 0x7F the size is 8,
  // first is 1 and last is 7, so six bytes from offset 1 remain.
  const auto end = last == points.size() ? text.size() : points[last].first;
  return text.substr(points[first].first, end - points[first].first);
}

bool has_space(std::string_view text) {
  for (std::size_t offset = 0; offset < text.size();)
    if (base::is_unicode_space(base::next_code_point(text, offset))) return true;
  return false;
}

// The version is percent-encoded because it can be text a user typed; the uid goes in as it
// stands.
base::Result<std::string> profile_url(std::string_view uid, std::string_view version) {
  return fmt::format("{}/v1/{}/{}.json", TRY(loader_metadata_origin()), uid, base::percent_encode(version));
}

// A member that is missing or of another type is replaced by an empty array, losing its old value.
// `object` must be an object or null, since operator[] throws on other types.
base::Json& array_member(base::Json& object, std::string_view key) {
  auto& value = object[std::string(key)];
  if (!value.is_array()) value = base::Json::array();
  return value;
}

void append_all(base::Json& target, const base::Json& entries) {
  for (const auto& entry : entries) target.push_back(entry);
}

// Every dependency the profile requires, fetched one after another. One that cannot be had fails the
// install, since a version without it would not start.
base::Result<std::vector<base::Json>> dependency_libraries(const base::Json& profile, std::string_view game_version) {
  std::vector<base::Json> libraries;
  // A profile without a `requires` list is normal and means no extra libraries, not a failure.
  if (!profile.contains("requires") || !profile["requires"].is_array()) return libraries;
  for (const auto& requirement : profile["requires"]) {
    if (!requirement.is_object() || !requirement.contains("uid") || !requirement["uid"].is_string()) continue;
    // The game's own component (net.minecraft) is fetched too: the launch keeps one library per group,
    // artifact and classifier, so the libraries it shares with the vanilla record are not doubled.
    const auto uid = requirement["uid"].get<std::string>();
    // A requirement without `equals` is taken at the game version: for game 1.20.1 the document
    // asked for is `<uid>/1.20.1.json`.
    const auto equals = requirement.contains("equals") && requirement["equals"].is_string()
                            ? requirement["equals"].get<std::string>()
                            : std::string(game_version);
    const auto version = base::trim(equals);
    if (version.empty()) continue;
    const auto url = TRY(profile_url(uid, version));
    auto document = TRY(get_json_labelled(fmt::format("Prism dependency {}", uid), {.url = url}));
    // A document without libraries is kept as null, which the merge skips because it accepts only
    // arrays.
    libraries.push_back(document.is_object() && document.contains("libraries") ? document["libraries"] : nullptr);
  }
  return libraries;
}

// A Forge version whose record the installer merge has already rewritten is kept as it is.
bool keeps_converted_record(std::string_view loader, std::string_view version_id) {
  if (loader != "forge" && loader != "neoforge") return false;
  // A record that cannot be read or does not exist answers false, so the install writes a fresh
  // one.
  const auto record = load_version_json(version_id);
  if (!record || !*record || !(*record)->is_object()) return false;
  const auto& document = **record;
  if (!document.contains("mainClass") || !document["mainClass"].is_string()) return false;
  // A main class containing `forgewrapper`, in any letter case, marks a record that has not been
  // rewritten yet and may be replaced.
  return base::to_lower(document["mainClass"].get<std::string>()).find("forgewrapper") == std::string::npos;
}

}  // namespace

std::string clean_loader_version(std::string_view version) {
  return std::string(trim_where(base::trim(version), is_control));
}

std::string quoted_literal(std::string_view text) {
  std::string out = "\"";
  for (std::size_t offset = 0; offset < text.size();) {
    const auto c = base::next_code_point(text, offset);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (is_control(c) || c == 0x2028 || c == 0x2029)
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        else
          base::append_utf8(out, c);
    }
  }
  return out + "\"";
}

// `result` must be null or an object; install_loader_profile checks this before calling. Libraries
// end up in the order vanilla, dependencies, profile.
base::Json merge_loader_profile(base::Json result, const base::Json& profile,
                                const std::vector<base::Json>& dependency_libraries, std::string_view version_id,
                                std::string_view game_version) {
  if (result.is_null()) result = base::Json::object();
  const auto has = [&](std::string_view key) { return profile.is_object() && profile.contains(key); };
  const auto has_array = [&](std::string_view key) { return has(key) && profile[std::string(key)].is_array(); };
  const auto has_text = [&](std::string_view key) { return has(key) && profile[std::string(key)].is_string(); };

  if (has_text("mainClass")) result["mainClass"] = profile["mainClass"];
  for (const auto& libraries : dependency_libraries)
    if (libraries.is_array()) append_all(array_member(result, "libraries"), libraries);
  if (has_array("libraries")) append_all(array_member(result, "libraries"), profile["libraries"]);
  if (!result.contains("arguments"))
    result["arguments"] = base::Json{{"game", base::Json::array()}, {"jvm", base::Json::array()}};
  const auto drop_game_arguments = [&] {
    if (result["arguments"].is_object()) result["arguments"].erase("game");
  };
  // The profile's argument line replaces the vanilla one entirely, and the structured game list
  // goes with it so that the two forms do not stand side by side.
  if (has_text("minecraftArguments")) {
    result["minecraftArguments"] = profile["minecraftArguments"];
    drop_game_arguments();
  }
  if (result["arguments"].is_object()) {
    if (has_array("+jvmArgs")) append_all(array_member(result["arguments"], "jvm"), profile["+jvmArgs"]);
    if (has_array("+gameArgs")) append_all(array_member(result["arguments"], "game"), profile["+gameArgs"]);
  }
  if (has_array("+tweakers")) {
    // Tested after the profile's own line was copied in, so that line counts too. With tweaker
    // `a.B`, `--demo` becomes `--demo --tweakClass a.B`.
    const bool legacy = result.contains("minecraftArguments") && result["minecraftArguments"].is_string();
    if (legacy) {
      auto line = result["minecraftArguments"].get<std::string>();
      for (const auto& tweaker : profile["+tweakers"])
        if (tweaker.is_string()) line += " --tweakClass " + tweaker.get<std::string>();
      result["minecraftArguments"] = line;
      drop_game_arguments();
    } else if (result["arguments"].is_object()) {
      // A version with structured arguments keeps its own game arguments and gains the tweakers.
      auto& game = array_member(result["arguments"], "game");
      for (const auto& tweaker : profile["+tweakers"])
        if (tweaker.is_string()) {
          // Flag and class are separate elements, since each element of a structured list is one
          // argument.
          game.push_back("--tweakClass");
          game.push_back(tweaker);
        }
    }
  }
  if (has("mavenFiles")) result["mavenFiles"] = profile["mavenFiles"];
  // Written last, over the vanilla id that came with the copied record.
  result["id"] = version_id;
  result["inheritsFrom"] = game_version;
  return result;
}

base::Result<std::string> install_loader_profile(std::string_view game_version_text, std::string_view loader,
                                                 std::string_view loader_version_text) {
  const auto game_version = base::trim(game_version_text);
  if (game_version.empty()) return base::fail(base::Error::custom("Не указана версия Minecraft"));
  // Fetched before the loader name is looked at, so a failure here is reported ahead of an unknown
  // loader.
  auto vanilla = TRY(fetch_version_json(game_version));
  const auto uid = loader_uid(loader);
  if (!uid) return base::fail(base::Error::custom("Неизвестный лоадер"));
  const auto loader_version = clean_loader_version(loader_version_text);
  if (loader_version.empty())
    return base::fail(
        base::Error::custom("Версия загрузчика пустая — выберите версию Fabric/Quilt/Forge в настройках сборки."));
  // The ends are already trimmed, so this catches blanks left within the version. The message
  // quotes it so that unusual characters can be seen.
  if (has_space(loader_version))
    return base::fail(base::Error::custom(
        fmt::format("Некорректная версия загрузчика (есть пробелы): {}", quoted_literal(loader_version))));
  // Null is let through because the merge starts an empty object from it; an array or text would
  // make its member access throw.
  if (!vanilla.is_null() && !vanilla.is_object())
    return base::fail(base::Error::custom(fmt::format("Minecraft {}: описание версии не JSON-объект", game_version)));

  const auto url = TRY(profile_url(*uid, loader_version));
  const auto profile =
      TRY(get_json_labelled(fmt::format("Prism Launcher meta ({} {})", loader, loader_version), {.url = url}));
  const auto dependencies = TRY(dependency_libraries(profile, game_version));
  const auto version_id = fmt::format("{}-{}-{}", loader, loader_version, game_version);
  auto merged = merge_loader_profile(std::move(vanilla), profile, dependencies, version_id, game_version);
  // Decided only after the fetches, so keeping a record still needs the network. The merged result
  // is then discarded, and the id is the same either way.
  if (keeps_converted_record(loader, version_id)) return version_id;
  TRY_VOID(save_version_json(version_id, merged));
  return version_id;
}

std::string pick_loader_version(std::optional<std::string_view> given, std::string_view loader,
                                std::string_view game_version) {
  if (given && !base::trim(*given).empty()) return std::string(base::trim(*given));
  // A failed request is not reported; like an empty list, it leads to the fixed version below.
  const auto listed = fetch_loader_versions(loader, base::trim(game_version));
  if (listed && !listed->empty()) return listed->front();
  return loader == "fabric" ? "0.15.7" : "0.24.0";
}

}  // namespace core::game
