#include "core/modpack/walk.hpp"

#include "base/files.hpp"
#include "base/paths.hpp"
#include "platform/files.hpp"

namespace core::modpack {

namespace {

std::string relative_text(const fs::path& instance_folder, const fs::path& path) {
  auto text = base::to_text(path.lexically_relative(instance_folder));
  for (auto& c : text)
    if (c == '\\') c = '/';
  return text;
}

base::Result<void> walk_folder(const fs::path& instance_folder, const fs::path& folder, Unreadable unreadable,
                               const std::function<base::Result<void>(const WalkedEntry&)>& visit) {
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  const auto failed = [&]() -> base::Result<void> {
    if (unreadable == Unreadable::passed_by) return {};
    return base::fail(base::Error::walkdir(base::io_error(error, folder).inner()));
  };
  if (error) return failed();
  for (fs::directory_iterator end; listing != end; listing.increment(error)) {
    if (error) return failed();
    const fs::path path = listing->path();
    if (platform::is_link(path)) continue;
    std::error_code status_error;
    if (listing->is_directory(status_error)) {
      TRY_VOID(visit({path, relative_text(instance_folder, path), true}));
      TRY_VOID(walk_folder(instance_folder, path, unreadable, visit));
    } else if (listing->is_regular_file(status_error)) {
      TRY_VOID(visit({path, relative_text(instance_folder, path), false}));
    }
  }
  if (error) return failed();
  return {};
}

}  // namespace

base::Result<void> walk(const fs::path& instance_folder, const fs::path& start, Unreadable unreadable,
                        const std::function<base::Result<void>(const WalkedEntry&)>& visit) {
  if (platform::is_link(start)) return {};
  std::error_code error;
  if (fs::is_regular_file(start, error)) return visit({start, relative_text(instance_folder, start), false});
  if (!fs::is_directory(start, error)) return {};
  return walk_folder(instance_folder, start, unreadable, visit);
}

}  // namespace core::modpack
