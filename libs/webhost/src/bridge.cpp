/*
 * Builds the script that gives a page its channel to the host, and reads and writes the texts that
 * cross it. A page's message begins with the window's secret; unseal takes that off, and the rest
 * has the form read_invoke or read_theme_color expects. Replies, events and shortcut notices are
 * made as JSON text, which delivery_script wraps in a call to a function the bridge defined under
 * a name ending in the secret. The bridge script, unseal and delivery_script must therefore be
 * given the same secret for one page.
 */
#include "webhost/bridge.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "platform/digest.hpp"

namespace webhost {

namespace {

// A JSON string is also a JavaScript string literal.
std::string literal(std::string_view text) { return Json(std::string(text)).dump(); }

// The secret lives only in the closure below, never in a function's source text, so that the page's
// own code cannot read it back through `toString`.
constexpr std::string_view bridge_template = R"js((() => {
  const ownOrigin = {origin};
  if (window.top !== window || !(location.href === ownOrigin || location.href.startsWith(ownOrigin + "/"))) return;
  const secret = {secret};
  const send = {send};
  const post = (text) => send(secret + String(text));
  const ipc = { receive: null, assetBase: {asset_base}, label: {label}, addresses: Object.freeze(JSON.parse({addresses})) };
  Object.defineProperty(ipc, "post", { value: post, enumerable: true });
  Object.defineProperty(window, "__PELLISAR_IPC__", { value: ipc, enumerable: true });
  Object.defineProperty(window, "__pellisar_deliver_" + secret, {
    value: (text) => { if (typeof ipc.receive === "function") ipc.receive(text); },
  });

  const openerSchemes = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof Element && node.localName === "a");
    if (!link || !link.href) return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let address;
    try { address = new URL(link.href, location.href); } catch { return; }
    if (!openerSchemes.includes(address.protocol)) return;
    event.preventDefault();
    post(JSON.stringify({ kind: "invoke", id: null, command: "plugin:opener|open_url", args: { url: address.href } }));
  });

  let themeColor = "";
  const tellThemeColor = () => {
    const color = document.querySelector('meta[name="theme-color"]')?.content ?? "";
    if (color === themeColor || !/^#[0-9a-f]{6}$/i.test(color)) return;
    themeColor = color;
    post(JSON.stringify({ kind: "theme-color", color }));
  };
  document.addEventListener("DOMContentLoaded", () => {
    tellThemeColor();
    new MutationObserver(tellThemeColor).observe(document.head, { childList: true, subtree: true, attributes: true });
  });
})();
)js";

// Plain replacement, because the script's own braces would be taken as fields by fmt. The search
// goes on behind the inserted value, so a value that contains its own marker is not filled again
// and cannot keep the loop running.
std::string fill(std::string text, std::string_view name, std::string_view value) {
  const std::string marker = fmt::format("{{{}}}", name);
  for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
    text.replace(at, marker.size(), value);
  return text;
}

}  // namespace

// Reads a command call, with the secret already removed. Each failure says which requirement the
// message missed.
base::Result<Invoke> read_invoke(std::string_view text) {
  auto parsed = base::parse_json(text);
  if (!parsed) return base::fail(base::Error::message("a page message is not JSON: " + parsed.error().inner()));
  auto& message = parsed->value;
  // The object test must come first: a member can be looked up by name only in an object.
  if (!message.is_object() || message.value("kind", "") != "invoke")
    return base::fail(base::Error::message("a page message is not an invoke"));
  const auto command = message.find("command");
  if (command == message.end() || !command->is_string())
    return base::fail(base::Error::message("a page message names no command"));
  Invoke out;
  // A missing id becomes null, which PageReply takes as a call that wants no answer. Other ids are
  // kept as JSON of whatever type the page chose.
  out.id = message.value("id", Json(nullptr));
  out.command = command->get<std::string>();
  // Missing or null arguments leave the value Invoke starts with. The check after this covers both
  // cases, so a list or a number is refused.
  if (const auto args = message.find("args"); args != message.end() && !args->is_null()) out.args = *args;
  if (!out.args.is_object()) return base::fail(base::Error::message("the arguments of a page message are no object"));
  return out;
}

