#pragma once
// Java runtimes for the game: the newest of a major version from the chosen provider, builds the
// user picks, and the runtime a launch uses.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/host.hpp"
#include "base/result.hpp"
#include "core/java/providers.hpp"

namespace core::java {

namespace fs = std::filesystem;

// The data root's java folder, and the folder of the launcher's own runtime of `major` in it.
fs::path java_folder();
fs::path major_folder(std::uint32_t major);

// The executable for a launch needing `major`: the user's default folder for that major when it holds
// a runtime, else the newest runtime from the provider in the settings, installed once into the
// launcher's folder for that major.
base::Result<std::string> ensure_java_runtime(base::Events& events, std::uint32_t major,
                                              const Providers& providers = Providers::configured());

// The newest Adoptium JRE of `major` from `vendor` ("eclipse", "microsoft"), trying 17 for 16 and
// Eclipse's build when Microsoft has none.
base::Result<std::string> download_adoptium_jre(base::Events& events, std::uint32_t major, std::string_view vendor,
                                                const Providers& providers);
base::Result<std::string> download_zulu_jre(base::Events& events, std::uint32_t major, const Providers& providers);

// The builds of `major` the provider offers for this system.
base::Result<std::vector<JavaBuildOption>> list_java_build_options(std::string_view provider, std::uint32_t major,
                                                                   const Providers& providers);

struct ChosenBuild {
  std::string id;
  std::string download_url;
  std::string archive_name;
  std::optional<std::string> sha256;
};

// Installs a build the user picked into the runtimes folder under its sanitised id.
base::Result<std::string> download_java_build(base::Events& events, const ChosenBuild& build,
                                              const Providers& providers);

}  // namespace core::java
