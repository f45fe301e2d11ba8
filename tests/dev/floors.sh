#!/usr/bin/env bash
# Every include of our own code runs down the floors: a folder includes its own headers and
# those of lower floors only; the screen folders never include each other. Prints each include
# that breaks this and fails when there is one.
set -u
src=${1:?usage: floors.sh SRC_DIR}

floor() {
  case "$1" in
    settings) echo 0 ;;
    records) echo 1 ;;
    widgets | platform) echo 2 ;;
    documents) echo 3 ;;
    access | counter | stock | sales | accounts | admin) echo 4 ;;
    shell) echo 5 ;;
    app) echo 6 ;;
    *) echo -1 ;;
  esac
}

bad=0
checked=0
for dir in "$src"/*/; do
  from=$(basename "$dir")
  from_floor=$(floor "$from")
  [ "$from_floor" -ge 0 ] || continue
  while IFS=: read -r file line text; do
    to=$(sed -E 's/^#include "([a-z]+)\/.*/\1/' <<<"$text")
    [ "$to" = "$from" ] && continue
    to_floor=$(floor "$to")
    [ "$to_floor" -ge 0 ] || continue
    checked=$((checked + 1))
    # widgets and platform share a floor and may use each other.
    if [ "$to_floor" -lt "$from_floor" ] || { [ "$to_floor" -eq 2 ] && [ "$from_floor" -eq 2 ]; }; then
      continue
    fi
    echo "${file#"$src"/}:$line includes $to/ (floor $to_floor) from $from/ (floor $from_floor)"
    bad=$((bad + 1))
  done < <(grep -rnE '^#include "[a-z]+/' "$dir" --include='*.h' --include='*.cpp')
done
echo "$checked includes across folders checked, $bad run up or sideways"
[ "$checked" -gt 0 ] && [ "$bad" -eq 0 ]
