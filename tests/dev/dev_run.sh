#!/usr/bin/env bash
# ./dev run starts the program only once its shop-server listens: with the port taken it
# stops with the server's message and a hint, and the program never starts.
# Usage: dev_run.sh PATH/TO/dev PATH/TO/shop-server
set -uo pipefail
dev=$1
server=$(readlink -f "$2")
work=$(mktemp -d)
blocker=""
cleanup() {
  [ -n "$blocker" ] && kill "$blocker" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A build folder holding the real server and a stand-in program that notes what it was given
# and whether the server answers.
mkdir -p "$work/build/server" "$work/build/src/app" "$work/data/shop-server"
ln -s "$server" "$work/build/server/shop-server"
cat > "$work/build/src/app/shop" <<'PROGRAM'
#!/usr/bin/env bash
url=${SHOP_SERVER_URL#http://}
echo "$SHOP_SERVER_URL" > "$SHOP_TEST_NOTES/url"
if exec 3<>"/dev/tcp/${url%:*}/${url##*:}"; then echo yes; else echo no; fi > "$SHOP_TEST_NOTES/answered"
PROGRAM
chmod +x "$work/build/src/app/shop"
export SHOP_TEST_NOTES="$work"
export XDG_DATA_HOME="$work/data" HOME="$work"
SHOP_ADMIN_PASSWORD=secret-for-the-test "$server" add-user --admin \
  --db "$work/data/shop-server/shop.sqlite" --card 0500000000 --nom Test --prenom Admin \
  2>/dev/null || fail "could not create the administrator"

run_dev() { # PORT: runs ./dev run with a time limit; sets status and output
  output=$(SHOP_DEV_PREBUILT=1 SHOP_BUILD_DIR="$work/build" SHOP_SERVER_PORT="$1" \
    timeout 60 "$dev" run </dev/null 2>&1)
  status=$?
}

# 1. The port is taken (by another shop-server here).
exec {blocked}< <(exec "$server" --db "$work/blocker.sqlite" --port 0 2>/dev/null)
blocker=$!
IFS= read -r -t 20 -u "$blocked" line
port=${line##*:}
[[ $port =~ ^[0-9]+$ ]] || fail "the blocking server did not listen: '$line'"
run_dev "$port"
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "port taken: exit status $status"
grep -q "cannot listen on 127.0.0.1 port $port" <<<"$output" || fail "no server message: $output"
grep -q "SHOP_SERVER_PORT" <<<"$output" || fail "no hint: $output"
[ ! -e "$work/url" ] || fail "the program started against the other server"
kill "$blocker"
blocker=""

# 2. A free port: the program starts once the server listens, pointed at it, and the server
# is stopped when the program exits.
run_dev 0
[ "$status" -eq 0 ] || fail "free port: exit status $status: $output"
url=$(cat "$work/url" 2>/dev/null)
[[ $url =~ ^http://127\.0\.0\.1:[0-9]+$ ]] || fail "program given '$url'"
[ "$(cat "$work/answered" 2>/dev/null)" = yes ] || fail "the server did not answer the program"
grep -q "listening on $url" <<<"$output" || fail "the server's line is not shown: $output"
hostport=${url#http://}
sleep 0.2
if (exec 3<>"/dev/tcp/${hostport%:*}/${hostport##*:}") 2>/dev/null; then
  fail "the server still listens after the program exited"
fi

[ "$failures" -eq 0 ] && echo "PASS"
exit "$failures"
