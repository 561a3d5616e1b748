#include "core/game/launch/command_line.hpp"

#include <algorithm>
#include <map>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "core/game/install/libraries.hpp"
#include "core/utils/maven.hpp"

namespace core::game::launch {

namespace {

using Features = std::map<std::string, bool, std::less<>>;

// What the chain of records says once parents and children are laid together.
struct Merged {
  std::string version_name;
  std::string main_class;
  std::string version_type;
  std::string assets_index_name;
  std::optional<std::string> legacy_arguments;  // minecraftArguments
  std::vector<base::Json> jvm;
  std::vector<base::Json> game;
  std::vector<Library> libraries;
};

const base::Json* member(const base::Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

void append_argument_list(std::vector<base::Json>& into, const std::optional<base::Json>& arguments,
                          std::string_view key) {
  if (!arguments) return;
  if (const auto* list = member(*arguments, key); list && list->is_array())
    into.insert(into.end(), list->begin(), list->end());
}

// A record that carries `downloads` is a whole copy of the game's record with the loader merged in;
// adding its parent again would list every argument and library twice. Any other child holds only
// what it adds to its parent.
Merged merge_chain(const std::vector<ChainLink>& chain) {
  Merged merged;
  if (chain.empty()) return merged;
  const bool whole_copy = chain.front().record.downloads.has_value();
  const auto links = whole_copy ? std::vector<ChainLink>{chain.front()} : chain;

  merged.version_name = chain.front().id;
  for (auto link = links.rbegin(); link != links.rend(); ++link) {
    const auto& record = link->record;
    append_argument_list(merged.jvm, record.arguments, "jvm");
    append_argument_list(merged.game, record.arguments, "game");
    merged.libraries.insert(merged.libraries.end(), record.libraries.begin(), record.libraries.end());
  }
  // Single values: the nearest record that has one.
  for (const auto& link : links) {
    const auto& record = link.record;
    if (merged.main_class.empty() && record.mainClass) merged.main_class = *record.mainClass;
    if (merged.version_type.empty() && record.type) merged.version_type = *record.type;
    if (!merged.legacy_arguments && record.minecraftArguments) merged.legacy_arguments = record.minecraftArguments;
    if (merged.assets_index_name.empty() && record.assetIndex)
      if (const auto* id = member(*record.assetIndex, "id"); id && id->is_string())
        merged.assets_index_name = id->get<std::string>();
    if (merged.assets_index_name.empty() && record.assets) merged.assets_index_name = *record.assets;
  }
  return merged;
}

bool text_equals(const base::Json* value, std::string_view expected) {
  return value && value->is_string() && value->get_ref<const std::string&>() == expected;
}

bool rule_matches(const base::Json& rule, const Host& host, const Features& features) {
  if (const auto* os = member(rule, "os")) {
    if (const auto* name = member(*os, "name"); name && !text_equals(name, host.system)) return false;
    if (const auto* arch = member(*os, "arch"); arch && !text_equals(arch, host.arch)) return false;
  }
  if (const auto* wanted = member(rule, "features"); wanted && wanted->is_object())
    for (const auto& [name, value] : wanted->items()) {
      const auto found = features.find(name);
      const bool ours = found != features.end() && found->second;
      if (!value.is_boolean() || value.get<bool>() != ours) return false;
    }
  return true;
}

// The last matching rule decides; with rules and none matching, the argument is left out.
bool argument_applies(const base::Json& argument, const Host& host, const Features& features) {
  const auto* rules = member(argument, "rules");
  if (!rules || !rules->is_array()) return true;
  bool allowed = false;
  for (const auto& rule : *rules)
    if (rule_matches(rule, host, features)) allowed = !text_equals(member(rule, "action"), "disallow");
  return allowed;
}

std::vector<std::string> applying_values(const std::vector<base::Json>& arguments, const Host& host,
                                         const Features& features) {
  std::vector<std::string> values;
  for (const auto& argument : arguments) {
    if (argument.is_string()) {
      values.push_back(argument.get<std::string>());
      continue;
    }
    if (!argument_applies(argument, host, features)) continue;
    const auto* value = member(argument, "value");
    if (!value) continue;
    if (value->is_string()) values.push_back(value->get<std::string>());
    if (value->is_array())
      for (const auto& part : *value)
        if (part.is_string()) values.push_back(part.get<std::string>());
  }
  return values;
}

bool declares_feature(const std::vector<base::Json>& arguments, std::string_view feature) {
  return std::ranges::any_of(arguments, [&](const base::Json& argument) {
    const auto* rules = member(argument, "rules");
    if (!rules || !rules->is_array()) return false;
    return std::ranges::any_of(*rules, [&](const base::Json& rule) {
      const auto* features = member(rule, "features");
      return features && member(*features, feature);
    });
  });
}

// Libraries of one group, artifact and classifier are one library whatever their version: the later
// entry, the loader's, replaces the earlier, since two copies of one library break the loaders.
std::string library_key(std::string_view coordinate) {
  const auto at = coordinate.find('@');
  const auto parts = base::split(coordinate.substr(0, at), ':');
  if (parts.size() < 3) return std::string(coordinate);
  std::string key = std::string(parts[0]) + ":" + std::string(parts[1]);
  if (parts.size() > 3) key += ":" + std::string(parts[3]);
  return key;
}

// Old records list a natives jar as a library of its own, with no main artifact to put on the path.
bool natives_only(const Library& library) {
  if (!library.natives) return false;
  if (!library.downloads) return true;
  return member(*library.downloads, "artifact") == nullptr;
}

std::vector<const Library*> class_path_libraries(const Merged& merged, const Host& host) {
  std::vector<const Library*> chosen;
  std::map<std::string, std::size_t> position;
  for (const auto& library : merged.libraries) {
    if (!rules_allow(library.rules, host.system) || natives_only(library)) continue;
    const auto key = library_key(library.name);
    if (const auto found = position.find(key); found != position.end()) {
      chosen[found->second] = &library;
      continue;
    }
    position.emplace(key, chosen.size());
    chosen.push_back(&library);
  }
  return chosen;
}

std::vector<fs::path> class_path_of(const Merged& merged, const CommandLineInput& input) {
  std::vector<fs::path> entries;
  for (const auto* library : class_path_libraries(merged, input.host))
    entries.push_back(input.folders.libraries / base::to_path(library_artifact_path(*library)));
  entries.push_back(input.folders.client_jar);
  return entries;
}

std::string joined_class_path(const std::vector<fs::path>& entries, char separator) {
  std::string text;
  for (const auto& entry : entries) {
    if (!text.empty()) text += separator;
    text += base::to_text(entry);
  }
  return text;
}

using Placeholders = std::map<std::string, std::string, std::less<>>;

std::string fill(std::string_view text, const Placeholders& values) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto open = text.find("${", at);
    const auto close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) break;
    out += text.substr(at, open - at);
    const auto name = text.substr(open + 2, close - open - 2);
    const auto found = values.find(name);
    out += found != values.end() ? std::string_view(found->second) : text.substr(open, close - open + 1);
    at = close + 1;
  }
  out += text.substr(at);
  return out;
}

