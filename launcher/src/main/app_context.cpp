#include "main/app_context.hpp"

#include <fmt/format.h>

#include "base/json.hpp"
#include "config/services.hpp"
#include "window_icon.hpp"

namespace launcher {

namespace {

// The launcher's three windows: the main one, the Microsoft sign-in and the in-game overlay.
const std::vector<std::string> launcher_windows = {"main", "velk-ms-oauth", "qv-overlay"};

webhost::Permissions permissions() {
  webhost::Permissions out;
  const auto& w = launcher_windows;
  webhost::grant_default_sets(out, w);
  // The pages open, show, hide, move and close the sign-in and overlay windows themselves.
  webhost::grant(out, "webview", {"create_webview_window"}, w);
  webhost::grant(out, "window", {"create", "close", "hide", "show", "set_focus", "set_position", "set_size"}, w);
  webhost::grant(out, "global-shortcut", {"is_registered", "register", "unregister"}, w);
  webhost::grant(out, "opener", {"open_url", "reveal_item_in_dir", "open_path"}, w);
  out.opener_url_scope = {"mailto:*", "tel:*", "http://*", "https://*"};
  return out;
}

// One line of eight directives; the script hashes join it when a page is served.
std::string content_security_policy() {
  return fmt::format(
      "default-src 'self' 'unsafe-inline' 'unsafe-eval'; "
      "img-src 'self' {} http://ely.by https: http: data: blob:; "
      "media-src 'self' blob: mediastream: data: http: https:; "
      "connect-src 'self' https: http:; "
      "font-src 'self' data: https: http:; "
      "style-src 'self' 'unsafe-inline' https:; "
      "frame-src https: http:; "
      "worker-src 'self' blob: https: http:;",
      webhost::asset_origin());
}

webhost::WindowOptions main_window() {
  webhost::WindowOptions out;
  out.label = "main";
  out.url = "index.html";
  out.title = fmt::format("Pellisar Launcher {}", version_text);
  out.width = 800;
  out.height = 600;
  // The pages draw their own title bar and move, maximise and close the window through commands.
  out.decorations = false;
  return out;
}

}  // namespace

base::Result<webhost::AppConfig> build_application_context(const webhost::EmbeddedAssets& assets) {
  webhost::AppConfig out;
  out.product_name = "pellisar-launcher";
  out.version_text = version_text;
  out.version = TRY(webhost::parse_semantic_version(version_text));
  out.identifier = "com.vindral.pellisar-launcher";
  out.windows = {main_window()};
  out.content_security_policy = content_security_policy();
  out.asset_scope = {"**/*"};
  out.permissions = permissions();
  out.assets = &assets;
  // The first theme's background, which the pages show until a theme applies.
  out.page_background = 0x0b110b;
  out.window_icon = launcher_window_icon;
  // The home page asks Modrinth for popular modpacks itself, and the account pictures come from the
  // avatar service straight to the view.
  out.page_addresses = base::Json{{"modrinth_api", config::service("modrinth_api")},
                                  {"avatar_service", config::service("avatar_service")}}
                           .dump();
#ifdef PELLISAR_PAGES_DEV_SERVER
  out.development_server = PELLISAR_PAGES_DEV_SERVER;
  if (!webhost::is_development_server(out.development_server))
    return base::fail(base::Error::message(fmt::format("`{}` is no development server", out.development_server)));
  // The server's start page is its root.
  out.windows.front().url = out.development_server + "/";
#endif
  return out;
}

}  // namespace launcher
