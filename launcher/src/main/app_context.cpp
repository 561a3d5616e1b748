#include "main/app_context.hpp"

#include <fmt/format.h>

namespace launcher {

namespace {

// The launcher's three windows: the main one, the Microsoft sign-in and the in-game overlay.
const std::vector<std::string> launcher_windows = {"main", "velk-ms-oauth", "qv-overlay"};

webhost::Permissions permissions() {
  webhost::Permissions out;
  const auto& w = launcher_windows;
  webhost::grant(
      out, "app",
      {"version", "name", "host_version", "identifier", "bundle_type", "register_listener", "remove_listener"}, w);
  webhost::grant(out, "event", {"listen", "unlisten", "emit", "emit_to"}, w);
  webhost::grant(out, "image", {"new", "from_bytes", "from_path", "rgba", "size"}, w);
  webhost::grant(out, "menu",
                 {"new",
                  "append",
                  "prepend",
                  "insert",
                  "remove",
                  "remove_at",
                  "items",
                  "get",
                  "popup",
                  "create_default",
                  "set_as_app_menu",
                  "set_as_window_menu",
                  "text",
                  "set_text",
                  "is_enabled",
                  "set_enabled",
                  "set_accelerator",
                  "set_as_windows_menu_for_nsapp",
                  "set_as_help_menu_for_nsapp",
                  "is_checked",
                  "set_checked",
                  "set_icon"},
                 w);
  webhost::grant(out, "path",
                 {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"},
                 w);
  webhost::grant(out, "resources", {"close"}, w);
  webhost::grant(out, "tray",
                 {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
                  "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"},
                 w);
  webhost::grant(
      out, "webview",
      {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools", "create_webview_window"}, w);
  webhost::grant(out, "window",
                 {"get_all_windows",
                  "scale_factor",
                  "inner_position",
                  "outer_position",
                  "inner_size",
                  "outer_size",
                  "is_fullscreen",
                  "is_minimized",
                  "is_maximized",
                  "is_focused",
                  "is_decorated",
                  "is_resizable",
                  "is_maximizable",
                  "is_minimizable",
                  "is_closable",
                  "is_visible",
                  "is_enabled",
                  "title",
                  "current_monitor",
                  "primary_monitor",
                  "monitor_from_point",
                  "available_monitors",
                  "cursor_position",
                  "theme",
                  "is_always_on_top",
                  "internal_toggle_maximize",
                  "create",
                  "close",
                  "hide",
                  "show",
                  "set_focus",
                  "set_position",
                  "set_size"},
                 w);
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
  return out;
}

}  // namespace launcher
