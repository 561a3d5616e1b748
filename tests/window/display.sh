# Sourced by the window tests: a private X server with a window manager.

# Runs the calling script again on a private X server, with the arguments given; returns at once
# when it already runs on one.
run_on_private_display() {
  [ -n "${WINDOW_TEST_DISPLAY_READY:-}" ] && return 0
  exec env WINDOW_TEST_DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
}

# Makes the folder `work` that lasts as long as the run (WINDOW_TEST_KEEP keeps it for a look
# afterwards); the processes in the array `children` end with it.
make_work_folder() {
  work=$(mktemp -d)
  children=()
  trap end_work_folder EXIT
}

end_work_folder() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  # The browser view's helper processes may still be writing their caches as they end.
  if [ -n "${WINDOW_TEST_KEEP:-}" ]; then echo "kept $work" >&2; else rm -rf "$work" 2>/dev/null || true; fi
}

# Starts the window manager in the folder WORK and waits until it tells, through a pipe, that it
# has started (maximising needs one); its pid joins the array `children`.
start_window_manager() {
  local work=$1
  mkfifo "$work/wm-ready"
  openbox --startup "sh -c 'echo up > $work/wm-ready'" >"$work/wm.log" 2>&1 &
  children+=($!)
  if ! timeout 30 sh -c "read -r line < '$work/wm-ready'"; then
    echo "not ok - the window manager started"
    echo "0 passed, 1 failed"
    exit 1
  fi
}

# Starts a compositor, as desktops run one, so that a window that draws its own shadow shows it; its pid
# joins the array `children`. It has claimed the screen once the window it claims it through exists,
# which it names after itself.
start_compositor() {
  local work=$1
  xcompmgr >"$work/compositor.log" 2>&1 &
  children+=($!)
  if ! timeout 30 sh -c 'until xdotool search --name "^xcompmgr$" >/dev/null 2>&1; do sleep 0.1; done'; then
    echo "not ok - the compositor started"
    echo "0 passed, 1 failed"
    exit 1
  fi
}

# Runs the Vitest file TEST_FILE of the project `window` against the programs in the folder BIN from
# the top of the tree, then prints its summary and exits with its status. Further VAR=value words join
# its environment.
run_window_vitest() {
  local test_file=$1 bin=$2
  shift 2
  cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit 1
  env PELLISAR_BIN="$bin" "$@" npx vitest run --project window "$test_file" --reporter=default --reporter=json \
    --outputFile.json="$work/results.json"
  local status=$?
  print_vitest_summary "$work/results.json" "$status"
  exit $status
}

# Prints the "N passed, N failed" line of a Vitest run from its JSON report FILE and its exit
# STATUS; a run that failed before its first test (no driver, no program) counts as one failure.
print_vitest_summary() {
  node -e '
    const [file, status] = process.argv.slice(1);
    const results = require(file);
    const failed = results.numFailedTests || (status === "0" ? 0 : 1);
    console.log(`${results.numPassedTests} passed, ${failed} failed`);
  ' "$1" "$2" 2>/dev/null || echo "0 passed, 1 failed"
}
