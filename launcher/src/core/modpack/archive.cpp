#include "core/modpack/archive.hpp"

#include <cstdio>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/zip.hpp"

namespace core::modpack {

EntryName entry_name(std::string_view stored) {
  EntryName entry{std::string(stored), false};
  for (auto& c : entry.name)
    if (c == '\\') c = '/';
  entry.folder = entry.name.ends_with('/');
  while (entry.name.ends_with('/')) entry.name.pop_back();
  return entry;
}

base::Result<std::optional<std::string>> read_entry(const fs::path& archive, std::string_view name) {
  auto reader = TRY(base::zip::Reader::open(archive));
  while (const auto entry = TRY(reader.next()))
    if (entry->type == base::zip::EntryType::file && entry->name == name)
      return std::optional(TRY(reader.read(document_limit)));
  return std::optional<std::string>();
}

base::Result<void> each_document(const fs::path& archive,
                                 const std::function<void(const EntryName&, std::string_view bytes)>& visit) {
  auto reader = TRY(base::zip::Reader::open(archive));
  while (const auto entry = TRY(reader.next())) {
    if (entry->type != base::zip::EntryType::file || entry->size > document_limit) continue;
    // An entry that cannot be read is passed over; a later one may still be what the caller looks for.
    const auto bytes = reader.read(document_limit);
    if (bytes) visit(entry_name(entry->name), *bytes);
  }
  return {};
}

base::Result<UnpackCount> unpack_placed(const fs::path& archive, const fs::path& folder, const Placement& place) {
  auto reader = TRY(base::zip::Reader::open(archive));
  UnpackCount count;
  while (const auto entry = TRY(reader.next())) {
    const bool usable = entry->type == base::zip::EntryType::file || entry->type == base::zip::EntryType::folder;
    const auto name = entry_name(entry->name);
    const auto relative = usable && !name.name.empty() ? place(name) : std::nullopt;
    if (!relative) {
      count.skipped += usable ? 0 : 1;
      continue;
    }
    if (relative->empty()) continue;  // the folder itself
    const auto target = base::contained_join(folder, *relative);
    if (!target) {
      std::fprintf(stderr, "Пропущена запись архива %s: %s\n", entry->name.c_str(), target.error().inner().c_str());
      ++count.skipped;
      continue;
    }
    if (entry->type == base::zip::EntryType::folder) {
      TRY_VOID(base::create_folders(*target));
      continue;
    }
    TRY_VOID(base::create_folders(target->parent_path()));
    TRY_VOID(reader.read_to_file(*target));
    ++count.files;
  }
  return count;
}

}  // namespace core::modpack
