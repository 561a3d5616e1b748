# ./dev bench: listing a mods folder of 300 files (600 MB) with their hashes, against `sha1sum` of
# the same files.

bench_case_mods() {
  local work data mods ours_seconds reference_seconds listed hashed reference_hashes
  work=$(mktemp -d)
  data="$work/data"
  mods="$data/Pellisar/instances/modded/mods"
  mkdir -p "$mods"
  # One random 2 MiB pool, each jar a different slice of it with its own header, so no two digests match.
  head -c $((4 * 1024 * 1024)) /dev/urandom >"$work/pool"
  for i in $(seq 1 300); do
    # dd rather than tail | head, whose tail would end on a broken pipe and so fail the pipeline.
    { printf 'mod %d\n' "$i"; dd if="$work/pool" iflag=skip_bytes,count_bytes skip=$((i * 4096 - 1)) \
      count=$((2 * 1024 * 1024 - 8)) status=none; } >"$mods/mod-$i.jar"
  done
  printf '{"id":"modded","name":"Моды","game_version":"1.20.1","loader":"fabric"}' >"$data/Pellisar/instances/modded/instance.json"
  say "bench: listing $(du -sh "$mods" | cut -f1) in $(find "$mods" -type f | wc -l) mods"

  cat "$mods"/*.jar >/dev/null
  read -r ours_seconds _ < <(bench_measure "$ROOT/tests/bench/listing_driver.sh" \
    "$ROOT/build/linux/bin/pellisar-launcher-headless" "$data" modded "$work/listing.json")
  read -r reference_seconds _ < <(bench_measure sh -c "cd '$mods' && sha1sum *.jar >'$work/reference.txt'")

  reference_hashes=$(cut -d' ' -f1 "$work/reference.txt" | sort)
  hashed=$(node -e 'const rows = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).result;
    console.log(rows.map((row) => row.hash).sort().join("\n"))' "$work/listing.json")
  listed=$(printf '%s\n' "$hashed" | grep -c .)
  local note="$listed mods"
  [ "$hashed" = "$reference_hashes" ] || { note="$note: HASHES DIFFER"; BENCH_FAILED=1; }
  bench_row "get_installed_mods, 300 mods (600 MB) vs sha1sum" "$ours_seconds" "$reference_seconds" 1.0 "$note"
  rm -rf "$work"
}
