#pragma once
// The headless host: the same back end and command table without a window. It speaks one JSON object
// per line on standard input and output and ends when its input ends.
//
//   > {"id": 1, "command": "get_data_dir", "args": {}}
//   < {"id": 1, "result": "/home/u/.local/share/Pellisar"}     or  {"id": 1, "error": "…"}
//   < {"event": "download_progress", "payload": {...}}
//   < {"dialog": 7, "kind": "save", "title": "…", "defaultName": "…", "filters": [...], "text": ""}
//   > {"dialog": 7, "path": "/a/b.zip"}                           (null cancels)
//
// A message or a question ("message", "confirm", with its "text") is answered the same way: any
// text agrees, null cancels.

#include "webhost/commands.hpp"

namespace webhost {

int run_headless(const CommandTable& table, const HostCommands& host_commands = {});

}  // namespace webhost
