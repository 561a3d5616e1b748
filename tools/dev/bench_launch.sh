# Game launch measurements (see bench.sh for the helpers).

# With the version installed, the pages' commands from fetch_vanilla_versions to the started game take
# at most twice the run of an empty Java program; a game's 100,000 lines all arrive, in order.
bench_case_launch() {
  ensure_node_modules
  need_packages openjdk-17-jdk-headless
  local figures
  figures=$(node_modules/.bin/tsx tests/bench/launch.ts | tail -n1)
  local sequence empty lines_seconds lines_java count in_order
  sequence=$(launch_figure "$figures" sequence)
  empty=$(launch_figure "$figures" emptyJava)
  lines_seconds=$(launch_figure "$figures" linesSeconds)
  lines_java=$(launch_figure "$figures" linesJava)
  count=$(launch_figure "$figures" lines)
  in_order=$(launch_figure "$figures" inOrder)
  bench_row "launch: commands to started game" "$sequence" "$(awk -v e="$empty" 'BEGIN { print 2 * e }')" 1 \
    "reference: twice an empty Java program"
  # Each line crosses our reader, the log file, the JSON line of the headless program and its reader.
  bench_row "launch: 100,000 log lines to the page" "$lines_seconds" "$lines_java" 5 \
    "$count arrived, in order: $in_order; reference: the JVM printing them into a pipe"
  [ "$count" = 100000 ] && [ "$in_order" = true ] || BENCH_FAILED=1
}

# One member of the driver's JSON line.
launch_figure() {
  node -e "process.stdout.write(String(JSON.parse(process.argv[1])[process.argv[2]]))" "$1" "$2"
}
