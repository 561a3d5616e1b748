// Every page message passes here: framework commands after their permission check, then the host's
// own commands, then the application's command table.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include <fmt/format.h>

#include "base/paths.hpp"
#include "platform/process.hpp"
#include "webhost/backend.hpp"
#include "webhost/bridge.hpp"
#include "webhost/config.hpp"

namespace webhost {

namespace {

using base::Result;

// Holds only references, to locals and parameters of `handle_page_message`. That works because
// framework commands finish before it returns; a command that handed its work to a task would have
// to copy what it needs.
struct Context {
  Call& call;
  const AppConfig& config;
  Backend& backend;
};

using FrameworkCommand = std::function<Result<Json>(Context&)>;

base::Error refusal(std::string text) { return base::Error::message(std::move(text)); }

// A missing argument and one of the wrong type give the same error, which names the command and
// the key.
Result<std::string> text_argument(const Call& call, const char* key) {
  const auto found = call.args.find(key);
  if (found == call.args.end() || !found->is_string())
    return base::fail(refusal(fmt::format("{}: the argument `{}` must be a text", call.command, key)));
  return found->get<std::string>();
}

// Gives JSON null for a missing argument, so callers need to test only the type. The result refers
// into `call.args` or to the shared null, and must not be used after the call is moved or gone.
const Json& argument(const Call& call, const char* key) {
  static const Json missing;
  const auto found = call.args.find(key);
  return found == call.args.end() ? missing : *found;
}

// The window a command acts on: its `label` argument, or the calling window.
Result<std::string> target_window(Context& context) {
  // A label that is absent or not a text falls back to the caller's own window. The window is
  // looked up before the back end is asked to act, so an unknown label becomes an error for the
  // page.
  const auto& label = argument(context.call, "label");
  auto out = label.is_string() ? label.get<std::string>() : context.call.window;
  if (!context.backend.has_window(out)) return base::fail(refusal(fmt::format("window `{}` not found", out)));
  return out;
}

// The page gets null on success; only an unknown window is reported as a failure here.
Result<Json> act(Context& context, WindowAction action) {
  const auto label = TRY(target_window(context));
  context.backend.window_action(label, action);
  return nullptr;
}

Result<Json> state(Context& context, WindowState which) {
  const auto label = TRY(target_window(context));
  return context.backend.window_state(label, which);
}

// Labels identify windows throughout, so one already in use is refused before anything is created.
Result<WindowOptions> new_window_options(const Json& options, Backend& backend) {
  auto window = TRY(read_window_options(options));
  if (backend.has_window(window.label))
    return base::fail(refusal(fmt::format("a window labelled `{}` already exists", window.label)));
  return window;
}

// A page that waits for the window's notice rather than for the call hears of a refusal too.
Result<Json> create_window(Context& context) {
  const auto& given = argument(context.call, "options");
  // The page may wrap the settings in `options` or pass them as the arguments themselves; an
  // `options` of null counts as absent.
  const auto& options = given.is_null() ? context.call.args : given;
  auto window = new_window_options(options, context.backend);
  if (!window) {
    // `value` throws on JSON that is not an object, hence the test. The notice then carries a null
    // label.
    const auto label = options.is_object() ? options.value("label", Json()) : Json();
    context.backend.emit_json(window_error_event, Json{{"label", label}, {"error", window.error().inner()}}.dump());
    return base::fail(window.error());
  }
  context.backend.create_window(*window);
  return nullptr;
}

// A shortcut as the page wrote it, which is also how the page hears it pressed.
struct Shortcut {
  std::string text;
  Accelerator accelerator;
};

// `shortcuts` (a list of texts) or `shortcut` (one text).
Result<std::vector<Shortcut>> shortcuts_argument(const Call& call) {
  const auto& list = argument(call, "shortcuts");
  const auto& single = argument(call, "shortcut");
  // The list wins when both arguments are given. A single text becomes a list of one, so
  // `"Ctrl+K"` is handled as `["Ctrl+K"]`; with neither, `texts` stays null and is refused below.
  const auto texts = list.is_array() ? list : single.is_string() ? Json::array({single}) : Json();
  const auto invalid = refusal(fmt::format("{}: the argument `shortcuts` must be a list of texts", call.command));
  if (!texts.is_array()) return base::fail(invalid);
  std::vector<Shortcut> out;
  // All entries are parsed before the callers touch the back end, so one bad text fails the call
  // with no shortcut changed. An empty list passes.
  for (const auto& text : texts) {
    if (!text.is_string()) return base::fail(invalid);
    out.push_back({text.get<std::string>(), TRY(parse_accelerator(text.get<std::string>()))});
  }
  return out;
}

// Registers in list order and stops at the first failure; the shortcuts before it stay registered.
// The calling window is passed along with each one.
Result<Json> register_shortcuts(Context& context) {
  for (auto& shortcut : TRY(shortcuts_argument(context.call)))
    TRY_VOID(context.backend.register_shortcut(shortcut.accelerator, std::move(shortcut.text), context.call.window));
  return nullptr;
}

// Only the parsed accelerator counts here, not the spelling the page used when it registered.
Result<Json> unregister_shortcuts(Context& context) {
  for (const auto& shortcut : TRY(shortcuts_argument(context.call)))
    TRY_VOID(context.backend.unregister_shortcut(shortcut.accelerator));
  return nullptr;
}

// Permission for the command itself was checked before this runs. The address must also match a
// glob of the opener scope, and the system is asked only after that.
Result<Json> open_url(Context& context) {
  const auto url = TRY(text_argument(context.call, "url"));
  if (!context.config.permissions.opener_allows(url))
    return base::fail(refusal(fmt::format("Not allowed to open url {}", url)));
  TRY_VOID(platform::open_with_system(url));
  return nullptr;
}

Result<Json> open_path(Context& context) {
  const auto path = TRY(text_argument(context.call, "path"));
  // With an error code `exists` does not throw; a path that cannot be examined is treated like one
  // that does not exist.
  std::error_code error;
  if (!std::filesystem::exists(base::to_path(path), error))
    return base::fail(refusal(fmt::format("Not allowed to open path {}: it does not exist", path)));
  TRY_VOID(platform::open_with_system(path));
  return nullptr;
}

Result<Json> reveal_item(Context& context) {
  const auto& paths = argument(context.call, "paths");
  // The first entry of `paths` is used and the others are ignored; without a usable list, `path`
  // has to be a text.
  const auto path = paths.is_array() && !paths.empty() && paths[0].is_string()
                        ? paths[0].get<std::string>()
                        : TRY(text_argument(context.call, "path"));
  // It is the containing folder that opens: for `/a/b.txt` the system is handed `/a`.
  const auto folder = base::to_path(path).parent_path();
  TRY_VOID(platform::open_with_system(base::to_text(folder)));
  return nullptr;
}

// `emit_to` names its target as a label, or as an object holding one.
Result<std::string> event_target(const Call& call) {
  const auto& target = argument(call, "target");
  if (target.is_string()) return target.get<std::string>();
  if (target.is_object() && target.contains("label") && target["label"].is_string())
    return target["label"].get<std::string>();
  return base::fail(refusal(fmt::format("{}: the argument `target` must name a window", call.command)));
}

Result<Json> emit(Context& context, bool to_one) {
  const auto event = TRY(text_argument(context.call, "event"));
  // A missing payload is sent as the text `null`, because `argument` gives JSON null and `dump`
  // writes it out.
  const auto payload = argument(context.call, "payload").dump();
  if (!to_one) {
    context.backend.emit_json(event, payload);
  } else {
    // The target is read only for `emit_to`, so a plain `emit` works without one.
    const auto label = TRY(event_target(context.call));
    context.backend.emit_to(label, event, payload);
  }
  return nullptr;
}

Json listener_id() {
  // Atomic, so concurrent calls cannot get the same id. The first listener gets 1.
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

// Built on first use and shared from then on. Being listed here grants nothing:
// `handle_page_message` checks the permission first, and a permitted name without a row is
// answered as not found.
const std::map<std::string, FrameworkCommand, std::less<>>& framework_commands() {
  using Kind = WindowState;
  static const std::map<std::string, FrameworkCommand, std::less<>> table = {
      {"plugin:app|name", [](Context& c) -> Result<Json> { return c.config.product_name; }},
      {"plugin:app|version", [](Context& c) -> Result<Json> { return c.config.version_text; }},
      {"plugin:app|identifier", [](Context& c) -> Result<Json> { return c.config.identifier; }},
      // Every event already goes to every window, so a listener is only an id the page can hand back.
      {"plugin:event|listen", [](Context&) -> Result<Json> { return listener_id(); }},
      {"plugin:event|unlisten", [](Context&) -> Result<Json> { return nullptr; }},
      {"plugin:event|emit", [](Context& c) { return emit(c, false); }},
      {"plugin:event|emit_to", [](Context& c) { return emit(c, true); }},
      {"plugin:webview|create_webview_window", create_window},
      {"plugin:webview|get_all_webviews", [](Context& c) -> Result<Json> { return c.backend.window_labels(); }},
      {"plugin:window|create", create_window},
      {"plugin:window|get_all_windows", [](Context& c) -> Result<Json> { return c.backend.window_labels(); }},
      {"plugin:window|close", [](Context& c) { return act(c, WindowAction::close); }},
      {"plugin:window|hide", [](Context& c) { return act(c, WindowAction::hide); }},
      {"plugin:window|show", [](Context& c) { return act(c, WindowAction::show); }},
      {"plugin:window|set_focus", [](Context& c) { return act(c, WindowAction::focus); }},
      {"plugin:window|internal_toggle_maximize",
       [](Context& c) -> Result<Json> {
         // The label is resolved once, so the question and the action that depends on it concern
         // the same window.
         const auto label = TRY(target_window(c));
         c.backend.window_action(label,
                                 c.backend.is_maximized(label) ? WindowAction::unmaximize : WindowAction::maximize);
         return nullptr;
       }},
      {"plugin:window|set_size",
       [](Context& c) -> Result<Json> {
         const auto label = TRY(target_window(c));
         // The size is read in full before the back end is called, so a malformed `value` leaves
         // the window as it was.
         const auto size = TRY(read_extent(argument(c.call, "value")));
         TRY_VOID(c.backend.set_size(label, size));
         return nullptr;
       }},
      {"plugin:window|set_position",
       [](Context& c) -> Result<Json> {
         const auto label = TRY(target_window(c));
         const auto position = TRY(read_point(argument(c.call, "value")));
         TRY_VOID(c.backend.set_position(label, position));
         return nullptr;
       }},
      {"plugin:window|is_visible", [](Context& c) { return state(c, Kind::visible); }},
      {"plugin:window|is_maximized", [](Context& c) { return state(c, Kind::maximized); }},
      {"plugin:window|is_minimized", [](Context& c) { return state(c, Kind::minimized); }},
      {"plugin:window|is_focused", [](Context& c) { return state(c, Kind::focused); }},
      {"plugin:window|is_decorated", [](Context& c) { return state(c, Kind::decorated); }},
      {"plugin:window|is_resizable", [](Context& c) { return state(c, Kind::resizable); }},
      {"plugin:window|title", [](Context& c) { return state(c, Kind::title); }},
      {"plugin:window|inner_size", [](Context& c) { return state(c, Kind::inner_size); }},
      {"plugin:window|outer_size", [](Context& c) { return state(c, Kind::outer_size); }},
      {"plugin:window|inner_position", [](Context& c) { return state(c, Kind::inner_position); }},
      {"plugin:window|outer_position", [](Context& c) { return state(c, Kind::outer_position); }},
      {"plugin:window|scale_factor", [](Context& c) { return state(c, Kind::scale_factor); }},
      {"plugin:opener|open_url", open_url},
      {"plugin:opener|open_path", open_path},
      {"plugin:opener|reveal_item_in_dir", reveal_item},
      {"plugin:global-shortcut|register", register_shortcuts},
      {"plugin:global-shortcut|unregister", unregister_shortcuts},
      {"plugin:global-shortcut|is_registered",
       [](Context& c) -> Result<Json> {
         const auto shortcuts = TRY(shortcuts_argument(c.call));
         // Only the first shortcut is looked at. The test for an empty list has to come first,
         // since `front` on an empty vector is undefined; such a list is answered with false.
         return !shortcuts.empty() && c.backend.is_shortcut_registered(shortcuts.front().accelerator);
       }},
  };
  return table;
}

void answer(Call& call, Result<Json> result) {
  if (result)
    call.reply->resolve(*result);
  else
    call.reply->reject(result.error().display());
}

}  // namespace

// For example, `plugin:window|title` from a permitted window passes the permission check, is not a
// dialog command, is found in the framework table, reads the title through `state` and is resolved
// by `answer`. A name without the `plugin:` prefix skips all that and goes to the host's commands,
// then to the table.
void handle_page_message(std::string_view label, PageOrigin origin, std::string_view text, const AppConfig& config,
                         const CommandTable& table, const HostCommands& host_commands, Backend& backend) {
  // Colour notices are not calls and get no answer. One from a foreign page is dropped here rather
  // than passed on as a call.
  if (const auto color = read_theme_color(text)) {
    if (origin == PageOrigin::own_pages) backend.page_color(label, *color);
    return;
  }
  auto invoke = read_invoke(text);
  if (!invoke) {
    // Without a parsed message there is no id to answer, so the error can only go to the
    // diagnostics. The precision is given because a string view need not end in a zero byte.
    std::fprintf(stderr, "[webhost] window %.*s: %s\n", static_cast<int>(label.size()), label.data(),
                 invoke.error().inner().c_str());
    return;
  }
  // The label is copied because `call` may move into a task that runs on after the caller's text
  // is gone.
  Call call{std::move(invoke->command), std::move(invoke->args), std::string(label),
            backend.reply_to(label, invoke->id)};
  if (call.command.starts_with("plugin:")) {
    // This check comes before both the dialog commands and the framework table, so neither can be
    // reached without a grant.
    if (auto allowed = config.permissions.check(call.command, label, origin); !allowed)
      return call.reply->reject(allowed.error().display());
    if (answer_dialog_command(call, backend)) return;
    const auto& commands = framework_commands();
    const auto found = commands.find(call.command);
    if (found == commands.end()) return call.reply->reject(fmt::format("Command {} not found", call.command));
    Context context{call, config, backend};
    return answer(call, found->second(context));
  }
  // The back ends deliver nothing from other pages; this keeps the rule in one place should one do so.
  if (origin != PageOrigin::own_pages)
    return call.reply->reject(
        fmt::format("{} not allowed: the page is not one of the application's own pages", call.command));
  // The host comes first, so a command it takes never reaches a row of the same name in the
  // application's table.
  if (host_commands && host_commands(call, backend)) return;
  // The name and the reply are copied because `dispatch` takes the call by move, and an unknown
  // command still has to be rejected afterwards.
  const auto name = call.command;
  auto reply = call.reply;
  if (!table.dispatch(std::move(call), backend)) reply->reject(fmt::format("Command {} not found", name));
}

}  // namespace webhost
