# Game installation measurements (see bench.sh for the helpers).

# A whole asset set the size of a modern version's, downloaded from the doubles on loopback with every
# digest checked, against curl writing the same files 30 at a time.
bench_case_assets() {
  local work=$ROOT/build/bench/assets
  ensure_node_modules
  say "preparing the asset set"
  node_modules/.bin/tsx tests/bench/asset-set.ts "$work/source"

  bench_serve_files "$work/source"
  local origin=$BENCH_ORIGIN

  # The doubles' server compiles its hot paths while it serves: whichever tool went first would pay
  # for that, so an uncounted round of the reference warms it up. Then each side is the middle of three
  # runs, and the peak memory the largest of the launcher's three.
  bench_assets_curl "$work" "$origin" >/dev/null
  local ours=() theirs=() measured
  for _ in 1 2 3; do
    ours+=("$(bench_assets_ours "$work" "$origin")")
    theirs+=("$(bench_assets_curl "$work" "$origin")")
  done
  bench_stop_doubles
  measured=$(printf '%s\n' "${ours[@]}" | sort -n | sed -n 2p)
  local reference peak
  reference=$(printf '%s\n' "${theirs[@]}" | sort -n | sed -n 2p)
  peak=$(printf '%s\n' "${ours[@]}" | cut -d' ' -f2 | sort -n | tail -n1)

  bench_row "assets: 3,586 objects, 626 MB, SHA-1 checked" "${measured% *}" "${reference% *}" 1.2 "curl --parallel-max 30"
  bench_memory_row "assets: peak memory of the launcher" "$peak" 100
}

# A fresh data root holding one version whose index is the asset set; download_game_files fetches it.
bench_assets_ours() {
  local work=$1 origin=$2
  local home=$work/home
  rm -rf "$home"
  local root=$home/data/Pellisar
  mkdir -p "$root/versions/bench"
  local index_sha1
  index_sha1=$(sha1sum "$work/source/index.json" | cut -d' ' -f1)
  cat >"$root/versions/bench/bench.json" <<JSON
{"id": "bench", "assetIndex": {"id": "bench", "sha1": "$index_sha1", "url": "$origin/files/index.json"},
 "downloads": {"client": {"url": "$origin/files/client.jar"}}, "libraries": []}
JSON
  cat >"$work/services.json" <<JSON
{"game_assets": "$origin/files/objects", "game_libraries": "$origin/files/libraries"}
JSON
  local answer=$work/answer
  bench_headless_request "$home" '{"id": 1, "command": "download_game_files", "args": {"versionId": "bench"}}' \
    "$answer" PELLISAR_SERVICES="$work/services.json"
  grep -q 'Файлы скачаны' "$answer" || { echo "the download failed: $(cat "$answer")" >&2; return 1; }
  local written
  written=$(find "$root/assets/objects" -type f | wc -l)
  [ "$written" -eq 3563 ] || { echo "the launcher wrote $written objects" >&2; return 1; }
}

bench_assets_curl() {
  local work=$1 origin=$2
  local target=$work/curl
  rm -rf "$target"
  local config=$work/curl.config
  (cd "$work/source" && find objects -type f) |
    awk -v origin="$origin" -v target="$target" '{ printf "url = \"%s/files/%s\"\noutput = \"%s/%s\"\n", origin, $0, target, $0 }' >"$config"
  sync
  bench_measure curl --silent --no-progress-meter --fail --parallel --parallel-max 30 --create-dirs --config "$config"
}
