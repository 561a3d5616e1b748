#include "core/updater/apply.hpp"

#include <fmt/format.h>

#include <atomic>
#include <optional>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "config/data_root.hpp"
#include "core/api/client.hpp"
#include "core/api/status.hpp"
#include "platform/digest.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"

namespace core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view default_update_name = "pellisar-launcher-update";

base::Error update_error(std::string text) { return base::Error::message(std::move(text)); }

// Held for the length of one update, so that two never write the same files.
class UpdateSlot {
 public:
  static std::optional<UpdateSlot> take() {
    if (running().exchange(true)) return std::nullopt;
    return UpdateSlot();
  }
  UpdateSlot(UpdateSlot&& other) noexcept : held_(std::exchange(other.held_, false)) {}
  UpdateSlot& operator=(UpdateSlot&&) = delete;
  ~UpdateSlot() {
    if (held_) running() = false;
  }

 private:
  UpdateSlot() = default;
  static std::atomic<bool>& running() {
    static std::atomic<bool> flag = false;
    return flag;
  }
  bool held_ = true;
};

bool has_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && dot + 1 < name.size();
}

bool is_powershell_quote(char32_t code_point) {
  return code_point == U'\'' || (code_point >= U'\u2018' && code_point <= U'\u201B');
}

std::string utf16le_bytes(std::string_view text) {
  std::string bytes;
  const auto append_unit = [&](char16_t unit) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  };
  for (std::size_t offset = 0; offset < text.size();) {
    const char32_t code_point = base::next_code_point(text, offset);
    if (code_point < 0x10000) {
      append_unit(static_cast<char16_t>(code_point));
    } else {
      append_unit(static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10)));
      append_unit(static_cast<char16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF)));
    }
  }
  return bytes;
}

base::Result<void> accept_release_status(long status) {
  if (is_success(status)) return {};
  return base::fail(update_error(fmt::format("Сервер обновлений ответил {}", status_text(status))));
}

// Streams the release into a sibling of `target` and renames it over `target` only when its SHA-256 is
// the manifest's; otherwise `target` stays as it was and nothing is left beside it.
base::Result<void> download_release(const PlatformRelease& release, const fs::path& target,
                                    std::optional<fs::perms> permissions) {
  auto file = TRY(base::PendingFile::create(target));
  platform::Hasher hasher(platform::DigestKind::sha256);
  const auto write_chunk = [&](const HttpResponse& head, std::string_view chunk) -> base::Result<void> {
    TRY_VOID(accept_release_status(head.status));
    hasher.update(chunk);
    return file.write(chunk);
  };
  const auto response = api_client()->stream({.url = release.url}, write_chunk);
  if (!response) {
    // A refused status comes back as the sink's own text; a failed transfer as the client's.
    const auto& error = response.error().error;
    return base::fail(error.kind() == base::ErrorKind::Message ? error : update_error(error.inner()));
  }
  TRY_VOID(accept_release_status(response->status));
  const std::string received = hasher.finish_hex();
  if (received != base::to_lower(*release.sha256))
    return base::fail(update_error(fmt::format("SHA-256 mismatch: expected {}, got {}", *release.sha256, received)));
  if (permissions) {
    std::error_code error;
    fs::permissions(file.sibling(), *permissions, error);
    if (error) return base::fail(update_error(platform::describe_error(error)));
  }
  return file.commit();
}

// The running program's file, or the system's words for why it cannot be told.
base::Result<fs::path> running_program() {
  std::error_code error;
  fs::path program = platform::executable_path(error);
  if (program.empty()) return base::fail(update_error(platform::describe_error(error)));
  return program;
}

base::Result<void> replace_running_program(const PlatformRelease& release) {
  const fs::path program = TRY(running_program());
  std::error_code error;
  const auto permissions = fs::status(program, error).permissions();
  if (error) return base::fail(update_error(platform::describe_error(error)));
  TRY_VOID(download_release(release, program, permissions));
  const auto started = platform::start_program(program, {}, {.detached = true});
  if (!started)
    return base::fail(update_error("Не удалось запустить новую версию лаунчера: " + started.error().inner()));
  return {};
}

// The path as text, when it survives the trip there and back; another would make the script name
// another file.
std::optional<std::string> path_text(const fs::path& path) {
  std::string text = base::to_text(path);
  if (base::to_path(text) != path) return std::nullopt;
  return text;
}

base::Result<void> apply_update(const fs::path& downloaded) {
  const fs::path program = TRY(running_program());
  const auto program_text = path_text(program);
  if (!program_text) return base::fail(update_error("Некорректный путь к exe лаунчера"));
  const auto downloaded_text = path_text(downloaded);
  if (!downloaded_text) return base::fail(update_error("Некорректный путь к скачанному обновлению"));
  const std::string script = replacement_script(*downloaded_text, *program_text);
  const auto started = platform::start_program("powershell.exe", powershell_arguments(script), {.detached = true});
  if (!started)
    return base::fail(update_error("Не удалось запустить установщик обновления: " + started.error().inner()));
  return {};
}

base::Result<void> copy_after_exit(const PlatformRelease& release) {
  const fs::path folder = config::data_root_dir() / "updates";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return base::fail(update_error(platform::describe_error(error)));
  const fs::path downloaded = folder / base::to_path(update_file_name_from_url(release.url));
  TRY_VOID(download_release(release, downloaded, std::nullopt));
  return apply_update(downloaded);
}

}  // namespace

UpdateRoute update_route(std::string_view system) {
  return system == "windows" ? UpdateRoute::copy_after_exit : UpdateRoute::replace_running_program;
}

std::string update_file_name_from_url(std::string_view url) {
  std::string_view name = url.substr(url.rfind('/') + 1);
  name = name.substr(0, name.find('?'));
  name = base::trim(name);
  std::string file_name(name);
  if (file_name.empty() || file_name.find_first_of("\\:") != std::string::npos) file_name = default_update_name;
  if (!has_extension(file_name)) file_name += ".exe";
  return file_name;
}

std::string quote_for_powershell(std::string_view text) {
  std::string quoted;
  for (std::size_t offset = 0; offset < text.size();) {
    const char32_t code_point = base::next_code_point(text, offset);
    base::append_utf8(quoted, code_point);
    if (is_powershell_quote(code_point)) base::append_utf8(quoted, code_point);
  }
  return quoted;
}

std::string replacement_script(std::string_view downloaded, std::string_view executable) {
  const std::string program = quote_for_powershell(executable);
  return fmt::format(
      "Start-Sleep -Seconds 2; Copy-Item -LiteralPath '{}' -Destination '{}' -Force; Start-Process "
      "-FilePath '{}'",
      quote_for_powershell(downloaded), program, program);
}

std::vector<std::string> powershell_arguments(std::string_view script) {
  return {"-NoProfile", "-NonInteractive", "-WindowStyle",
          "Hidden",     "-EncodedCommand", base::base64_encode(utf16le_bytes(script))};
}

base::Result<void> download_and_start_update() {
  const auto slot = UpdateSlot::take();
  if (!slot) return base::fail(update_error("Обновление уже выполняется"));
  const auto update = TRY(check_for_update());
  if (!update) return base::fail(update_error("No update available"));
  const PlatformRelease& release = update->release;
  if (!release.sha256 || release.sha256->empty())
    return base::fail(update_error("У обновления нет контрольной суммы SHA-256, скачивать его небезопасно"));
  switch (update_route(platform::system_name())) {
    case UpdateRoute::replace_running_program:
      return replace_running_program(release);
    case UpdateRoute::copy_after_exit:
      return copy_after_exit(release);
  }
  return {};
}

}  // namespace core
