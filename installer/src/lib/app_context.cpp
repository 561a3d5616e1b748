#include "lib/app_context.hpp"

#include "installer/names.hpp"
#include "installer_window_icon.hpp"

namespace installer {

namespace {

const std::vector<std::string> installer_windows = {"main"};

// The framework's default sets and the dialog and opener plugins. The window is moved, minimised and
// closed through the installer's own commands, so none of the window's changing commands is granted.
webhost::Permissions permissions() {
  webhost::Permissions out;
  webhost::grant_default_sets(out, installer_windows);
  webhost::grant(out, "dialog", {"ask", "confirm", "message", "save", "open"}, installer_windows);
  // The folder picker's own grant, besides the dialog's default set.
  webhost::grant(out, "dialog", {"open"}, installer_windows);
  webhost::grant(out, "opener", {"open_url", "reveal_item_in_dir"}, installer_windows);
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
  // The first theme's background, which the pages show until a theme applies.
  out.page_background = 0x0b110b;
  // Three files and no routes: any other path finds no file.
  out.page_lookup = webhost::PageLookup::exact;
  out.window_icon = installer_window_icon;
  out.run_failure = "error while running installer";
  return out;
}

}  // namespace installer
