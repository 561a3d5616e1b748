#pragma once
// The two ways core code reaches the pages: sending events and asking for a dialog. The host (a real
// window or the headless program) implements both; core never sees a window.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace base {

class Events {
 public:
  virtual ~Events() = default;
  // Sends an event to every window with its payload as JSON text. A failed send is dropped.
  virtual void emit_json(std::string_view event, std::string_view payload) = 0;
  // Sends the event once for each payload, in their order. Payloads that are ready together leave
  // together: a host that can hands them over in one write instead of one each.
  virtual void emit_json_each(std::string_view event, std::span<const std::string_view> payloads) {
    for (const auto payload : payloads) emit_json(event, payload);
  }

  void emit(std::string_view event, const Json& payload) { emit_json(event, to_compact(payload)); }
  void emit(std::string_view event, std::nullptr_t) { emit_json(event, "null"); }
  // A payload whose members keep the order they were put in.
  void emit(std::string_view event, const OrderedJson& payload) { emit_json(event, to_compact(payload)); }
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dots
};

// A message has one button to close it, a question OK and Cancel.
enum class DialogKind { open_file, open_folder, save_file, message, question };

struct DialogRequest {
  DialogKind kind = DialogKind::open_file;
  std::string title;
  std::string default_name;  // save dialogs
  std::vector<FileFilter> filters;
  std::string text;  // messages and questions
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows a native dialog and waits for the user: nullopt when cancelled or when none can be shown. A
  // message or a question that the user agreed to answers an empty path.
  virtual std::optional<std::filesystem::path> ask(const DialogRequest& request) = 0;

  // A message or a question: whether the user agreed.
  bool agreed(const DialogRequest& request) { return ask(request).has_value(); }
};

}  // namespace base
