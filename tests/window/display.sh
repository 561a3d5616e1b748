# Sourced by the window tests: a private X server with a window manager.

# Runs the calling script again on a private X server, with the arguments given; returns at once
# when it already runs on one.
run_on_private_display() {
  [ -n "${WINDOW_TEST_DISPLAY_READY:-}" ] && return 0
  exec env WINDOW_TEST_DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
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
