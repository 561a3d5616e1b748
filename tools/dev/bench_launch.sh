# Game launch measurements (see bench.sh for the helpers).

# With the version installed, the pages' commands from fetch_vanilla_versions to the game's first line
# on the page take at most twice the run of an empty Java program; a game's 100,000 lines all arrive, in order.
bench_case_launch() {
  ensure_node_modules
  need_packages openjdk-17-jdk-headless
  local figures
  figures=$(node_modules/.bin/tsx tests/bench/launch.ts | tail -n1)
  local sequence empty lines_seconds lines_java count in_order
  sequence=$(bench_figure "$figures" sequence)
  empty=$(bench_figure "$figures" emptyJava)
  lines_seconds=$(bench_figure "$figures" linesSeconds)
  lines_java=$(bench_figure "$figures" linesJava)
  count=$(bench_figure "$figures" lines)
  in_order=$(bench_figure "$figures" inOrder)
  bench_row "launch: commands to started game" "$sequence" "$(awk -v e="$empty" 'BEGIN { print 2 * e }')" 1 \
    "reference: twice an empty Java program"
  # Each line crosses our reader, the log file, the JSON line of the headless program and its reader.
  bench_row "launch: 100,000 log lines to the page" "$lines_seconds" "$lines_java" 2 \
    "$count arrived, in order: $in_order; reference: the JVM printing them into a pipe"
  [ "$count" = 100000 ] && [ "$in_order" = true ] || BENCH_FAILED=1
}
