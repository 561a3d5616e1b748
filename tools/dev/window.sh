# The window layer: the real window host under a private X server, on the plain and the sanitized build.

WINDOW_TEST_PACKAGES=(xvfb xauth openbox xdotool imagemagick python3 xcompmgr x11-utils webkit2gtk-driver strace)

# Runs tests/window/run.sh on each Linux build and adds its counts to the summary. A screenshot of
# the window during the run lands in build/PRESET/window-test.png.
run_window_tests() {
  need_packages "${WINDOW_TEST_PACKAGES[@]}"
  local status=0
  for preset in linux linux-sanitize; do
    run_window_test "$preset" || status=1
  done
  run_overlay_window_test || status=1
  run_first_start_window_test || status=1
  run_pictures_window_test || status=1
  run_demo_window_test || status=1
  return $status
}

# A first start in the real launcher window, with its moving, resizing, dropping and sign-in window:
# on the plain build, whose pages are the built ones.
run_first_start_window_test() { run_window_script "the first start" tests/window/first-start.sh; }

# Pictures the pages draw on canvases, read across origins in the real view: a background for the
# theme that follows it, and skins of the texture services.
run_pictures_window_test() { run_window_script "the pictures" tests/window/pictures.sh; }

# The demo world through the real window: a modded game fetched, played and stopped, and a modpack, with
# every connection traced.
run_demo_window_test() { run_window_script "the demo" tests/window/demo.sh; }

# Runs a window test SCRIPT on the plain build, with any further arguments, and adds its counts to the summary.
run_window_script() {
  local title=$1 script=$2
  shift 2
  say "window tests: $title"
  local log status=0
  log=$(mktemp)
  "$script" build/linux/bin "$@" 2>&1 | tee "$log" || status=1
  count_window_summary "$log" || status=1
  rm -f "$log"
  return $status
}

# The overlay over a stand-in game, with the launcher's own pages: on the plain build, whose pages
# are the built ones.
run_overlay_window_test() { run_window_script "the overlay" tests/window/overlay.sh build/linux/overlay-test.png; }

# Adds the "N passed, N failed" line of a log to the summary; a log without one is a failure.
count_window_summary() {
  local line
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$1" | tail -n1)
  local name
  while IFS= read -r name; do
    FAILED_NAMES+=("$name")
  done < <(sed -nE 's/^not ok - (.*)/window: \1/p; s/^[[:space:]]*(×|✗) (.*)/window: \2/p' "$1")
  if [ -z "$line" ]; then
    FAILED_NAMES+=("window: a run that printed no summary")
    FAILED=$((FAILED + 1))
    return 1
  fi
  PASSED=$((PASSED + $(cut -d' ' -f1 <<<"$line")))
  FAILED=$((FAILED + $(cut -d' ' -f3 <<<"$line")))
}

run_window_test() {
  local preset=$1
  say "window tests: $preset"
  local log status=0
  log=$(mktemp)
  tests/window/run.sh "build/$preset/bin/pellisar-window-test-host" "build/$preset/window-test.png" 2>&1 |
    tee "$log" || status=1
  count_window_summary "$log" || status=1
  rm -f "$log"
  return $status
}
