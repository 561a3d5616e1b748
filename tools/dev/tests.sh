# The test layers, and the summary line that ends ./dev test.

# The stand-in game is compiled by the tests and run on a real JVM.
TEST_PACKAGES=(xvfb xauth chromium webkit2gtk-driver bzip2 zstd openjdk-17-jdk-headless)

install_test_tools() {
  need_packages "${TEST_PACKAGES[@]}"
  # The service doubles and the page tests are TypeScript run by Node; their packages come from package.json.
  ensure_node_modules
}

PASSED=0
FAILED=0
# The names of the tests that failed, told again just before the summary so that a long log's tail says which.
FAILED_NAMES=()

# Counts a runner's outcome from its own summary, which it prints before this line.
record_ctest() {
  local log=$1
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n1)
  local failed total
  failed=$(sed -E 's/.*tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.*tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
  PASSED=$((PASSED + total - failed))
  FAILED=$((FAILED + failed))
  local name
  while IFS= read -r name; do
    FAILED_NAMES+=("$2: $name")
  done < <(sed -n '/^The following tests FAILED:/,/^Errors while running/{s/^[[:space:]]*[0-9]* - //p}' "$log")
}

# The line that ends a run, after the names of whatever failed.
print_summary() {
  local name
  for name in "${FAILED_NAMES[@]}"; do echo "failed: $name"; done
  echo "tests: $PASSED passed, $FAILED failed"
}

run_ctest() {
  local preset=$1
  local log
  log=$(mktemp)
  say "unit tests: $preset"
  local status=0
  (cd "build/$preset" && ctest --output-on-failure -j "$JOBS") 2>&1 | tee "$log" || status=1
  record_ctest "$log" "$preset"
  return $status
}

run_test_layers() {
  local status=0
  run_ctest linux || status=1
  run_ctest linux-sanitize || status=1
  run_windows_tests || status=1
  run_window_tests || status=1
  run_node_tests || status=1
  print_summary
  [ $status -eq 0 ] && [ "$FAILED" -eq 0 ]
}
