#!/usr/bin/env bash
# Every include of our own code runs down the floors: a folder includes its own headers and
# those of lower floors only; the screen folders never include each other. Prints each include
# that breaks this and fails when there is one.
set -u
src=${1:?usage: floors.sh SRC_DIR}

declare -A floor=(
  [settings]=0 [records]=1 [widgets]=2 [platform]=2 [documents]=3
  [access]=4 [counter]=4 [stock]=4 [sales]=4 [accounts]=4 [admin]=4
  [shell]=5 [app]=6
)

bad=0
checked=0
for dir in "$src"/*/; do
  from=$(basename "$dir")
  from_floor=${floor[$from]:--1}
  [ "$from_floor" -ge 0 ] || continue
  while IFS=: read -r file line text; do
    [[ $text =~ ^#include\ \"([a-z]+)/ ]] || continue
    to=${BASH_REMATCH[1]}
    [ "$to" = "$from" ] && continue
    to_floor=${floor[$to]:--1}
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
