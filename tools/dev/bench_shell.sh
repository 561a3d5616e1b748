# The window's start-up (see bench.sh for the helpers): from process start to the drawn shell, and
# memory at rest of all its processes, each at most 1.1 times a bare WebKitGTK window with a one-line
# page. The notes tell which part of a slower start grew: the page's own share of the time, and the
# size of the script and style that the first picture waits for.

# Kilobytes of what index.html makes the page load before it runs: its scripts, the chunks they
# preload and its style sheets. Pages shown later load their own chunks when they are shown.
bench_first_picture_kib() {
  node -e '
    const { readFileSync, statSync } = require("node:fs");
    const path = require("node:path");
    const dist = process.argv[1];
    const html = readFileSync(path.join(dist, "index.html"), "utf8");
    const files = [...html.matchAll(/<(?:script[^>]*\ssrc|link[^>]*\shref)="\.\/([^"]+\.(?:js|css))"/g)].map((m) => m[1]);
    const kib = (kind) => files.filter((file) => file.endsWith(kind))
      .reduce((sum, file) => sum + statSync(path.join(dist, file)).size, 0) / 1024;
    console.log(`${kib(".js").toFixed(0)} ${kib(".css").toFixed(0)}`);' "$ROOT/launcher/ui/dist"
}

bench_case_shell() {
  need_packages xvfb xauth
  cmake --build build/linux -j "$JOBS" --target pellisar-launcher pellisar-bench-bare-window >/dev/null
  local figures
  figures=$(xvfb-run -a -s "-screen 0 1280x800x24" python3 tests/bench/shell_driver.py \
    build/linux/bin/pellisar-launcher build/linux/bin/pellisar-bench-bare-window | tail -n1)
  local ours reference ours_kib reference_kib ours_page reference_page script_kib style_kib
  ours=$(bench_figure "$figures" ours)
  reference=$(bench_figure "$figures" reference)
  ours_kib=$(bench_figure "$figures" oursKib)
  reference_kib=$(bench_figure "$figures" referenceKib)
  ours_page=$(bench_figure "$figures" oursPageMs)
  reference_page=$(bench_figure "$figures" referencePageMs)
  read -r script_kib style_kib < <(bench_first_picture_kib)
  bench_row "shell: process start to drawn shell" "$ours" "$reference" 1.1 \
    "page ${ours_page%.*} ms (bare ${reference_page%.*} ms); first script ${script_kib} KiB, style ${style_kib} KiB"
  bench_row "shell: memory at rest, all processes" "$((ours_kib / 1024))" "$((reference_kib / 1024))" 1.1 \
    "resident size; reference: the same bare window" MiB
  bench_bound_row "shell: script and style of the first picture" "$((script_kib + style_kib))" KiB 256 "TOO BIG" - \
    "other pages load when shown"
}
