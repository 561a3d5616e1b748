#pragma once
// The launcher's application configuration: its name and version, the main window, the pages'
// security policy, the asset scope and the framework commands its windows may call.

#include "base/result.hpp"
#include "core/updater/version.hpp"
#include "webhost/config.hpp"

namespace launcher {

inline constexpr std::string_view version_text = core::current_launcher_version;

base::Result<webhost::AppConfig> build_application_context(const webhost::EmbeddedAssets& assets);

}  // namespace launcher
