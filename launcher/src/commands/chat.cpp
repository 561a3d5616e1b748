#include "commands/commands.hpp"
#include "config/chat_token.hpp"
#include "config/services.hpp"

namespace commands {

namespace {

base::Result<void> set_chat_token(std::string token) { return config::save_chat_token(token); }

// The outside addresses the chat's pages reach by themselves.
base::Json chat_services() {
  return {{"server_status", config::service("server_status")},
          {"call_stun_servers", config::service_list("call_stun_servers")}};
}

}  // namespace

// The pages talk to the chat service themselves; the back end only keeps their token safe.
void add_chat_commands(webhost::CommandTable& table) {
  table.sync("get_chat_token", config::load_chat_token);
  table.sync("set_chat_token", set_chat_token, "token");
  table.sync("delete_chat_token", config::delete_chat_token);
  table.sync("chat_services", chat_services);
}

}  // namespace commands
