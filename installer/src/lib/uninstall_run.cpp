#include <cstdio>

#include <fmt/format.h>

#include "base/paths.hpp"
#include "base/tasks.hpp"
#include "installer/registration.hpp"
#include "installer/removal.hpp"
#include "installer/shortcuts.hpp"
#include "lib/progress.hpp"
#include "lib/runs.hpp"
#include "platform/folders.hpp"

namespace installer {

void uninstall(base::Events& events) {
  emit_progress(events, 0, "Удаление файлов...");
  const auto running = platform::executable_path();
  if (const auto folder = confirmed_install_folder(read_install_location(), running)) {
    const auto removal = remove_installed_files(*folder, running);
    for (const auto& failure : removal.failures)
      std::fprintf(stderr, "[installer] not removed: %s: %s\n", base::to_text(failure.file).c_str(),
                   failure.reason.c_str());
    if (removal.launcher) {
      emit_error(events, fmt::format("Не удалось удалить {}: {}. Закройте лаунчер и попробуйте ещё раз.",
                                     base::to_text(removal.launcher->file), removal.launcher->reason));
      return;
    }
  }
  emit_progress(events, 30, "Удаление ярлыков...");
  remove_shortcuts();
  emit_progress(events, 60, "Очистка реестра...");
  unregister_uninstall();
  emit_progress(events, 100, "Удаление завершено");
}

base::Result<void> start_uninstall(base::Events& events) {
  return base::spawn([&events] { uninstall(events); });
}

}  // namespace installer
