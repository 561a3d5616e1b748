# ./dev bench: every measurement is a ratio to a reference tool measured in the same run, on the same
# data, so the figures mean the same on a fast machine and a slow one.
#
# A case is a function named bench_case_<name> that measures and then calls
#   bench_row "what" OURS_SECONDS REFERENCE_SECONDS LIMIT [NOTE] [UNIT]
# where LIMIT is the largest acceptable ratio ours/reference, and UNIT (default "s") names what is
# compared when it is not seconds. Peak memory, where a case checks it,
# goes into NOTE and into the verdict through bench_memory_row.

BENCH_ROWS=()
BENCH_FAILED=0

bench_row() {
  local what=$1 ours=$2 reference=$3 limit=$4 note=${5:-} unit=${6:-s}
  local ratio verdict too_much="TOO SLOW"
  [ "$unit" = s ] || too_much="TOO BIG"
  ratio=$(awk -v a="$ours" -v b="$reference" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  verdict=$(awk -v r="$ratio" -v l="$limit" -v no="$too_much" 'BEGIN { print (r <= l ? "ok" : no) }')
  [ "$verdict" = ok ] || BENCH_FAILED=1
  BENCH_ROWS+=("$(printf "%-48s %9.3f$unit %9.3f$unit %7s %6s  %-8s %s" "$what" "$ours" "$reference" "$ratio" "≤$limit" "$verdict" "$note")")
}

# A memory bound stated in MiB, checked on its own row.
bench_memory_row() {
  local what=$1 peak_kib=$2 limit_mib=$3
  local peak_mib=$((peak_kib / 1024)) verdict=ok
  [ "$peak_mib" -le "$limit_mib" ] || { verdict="TOO BIG"; BENCH_FAILED=1; }
  BENCH_ROWS+=("$(printf '%-48s %9s MiB peak, limit %s MiB  %s' "$what" "$peak_mib" "$limit_mib" "$verdict")")
}

# Runs a command and prints "SECONDS PEAK_KIB" (wall time and the peak resident size of it and its children).
bench_measure() {
  local report
  report=$(mktemp)
  /usr/bin/time -f '%e %M' -o "$report" "$@" >/dev/null
  cat "$report"
  rm -f "$report"
}

cmd_bench() {
  install_linux_tools
  need_packages time zip
  build_pages
  configure_and_build linux
  local cases
  cases=$(declare -F | awk '{print $3}' | grep '^bench_case_' || true)
  if [ -z "$cases" ]; then
    echo "no benchmark cases" >&2
    return 1
  fi
  for case in $cases; do
    say "bench: ${case#bench_case_}"
    "$case"
  done
  printf '\n%-48s %10s %10s %7s %6s  %s\n' "case" "ours" "reference" "ratio" "limit" "verdict"
  printf '%s\n' "${BENCH_ROWS[@]}"
  return $BENCH_FAILED
}
