#include "core/news/news.hpp"
#include "commands/commands.hpp"

namespace commands {

void add_news_commands(webhost::CommandTable& table) { table.async("fetch_launcher_news", core::fetch_launcher_news); }

}  // namespace commands
