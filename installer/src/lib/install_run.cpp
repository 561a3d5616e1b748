#include <cstdio>
#include <thread>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/tasks.hpp"
#include "base/text.hpp"
#include "installer/install_record.hpp"
#include "installer/names.hpp"
#include "installer/payload.hpp"
#include "installer/registration.hpp"
#include "installer/shortcuts.hpp"
#include "lib/progress.hpp"
#include "lib/runs.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

namespace installer {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view no_payload_text = "Путь к payload не задан. Установщик запущен без аргумента --payload.";

// The copy starts the bar again from 0 and fills it to 80 (the share done, then taken of 80: the other
// order rounds differently); the step after it reports 85.
constexpr double copy_share = 80;

base::Error message(std::string text) { return base::Error::message(std::move(text)); }

// A failure of a step, named by the step first; our own texts are already whole sentences.
std::string reason(const base::Error& error) {
  return error.kind() == base::ErrorKind::Message || error.kind() == base::ErrorKind::Io ? error.inner()
                                                                                         : error.display();
}

template <typename T>
base::Result<T> step(std::string_view name, base::Result<T> result) {
  if (!result) return base::fail(message(fmt::format("{}: {}", name, reason(result.error()))));
  return result;
}

std::string listed_name(const fs::path& relative) {
  const auto generic = relative.generic_u8string();
  return std::string(reinterpret_cast<const char*>(generic.data()), generic.size());
}

// What the installer keeps about an install lives in the meta folder. A payload that brings its own copy
// of it is refused before anything is placed: a planted file list would make an uninstall delete the
// user's files, and leaving it out in silence would report an install that is not what was given.
base::Result<void> refuse_installer_records(const fs::path& source, const std::vector<fs::path>& files) {
  for (const auto& file : files) {
    const fs::path relative = file.lexically_relative(source);
    if (!relative.empty() && base::ascii_lower(base::to_text(*relative.begin())) == meta_folder)
      return base::fail(
          message(fmt::format("Payload содержит служебную папку установщика: {}", listed_name(relative))));
  }
  return {};
}

// A folder made on Linux may hold names that Windows cannot ("con", "a:b", "name."); the install
// fails naming the first, on either system, rather than drop the file or write another in its place.
base::Result<void> check_names(const fs::path& source, const std::vector<fs::path>& files) {
  for (const auto& file : files) {
    const fs::path relative = file.lexically_relative(source);
    for (const auto& component : relative)
      if (!base::is_plain_name(base::to_text(component)))
        return base::fail(message(fmt::format("Имя, недопустимое в Windows: {}", listed_name(relative))));
  }
  return {};
}

// Places the payload's files and lists every one that landed, also when a later file failed, so
// that an uninstall can take off whatever a broken install left.
base::Result<void> install_payload(base::Events& events, const fs::path& payload, const fs::path& folder) {
  std::optional<PrivateFolder> unpacked;
  fs::path source = payload;
  Transfer transfer = Transfer::copy;
  if (is_archive(payload)) {
    unpacked.emplace(TRY(step("Не удалось создать папку", PrivateFolder::create(folder / base::to_path(meta_folder)))));
    TRY_VOID(extract_payload(payload, unpacked->path()));
    // The unpacked files are ours, so they are moved into place rather than copied again.
    source = unpacked->path();
    transfer = Transfer::move;
  }
  emit_progress(events, 5, "Копирование файлов...");
  emit_progress(events, 0, "Подготовка...");
  const auto files = TRY(step("Ошибка чтения", collect_files(source)));
  TRY_VOID(refuse_installer_records(source, files));
  TRY_VOID(check_names(source, files));
  if (files.empty()) return base::fail(message(fmt::format("В payload нет файлов: {}", base::to_text(payload))));

  std::vector<std::string> placed;
  const auto copied = place_files(source, files, folder, transfer, [&](const PlacedFile& file) {
    placed.push_back(listed_name(file.relative));
    fs::path shown = file.relative;
    emit_progress(events, static_cast<double>(file.done) / static_cast<double>(file.total) * copy_share,
                  "Копирование: " + base::to_text(shown.make_preferred()));
  });
  const auto listed = record_installed_files(folder, placed);
  TRY_VOID(copied);
  return step("Список файлов", listed);
}

base::Result<void> copy_uninstaller(const fs::path& folder) {
  std::error_code error;
  const fs::path running = platform::executable_path(error);
  if (running.empty())
    return base::fail(message(fmt::format("Не удалось определить путь к exe: {}", platform::describe_error(error))));
  const fs::path target = folder / base::to_path(uninstaller_file());
  // Started from the install folder, the uninstaller is already in place.
  if (same_file(running, target)) return {};
  if (const auto copied = copy_over(running, target); !copied)
    return base::fail(message(fmt::format("Копирование установщика: {}", copied.error().inner())));
  return record_installed_files(folder, {uninstaller_file()});
}

// Archives keep no file modes, and desktops start only a program marked executable.
void mark_launcher_executable(const fs::path& folder) {
  std::error_code ignored;
  fs::permissions(folder / base::to_path(launcher_file()),
                  fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add,
                  ignored);
}

base::Result<void> run_steps(base::Events& events, const std::string& install_path,
                             const std::optional<fs::path>& payload) {
  emit_progress(events, 1, "Подготовка...");
  if (!payload) return base::fail(message(std::string(no_payload_text)));
  const fs::path folder = base::to_path(install_path);
  if (!folder.is_absolute())
    return base::fail(message(fmt::format("Путь установки должен быть абсолютным: {}", install_path)));
  if (!base::path_exists(*payload))
    return base::fail(message(fmt::format("Payload не найден: {}", base::to_text(*payload))));
  TRY_VOID(step("Не удалось создать папку", base::create_folders(folder)));

  TRY_VOID(install_payload(events, *payload, folder));
  mark_launcher_executable(folder);

  emit_progress(events, 85, "Копирование установщика...");
  TRY_VOID(copy_uninstaller(folder));

  emit_progress(events, 90, "Создание ярлыков...");
  TRY_VOID(create_shortcuts(folder));

  emit_progress(events, 95, "Регистрация в системе...");
  TRY_VOID(register_uninstall(install_path));

  TRY_VOID(write_install_info(folder, install_path));
  emit_progress(events, 100, "Установка завершена!");
  return {};
}

}  // namespace

void install(base::Events& events, const std::string& install_path, const std::optional<fs::path>& payload) {
  if (const auto done = run_steps(events, install_path, payload); !done) emit_error(events, reason(done.error()));
}

base::Result<void> start_install(base::Events& events, std::string install_path, std::optional<fs::path> payload) {
  return base::spawn([&events, install_path = std::move(install_path), payload = std::move(payload)] {
    install(events, install_path, payload);
  });
}

}  // namespace installer
