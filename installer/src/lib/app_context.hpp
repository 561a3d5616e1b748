#pragma once
// The installer's application configuration: its name and version, its one frameless window, the
// pages' security policy and the framework commands the page may call.

#include "base/result.hpp"
#include "webhost/config.hpp"

namespace installer {

base::Result<webhost::AppConfig> build_application_context(const webhost::EmbeddedAssets& assets);

}  // namespace installer
