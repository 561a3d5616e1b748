#include "core/instance/backup.hpp"

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/zip.hpp"
#include "core/instance/folders.hpp"
#include "core/instance/hold.hpp"
#include "platform/files.hpp"

namespace core {

namespace {

// A backup's failures are the system's or the archive writer's own texts, with no kind before them.
base::Error plain(const base::Error& error) { return base::Error::message(error.inner()); }
base::Error plain(const std::error_code& error) { return base::Error::message(platform::describe_error(error)); }

template <typename T>
base::Result<T> plain(base::Result<T> result) {
  if (!result) return base::fail(plain(result.error()));
  return result;
}

class BackupWalk {
 public:
  BackupWalk(base::zip::Writer& archive, std::string top, std::vector<fs::path> passed_by)
      : archive_(archive), top_(std::move(top)), passed_by_(std::move(passed_by)) {}

  // Depth first, in the order the system lists each folder; links to folders are not entered.
  base::Result<void> add_folder(const fs::path& folder, const std::string& relative) {
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (error) return base::fail(plain(error));
    for (fs::directory_iterator end; listing != end; listing.increment(error)) {
      if (error) return base::fail(plain(error));
      const fs::path path = listing->path();
      const std::string name = relative + base::to_text(path.filename());
      std::error_code status_error;
      const bool link = platform::is_link(path);
      if (!link && listing->is_directory(status_error)) {
        TRY_VOID(add_folder(path, name + "/"));
      } else if (fs::is_regular_file(path, status_error) && !is_passed_by(path)) {
        TRY_VOID(add_file(top_ + "/" + name, path));
      }
    }
    if (error) return base::fail(plain(error));
    return {};
  }

 private:
  // A file that cannot be opened or read fails with the system's text alone; what the archive writer
  // itself refuses keeps its own.
  base::Result<void> add_file(const std::string& name, const fs::path& path) {
    auto file = platform::InputFile::open(path);
    if (!file) return base::fail(plain(file.error()));
    return plain(archive_.add_file(name, *file));
  }

  // The archive being written may lie inside the instance it copies.
  bool is_passed_by(const fs::path& path) const {
    for (const auto& other : passed_by_) {
      std::error_code error;
      if (fs::equivalent(path, other, error)) return true;
    }
    return false;
  }

  base::zip::Writer& archive_;
  std::string top_;
  std::vector<fs::path> passed_by_;
};

}  // namespace

base::Result<void> write_instance_backup(std::string_view instance_id, const fs::path& target) {
  const auto hold = TRY(hold_instance(instance_id, InstanceUse::reading));
  const auto folder = instance_folder(instance_id);
  std::error_code error;
  if (!folder || !fs::is_directory(*folder, error)) return base::fail(base::Error::message("Сборка не найдена"));
  auto archive = TRY(plain(base::zip::Writer::create(target)));
  BackupWalk walk(archive, std::string(instance_id), {archive.partial_path(), target});
  TRY_VOID(walk.add_folder(*folder, ""));
  return plain(archive.finish());
}

}  // namespace core
