#!/usr/bin/env bash
# The pictures' window test: the real launcher on a fresh home, on a private X server with a window
# manager, driven through WebKitWebDriver (tests/window/pictures.test.ts) against the account doubles,
# whose textures, like the game's texture service, allow no cross-origin reads.
#
#   tests/window/pictures.sh [BIN_FOLDER]
#
# Ends with "N passed, N failed".
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-build/linux/bin}")

. "$here/display.sh"
run_on_private_display "$bin"

make_work_folder

start_window_manager "$work"

run_window_vitest tests/window/pictures.test.ts "$bin"
