# The window at rest (see bench.sh for the helpers): with reduced motion on and start-up settled, all
# its processes together use under 1% of one core. A bare WebKitGTK window with a one-line page is
# measured the same way, for comparison.

bench_case_idle() {
  need_packages xvfb xauth
  cmake --build build/linux -j "$JOBS" --target pellisar-launcher pellisar-launcher-headless pellisar-bench-bare-window >/dev/null
  local figures
  figures=$(xvfb-run -a -s "-screen 0 1280x800x24" python3 tests/bench/idle_driver.py \
    build/linux/bin/pellisar-launcher build/linux/bin/pellisar-bench-bare-window 30 | tail -n1)
  bench_bound_row "idle: CPU at rest over 30 s, all processes" "$(bench_figure "$figures" ours)" % 1 "TOO BUSY" \
    "$(bench_figure "$figures" reference)" "reduced motion; reference: a bare window, one-line page"
}
