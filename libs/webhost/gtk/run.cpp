#include <cstdio>
#include <string_view>

#include "host.hpp"
#include "webhost/run.hpp"

namespace webhost {
namespace {

// The picture that the window list and the task bar show for every window: the configured pixels, or
// without them the desktop's default.
void use_window_icon(const AppConfig& config) {
  constexpr int side = 32;
  if (config.window_icon.size() != side * side * 4) return;
  // The pixels outlive the loop: they are compiled into the program.
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(config.window_icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, side, side,
                                             side * 4, nullptr, nullptr);
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
}

}  // namespace

int run_window_app(const AppConfig& config, const CommandTable& table, const SetupHook& setup,
                   const HostCommands& host_commands) {
  // Without a GPU the view's GL is emulated on the processor, and painting through it takes several times
  // longer than the view's own painting on the processor; the see-through overlay, which alone keeps
  // composing its layers (GtkHost::open_window), keeps that much. Set before the view starts its
  // processes, which inherit it.
  if (!gtk::has_render_node()) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) {
    report_start_failure(config.run_failure + ": no display to open a window on");
    return 101;
  }
  g_set_prgname(config.product_name.c_str());
  g_set_application_name(config.product_name.c_str());
  use_window_icon(config);
  gtk::GtkHost host(config, table, host_commands);
  return host.run(setup);
}

void report_start_failure(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace webhost
