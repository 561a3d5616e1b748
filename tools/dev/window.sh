# The window layer: the real window host under a private X server.

WINDOW_TEST_PACKAGES=(xvfb xauth openbox xdotool imagemagick python3)

# Runs tests/window/run.sh on the Linux build and adds its counts to the summary. A screenshot of
# the window during the run lands in build/linux/window-test.png.
run_window_tests() {
  need_packages "${WINDOW_TEST_PACKAGES[@]}"
  say "window tests"
  local log status=0
  log=$(mktemp)
  tests/window/run.sh build/linux/bin/pellisar-window-test-host build/linux/window-test.png 2>&1 | tee "$log" ||
    status=1
  local line
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n1)
  if [ -z "$line" ]; then
    FAILED=$((FAILED + 1))
    status=1
  else
    PASSED=$((PASSED + $(cut -d' ' -f1 <<<"$line")))
    FAILED=$((FAILED + $(cut -d' ' -f3 <<<"$line")))
  fi
  rm -f "$log"
  return $status
}