// "[net.minecraftforge:forge:1.20.1-47.2.0:client@jar]" in a record names a file of the libraries folder.
// Only the record's own text is read so: a value filled into a placeholder, such as a player's name, is
// passed as it stands.
std::string record_argument(const std::string& argument, const Placeholders& values, const fs::path& libraries) {
  if (argument.size() < 3 || argument.front() != '[' || argument.back() != ']') return fill(argument, values);
  return base::to_text(libraries /
                       base::to_path(maven::path(std::string_view(argument).substr(1, argument.size() - 2))));
}

std::string file_name_of(const fs::path& path) { return base::to_text(path.filename()); }

// The module loader of modern Forge takes every class-path jar it is not told to ignore as a module,
// and the client jar as a module clashes with the game it patches.
std::string with_client_in_ignore_list(std::string argument, const fs::path& client_jar) {
  constexpr std::string_view prefix = "-DignoreList=";
  if (!base::starts_with(argument, prefix)) return argument;
  const auto name = file_name_of(client_jar);
  for (const auto entry : base::split(std::string_view(argument).substr(prefix.size()), ','))
    if (entry == name) return argument;
  if (argument.size() > prefix.size()) argument += ",";
  return argument + name;
}

bool names_forge_wrapper(std::string_view main_class) {
  return base::to_lower(main_class).find("forgewrapper") != std::string::npos;
}

struct Join {
  std::string host;
  std::string port;
};

Join split_server(std::string_view server) {
  // An address of version 6 stands in brackets when a port follows it, since it has colons of its own.
  if (server.starts_with('[')) {
    const auto close = server.find(']');
    if (close != std::string_view::npos) {
      const auto host = std::string(server.substr(1, close - 1));
      const auto rest = server.substr(close + 1);
      if (rest.empty()) return {host, "25565"};
      if (rest.size() > 1 && rest.front() == ':') return {host, std::string(rest.substr(1))};
    }
  }
  const auto colon = server.rfind(':');
  if (colon == std::string_view::npos || server.find(':') != colon) return {std::string(server), "25565"};
  return {std::string(server.substr(0, colon)), std::string(server.substr(colon + 1))};
}

