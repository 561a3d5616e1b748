#pragma once
// The installer's eleven page commands, all synchronous: the two runs answer at once and go on in a
// thread of their own. The folder dialog is the dialog plugin's, which the host answers.

#include "lib/state.hpp"
#include "webhost/commands.hpp"

namespace installer {

// The table keeps a reference to `state`, which must outlive it.
webhost::CommandTable installer_commands(const AppState& state);

}  // namespace installer
