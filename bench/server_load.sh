#!/usr/bin/env bash
# Load benchmark of the reference game server on loopback: user-information
# requests for a registered key, then registrations of new keys, each for a
# fixed time with wrk. The server runs on two cores, wrk on two others.
#
#   bench/server_load.sh [path/to/vornika-server] [seconds per run (10)]
#
# Targets for user information: at least 20,000 successes per second, p99
# under 5 ms, no errors. A success is a 200 whose message says "status":"ok";
# a 200 that says "status":"error" (an unknown account) is an error ("refused"). Prints a Markdown table. THREADS (server workers)
# and CONNECTIONS (wrk) default to 8. bench/server_slow_load.sh measures
# slow clients and many connections.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
server=${1:-$here/../build/release/vornika-server}
seconds=${2:-10}
command -v wrk >/dev/null || { echo "server_load: wrk is missing (scripts/setup installs it)" >&2; exit 2; }
[ -x "$server" ] || { echo "server_load: no server at $server (cmake --build --preset release --target vornika-server)" >&2; exit 2; }

cores=$(nproc)
server_cpus=0,1
client_cpus=2,3
if [ "$cores" -lt 4 ]; then client_cpus=0-$((cores - 1)); fi

work=$(mktemp -d /tmp/vornika-server-load-XXXXXX)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill -TERM "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

taskset -c "$server_cpus" "$server" --port 0 --threads "${THREADS:-8}" --db "$work/accounts.db" >"$work/out" 2>"$work/log" &
server_pid=$!
for _ in $(seq 50); do grep -q listening "$work/out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/out")
[ -n "$port" ] || { echo "server_load: the server did not start" >&2; cat "$work/log" >&2; exit 1; }
url=http://127.0.0.1:$port

# The key the information runs ask for.
key_body=$(printf '{"userkey":"load-test@example.com.g","platformid":1}' | base64 -w0)
curl -sf --noproxy '*' -X POST -H 'Content-Type: application/json' --data "$key_body" "$url/user/regist" >/dev/null

run() {  # name lua-script
  LOAD_DIR=$here/server_load taskset -c "$client_cpus" \
    wrk -t2 -c"${CONNECTIONS:-8}" -d"${seconds}s" --timeout 2s -s "$here/server_load/$2" "$url/user/$1" | grep '^RESULT'
}

info=$(run info info.lua)
regist=$(run regist regist.lua)
field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"; }

echo "| run | requests | successes | successes/s | p50 ms | p99 ms | max ms | errors | of which refused |"
echo "|---|---|---|---|---|---|---|---|---|"
for name in info regist; do
  line=${!name}
  echo "| /user/$name | $(field "$line" requests) | $(field "$line" successes) | $(field "$line" rps) | $(field "$line" p50_ms) | $(field "$line" p99_ms) | $(field "$line" max_ms) | $(field "$line" errors) | $(field "$line" refused) |"
done
echo "(server on CPUs $server_cpus with ${THREADS:-8} threads, wrk -t2 -c${CONNECTIONS:-8} on CPUs $client_cpus, ${seconds} s per run; load average $(cut -d" " -f1 /proc/loadavg) on $cores CPUs)"

rps=$(field "$info" rps); p99=$(field "$info" p99_ms); errors=$(field "$info" errors)
awk -v r="$rps" -v p="$p99" -v e="$errors" 'BEGIN { exit !(r >= 20000 && p < 5 && e == 0) }' ||
  { echo "server_load: user information missed its target (>= 20000 successes/s, p99 < 5 ms, no errors)" >&2; exit 1; }
