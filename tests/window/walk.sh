#!/usr/bin/env bash
# A new player's whole way with the product, in the real windows (tests/window/walk.test.ts): the
# installer, the launcher from its menu entry, a modded game, export and import, the uninstaller.
# Not part of ./dev test; run it after a change to any of these, and look at the pictures.
#
#   tests/window/walk.sh [BIN_FOLDER [SHOTS_FOLDER]]
#
# Ends with "N passed, N failed".
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-build/linux/bin}")
shots=${2:+$(realpath -m "$2")}

. "$here/display.sh"
run_on_private_display "$bin" "$shots"

make_work_folder

start_window_manager "$work"

run_window_vitest tests/window/walk.test.ts "$bin" WALK_SHOTS="$shots"
