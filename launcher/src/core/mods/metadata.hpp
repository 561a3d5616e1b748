#pragma once
// Finding out where content files came from: by SHA-1 at Modrinth, then by fingerprint at
// CurseForge for what Modrinth does not know. Only files without a record are looked up.

#include <optional>
#include <string>
#include <string_view>

#include "base/host.hpp"
#include "base/result.hpp"
#include "config/progress.hpp"

namespace core::mods {

// A background refresh gives way as soon as the user starts a transfer: at its next checkpoint it
// stops without writing the folder in hand.
struct Yield {
  std::optional<config::ActivitySnapshot> to_foreground;
  bool stopped() const { return to_foreground && to_foreground->interrupted(); }
};

// Resolves the mods, resource packs and shader packs of the instance. What Modrinth found is kept
// when CurseForge then fails; that failure is the result.
base::Result<void> refresh_content_metadata(std::string_view instance_id, const Yield& yield);

// The page's refresh, with progress.
base::Result<std::string> refresh_mod_metadata(base::Events& events, std::string_view instance_id);

// A detached refresh after a pack changed the instance, silent and yielding.
void start_background_metadata_refresh(std::string instance_id);

// After an import, detached, silent and yielding. A plain archive's metadata files are a stranger's
// and are dropped before the files are resolved anew; a velkpack's manifest wrote the records, and
// Modrinth's answer replaces those of the files it knows. Failures go to the diagnostics.
enum class ImportKind { plain_archive, velkpack };
void start_metadata_after_import(std::string instance_id, ImportKind kind);

}  // namespace core::mods
