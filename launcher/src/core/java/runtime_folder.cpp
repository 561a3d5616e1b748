/*
 * Turns a downloaded archive into a runtime folder and looks through such folders. Unpacking goes
 * by the archive's kind: a zip is read in-process and its single top folder lifted away
 * afterwards, while a tar.gz is handed to the system's tar, which drops the first path component
 * as it writes. The executable search and the link check are separate walks that change nothing on
 * disk, so they tell something about a runtime only once unpacking has finished.
 */
#include "core/java/runtime_folder.hpp"

#include <array>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/tar.hpp"
#include "base/text.hpp"
#include "base/zip.hpp"
#include "platform/disk.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"

namespace core::java {

namespace {

// javaw is the Windows build's console-less twin; elsewhere the second name simply never exists.
std::array<std::string, 2> executable_candidates() {
  const std::string suffix(platform::executable_suffix());
  return {"bin/java" + suffix, "bin/javaw" + suffix};
}

// The candidate is appended as text, so its own forward slash stays even where the system prefers
// another separator. `/opt/jre` and `bin/java` give `/opt/jre/bin/java`, and a folder text already
// ending in a separator gets no second one.
std::string joined_text(const fs::path& folder, std::string_view candidate) {
  std::string text = base::to_text(folder);
  if (!text.ends_with('/') && !text.ends_with(static_cast<char>(fs::path::preferred_separator)))
    text += static_cast<char>(fs::path::preferred_separator);
  return text + std::string(candidate);
}

// A second entry, a plain file or a link makes the answer none, as does an empty folder. Only a
// folder that wraps everything else is reported.
std::optional<fs::path> only_subfolder(const fs::path& folder) {
  std::error_code error;
  std::optional<fs::path> found;
  for (fs::directory_iterator listing(folder, error), end; !error && listing != end; listing.increment(error)) {
    if (found || !listing->is_directory(error) || platform::is_link(listing->path())) return std::nullopt;
    found = listing->path();
  }
  return found;
}

// Moves everything inside `inner` up into `folder`, which then holds nothing else.
base::Result<void> lift_contents(const fs::path& inner, const fs::path& folder) {
  // `inner` lies within the folder it must replace, so it steps aside first: `java-17/jdk` becomes
  // the sibling `java-17.lift`, `java-17` is removed, and the sibling takes its name.
  const fs::path lifted = folder.parent_path() / (base::to_text(folder.filename()) + ".lift");
  std::error_code error;
  fs::rename(inner, lifted, error);
  // Runs only after the first rename succeeded; otherwise it would delete the runtime still lying
  // inside.
  if (!error) fs::remove_all(folder, error);
  if (!error) fs::rename(lifted, folder, error);
  if (error) return base::fail(base::io_error(error, folder));
  return {};
}

base::Result<void> unpack_zip(const fs::path& archive, const fs::path& folder) {
  const auto summary = base::zip::unpack(archive, folder);
  if (!summary) return base::fail(summary.error());
  // An archive with `bin` and `lib` directly at its top has no single folder to drop and stays as
  // unpacked.
  if (const auto top = only_subfolder(folder)) return lift_contents(*top, folder);
  return {};
}

// tar writes each entry to the size its header declares, so the listing bounds what it writes.
base::Result<void> unpack_tar_gz(const fs::path& archive, const fs::path& folder) {
  TRY_VOID(base::tar::declared_size(archive, platform::free_bytes_for(folder)));
  const auto finished = TRY(platform::run_program(
      "tar", {"xzf", base::to_text(archive), "-C", base::to_text(folder), "--strip-components=1"}));
  if (finished.exit_code != 0)
    return base::fail(base::Error::custom("tar: " + std::string(base::trim(base::to_valid_utf8(finished.errors)))));
  return {};
}

}  // namespace

std::optional<std::string> find_java_binary(const fs::path& folder) {
  std::error_code error;
  if (!fs::exists(folder, error)) return std::nullopt;
  for (const auto& candidate : executable_candidates())
    if (fs::exists(folder / base::to_path(candidate), error)) return joined_text(folder, candidate);
  for (fs::directory_iterator listing(folder, error), end; !error && listing != end; listing.increment(error)) {
    // Kept apart from `error`, which ends the loop: an entry whose type cannot be read is skipped
    // and the listing goes on.
    std::error_code ignored;
    if (!listing->is_directory(ignored) || platform::is_link(listing->path())) continue;
    if (auto found = find_java_binary(listing->path())) return found;
  }
  return std::nullopt;
}

std::optional<std::string> link_out_of(const fs::path& folder) {
  std::error_code error;
  // Link targets are compared in resolved form, so the root must be resolved too; otherwise a
  // folder itself reached through a link would seem to hold none of its own targets.
  const fs::path root = fs::weakly_canonical(folder, error);
  // A folder that cannot be examined is reported like an offending link, since none would mean
  // that every link was checked.
  if (error) return base::to_text(folder);
  for (fs::recursive_directory_iterator walk(folder, error), end; !error && walk != end; walk.increment(error)) {
    if (!walk->is_symlink(error)) continue;
    // Resolved as the system would follow it, links on the way included.
    std::error_code unresolved;
    const fs::path target = fs::weakly_canonical(walk->path(), unresolved);
    if (unresolved || !base::is_within(root, target)) return base::to_text(walk->path().lexically_relative(folder));
  }
  if (error) return base::to_text(folder);
  return std::nullopt;
}

std::optional<ArchiveKind> archive_kind(std::string_view name) {
  if (name.ends_with(".tar.gz") || name.ends_with(".tgz")) return ArchiveKind::tar_gz;
  if (name.ends_with(".zip")) return ArchiveKind::zip;
  return std::nullopt;
}

base::Result<void> unpack_runtime_archive(ArchiveKind kind, const fs::path& archive, const fs::path& folder) {
  // tar's `-C` needs a folder that already exists.
  TRY_VOID(base::create_folders(folder));
  if (kind == ArchiveKind::tar_gz) return unpack_tar_gz(archive, folder);
  return unpack_zip(archive, folder);
}

}  // namespace core::java
