# Modpack measurements (see bench.sh for the helpers).

# A pack of 250 files, 1.1 GB, installed from the doubles on loopback, every digest checked, against
# curl fetching the same files 32 at a time: large enough that the download takes seconds, so that
# the row weighs the transfer and not the fixed cost of a start. Then a 1 GB instance exported, whose
# memory must stay small.
bench_case_packs() {
  local work=$ROOT/build/bench/packs
  rm -rf "$work"
  mkdir -p "$work/source/files"
  ensure_node_modules
  say "preparing a pack of 250 files"
  local i
  for i in $(seq 1 250); do
    head -c $(((i % 5 + 1) * 1536 * 1024)) /dev/urandom >"$work/source/files/mod-$i.jar"
  done

  bench_serve_files "$work/source"
  local origin=$BENCH_ORIGIN
  bench_packs_archive "$work" "$origin"

  # The doubles' server compiles its hot paths while it serves: whichever tool went first would pay
  # for that, so an uncounted round of the reference warms it up. Then each side is the middle of three
  # runs: a single one moved by a third with what the disk was doing.
  bench_packs_curl "$work" "$origin" >/dev/null
  local ours=() theirs=()
  for _ in 1 2 3; do
    rm -rf "$work/home"
    ours+=("$(bench_packs_install "$work")")
    theirs+=("$(bench_packs_curl "$work" "$origin")")
  done
  local measured reference
  measured=$(printf '%s\n' "${ours[@]}" | sort -n | sed -n 2p)
  reference=$(printf '%s\n' "${theirs[@]}" | sort -n | sed -n 2p)
  bench_stop_doubles
  bench_row "install_mrpack: 250 files, $(du -sh "$work/source/files" | cut -f1), SHA-1 checked" \
    "${measured% *}" "${reference% *}" 1.2 "curl --parallel-max 32"

  say "preparing an instance of 1 GB"
  local config=$work/home/data/Pellisar/instances/big/config
  mkdir -p "$config"
  for i in $(seq 1 8); do head -c $((128 * 1024 * 1024)) /dev/urandom >"$config/world-$i.dat"; done
  printf '{"id":"big","name":"Большая","game_version":"1.20.1","loader":"vanilla"}' >"$config/../instance.json"
  measured=$(bench_packs_export "$work")
  reference=$(cd "$config/.." && bench_measure zip -q -r "$work/reference.zip" config)
  bench_row "export_velkpack_to_temp: 1 GB of overrides" "${measured% *}" "${reference% *}" 1.5 "zip -r"
  bench_memory_row "export: peak memory of the launcher" "${measured#* }" 100
  rm -rf "$work/home" "$work/reference.zip"
}

# The .mrpack names every file by its address on the doubles and its SHA-1.
bench_packs_archive() {
  local work=$1 origin=$2
  mkdir -p "$work/pack"
  (cd "$work/source/files" && sha1sum ./*.jar) | node -e '
    const lines = require("fs").readFileSync(0, "utf8").trim().split("\n");
    const files = lines.map((line) => {
      const [sha1, name] = line.split(/\s+\.\//);
      return { path: `mods/${name}`, hashes: { sha1 }, downloads: [`${process.argv[1]}/files/files/${name}`] };
    });
    console.log(JSON.stringify({ formatVersion: 1, game: "minecraft", versionId: "1", name: "Бенч",
      dependencies: { minecraft: "1.20.1" }, files }));' "$origin" >"$work/pack/modrinth.index.json"
  (cd "$work/pack" && zip -q "$work/pack.mrpack" modrinth.index.json)
}

bench_packs_headless() {
  local work=$1 request=$2
  mkdir -p "$work/home"
  bench_headless_request "$work/home" "$request" "$work/answer"
}

bench_packs_install() {
  local work=$1
  bench_packs_headless "$work" "{\"id\": 1, \"command\": \"install_mrpack\", \"args\": {\"filePath\": \"$work/pack.mrpack\", \"name\": \"Бенч\"}}"
  grep -q 'Сборка успешно установлена' "$work/answer" || { echo "the install failed: $(cat "$work/answer")" >&2; return 1; }
  local written
  written=$(find "$work/home/data/Pellisar/instances/Бенч/mods" -type f | wc -l)
  [ "$written" -eq 250 ] || { echo "the launcher wrote $written files" >&2; return 1; }
}

bench_packs_curl() {
  local work=$1 origin=$2
  local target=$work/curl
  rm -rf "$target"
  (cd "$work/source/files" && ls) |
    awk -v origin="$origin" -v target="$target" '{ printf "url = \"%s/files/files/%s\"\noutput = \"%s/%s\"\n", origin, $0, target, $0 }' >"$work/curl.config"
  sync
  bench_measure curl --silent --no-progress-meter --fail --parallel --parallel-max 32 --create-dirs --config "$work/curl.config"
}

bench_packs_export() {
  local work=$1
  bench_packs_headless "$work" '{"id": 1, "command": "export_velkpack_to_temp", "args": {"id": "big", "selectedFolders": ["config"]}}'
  grep -q 'qv_chat_' "$work/answer" || { echo "the export failed: $(cat "$work/answer")" >&2; return 1; }
}
