#pragma once
// The installer's page commands. All but the folder dialog are synchronous: the two runs answer at
// once and go on in a thread of their own.

#include "lib/state.hpp"
#include "webhost/commands.hpp"

namespace installer {

// The table keeps a reference to `state`, which must outlive it.
webhost::CommandTable installer_commands(const AppState& state);

}  // namespace installer
