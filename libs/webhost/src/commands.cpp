#include "webhost/commands.hpp"

namespace webhost {

bool CommandTable::dispatch(Call call, App& app) const {
  const auto row = rows_.find(call.command);
  if (row == rows_.end()) return false;
  if (row->second.kind == CommandKind::sync) {
    row->second.handler(call, app);
    return true;
  }
  // The task owns the call until it has answered; nothing waits for it.
  base::spawn([handler = row->second.handler, call = std::move(call), &app]() mutable { handler(call, app); });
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
