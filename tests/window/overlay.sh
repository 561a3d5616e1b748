#!/usr/bin/env bash
# The overlay's window test: the launcher's pages in the real window program over a stand-in game,
# on a private X server with a window manager and a compositing manager, driven through
# WebKitWebDriver (tests/window/overlay.test.ts).
#
#   tests/window/overlay.sh [BIN_FOLDER [SCREENSHOT.png]]
#
# Ends with "N passed, N failed". The screenshot, when asked for, shows the overlay over the game.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-build/linux/bin}")
screenshot=${2:+$(realpath -m "$2")}

. "$here/display.sh"
run_on_private_display "$bin" ${screenshot:+"$screenshot"}

make_work_folder

start_window_manager "$work"
# A see-through window shows what lies under it only where a compositing manager blends the two.
start_compositor "$work"

run_window_vitest tests/window/overlay.test.ts "$bin" PELLISAR_TEST_SCREENSHOT="$screenshot"
