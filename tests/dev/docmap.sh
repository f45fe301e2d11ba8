#!/usr/bin/env bash
# docs/architecture.md is where a newcomer finds the file of any screen or endpoint: every
# screen the navigator knows by name has its row there, every endpoint its row with the file
# of its handler, and every file the note names exists. Prints what is missing or wrong and
# fails when anything is.
set -u
root=${1:?usage: docmap.sh REPO_DIR}
doc="$root/docs/architecture.md"
bad=0
complain() { echo "$*"; bad=$((bad + 1)); }

[ -f "$doc" ] || { echo "no $doc"; exit 1; }

screens=0
while read -r name; do
  screens=$((screens + 1))
  grep -qF "| \`$name\` |" "$doc" || complain "screen \"$name\" (src/app/screens.cpp) has no row"
done < <(grep -ohE 'registerScreen\(QStringLiteral\("[^"]+"\)' "$root/src/app/screens.cpp" |
  sed -E 's/.*\("([^"]+)"\)/\1/')

endpoints=0
while IFS=: read -r file match; do
  name=$(sed -E 's/.*u"([^"]+)".*/\1/' <<<"$match")
  endpoints=$((endpoints + 1))
  rel=${file#"$root"/}
  grep -qE "^\| \`$name\` \| (read|write) \| \`$rel\` \|" "$doc" ||
    complain "endpoint $name ($rel) has no row naming its handler file"
done < <(grep -oHE 'add(Read|Write)\(\s*u"[a-z0-9_]+\.php"' "$root"/server/*.cpp)

files=0
while read -r path; do
  files=$((files + 1))
  for base in "$root" "$root/src" "$root/tests"; do
    [ -e "$base/$path" ] && continue 2
  done
  complain "the note names $path, which does not exist"
done < <(grep -oE '`[A-Za-z0-9_./-]+/[A-Za-z0-9_.-]+\.(h|cpp|sh|md|in|json|cmake)`' "$doc" |
  tr -d '`' | grep -v '^shared/' | sort -u)

echo "$screens screens, $endpoints endpoints, $files files checked; $bad missing or wrong"
[ "$screens" -gt 0 ] && [ "$endpoints" -gt 0 ] && [ "$bad" -eq 0 ]
