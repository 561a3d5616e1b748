#!/usr/bin/env bash
# Backs up one instance through the headless launcher, answering its save dialog with TARGET.
# usage: backup_driver.sh PROGRAM DATA_HOME INSTANCE_ID TARGET
set -euo pipefail
program=$1 data_home=$2 instance=$3 target=$4

coproc HEADLESS { XDG_DATA_HOME="$data_home" XDG_CONFIG_HOME="$data_home/config" "$program"; }
printf '{"id":1,"command":"backup_instance_zip","args":{"instanceId":"%s"}}\n' "$instance" >&"${HEADLESS[1]}"
answer=
while IFS= read -r line <&"${HEADLESS[0]}"; do
  case $line in
    *'"dialog":'*) printf '{"dialog":1,"path":"%s"}\n' "$target" >&"${HEADLESS[1]}" ;;
    *'"id":1'*) answer=$line; break ;;
  esac
done
exec {HEADLESS[1]}>&-
wait "$HEADLESS_PID" || true
case $answer in
  *'"result":'*) ;;
  *) echo "backup failed: ${answer:-no answer}" >&2; exit 1 ;;
esac
