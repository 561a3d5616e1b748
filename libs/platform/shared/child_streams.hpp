#pragma once
// The parts of a child program that each system gives, for what the child facility does alike on all.

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/child.hpp"

namespace platform {

// Blocks until some bytes arrive: how many, 0 at the end of the stream, nullopt when reading failed.
std::optional<std::size_t> read_stream(ChildStream stream, std::span<char> into);
void close_stream(ChildStream stream);

// Our own variables as the child will see them.
template <typename Text, typename Convert>
void apply_environment_changes(std::map<Text, Text>& variables, const std::vector<EnvironmentChange>& changes,
                               Convert convert) {
  for (const auto& change : changes) {
    if (change.value)
      variables[convert(change.name)] = convert(*change.value);
    else
      variables.erase(convert(change.name));
  }
}

inline void apply_environment_changes(std::map<std::string, std::string>& variables,
                                      const std::vector<EnvironmentChange>& changes) {
  apply_environment_changes(variables, changes, [](const std::string& text) { return text; });
}

}  // namespace platform
