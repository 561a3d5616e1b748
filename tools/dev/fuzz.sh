# ./dev fuzz and ./dev tsan: the longer hunts for faults, outside the ordinary test run.

FUZZ_TARGETS_DIR=tests/fuzz

fuzz_targets() {
  local source
  for source in "$FUZZ_TARGETS_DIR"/*_fuzz.cpp; do basename "$source" .cpp; done
}

# ./dev fuzz [SECONDS] [TARGET...]: each target for SECONDS (default 180) under AFL++ with the
# address and undefined-behaviour sanitizers, in persistent mode, with the tokens of its format from
# tests/fuzz/dictionaries/TARGET.dict. Fails when any input made a target crash; the inputs stay
# under build/linux-fuzz/findings/TARGET/default/crashes.
cmd_fuzz() {
  local seconds=${1:-180}
  shift || true
  local targets=("$@")
  [ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(fuzz_targets)
  install_linux_tools
  need_packages afl++
  say "building the fuzz targets"
  configure_and_build linux-fuzz --target "${targets[@]}"
  local status=0 target
  for target in "${targets[@]}"; do
    local findings=build/linux-fuzz/findings/$target
    rm -rf "$findings"
    mkdir -p "$(dirname "$findings")"
    say "fuzzing $target for ${seconds}s"
    local dictionary=()
    [ -f "$FUZZ_TARGETS_DIR/dictionaries/$target.dict" ] && dictionary=(-x "$FUZZ_TARGETS_DIR/dictionaries/$target.dict")
    # The sanitizers' reports end the run with a signal that AFL++ counts as a crash.
    AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_BENCH_UNTIL_CRASH=1 \
      ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0 UBSAN_OPTIONS=abort_on_error=1 \
      afl-fuzz -V "$seconds" -m none "${dictionary[@]}" -i "$FUZZ_TARGETS_DIR/seeds/$target" -o "$findings" \
      -- "build/linux-fuzz/bin/$target" >"$findings.log" 2>&1 || true
    local crashes
    crashes=$(find "$findings/default/crashes" -type f -name 'id:*' 2>/dev/null | wc -l)
    local executions
    executions=$(sed -n 's/^execs_done *: *//p' "$findings/default/fuzzer_stats" 2>/dev/null)
    local rate
    rate=$(sed -n 's/^execs_per_sec *: *//p' "$findings/default/fuzzer_stats" 2>/dev/null)
    echo "$target: ${executions:-0} inputs (${rate:-0} a second), $crashes crashing"
    if [ "$crashes" -gt 0 ]; then
      status=1
      # The first crashing input once more, for the sanitizer's report.
      "build/linux-fuzz/bin/$target" <"$(find "$findings/default/crashes" -type f -name 'id:*' | head -n1)" || true
    fi
  done
  return $status
}

# ./dev tsan: the unit tests and every command test, against the programs built with the thread
# sanitizer: a race may hide in any command that runs beside another. Any report of a race fails it.
cmd_tsan() {
  install_linux_tools
  install_test_tools
  say "building for Linux with the thread sanitizer"
  configure_and_build linux-tsan
  local reports
  reports=$(mktemp -d)
  export TSAN_OPTIONS="log_path=$reports/race second_deadlock_stack=1 suppressions=$ROOT/tools/dev/tsan.supp"
  local status=0
  run_ctest linux-tsan || status=1
  PELLISAR_HEADLESS=build/linux-tsan/bin/pellisar-launcher-headless \
    PELLISAR_INSTALLER_HEADLESS=build/linux-tsan/bin/pellisar-installer-headless \
    run_vitest "command tests under the thread sanitizer" --project commands --maxWorkers="$JOBS" || status=1
  unset TSAN_OPTIONS
  if compgen -G "$reports/race*" >/dev/null; then
    say "thread sanitizer reports"
    cat "$reports"/race*
    status=1
  fi
  rm -rf "$reports"
  print_summary
  return $status
}
