/*
 * Runs plan_install against a catalogue held in memory, so the dependency walk can be checked
 * without a service. Each test fills a Catalogue, hands over its source() as the two lookups, by
 * version id and by project, and compares the planned file names in order. The remaining arguments
 * are the projects already installed and whether dependencies are followed at all.
 */
#include <map>

#include <gtest/gtest.h>

#include "core/mods/dependencies.hpp"

namespace {

using base::Json;
using core::mods::plan_install;

// A small catalogue: version id -> version, project id -> its newest fitting version.
struct Catalogue {
  std::map<std::string, Json> versions;
  std::map<std::string, std::string> newest;
  // Mutable because the lookups run from a const source(). Only lookups by version id are logged
  // here, not those by project.
  mutable std::vector<std::string> asked;

  void add(const std::string& id, const std::string& project, Json dependencies = Json::array()) {
    // The digest is "aa" followed by the id, so app-1 gets "aaapp-1", which the first test looks
    // for.
    versions[id] = {{"id", id},
                    {"project_id", project},
                    {"version_number", id + "-n"},
                    {"files", Json::array({{{"url", "https://cdn.invalid/" + id + ".jar"},
                                            {"filename", id + ".jar"},
                                            {"primary", true},
                                            {"hashes", {{"sha1", "aa" + id}}}}})},
                    {"dependencies", dependencies}};
    // try_emplace leaves an existing key alone, so the first version added for a project stays its
    // newest; adding order matters.
    newest.try_emplace(project, id);
  }

  // Both lambdas hold a pointer to this catalogue, which must outlive the returned source.
  core::mods::VersionSource source() const {
    return {.version = [this](std::string_view id) -> base::Result<Json> {
              asked.emplace_back(id);
              const auto found = versions.find(std::string(id));
              if (found == versions.end()) return base::fail(base::Error::custom("404 " + std::string(id)));
              return found->second;
            },
            .newest_version = [this](std::string_view project) -> base::Result<Json> {
              const auto found = newest.find(std::string(project));
              if (found == newest.end())
                return base::fail(base::Error::custom("no version of " + std::string(project)));
              // at() would throw for an unknown id, but add() fills both maps together, so the id
              // is there.
              return versions.at(found->second);
            }};
  }
};

Json requires_project(const std::string& project, const std::string& type = "required") {
  return {{"project_id", project}, {"dependency_type", type}};
}
Json requires_version(const std::string& version) { return {{"version_id", version}, {"dependency_type", "required"}}; }

std::vector<std::string> files_of(const std::vector<core::mods::PlannedFile>& plan) {
  std::vector<std::string> out;
  for (const auto& file : plan) out.push_back(file.filename);
  return out;
}

TEST(DependencyPlan, TakesExactlyTheRequiredOnesThroughNestingAndCycles) {
  Catalogue catalogue;
  // Only lib should be followed: three entries are not of type "required", and present is already
  // installed. Neither enemy nor bundled is in the catalogue, so looking them up would fail the
  // whole plan.
  catalogue.add("app-1", "app",
                Json::array({requires_project("lib"), requires_project("extra", "optional"),
                             requires_project("enemy", "incompatible"), requires_project("bundled", "embedded"),
                             requires_project("present")}));
  // lib and core require each other, and lib also leads back to app. The walk has to remember what
  // it took, by version and by project, or it would not end; the log expects each id once.
  catalogue.add("lib-1", "lib", Json::array({requires_version("core-1"), requires_project("app")}));
  catalogue.add("core-1", "core", Json::array({requires_version("lib-1"), requires_project("lib")}));
  catalogue.add("extra-1", "extra");
  catalogue.add("present-1", "present");

  const auto plan = plan_install("app-1", {"present"}, catalogue.source(), true);
  ASSERT_TRUE(plan) << plan.error().display();
  EXPECT_EQ(files_of(*plan), (std::vector<std::string>{"app-1.jar", "lib-1.jar", "core-1.jar"}));
  EXPECT_EQ(plan->front().sha1, "aaapp-1");
  EXPECT_EQ(catalogue.asked, (std::vector<std::string>{"app-1", "lib-1", "core-1"}));
}

TEST(DependencyPlan, TheRequestedVersionIsTakenEvenWhenItsProjectIsInstalled) {
  Catalogue catalogue;
  catalogue.add("app-2", "app", Json::array({requires_project("lib")}));
  catalogue.add("lib-1", "lib");
  // The installed list spares dependencies, not the version asked for by id, so app-2 is still
  // planned.
  EXPECT_EQ(files_of(*plan_install("app-2", {"app"}, catalogue.source(), true)),
            (std::vector<std::string>{"app-2.jar", "lib-1.jar"}));
  EXPECT_EQ(files_of(*plan_install("app-2", {}, catalogue.source(), false)), (std::vector<std::string>{"app-2.jar"}));
}

TEST(DependencyPlan, FailsWhenTheVersionOrARequiredDependencyCannotBeHad) {
  Catalogue catalogue;
  catalogue.add("app-1", "app", Json::array({requires_project("missing")}));
  catalogue.add("bad-1", "bad");
  // Edits the stored version after add(): a file name that climbs out of its folder must fail the
  // plan, as must the empty file list below.
  catalogue.versions["bad-1"]["files"][0]["filename"] = "../escape.jar";
  catalogue.add("empty-1", "empty");
  catalogue.versions["empty-1"]["files"] = Json::array();

  for (const auto* id : {"app-1", "nothing", "bad-1", "empty-1"})
    EXPECT_FALSE(plan_install(id, {}, catalogue.source(), true)) << id;
}

TEST(DependencyPlan, PrefersThePrimaryFile) {
  // The primary file stands second, so taking the first would give sources.jar. Without hashes the
  // digest is nullopt, not an empty string.
  const auto file = core::mods::planned_file("v", Json::parse(R"({"project_id": "p", "files": [
      {"url": "https://a.invalid/x", "filename": "sources.jar"},
      {"url": "https://a.invalid/y", "filename": "mod.jar", "primary": true}]})"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->filename, "mod.jar");
  EXPECT_EQ(file->sha1, std::nullopt);
}

}  // namespace
