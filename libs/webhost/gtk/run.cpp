#include <cstdio>

#include "host.hpp"
#include "webhost/run.hpp"

namespace webhost {

int run_window_app(const AppConfig& config, const CommandTable& table, const SetupHook& setup,
                   const HostCommands& host_commands) {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "running the application failed: no display to open a window on\n");
    return 101;
  }
  g_set_prgname(config.product_name.c_str());
  g_set_application_name(config.product_name.c_str());
  gtk::GtkHost host(config, table, host_commands);
  return host.run(setup);
}

}  // namespace webhost
