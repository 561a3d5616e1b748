// The reference for the shell's start-up: the plainest WebKitGTK window there is, showing a one-line
// page. Like the launcher under PELLISAR_PAGE_CONSOLE, it lets the browser view write the page's
// console to standard error, where the page says "drawn" once its first frame is on screen.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr const char* page = R"(<!doctype html><meta charset="utf-8"><p>Pellisar</p>
<script>requestAnimationFrame(() => requestAnimationFrame(() => console.info(`drawn after ${Math.round(performance.now())} ms`)));</script>)";

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  auto* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view), TRUE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(view, page, "pellisar-bench://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
