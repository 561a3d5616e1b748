#include "lib/state.hpp"

#include <algorithm>

#include "base/paths.hpp"

namespace installer {

AppState read_command_line(const std::vector<std::string>& arguments) {
  AppState state;
  if (std::find(arguments.begin(), arguments.end(), "--uninstall") != arguments.end()) state.mode = Mode::uninstall;
  const auto flag = std::find(arguments.begin(), arguments.end(), "--payload");
  if (flag != arguments.end() && std::next(flag) != arguments.end()) state.payload = base::to_path(*std::next(flag));
  return state;
}

}  // namespace installer
