# The window's start-up (see bench.sh for the helpers): from process start to the drawn shell, and
# memory at rest of all its processes, each at most 1.3 times a bare WebKitGTK window with a one-line page.

bench_case_shell() {
  need_packages xvfb xauth
  cmake --build build/linux -j "$JOBS" --target pellisar-launcher pellisar-bench-bare-window >/dev/null
  local figures
  figures=$(xvfb-run -a -s "-screen 0 1280x800x24" python3 tests/bench/shell_driver.py \
    build/linux/bin/pellisar-launcher build/linux/bin/pellisar-bench-bare-window | tail -n1)
  local ours reference ours_kib reference_kib
  ours=$(bench_figure "$figures" ours)
  reference=$(bench_figure "$figures" reference)
  ours_kib=$(bench_figure "$figures" oursKib)
  reference_kib=$(bench_figure "$figures" referenceKib)
  bench_row "shell: process start to drawn shell" "$ours" "$reference" 1.3 "reference: a bare window, one-line page"
  bench_row "shell: memory at rest, all processes" "$((ours_kib / 1024))" "$((reference_kib / 1024))" 1.3 \
    "resident size; reference: the same bare window" MiB
}