// Nullopt covers both a message of another kind and a colour that cannot be read, so a caller
// cannot tell these apart.
std::optional<std::uint32_t> read_theme_color(std::string_view text) {
  // Invokes, by far the most messages, are told apart without being read twice.
  if (text.find(R"("theme-color")") == std::string_view::npos) return std::nullopt;
  const auto parsed = base::parse_json(text);
  if (!parsed || !parsed->value.is_object() || parsed->value.value("kind", "") != "theme-color") return std::nullopt;
  const auto color = parsed->value.value("color", "");
  // The length is tested before the digits are read, so the short form "#fff" is refused, not
  // expanded.
  const auto bytes = color.size() == 7 && color[0] == '#' ? base::from_hex(color.substr(1)) : std::nullopt;
  if (!bytes) return std::nullopt;
  std::uint32_t value = 0;
  // The first byte ends highest: "#1e90ff" grows from 0x1e through 0x1e90 to 0x1e90ff, with red on
  // top. The cast keeps a byte of 0x80 or more from spreading a sign into the bits above.
  for (const auto byte : *bytes) value = value << 8 | static_cast<std::uint8_t>(byte);
  return value;
}

// The id goes back as the page sent it, so that the page can match the answer to its call. Id 7
// with the value true gives {"kind":"reply","id":7,"ok":true,"value":true}.
std::string reply_message(const Json& id, const base::OrderedJson& value) {
  return fmt::format(R"({{"kind":"reply","id":{},"ok":true,"value":{}}})", id.dump(), base::to_compact(value));
}

std::string rejection_message(const Json& id, const Json& error) {
  return fmt::format(R"({{"kind":"reply","id":{},"ok":false,"error":{}}})", id.dump(), error.dump());
}

// The payload is pasted in unchanged and must already be valid JSON, or the page cannot parse the
// message. Only the event name is quoted here.
std::string event_message(std::string_view event, std::string_view payload_json) {
  return fmt::format(R"({{"kind":"event","event":{},"payload":{}}})", literal(event), payload_json);
}

std::string shortcut_message(std::string_view shortcut, ShortcutState state) {
  return fmt::format(R"({{"kind":"shortcut","shortcut":{},"state":"{}"}})", literal(shortcut),
                     state == ShortcutState::pressed ? "Pressed" : "Released");
}

// Values the script uses as strings are written as literals, while `send` goes in as it is because
// it must be a JavaScript expression. The addresses are JSON text made into a literal, which the
// script hands to JSON.parse.
std::string bridge_script(const BridgeSetup& setup) {
  auto script = std::string(bridge_template);
  script = fill(std::move(script), "origin", literal(setup.own_origin));
  script = fill(std::move(script), "secret", literal(setup.secret));
  script = fill(std::move(script), "send", setup.send);
  script = fill(std::move(script), "asset_base", literal(setup.asset_base));
  script = fill(std::move(script), "addresses", literal(setup.addresses));
  return fill(std::move(script), "label", literal(setup.label));
}

// The message is encoded once more, as a string literal, since the page's receiver takes text and
// not an object. The `?.` makes the call do nothing in a page where the bridge defined no such
// function.
std::string delivery_script(std::string_view secret, std::string_view message) {
  return fmt::format("window[{}]?.({});", literal(fmt::format("__pellisar_deliver_{}", secret)), literal(message));
}

// An empty secret is refused because every text begins with the empty text. The result is a view
// into `message` and must not outlive it.
std::optional<std::string_view> unseal(std::string_view message, std::string_view secret) {
  if (secret.empty() || !message.starts_with(secret)) return std::nullopt;
  return message.substr(secret.size());
}

// The 24 bytes become 48 hex digits, which need no escaping in a script literal or a property
// name.
std::string new_secret() { return base::to_hex(platform::random_bytes(24)); }

}  // namespace webhost
