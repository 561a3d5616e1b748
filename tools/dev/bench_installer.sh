# ./dev bench, the installer: installing a 200 MB ZIP payload against unzip of the same archive.

# A payload like a real one: large incompressible files and many small compressible ones, about
# 200 MB unpacked in all. Made once and kept between runs.
bench_installer_payload() {
  local archive=$1
  [ -f "$archive" ] && return 0
  local source
  source=$(mktemp -d "$(dirname "$archive")/payload.XXXXXX")
  printf '#!/bin/sh\n' >"$source/pellisar-launcher"
  mkdir -p "$source/runtime" "$source/resources/текстуры"
  for i in $(seq 1 15); do head -c 10M /dev/urandom >"$source/runtime/part-$i.bin"; done
  for i in $(seq 1 500); do head -c 75K /dev/urandom | base64 >"$source/resources/текстуры/файл-$i.txt"; done
  (cd "$source" && zip -q -r "$archive.part" .)
  mv "$archive.part" "$archive"
  rm -rf "$source"
}

# One install through the headless installer, from the command to its last event. It is a script of
# its own so that bench_measure can time it as a program: PROGRAM ARCHIVE TARGET.
BENCH_INSTALLER_RUN='
  coproc INSTALLER { exec "$0" --payload "$1"; }
  printf "{\"id\":1,\"command\":\"run_install\",\"args\":{\"installPath\":\"%s\"}}\n" "$2" >&"${INSTALLER[1]}"
  status=1
  while IFS= read -r line <&"${INSTALLER[0]}"; do
    case $line in
      *install-error*) echo "$line" >&2; break ;;
      *"\"percent\":100"*) status=0; break ;;
    esac
  done
  exec {INSTALLER[1]}>&-
  wait
  exit $status'

bench_case_installer() {
  local work=$ROOT/build/bench-installer
  mkdir -p "$work"
  local archive=$work/payload-200mb.zip
  bench_installer_payload "$archive"
  rm -rf "$work/unzipped" "$work/installed" "$work/home"
  mkdir -p "$work/home"
  # Each side once to warm the page cache, then measured.
  unzip -q -o "$archive" -d "$work/unzipped"
  rm -rf "$work/unzipped"
  local reference ours
  reference=$(bench_measure unzip -q -o "$archive" -d "$work/unzipped" | cut -d' ' -f1)
  # A private home, so that the shortcuts and the uninstall entry land in the bench's own folders.
  ours=$(HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config \
    bench_measure bash -c "$BENCH_INSTALLER_RUN" "$ROOT/build/linux/bin/pellisar-installer-headless" "$archive" \
    "$work/installed" | cut -d' ' -f1)
  [ -f "$work/installed/pellisar-launcher" ] || { echo "bench: the install did not finish" >&2; BENCH_FAILED=1; }
  bench_row "install a 200 MB ZIP (vs unzip)" "$ours" "$reference" 1.5
  rm -rf "$work/unzipped" "$work/installed" "$work/home"
}
