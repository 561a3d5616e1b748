#!/usr/bin/env bash
# The demo world in the real window (tests/window/demo.test.ts): a Fabric instance with a mod and its
# dependency, played and stopped, and a modpack, with nothing reaching beyond this machine.
#
#   tests/window/demo.sh [BIN_FOLDER [SHOTS_FOLDER]]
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

run_window_vitest tests/window/demo.test.ts "$bin" DEMO_SHOTS="$shots"
