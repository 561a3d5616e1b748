#!/usr/bin/env bash
# Lists an instance's mods with their hashes through the headless launcher and keeps the answer.
# usage: listing_driver.sh PROGRAM DATA_HOME INSTANCE_ID ANSWER_FILE
set -euo pipefail
program=$1 data_home=$2 instance=$3 answer_file=$4

printf '{"id":1,"command":"get_installed_mods","args":{"instanceId":"%s"}}\n' "$instance" |
  XDG_DATA_HOME="$data_home" XDG_CONFIG_HOME="$data_home/config" "$program" | grep '"id":1' >"$answer_file"
grep -q '"result":' "$answer_file" || { echo "listing failed: $(cat "$answer_file")" >&2; exit 1; }
