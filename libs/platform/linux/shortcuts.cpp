#include "platform/shortcuts.hpp"

#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/digest.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

namespace platform {

namespace {

// A string value of a desktop entry: backslash escapes for the characters a line cannot hold.
std::string entry_string(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One quoted argument of the Exec key. Inside the quotes ", `, $ and \ take a backslash, and % is
// doubled; the string escapes of the whole value come on top of that.
std::string exec_argument(std::string_view argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return entry_string(quoted);
}

std::string desktop_entry(const Shortcut& shortcut) {
  std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  entry += "Name=" + entry_string(shortcut.name) + "\n";
  // GLib looks the program up before it turns "%%" back into "%", so it finds no program in a folder
  // whose name holds a "%" and loads no entry at all; `env`, which it does find, starts it there.
  const bool percent = shortcut.target.string().find('%') != std::string::npos;
  entry += "Exec=" + std::string(percent ? "env " : "") + exec_argument(shortcut.target.string()) + "\n";
  entry += "Path=" + entry_string(shortcut.target.parent_path().string()) + "\n";
  if (!shortcut.icon.empty()) entry += "Icon=" + entry_string(shortcut.icon.string()) + "\n";
  entry += "Terminal=false\nCategories=Game;\n";
  return entry;
}

}  // namespace

std::string_view shortcut_suffix() { return ".desktop"; }

std::optional<std::filesystem::path> program_menu_folder() {
  auto data = local_data_folder();
  if (!data) return std::nullopt;
  return *data / "applications";
}

base::Result<void> write_shortcut(const std::filesystem::path& file, const Shortcut& shortcut) {
  // A sibling of this writer's own: two installs at once write the same entry.
  std::filesystem::path sibling = file;
  sibling += ".part-" + std::to_string(process_id()) + "-" + random_uuid().substr(0, 8);
  TRY_VOID(write_and_flush(sibling, desktop_entry(shortcut)));
  // Desktops start only entries that are marked executable, as they would a program.
  if (::chmod(sibling.c_str(), 0755) != 0) {
    const std::string message = std::strerror(errno);
    std::error_code ignored;
    std::filesystem::remove(sibling, ignored);
    return base::fail(base::Error::io(message + " (" + sibling.string() + ")"));
  }
  if (const auto error = move_replacing(sibling, file)) {
    std::error_code ignored;
    std::filesystem::remove(sibling, ignored);
    return base::fail(base::Error::io(describe_error(error) + " (" + file.string() + ")"));
  }
  return {};
}

}  // namespace platform
