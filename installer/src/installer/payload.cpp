#include "installer/payload.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/zip.hpp"
#include "platform/digest.hpp"
#include "platform/files.hpp"

namespace installer {

bool is_archive(const fs::path& payload) { return base::ascii_lower(base::to_text(payload.extension())) == ".zip"; }

base::Result<PrivateFolder> PrivateFolder::create(const fs::path& parent) {
  TRY_VOID(base::create_folders(parent));
  const fs::path path = parent / ("unpack-" + platform::random_uuid());
  std::error_code error;
  if (!fs::create_directory(path, error))
    return base::fail(base::io_error(error ? error : std::make_error_code(std::errc::file_exists), path));
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, error);
  return PrivateFolder(path);
}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  // The folder that held it goes too when a failed run left nothing else there.
  fs::remove(path_.parent_path(), ignored);
}

namespace {

base::Error extraction_error(std::string text) { return base::Error::message(std::move(text)); }

base::Result<void> extract_file(base::zip::Reader& reader, const base::zip::Entry& entry, const fs::path& target) {
  std::error_code ignored;
  // A folder that cannot be made shows as the file's own failure just below.
  fs::create_directories(target.parent_path(), ignored);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out)
    return base::fail(extraction_error(
        fmt::format("Создание {}: {}", base::to_text(target), platform::describe_error(platform::last_error()))));
  const auto written = reader.read_blocks([&](std::string_view block) -> base::Result<void> {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    if (!out) return base::fail(base::Error::message(platform::describe_error(platform::last_error())));
    return {};
  });
  // An entry the reader cannot unpack at all is the archive's fault, not the write's; its text names
  // the entry as the archive does, not the private folder it would have gone to.
  if (!written && reader.entry_unreadable())
    return base::fail(extraction_error("Ошибка архива: " + written.error().inner()));
  if (written) out.close();
  if (!written || !out)
    return base::fail(extraction_error(
        fmt::format("Запись {}: {}", base::to_text(target), written ? "write failed" : written.error().inner())));
  if (entry.mode == base::zip::FileMode::executable)
    fs::permissions(target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ignored);
  return {};
}

// An entry's name with its roots, drive prefixes, "." and ".." taken out: an archive made with
// climbing or absolute names still unpacks inside the folder, at the plain path that remains.
std::string plain_entry_name(std::string_view stored) {
  const std::string separated = base::replace_all(stored, "\\", "/");
  std::string out;
  for (auto component : base::split(separated, '/')) {
    if (out.empty() && component.size() >= 2 && component[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(component[0])))
      component.remove_prefix(2);
    if (component.empty() || component == "." || component == "..") continue;
    if (!out.empty()) out += '/';
    out += component;
  }
  return out;
}

base::Error unholdable_name(std::string_view name) {
  return extraction_error(fmt::format("Имя, недопустимое в Windows: {}", name));
}

}  // namespace

base::Result<void> extract_payload(const fs::path& archive, const fs::path& folder) {
  auto reader = base::zip::Reader::open(archive);
  if (!reader)
    return base::fail(extraction_error(fmt::format(
        "{}: {}", reader.error().kind() == base::ErrorKind::Io ? "Не удалось открыть архив" : "Невалидный архив",
        reader.error().inner())));
  std::uint64_t links = 0;
  for (;;) {
    const auto entry = reader->next();
    if (!entry) return base::fail(extraction_error("Ошибка архива: " + entry.error().inner()));
    if (!*entry) break;
    const auto type = (*entry)->type;
    // Archives never create links.
    if (type == base::zip::EntryType::link) {
      ++links;
      continue;
    }
    const std::string name = plain_entry_name((*entry)->name);
    if (name.empty() && type == base::zip::EntryType::folder) continue;
    // A name Windows cannot hold ("con", "a:b", "name.") would be dropped or become another file
    // there, so it fails the install on every system, naming the entry.
    const auto target = base::contained_join(folder, name);
    if (!target || name.empty()) return base::fail(unholdable_name((*entry)->name));
    if (type == base::zip::EntryType::folder) {
      std::error_code ignored;
      fs::create_directories(*target, ignored);
      continue;
    }
    TRY_VOID(extract_file(*reader, **entry, *target));
  }
  if (links > 0)
    std::fprintf(stderr, "[installer] %llu links in the archive not unpacked\n",
                 static_cast<unsigned long long>(links));
  return {};
}