Placeholders placeholders_for(const CommandLineInput& input, const Merged& merged, const std::string& class_path) {
  const auto& folders = input.folders;
  const auto text = [](const fs::path& path) { return base::to_text(path); };
  return {
      {"auth_player_name", input.player.name},
      {"auth_uuid", input.player.uuid},
      {"auth_access_token", input.player.access_token},
      {"auth_session", input.player.access_token},
      {"auth_xuid", "0"},
      {"clientid", ""},
      {"user_type", input.player.user_type},
      {"user_properties", "{}"},
      {"version_name", merged.version_name},
      {"version_type", merged.version_type.empty() ? std::string("release") : merged.version_type},
      {"game_directory", text(folders.game)},
      {"assets_root", text(folders.assets)},
      {"game_assets", text(folders.game_assets.empty() ? folders.assets : folders.game_assets)},
      {"assets_index_name", merged.assets_index_name},
      {"natives_directory", text(folders.natives)},
      {"library_directory", text(folders.libraries)},
      {"classpath", class_path},
      {"classpath_separator", std::string(1, input.host.class_path_separator)},
      {"launcher_name", input.launcher_name},
      {"launcher_version", input.launcher_version},
      {"quickPlayMultiplayer", input.server},
  };
}

bool has_argument_starting(const std::vector<std::string>& arguments, std::string_view prefix) {
  return std::ranges::any_of(arguments, [&](const std::string& a) { return base::starts_with(a, prefix); });
}

std::vector<std::string> record_jvm_arguments(const CommandLineInput& input, const Merged& merged,
                                              const Features& features) {
  auto arguments = applying_values(merged.jvm, input.host, features);
  // Old records leave the library path and the class path to the launcher.
  if (!has_argument_starting(arguments, "-Djava.library.path="))
    arguments.push_back("-Djava.library.path=${natives_directory}");
  if (std::ranges::find(arguments, "-cp") == arguments.end() &&
      std::ranges::find(arguments, "-classpath") == arguments.end()) {
    arguments.push_back("-cp");
    arguments.push_back("${classpath}");
  }
  return arguments;
}

std::vector<std::string> game_arguments(const CommandLineInput& input, const Merged& merged, const Features& features,
                                        bool quick_play) {
  // Split first: a filled value may hold blanks, and it stays one argument.
  std::vector<std::string> arguments;
  if (merged.legacy_arguments) {
    for (const auto part : base::split(*merged.legacy_arguments, ' '))
      if (!part.empty()) arguments.emplace_back(part);
  } else {
    arguments = applying_values(merged.game, input.host, features);
  }
  if (!input.server.empty() && !quick_play) {
    const auto join = split_server(input.server);
    arguments.insert(arguments.end(), {"--server", join.host, "--port", join.port});
  }
  return arguments;
}

}  // namespace

std::vector<fs::path> class_path(const CommandLineInput& input) {
  return class_path_of(merge_chain(input.chain), input);
}

std::vector<std::string> build_command_line(const CommandLineInput& input) {
  const auto merged = merge_chain(input.chain);
  const bool quick_play = !input.server.empty() && declares_feature(merged.game, "is_quick_play_multiplayer");
  const Features features{{"is_quick_play_multiplayer", quick_play}};
  const auto values =
      placeholders_for(input, merged, joined_class_path(class_path_of(merged, input), input.host.class_path_separator));
  const bool on_linux = input.host.system == "linux";

  std::vector<std::string> line;
  if (input.agent) line.push_back("-javaagent:" + base::to_text(input.agent->jar) + "=" + input.agent->server);
  if (on_linux && input.linux_switches.unlock_experimental) line.push_back("-XX:+UnlockExperimentalVMOptions");
  line.push_back("-Xmx" + std::to_string(input.memory_mb) + "M");
  line.push_back("-Dlog4j2.formatMsgNoLookups=true");
  line.insert(line.end(), input.user_jvm_arguments.begin(), input.user_jvm_arguments.end());
  for (const auto& argument : record_jvm_arguments(input, merged, features))
    line.push_back(with_client_in_ignore_list(record_argument(argument, values, input.folders.libraries),
                                              input.folders.client_jar));
  if (names_forge_wrapper(merged.main_class)) {
    line.push_back("-Dforgewrapper.installer=" + base::to_text(input.folders.version / "installer.jar"));
    line.push_back("-Dforgewrapper.librariesDir=" + base::to_text(input.folders.libraries));
    line.push_back("-Dforgewrapper.minecraft=" + base::to_text(input.folders.client_jar));
  }
  if (on_linux && input.linux_switches.openal_library)
    line.push_back("-Dorg.lwjgl.openal.libname=" + *input.linux_switches.openal_library);
  line.push_back(merged.main_class);
  for (const auto& argument : game_arguments(input, merged, features, quick_play))
    line.push_back(record_argument(argument, values, input.folders.libraries));
  return line;
}

std::vector<std::string> split_arguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  bool in_argument = false;
  char quote = 0;
  for (const char c : text) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        current += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      in_argument = true;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (in_argument) arguments.push_back(std::exchange(current, {}));
      in_argument = false;
    } else {
      current += c;
      in_argument = true;
    }
  }
  if (in_argument) arguments.push_back(current);
  return arguments;
}

}  // namespace core::game::launch
