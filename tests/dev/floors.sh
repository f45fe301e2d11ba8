#!/usr/bin/env bash
# Every include of our own code runs down the floors: a folder includes its own headers and
# those of lower floors only; the screen folders never include each other. A bare name
# ("x.h") must be a header of the including file's own folder: anything else (a server header
# reached through an include path) would pass by the floors unseen. Prints each include that
# breaks this and fails when there is one.
set -u
src=${1:?usage: floors.sh SRC_DIR}

declare -A floor=(
  [database]=0 [settings]=0 [records]=1 [widgets]=2 [platform]=2 [documents]=3
  [access]=4 [counter]=4 [stock]=4 [sales]=4 [accounts]=4 [admin]=4
  [shell]=5 [app]=6
)

bad=0
checked=0
for dir in "$src"/*/; do
  from=$(basename "$dir")
  from_floor=${floor[$from]:--1}
  if [ "$from_floor" -lt 0 ]; then
    echo "$from/ has no floor: give it one in floors.sh"
    bad=$((bad + 1))
    continue
  fi
  while IFS=: read -r file line text; do
    [[ $text =~ ^#include\ \"([^\"]+)\" ]] || continue
    target=${BASH_REMATCH[1]}
    checked=$((checked + 1))
    if [[ $target != */* ]]; then
      # A bare name: a header next to the including file, nothing else.
      [ -f "$(dirname "$file")/$target" ] && continue
      echo "${file#"$src"/}:$line includes \"$target\", which is not a header of $from/"
      bad=$((bad + 1))
      continue
    fi
    to=${target%%/*}
    [ "$to" = "$from" ] && continue
    to_floor=${floor[$to]:--1}
    if [ "$to_floor" -lt 0 ]; then
      echo "${file#"$src"/}:$line includes \"$target\", outside the folders of src/"
      bad=$((bad + 1))
      continue
    fi
    # widgets and platform share a floor and may use each other.
    if [ "$to_floor" -lt "$from_floor" ] || { [ "$to_floor" -eq 2 ] && [ "$from_floor" -eq 2 ]; }; then
      continue
    fi
    echo "${file#"$src"/}:$line includes $to/ (floor $to_floor) from $from/ (floor $from_floor)"
    bad=$((bad + 1))
  done < <(grep -rnE '^\s*#\s*include\s+"' "$dir" --include='*.h' --include='*.cpp' |
    sed -E 's/:\s*#\s*include\s+"/:#include "/')
done
echo "$checked includes of our own code checked, $bad run up, sideways or out of sight"
[ "$checked" -gt 0 ] && [ "$bad" -eq 0 ]
