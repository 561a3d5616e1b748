# ./dev bench: the backup of a 1 GB instance (many small files and one very large one) against
# `zip -r` of the same folder, and the backup's peak memory.

bench_make_instance() {
  local folder=$1 small_count=$2 large_mib=$3
  mkdir -p "$folder/saves/Мир/region" "$folder/mods" "$folder/config"
  # Text-like content, as worlds and configs compress: neither incompressible nor trivial.
  head -c $((large_mib * 1024 * 1024 * 3 / 4)) /dev/urandom | base64 -w 76 >"$folder/saves/Мир/region/huge.mca"
  head -c $((small_count * 12 * 1024)) /dev/urandom | base64 -w 76 >"$folder/pool.txt"
  (cd "$folder/config" && split -a 5 -b 16k ../pool.txt "c_")
  rm "$folder/pool.txt"
  printf '{"id":"big","name":"Большая","game_version":"1.20.1","loader":"vanilla"}' >"$folder/instance.json"
}

bench_case_backup() {
  local work data instance ours ours_seconds ours_kib reference reference_seconds
  work=$(mktemp -d)
  data="$work/data"
  instance="$data/Pellisar/instances/big"
  bench_make_instance "$instance" 6000 920
  say "bench: backup of $(du -sh "$instance" | cut -f1) in $(find "$instance" -type f | wc -l) files"

  # Warm the page cache for both, so neither pays for the first read alone.
  cat "$instance/saves/Мир/region/huge.mca" >/dev/null
  read -r ours_seconds ours_kib < <(bench_measure "$ROOT/tests/bench/backup_driver.sh" \
    "$ROOT/build/linux/bin/pellisar-launcher-headless" "$data" big "$work/ours.zip")
  read -r reference_seconds _ < <(cd "$data/Pellisar/instances" && bench_measure zip -q -r "$work/reference.zip" big)

  ours=$(unzip -Z1 "$work/ours.zip" | wc -l)
  reference=$(unzip -Z1 "$work/reference.zip" | grep -cv '/$')
  local note="$ours of $reference files"
  [ "$ours" = "$reference" ] || { note="$note: ENTRIES DIFFER"; BENCH_FAILED=1; }
  bench_row "backup_instance_zip, 1 GB instance vs zip -r" "$ours_seconds" "$reference_seconds" 1.2 "$note"
  bench_memory_row "backup_instance_zip peak memory" "$ours_kib" 100
  rm -rf "$work"
}
