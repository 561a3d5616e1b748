/*
 * Finds a command by name in a table and runs its handler, inline for sync rows and in a spawned
 * task otherwise. Dialog commands bypass the table: they are recognised by name and show their
 * dialog from a task of their own. Results travel back through the call's reply, while `dispatch`
 * and `answer_dialog_command` return only whether the command was theirs. Tasks hold a reference
 * to the app, which has to outlive them.
 */
#include "webhost/commands.hpp"

#include "base/memory.hpp"
#include "base/paths.hpp"
#include "base/tasks.hpp"

namespace webhost {

// False means the name is unknown and the call is still unanswered, so the caller has to reject
// it.
bool CommandTable::dispatch(Call call, App& app) const {
  const auto row = rows_.find(call.command);
  if (row == rows_.end()) return false;
  // A shortage met by an earlier command let the reserve go; it is held back again once there is room.
  base::keep_memory_reserve();
  if (row->second.kind == CommandKind::sync) {
    row->second.handler(call, app);
    return true;
  }
  // The task owns the call until it has answered; nothing waits for it. A task that cannot start
  // answers at once.
  const auto reply = call.reply;
  // `call` is moved into the task, so a failed start can be reported only through the copy of its
  // reply.
  if (auto started =
          base::spawn([handler = row->second.handler, call = std::move(call), &app]() mutable { handler(call, app); });
      !started)
    reply->reject(started.error().display());
  return true;
}

namespace {

std::string text_member(const Json& object, const char* key) {
  return object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : "";
}

void open_dialog(const Call& call, App& app) {
  // The settings may sit under `options` or be the arguments themselves; anything but an object
  // counts as no settings.
  const auto& given = call.args.contains("options") ? call.args["options"] : call.args;
  const Json options = given.is_object() ? given : Json::object();
  const auto flag = [&](const char* key) {
    return options.contains(key) && options[key].is_boolean() && options[key].get<bool>();
  };
  base::DialogRequest request{.kind = flag("directory") ? base::DialogKind::open_folder : base::DialogKind::open_file,
                              .title = text_member(options, "title")};
  auto started = base::spawn([reply = call.reply, request = std::move(request), multiple = flag("multiple"), &app] {
    const auto chosen = app.ask(request);
    // No choice is answered with null, not with a rejection.
    if (!chosen) return reply->resolve(nullptr);
    const Json path = base::to_text(*chosen);
    // With `multiple` the one chosen path is wrapped in a list, so `/a` is answered as `["/a"]`.
    reply->resolve(multiple ? Json::array({path}) : path);
  });
  if (!started) call.reply->reject(started.error().display());
}

void show_message(const Call& call, App& app, base::DialogKind kind) {
  base::DialogRequest request{
      .kind = kind, .title = text_member(call.args, "title"), .text = text_member(call.args, "message")};
  auto started = base::spawn([reply = call.reply, request = std::move(request), &app] {
    const bool agreed = app.agreed(request);
    // A question is answered with true or false, a plain message with null.
    reply->resolve(request.kind == base::DialogKind::question ? Json(agreed) : Json(nullptr));
  });
  if (!started) call.reply->reject(started.error().display());
}

}  // namespace

bool answer_dialog_command(Call& call, App& app) {
  // The names are bound by position, so the order inside `dialog_commands` decides which dialog
  // each one opens.
  const auto [open, message, confirm] = dialog_commands;
  if (call.command == open)
    open_dialog(call, app);
  else if (call.command == message)
    show_message(call, app, base::DialogKind::message);
  else if (call.command == confirm)
    show_message(call, app, base::DialogKind::question);
  else
    return false;
  return true;
}

std::optional<CommandKind> CommandTable::kind(std::string_view name) const {
  const auto row = rows_.find(name);
  if (row == rows_.end()) return std::nullopt;
  return row->second.kind;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, row] : rows_) out.push_back(name);
  return out;
}

std::optional<CommandTable::RecordAnswer> CommandTable::record_answer(std::string_view name) const {
  const auto row = rows_.find(name);
  if (row == rows_.end()) return std::nullopt;
  return row->second.record_answer;
}

}  // namespace webhost
