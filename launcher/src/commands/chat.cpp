#include "commands/commands.hpp"
#include "config/chat_token.hpp"

namespace commands {

namespace {

base::Result<void> set_chat_token(std::string token) { return config::save_chat_token(token); }

}  // namespace

// The pages talk to the chat service themselves; the back end only keeps their token safe.
void add_chat_commands(webhost::CommandTable& table) {
  table.sync("get_chat_token", config::load_chat_token);
  table.sync("set_chat_token", set_chat_token, "token");
  table.sync("delete_chat_token", config::delete_chat_token);
}

}  // namespace commands
