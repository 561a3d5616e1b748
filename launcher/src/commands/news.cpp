#include "core/news/news.hpp"
#include "commands/commands.hpp"
#include "config/services.hpp"

namespace commands {

namespace {

// Addresses the home and content pages show the player: our own game server, offered while no
// server is remembered, and where a CurseForge key is issued. A distributor fills them in; a page
// leaves out what is empty.
base::Json page_addresses() {
  return {{"game_server", config::service("game_server")},
          {"curseforge_console", config::service("curseforge_console")}};
}

}  // namespace

void add_news_commands(webhost::CommandTable& table) {
  table.async("fetch_launcher_news", core::fetch_launcher_news);
  table.sync("page_addresses", page_addresses);
}

}  // namespace commands
