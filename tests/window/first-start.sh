#!/usr/bin/env bash
# The first start's window test: the real launcher on a fresh home, on a private X server with a
# window manager and a compositor, driven through WebKitWebDriver (tests/window/first-start.test.ts) against the
# service doubles.
#
#   tests/window/first-start.sh [BIN_FOLDER]
#
# Ends with "N passed, N failed".
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-build/linux/bin}")

. "$here/display.sh"
run_on_private_display "$bin"

make_work_folder

start_window_manager "$work"
start_compositor "$work"

run_window_vitest tests/window/first-start.test.ts "$bin"