namespace {

// Links to folders are followed, as a payload may be put together from links. One that leads back
// into a folder being walked would repeat it without end, so it fails the walk at once.
base::Result<void> collect_below(const fs::path& folder, std::vector<fs::path>& walked, std::vector<fs::path>& files) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator listing(folder, error), end; !error && listing != end; listing.increment(error))
    entries.push_back(listing->path());
  if (error) return base::fail(base::io_error(error, folder));
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    if (!fs::is_directory(entry, error)) {
      files.push_back(entry);
      continue;
    }
    for (const auto& above : walked)
      if (fs::equivalent(entry, above, error))
        return base::fail(base::io_error(std::make_error_code(std::errc::too_many_symbolic_link_levels), entry));
    walked.push_back(entry);
    TRY_VOID(collect_below(entry, walked, files));
    walked.pop_back();
  }
  return {};
}

}  // namespace

base::Result<std::vector<fs::path>> collect_files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  if (!fs::is_directory(folder, error)) return files;
  std::vector<fs::path> walked{folder};
  TRY_VOID(collect_below(folder, walked, files));
  return files;
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

base::Result<void> copy_over(const fs::path& from, const fs::path& to) {
  // A sibling of this run's own, so that two installs into one folder at once never share one.
  fs::path sibling = to;
  sibling += fmt::format(".part-{}-{}", platform::process_id(), platform::random_uuid().substr(0, 8));
  std::error_code error;
  fs::copy_file(from, sibling, error);
  if (!error) error = platform::move_replacing(sibling, to);
  if (error) {
    std::error_code ignored;
    fs::remove(sibling, ignored);
    return base::fail(base::Error::message(platform::describe_error(error)));
  }
  return {};
}

namespace {

base::Result<void> place_one(const fs::path& from, const fs::path& to, Transfer transfer) {
  if (transfer == Transfer::move) {
    std::error_code error;
    fs::rename(from, to, error);
    if (!error) return {};
  }
  return copy_over(from, to);
}

}  // namespace

base::Result<void> place_files(const fs::path& source, const std::vector<fs::path>& files, const fs::path& destination,
                               Transfer transfer, const std::function<void(const PlacedFile&)>& placed) {
  std::size_t done = 0;
  for (const auto& file : files) {
    fs::path relative = file.lexically_relative(source);
    const fs::path target = destination / relative;
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) return base::fail(base::Error::message(fmt::format("mkdir: {}", platform::describe_error(error))));
    const auto result = place_one(file, target, transfer);
    if (!result)
      return base::fail(base::Error::message(fmt::format(
          "Копирование {}: {}", base::to_text(fs::path(relative).make_preferred()), result.error().inner())));
    placed({relative, ++done, files.size()});
  }
  return {};
}

namespace {

base::Result<std::uint64_t> archive_size(const fs::path& archive) {
  auto reader = TRY(base::zip::Reader::open(archive));
  std::uint64_t total = 0;
  while (auto entry = TRY(reader.next()))
    if (entry->type == base::zip::EntryType::file) total += entry->size;
  return total;
}

base::Result<std::uint64_t> tree_size(const fs::path& path) {
  std::error_code error;
  const auto status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return 0;
  if (error) return base::fail(base::io_error(error, path));
  if (!fs::is_directory(status)) {
    const auto size = fs::file_size(path, error);
    if (error) return base::fail(base::io_error(error, path));
    return size;
  }
  std::uint64_t total = 0;
  // Links inside are not followed: what they point to is not part of the payload.
  for (fs::recursive_directory_iterator walk(path, error), end; walk != end; walk.increment(error)) {
    if (error) return base::fail(base::io_error(error, path));
    if (walk->is_regular_file(error) && !walk->is_symlink(error)) total += walk->file_size(error);
    if (error) return base::fail(base::io_error(error, walk->path()));
  }
  if (error) return base::fail(base::io_error(error, path));
  return total;
}

}  // namespace

base::Result<std::uint64_t> payload_size(const fs::path& payload) {
  std::error_code error;
  if (is_archive(payload) && fs::is_regular_file(payload, error)) {
    // What will be unpacked, not what the archive weighs; a damaged directory still has a size.
    if (auto unpacked = archive_size(payload)) return *unpacked;
  }
  return tree_size(payload);
}

}  // namespace installer
