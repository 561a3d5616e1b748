// The reference for the shell's start-up: the plainest WebKitGTK window there is, showing a one-line
// page. Like the launcher under PELLISAR_PAGE_CONSOLE, it lets the browser view write the page's
// console to standard error, where the page says "drawn" once its first frame is on screen. It draws
// the way the launcher's opaque windows do on this machine, so that the ratio compares the pages and
// not two drawing policies: without a GPU, on the processor and without composing layers.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "gtk/host.hpp"

namespace {

constexpr const char* page = R"(<!doctype html><meta charset="utf-8"><p>Pellisar</p>
<script>requestAnimationFrame(() => requestAnimationFrame(() => console.info(`drawn after ${Math.round(performance.now())} ms`)));</script>)";

}  // namespace

int main(int argc, char** argv) {
  const bool gpu = webhost::gtk::has_render_node();
  if (!gpu) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  gtk_init(&argc, &argv);
  auto* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  auto* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  if (!gpu) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(view, page, "pellisar-bench://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
