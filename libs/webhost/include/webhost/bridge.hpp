#pragma once
// The transport between the pages and the host. Before any page script the host defines, in the top
// frame of its own pages only,
//
//   window.__PELLISAR_IPC__ = { post(text), receive: null, assetBase, label, addresses }
//
// page -> host:  {"kind":"invoke","id":N,"command":"name","args":{...}}
//                {"kind":"theme-color","color":"#rrggbb"}: the page's <meta name="theme-color">, sent by the
//                bridge whenever it changes, for what a host paints beside the view in the page's colour
// host -> page:  {"kind":"reply","id":N,"ok":true,"value":...} / {"kind":"reply","id":N,"ok":false,"error":...}
//                {"kind":"event","event":"name","payload":...}
//                {"kind":"shortcut","shortcut":"Alt+Backquote","state":"Pressed"|"Released"}
//
// The browser view's message channel is reachable from every frame, so each window gets a secret
// that only the script in its top frame holds, and every message must begin with it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"

namespace webhost {

using base::Json;

struct Invoke {
  Json id;  // null: nobody waits for the answer (the opener's link clicks)
  std::string command;
  Json args = Json::object();
};

base::Result<Invoke> read_invoke(std::string_view text);

// The colour of a theme-color message as 0xRRGGBB; nullopt for every other message.
std::optional<std::uint32_t> read_theme_color(std::string_view text);

std::string reply_message(const Json& id, const base::OrderedJson& value);
std::string rejection_message(const Json& id, const Json& error);
std::string event_message(std::string_view event, std::string_view payload_json);

enum class ShortcutState { pressed, released };
std::string shortcut_message(std::string_view shortcut, ShortcutState state);

// Events the host sends about windows the pages asked for, with payload {label, error?}.
inline constexpr std::string_view window_created_event = "pellisar://window-created";
inline constexpr std::string_view window_error_event = "pellisar://window-error";
// Sent to the remaining windows when a window has closed, with payload {label}.
inline constexpr std::string_view window_destroyed_event = "pellisar://window-destroyed";
// Sent to every window when a window's top frame has loaded a page, with payload {label}.
inline constexpr std::string_view window_loaded_event = "pellisar://window-loaded";
// Sent to a window whose top frame was kept from leaving for `url`, with payload {label, url}.
inline constexpr std::string_view navigation_refused_event = "pellisar://navigation-refused";
// Sent to a window when files were dropped on it, with payload {paths, position: {x, y}}.
inline constexpr std::string_view drag_drop_event = "pellisar://drag-drop";

struct BridgeSetup {
  std::string secret;  // random, per window
  // A script expression for a function of one text that hands it to the browser view's message
  // channel, taken once when the page starts: "(text) => window.webkit.messageHandlers.x.postMessage(text)".
  std::string send;
  std::string asset_base;        // prefix of asset URLs: assetBase + percent-encoded absolute path
  std::string label;             // the window's label
  std::string own_origin;        // the script defines nothing on any other origin
  std::string addresses = "{}";  // the text of a JSON object: outside addresses the pages reach by name
};

// The script placed at the start of the top frame of every page: the IPC object, and the opener's
// link handling (a plain left click on a link with target _blank, or with Ctrl or Shift held, opens
// http, https, mailto and tel addresses in the system's handler instead of the page).
std::string bridge_script(const BridgeSetup& setup);

// The script that hands one message to the page; it does nothing in a document without the bridge.
std::string delivery_script(std::string_view secret, std::string_view message);

// The text a message carries after the window's secret, or nullopt when it does not start with it.
std::optional<std::string_view> unseal(std::string_view message, std::string_view secret);

// A fresh secret for a new window.
std::string new_secret();

}  // namespace webhost
