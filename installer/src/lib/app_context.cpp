#include "lib/app_context.hpp"

#include "installer/names.hpp"

namespace installer {

namespace {

const std::vector<std::string> installer_windows = {"main"};

// The framework's default sets for the page: queries of the window and the webview, events, menus,
// images and the dialog and opener plugins. The window is moved, minimised and closed through the
// installer's own commands, so none of the window's changing commands is granted.
webhost::Permissions permissions() {
  webhost::Permissions out;
  const auto& w = installer_windows;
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
  webhost::grant(out, "webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"},
                 w);
  webhost::grant(out, "window", {"get_all_windows",    "scale_factor",
                                 "inner_position",     "outer_position",
                                 "inner_size",         "outer_size",
                                 "is_fullscreen",      "is_minimized",
                                 "is_maximized",       "is_focused",
                                 "is_decorated",       "is_resizable",
                                 "is_maximizable",     "is_minimizable",
                                 "is_closable",        "is_visible",
                                 "is_enabled",         "title",
                                 "current_monitor",    "primary_monitor",
                                 "monitor_from_point", "available_monitors",
                                 "cursor_position",    "theme",
                                 "is_always_on_top",   "internal_toggle_maximize"},
                 w);
  webhost::grant(out, "dialog", {"ask", "confirm", "message", "save", "open"}, w);
  webhost::grant(out, "opener", {"open_url", "reveal_item_in_dir"}, w);
  out.opener_url_scope = {"mailto:*", "tel:*", "http://*", "https://*"};
  return out;
}

webhost::WindowOptions main_window() {
  webhost::WindowOptions out;
  out.label = "main";
  out.url = "index.html";
  out.title = "Pellisar Launcher — Установка";
  out.width = 620;
  out.height = 440;
  out.center = true;
  out.resizable = false;
  // The page draws its own title bar and moves, minimises and closes the window through commands.
  out.decorations = false;
  return out;
}

}  // namespace

base::Result<webhost::AppConfig> build_application_context(const webhost::EmbeddedAssets& assets) {
  webhost::AppConfig out;
  out.product_name = "pellisar-installer";
  out.version_text = std::string(installer_version);
  out.version = TRY(webhost::parse_semantic_version(installer_version));
  out.identifier = "com.vindral.pellisar-installer";
  out.windows = {main_window()};
  out.content_security_policy =
      "default-src 'self' 'unsafe-inline' 'unsafe-eval'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'";
  out.permissions = permissions();
  out.assets = &assets;
  return out;
}

}  // namespace installer
