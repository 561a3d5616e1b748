#include "core/instance/backup.hpp"

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/zip.hpp"
#include "core/instance/folders.hpp"
#include "platform/files.hpp"

namespace core {

namespace {

class BackupWalk {
 public:
  BackupWalk(base::zip::Writer& archive, std::string top, std::vector<fs::path> passed_by)
      : archive_(archive), top_(std::move(top)), passed_by_(std::move(passed_by)) {}

  // Depth first, in the order the system lists each folder; links to folders are not entered.
  base::Result<void> add_folder(const fs::path& folder, const std::string& relative) {
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (error) return base::fail(base::io_error(error, folder));
    for (fs::directory_iterator end; listing != end; listing.increment(error)) {
      if (error) return base::fail(base::io_error(error, folder));
      const fs::path path = listing->path();
      const std::string name = relative + base::to_text(path.filename());
      std::error_code status_error;
      const bool link = platform::is_link(path);
      if (!link && listing->is_directory(status_error)) {
        TRY_VOID(add_folder(path, name + "/"));
      } else if (fs::is_regular_file(path, status_error) && !is_passed_by(path)) {
        TRY_VOID(archive_.add_file(top_ + "/" + name, path));
      }
    }
    if (error) return base::fail(base::io_error(error, folder));
    return {};
  }

 private:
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
  const auto folder = instance_folder(instance_id);
  std::error_code error;
  if (!folder || !fs::is_directory(*folder, error)) return base::fail(base::Error::message("Сборка не найдена"));
  auto archive = TRY(base::zip::Writer::create(target));
  BackupWalk walk(archive, std::string(instance_id), {archive.partial_path(), target});
  TRY_VOID(walk.add_folder(*folder, ""));
  return archive.finish();
}

}  // namespace core
