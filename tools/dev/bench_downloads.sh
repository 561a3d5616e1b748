# The pages while a download runs (see bench.sh for the helpers): under Xvfb's software rendering, all
# the window's processes together use at most a quarter of one core while the download widget and the
# Play button show their spinners, measured against the same window at rest on the home page.

bench_case_downloads() {
  need_packages xvfb xauth webkit2gtk-driver openjdk-17-jdk-headless
  ensure_node_modules
  cmake --build build/linux -j "$JOBS" --target pellisar-launcher pellisar-launcher-headless >/dev/null
  local figures
  figures=$(xvfb-run -a -s "-screen 0 1280x800x24" node_modules/.bin/tsx tests/bench/download-cpu.ts \
    build/linux/bin 15 | tail -n1)
  bench_bound_row "downloads: pages' CPU while a download stands" "$(bench_figure "$figures" downloading)" % 25 \
    "TOO BUSY" "$(bench_figure "$figures" rest)" "over 15 s; reference: the same window at rest"
}
