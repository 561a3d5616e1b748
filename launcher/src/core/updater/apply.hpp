#pragma once
// Downloading a newer build and putting it in place of the running program.
//
// Linux lets a running program's file be renamed over, so the new build is written beside the running
// one, checked, renamed over it and started. Windows keeps a running program's file locked: there the
// build waits in the data root's "updates" folder, and a hidden PowerShell script copies it over the
// program once this process has ended, and starts it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "core/updater/manifest.hpp"

namespace core {

enum class UpdateRoute { replace_running_program, copy_after_exit };

// The route the system `system` ("windows", "linux") needs.
UpdateRoute update_route(std::string_view system);

// The file name a release is kept under in "updates": the address's last piece without its query,
// trimmed; "pellisar-launcher-update" for a piece that is empty or names more than a file; ".exe"
// appended when it has no extension.
std::string update_file_name_from_url(std::string_view url);

// `text` made fit to stand between single quotes in PowerShell, which takes each of ' and U+2018 to
// U+201B for a single quote, and reads any of them doubled as that character.
std::string quote_for_powershell(std::string_view text);

// The one line that waits for this process to end, copies `downloaded` over `executable` and starts it.
std::string replacement_script(std::string_view downloaded, std::string_view executable);

// The arguments that run `script` in a hidden PowerShell without profile or prompts: the script goes
// as base64 of its UTF-16LE code units.
std::vector<std::string> powershell_arguments(std::string_view script);

// Fetches the manifest again, downloads this system's build, checks its SHA-256 and sets the new build
// on its way. On success the new program has been started (or is about to be, by the script) and the
// caller must end this process at once. One update runs at a time; a second call meanwhile fails.
base::Result<void> download_and_start_update();

}  // namespace core
