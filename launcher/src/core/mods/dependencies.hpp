#pragma once
// Which Modrinth versions an install brings in: the requested one and, transitively, exactly the
// dependencies it requires that the instance does not have yet. Cycles end at a project already
// taken; optional, incompatible and embedded dependencies are never followed.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"

namespace core::mods {

struct PlannedFile {
  std::string version_id;
  std::string project_id;
  std::string version_number;
  std::string url;
  std::string filename;
  std::optional<std::string> sha1;
  // Where the walk stood when it took this version: the versions taken so far, this one included,
  // and all it had found by then. The progress shows these, so its total grows as dependencies turn up.
  std::size_t position = 0;
  std::size_t found = 0;
};

// What the walk asks the platform; both refuse an error status.
struct VersionSource {
  std::function<base::Result<base::Json>(std::string_view version_id)> version;
  // The newest version of a project that fits the instance, given its game version and loader.
  std::function<base::Result<base::Json>(std::string_view project_id)> newest_version;
};

// The version's file: the primary one, else the first.
base::Result<PlannedFile> planned_file(std::string_view version_id, const base::Json& version);

// `installed` holds the projects whose files are in the instance now. Fails when the requested
// version or any required dependency cannot be had.
base::Result<std::vector<PlannedFile>> plan_install(std::string_view version_id, const std::set<std::string>& installed,
                                                    const VersionSource& source, bool follow_dependencies);

}  // namespace core::mods
