#!/usr/bin/env bash
# The window test: the test host in a real window on a private X server with a window manager, a
# loopback web server for the remote frame, and one line per check.
#
#   tests/window/run.sh HOST_PROGRAM [SCREENSHOT.png]
#
# Ends with "N passed, N failed". Everything waits for a condition; the one time limit only ends a
# run that hangs.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=$(realpath "$1")
screenshot=${2:+$(realpath -m "$2")}

. "$here/display.sh"
run_on_private_display "$host" ${screenshot:+"$screenshot"}

make_work_folder

start_window_manager "$work"

mkfifo "$work/server-ready"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$here/remote" >"$work/server-ready" 2>"$work/server.log" &
children+=($!)
read -r -t 30 serving < "$work/server-ready" || serving=""
port=$(sed -nE 's/.* port ([0-9]+) .*/\1/p' <<<"$serving")

# Local files live in Cyrillic folders, with names that look percent-encoded already.
asset="$work/home/Рабочий стол %41/картинка #1.png"
mkdir -p "$(dirname "$asset")"
cp "$here/three-by-two.png" "$asset"
# A second one, which only a remote frame asks for, so that no cache of the page's own answers it.
cp "$here/three-by-two.png" "${asset%#1.png}#2.png"
# A file the program may not read: one of no permissions, or, for a user who may read every file, one
# of the system's that is only for writing.
unreadable="$work/home/закрытый.png"
cp "$here/three-by-two.png" "$unreadable"
chmod 000 "$unreadable"
[ -r "$unreadable" ] && unreadable=/proc/sys/vm/drop_caches
# The system's handler for addresses is a stand-in that hands each one to the test through a pipe.
mkdir -p "$work/bin"
mkfifo "$work/opened"
cat >"$work/bin/xdg-open" <<STUB
#!/bin/sh
# Gives up when no check reads the address, so that no stand-in outlives the run.
exec timeout 60 sh -c 'printf "%s\\n" "\$0" > "\$1"' "\$1" "$work/opened"
STUB
chmod +x "$work/bin/xdg-open"

# Typed into a dialog, so in letters every keyboard map of the X server has.
folder="$work/home/chosen-folder"
mkdir -p "$folder"
status=0
GSETTINGS_BACKEND=memory HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
  XDG_CACHE_HOME="$work/home/cache" XDG_STATE_HOME="$work/home/state" \
  PELLISAR_TEST_REMOTE="http://127.0.0.1:$port" PELLISAR_TEST_ASSET="$asset" PELLISAR_TEST_FOLDER="$folder" \
  PELLISAR_TEST_UNREADABLE="$unreadable" \
  PELLISAR_TEST_OPENED="$work/opened" PATH="$work/bin:$PATH" \
  PELLISAR_TEST_SCREENSHOT="$screenshot" \
  timeout ${WINDOW_TEST_TIMEOUT:-120} "$host" >"$work/out.log" 2>"$work/err.log" || status=$?

cat "$work/out.log" | grep -E '^(ok|not ok) - '
passed=$(grep -c '^ok - ' "$work/out.log")
failed=$(grep -c '^not ok - ' "$work/out.log")
planned=$(sed -nE 's/^# planned ([0-9]+)$/\1/p' "$work/out.log")
reported=$((passed + failed))
if [ -z "$planned" ] || [ "$reported" -lt "$planned" ]; then
  echo "not ok - every check reported (${reported} of ${planned:-?})"
  failed=$((failed + 1))
fi
if grep -q '^# done' "$work/out.log" && [ "$status" -eq 0 ]; then
  echo "ok - the program ends with exit code 0 once no window shows"
  passed=$((passed + 1))
else
  echo "not ok - the program ends with exit code 0 once no window shows (exit code $status)"
  failed=$((failed + 1))
fi
if [ "$failed" -gt 0 ]; then
  echo "--- the host's standard error:"
  tail -n 40 "$work/err.log"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
