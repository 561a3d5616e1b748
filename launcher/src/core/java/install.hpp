#pragma once
// The one way a runtime gets onto the disk: download with progress, checksum, unpack beside the
// final folder, and a rename once the executable is there.

#include <filesystem>
#include <string>

#include "base/host.hpp"
#include "base/result.hpp"
#include "core/java/providers.hpp"

namespace core::java {

namespace fs = std::filesystem;

// How a download's failures are worded, each with "{}" for the client's or the system's text. An
// empty `no_answer` passes the client's error on as it is.
struct DownloadFailureTexts {
  std::string no_answer;
  std::string file_failed;
  std::string body_failed;
  std::string write_failed;
};

// The newest release of a major version, from Adoptium or Zulu.
inline const DownloadFailureTexts latest_release_failures{"", "Не удалось создать файл: {}", "Ошибка скачивания: {}",
                                                          "Ошибка записи: {}"};
// A build the user chose.
inline const DownloadFailureTexts chosen_build_failures{"Скачивание: {}", "Файл: {}", "Сеть: {}", "Запись: {}"};

// How a folder that cannot be made is told: as a file error, or in the system's words alone.
enum class FolderFailures { io, system_text };

struct InstallTexts {
  std::string downloading;
  std::string unpacking;
  std::string ready;
  std::string unpack_failed;
  std::string no_executable;
  DownloadFailureTexts failures;
  FolderFailures folders = FolderFailures::io;
};

// How the totals of the progress events are told when the size is unknown: Adoptium's packages
// announce their size, and the others count an unknown total as one MiB.
enum class UnknownTotal { zero, one };

// The executable of `target`, a folder below `java_folder`, once it holds a runtime: an earlier install is used as it
// is, and two installs of one target at the same time leave one runtime, installed once. A failure leaves `target` as
// it was and ends the progress with the silent 0/0 event.
base::Result<std::string> install_runtime(base::Events& events, const RuntimePackage& package,
                                          const fs::path& java_folder, const fs::path& target,
                                          const InstallTexts& texts, UnknownTotal unknown_total);

// The folder in the data root's java folder where installs are unpacked before they are renamed into
// place; detection never looks into it.
fs::path staging_folder(const fs::path& java_folder);

}  // namespace core::java
