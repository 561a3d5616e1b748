# ./dev bench: every measurement is a ratio to a reference tool measured in the same run, on the same
# data, so the figures mean the same on a fast machine and a slow one.
#
# A case is a function named bench_case_<name> that measures and then calls
#   bench_row "what" OURS_SECONDS REFERENCE_SECONDS LIMIT [NOTE] [UNIT]
# where LIMIT is the largest acceptable ratio ours/reference, and UNIT (default "s") names what is
# compared when it is not seconds. A bound with no ratio (peak memory, CPU at rest) has a row of its own
# through bench_memory_row or bench_bound_row, in the same table.
#
# `./dev bench` runs every case; `./dev bench NAME...` runs those alone.

BENCH_ROWS=()
BENCH_FAILED=0

bench_row() {
  local what=$1 ours=$2 reference=$3 limit=$4 note=${5:-} unit=${6:-s}
  local ratio verdict too_much="TOO SLOW"
  [ "$unit" = s ] || too_much="TOO BIG"
  ratio=$(awk -v a="$ours" -v b="$reference" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  verdict=$(awk -v r="$ratio" -v l="$limit" -v no="$too_much" 'BEGIN { print (r <= l ? "ok" : no) }')
  [ "$verdict" = ok ] || BENCH_FAILED=1
  BENCH_ROWS+=("$(printf "%-48s %9.3f%-3s %9.3f%-3s %7s %8s  %-8s %s" "$what" "$ours" "$unit" "$reference" "$unit" \
    "$ratio" "≤$limit" "$verdict" "$note")")
}

# A value checked against a bound of its own rather than a ratio:
#   bench_bound_row "what" VALUE UNIT LIMIT VERDICT_WHEN_OVER [REFERENCE] [NOTE]
# REFERENCE, when given, is shown for comparison only.
bench_bound_row() {
  local what=$1 value=$2 unit=$3 limit=$4 over=$5 reference=${6:--} note=${7:-}
  local verdict
  verdict=$(awk -v v="$value" -v l="$limit" -v no="$over" 'BEGIN { print (v <= l ? "ok" : no) }')
  [ "$verdict" = ok ] || BENCH_FAILED=1
  [ "$reference" = - ] || reference=$(printf '%.3f%s' "$reference" "$unit")
  BENCH_ROWS+=("$(printf "%-48s %9.3f%-3s %12s %7s %8s  %-8s %s" "$what" "$value" "$unit" "$reference" "-" \
    "≤$limit$unit" "$verdict" "$note")")
}

# A peak memory bound stated in MiB.
bench_memory_row() {
  local what=$1 peak_kib=$2 limit_mib=$3
  bench_bound_row "$what" "$((peak_kib / 1024))" MiB "$limit_mib" "TOO BIG" - "peak resident size"
}

# Runs a command and prints "SECONDS PEAK_KIB" (wall time and the peak resident size of it and its children).
bench_measure() {
  local report
  report=$(mktemp)
  /usr/bin/time -f '%e %M' -o "$report" "$@" >/dev/null
  cat "$report"
  rm -f "$report"
}

# Starts the doubles' server on the files of FOLDER and waits for it; sets BENCH_ORIGIN to its address
# and BENCH_DOUBLES to its pid, for bench_stop_doubles.
bench_serve_files() {
  local folder=$1 origin_file
  origin_file=$(mktemp)
  node_modules/.bin/tsx tests/support/doubles/server.ts --files "$folder" --idle-exit 300 >"$origin_file" &
  BENCH_DOUBLES=$!
  while [ ! -s "$origin_file" ]; do
    kill -0 "$BENCH_DOUBLES" 2>/dev/null || { echo "the doubles did not start" >&2; return 1; }
    sleep 0.1
  done
  BENCH_ORIGIN=$(head -n1 "$origin_file")
  rm -f "$origin_file"
}

bench_stop_doubles() {
  kill "$BENCH_DOUBLES" 2>/dev/null || true
  wait "$BENCH_DOUBLES" 2>/dev/null || true
}

# Measures one request to the headless launcher on a private home folder HOME, as bench_measure does;
# the answer's line goes to the file ANSWER. Further VAR=value words join the program's environment.
bench_headless_request() {
  local home=$1 request=$2 answer=$3
  shift 3
  # Each tool starts with nothing of an earlier run still being written to the disk.
  sync
  bench_measure env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_STATE_HOME="$home/state" "$@" \
    sh -c 'printf "%s\n" "$1" | build/linux/bin/pellisar-launcher-headless 2>/dev/null | grep "\"id\"" >"$2"' \
    sh "$request" "$answer"
}

# One member of a driver's JSON line: bench_figure JSON NAME.
bench_figure() {
  node -e "process.stdout.write(String(JSON.parse(process.argv[1])[process.argv[2]]))" "$1" "$2"
}

cmd_bench() {
  local known cases=()
  known=$(declare -F | awk '{print $3}' | grep '^bench_case_' || true)
  if [ -z "$known" ]; then
    echo "no benchmark cases" >&2
    return 1
  fi
  if [ $# -eq 0 ]; then
    read -r -d '' -a cases <<<"$known" || true
  else
    local name
    for name in "$@"; do
      grep -qx "bench_case_$name" <<<"$known" ||
        { echo "no benchmark case '$name'; there are: $(sed 's/^bench_case_//' <<<"$known" | tr '\n' ' ')" >&2; return 2; }
      cases+=("bench_case_$name")
    done
  fi
  install_linux_tools
  need_packages time zip
  build_pages
  configure_and_build linux
  # Each case in a subshell of its own, so that one that cannot measure still leaves the others' rows.
  local rows status
  rows=$(mktemp)
  for case in "${cases[@]}"; do
    say "bench: ${case#bench_case_}"
    set +e
    (
      set -e
      BENCH_ROWS=()
      trap 'code=$?; [ ${#BENCH_ROWS[@]} -eq 0 ] || printf "%s\n" "${BENCH_ROWS[@]}" >"$rows"
        [ "$code" -ne 0 ] || code=$BENCH_FAILED; exit $code' EXIT
      "$case"
    )
    status=$?
    set -e
    [ ! -s "$rows" ] || mapfile -t -O "${#BENCH_ROWS[@]}" BENCH_ROWS <"$rows"
    if [ "$status" -ne 0 ]; then
      BENCH_FAILED=1
      [ -s "$rows" ] || BENCH_ROWS+=("$(printf '%-48s %s' "${case#bench_case_}" 'FAILED: see its output above')")
    fi
    : >"$rows"
  done
  rm -f "$rows"
  printf '\n%-48s %12s %12s %7s %8s  %s\n' "case" "ours" "reference" "ratio" "limit" "verdict"
  printf '%s\n' "${BENCH_ROWS[@]}"
  return $BENCH_FAILED
}
