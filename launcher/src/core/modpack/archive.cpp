/*
 * Reads documents out of modpack archives and unpacks archives where the caller wants them. A zip
 * reader moves forward only, and a read takes the bytes of the entry that next() gave last, so
 * each pass opens its own reader. Documents are held in memory whole and therefore capped by
 * document_limit, while unpacked files go to disk block by block after a check of the free space.
 */
#include "core/modpack/archive.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/zip.hpp"
#include "platform/disk.hpp"

namespace core::modpack {

// `mods\a\` becomes the name `mods/a` with the folder mark set. A name of slashes alone ends up
// empty, which unpack_placed passes over.
EntryName entry_name(std::string_view stored) {
  EntryName entry{std::string(stored), false};
  for (auto& c : entry.name)
    if (c == '\\') c = '/';
  // Must be read before the trailing slashes are removed, as they are what marks a folder.
  entry.folder = entry.name.ends_with('/');
  while (entry.name.ends_with('/')) entry.name.pop_back();
  return entry;
}

namespace {

base::Error too_large_document(std::string_view name) {
  return base::Error::custom(
      fmt::format("{}: больше {} МиБ, такого документа у сборок не бывает", name, document_limit >> 20));
}

// The shift turns bytes into whole MiB, rounding down: 1572864 bytes show as 1.
base::Error no_room(std::uint64_t needed, std::uint64_t room) {
  return base::Error::custom(fmt::format("Недостаточно места на диске: архив распаковывается в {} МиБ, свободно {} МиБ",
                                         needed >> 20, room >> 20));
}

// An entry unpacks to no more than it declares, so the declared whole is all that unpacking can write.
base::Result<void> check_room(const fs::path& archive, const fs::path& folder) {
  const auto needed = TRY(base::zip::declared_size(archive));
  if (const auto room = platform::free_bytes_for(folder); needed > room) return base::fail(no_room(needed, room));
  return {};
}

}  // namespace

// The name must equal the stored one exactly, without the slash clean-up of entry_name. A missing
// entry is a success with no value, so callers can tell it from an archive that fails to read.
base::Result<std::optional<std::string>> read_entry(const fs::path& archive, std::string_view name) {
  auto reader = TRY(base::zip::Reader::open(archive));
  while (const auto entry = TRY(reader.next())) {
    if (entry->type != base::zip::EntryType::file || entry->name != name) continue;
    if (entry->size > document_limit) return base::fail(too_large_document(name));
    // The limit is given again because the size tested above is only what the archive declares.
    return std::optional(TRY(reader.read(document_limit)));
  }
  return std::optional<std::string>();
}

// `bytes` points into a buffer that lives for one turn of the loop, so `visit` must copy what it
// wants to keep. Entries over the limit are passed over silently, where read_entry would fail.
base::Result<void> each_document(const fs::path& archive, const std::function<bool(const EntryName&)>& wanted,
                                 const std::function<void(const EntryName&, std::string_view bytes)>& visit) {
  auto reader = TRY(base::zip::Reader::open(archive));
  while (const auto entry = TRY(reader.next())) {
    if (entry->type != base::zip::EntryType::file || entry->size > document_limit) continue;
    const auto name = entry_name(entry->name);
    if (!wanted(name)) continue;
    // An entry that cannot be read is passed over; a later one may still be what the caller looks for.
    const auto bytes = reader.read(document_limit);
    if (bytes) visit(name, *bytes);
  }
  return {};
}

base::Result<std::optional<std::string>> read_unpacked_document(const fs::path& file) {
  std::error_code error;
  // For a missing file the size query fails and the limit is not applied; absence is left to
  // read_text_if_exists.
  if (const auto size = fs::file_size(file, error); !error && size > document_limit)
    return base::fail(too_large_document(base::to_text(file.filename())));
  return base::read_text_if_exists(file);
}

base::Result<UnpackCount> unpack_placed(const fs::path& archive, const fs::path& folder, const Placement& place) {
  // Comes before the first write, so an archive that cannot fit leaves no half-filled folder.
  TRY_VOID(check_room(archive, folder));
  auto reader = TRY(base::zip::Reader::open(archive));
  UnpackCount count;
  while (const auto entry = TRY(reader.next())) {
    const bool usable = entry->type == base::zip::EntryType::file || entry->type == base::zip::EntryType::folder;
    const auto name = entry_name(entry->name);
    const auto relative = usable && !name.name.empty() ? place(name) : std::nullopt;
    if (!relative) {
      // Only entries that are neither file nor folder count as skipped here; one that `place`
      // turned down, or whose name is empty, does not.
      count.skipped += usable ? 0 : 1;
      continue;
    }
    if (relative->empty()) continue;  // the folder itself
    const auto target = base::contained_join(folder, *relative);
    // A path that does not stay below the folder costs only its own entry: it is logged and
    // counted, and unpacking goes on.
    if (!target) {
      std::fprintf(stderr, "Пропущена запись архива %s: %s\n", entry->name.c_str(), target.error().inner().c_str());
      ++count.skipped;
      continue;
    }
    if (entry->type == base::zip::EntryType::folder) {
      TRY_VOID(base::create_folders(*target));
      continue;
    }
    // An archive may list `a/b.txt` without an entry for `a`, so the parent is made for each file.
    TRY_VOID(base::create_folders(target->parent_path()));
    // The reader stops an entry that unpacks past its declared size; a file left unfinished is removed.
    auto file = TRY(base::PendingFile::create(*target));
    TRY_VOID(reader.read_blocks([&](std::string_view block) { return file.write(block); }));
    // The file is counted only once committed. A failure at a later entry ends the call but leaves
    // the files committed before it in place.
    TRY_VOID(file.commit(base::Flush::left_to_system));
    ++count.files;
  }
  return count;
}

}  // namespace core::modpack
