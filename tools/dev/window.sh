# The window layer: the real window host under a private X server, on the plain and the sanitized build.

WINDOW_TEST_PACKAGES=(xvfb xauth openbox xdotool imagemagick python3)

# Runs tests/window/run.sh on each Linux build and adds its counts to the summary. A screenshot of
# the window during the run lands in build/PRESET/window-test.png.
run_window_tests() {
  need_packages "${WINDOW_TEST_PACKAGES[@]}"
  local status=0
  for preset in linux linux-sanitize; do
    run_window_test "$preset" || status=1
  done
  return $status
}

run_window_test() {
  local preset=$1
  say "window tests: $preset"
  local log status=0
  log=$(mktemp)
  tests/window/run.sh "build/$preset/bin/pellisar-window-test-host" "build/$preset/window-test.png" 2>&1 |
    tee "$log" || status=1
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
