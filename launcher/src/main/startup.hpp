#pragma once

namespace launcher {

// Runs once at start, before the first page command is handled.
void setup_app();

}  // namespace launcher
