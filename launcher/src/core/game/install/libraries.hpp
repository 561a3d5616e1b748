#pragma once
// Library rules and files: which libraries apply on this system, where their jars lie under the
// libraries folder, where they come from, and the natives unpacked for a version.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "core/game/install/batch.hpp"
#include "core/game/install/version_record.hpp"

namespace core::game {

// True when a library with these rules applies on the system named `system` ("windows", "linux").
bool rules_allow(const std::optional<std::vector<base::Json>>& rules, std::string_view system);
bool applies_here(const Library& library);

// The main artifact's path below the libraries folder: the record's own path, else the Maven layout.
std::string library_artifact_path(const Library& library);

// The classifier of this system's natives jar, with ${arch} as 64; nullopt for a library without one.
std::optional<std::string> native_classifier(const Library& library);

// The file of a natives jar below the libraries folder: the classifier's own path, else the Maven layout.
std::string native_artifact_path(const Library& library, std::string_view classifier);

// The folder below libraries/net/minecraft/client that holds the client copy for `version`.
std::string list_client_jar_dirs(std::string_view version, const std::filesystem::path& libraries);

std::filesystem::path libraries_folder();

// Where a Maven file without an address of its own is fetched from.
enum class RepositoryRule { library, forge_file };
std::string repository_base(const Library& library, RepositoryRule rule);

// The jobs for every missing jar of the libraries that apply here, main artifacts and natives jars.
std::vector<DownloadJob> plan_library_jobs(const std::vector<Library>& libraries);

// Unpacks this system's natives jars of the libraries that apply into versions/<id>/natives.
base::Result<void> extract_version_natives(const std::vector<Library>& libraries, std::string_view version_id);

// The SHA-1 an artifact record gives ({"sha1": "…"}), when it gives one.
std::optional<std::string> sha1_of(const base::Json& artifact);
// The size in bytes a record gives ({"size": 1234}), when it gives one.
std::optional<std::uint64_t> size_of(const base::Json& record);
// A text member that is present and not empty.
std::optional<std::string> nonempty_text(const base::Json& object, std::string_view key);

}  // namespace core::game
