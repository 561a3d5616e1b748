/*
 * Gives the pages the commands that find, download and choose Java runtimes. A runtime can be had
 * by major version alone, or as one build picked from the list of a provider's builds.
 */
#include "commands/commands.hpp"
#include "core/java/detect.hpp"
#include "core/java/runtimes.hpp"

namespace commands {

namespace {

namespace java = core::java;

base::Result<std::vector<java::JavaBuildOption>> list_java_build_options(std::string provider, std::uint32_t major) {
  // The configured providers are asked for on each call rather than kept here; download_java_build
  // does the same.
  return java::list_java_build_options(provider, major, java::Providers::configured());
}

base::Result<std::string> download_java_major(webhost::App& app, std::uint32_t major) {
  return java::ensure_java_runtime(app, major);
}

base::Result<std::string> download_java_build(webhost::App& app, std::string build_id, std::string download_url,
                                              std::string archive_name, std::optional<std::string> sha256) {
  // The braces fill the fields by position, and the first three are all text, so a swap would
  // compile unnoticed. Keep the order of id, address, archive name, checksum.
  return java::download_java_build(app, {build_id, download_url, archive_name, sha256}, java::Providers::configured());
}

}  // namespace

void add_java_commands(webhost::CommandTable& table) {
  table.async("list_java_build_options", list_java_build_options, "provider", "major");
  table.async("download_java_major", download_java_major, "major");
  table.async("download_java_build", download_java_build, "buildId", "downloadUrl", "archiveName", "sha256");
  table.async("list_detected_java_runtimes", java::list_detected_java_runtimes);
  table.sync("set_java_default_for_major", java::set_java_default_for_major, "major", "runtimeSubdirRel");
}

}  // namespace commands
