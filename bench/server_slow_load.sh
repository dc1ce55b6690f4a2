#!/usr/bin/env bash
# Robustness benchmark of the reference game server on loopback, with wrk:
#  1. 100 slow clients (one header byte every 2 s, never a whole request;
#     reopened when the server cuts them off) stay open while wrk sends
#     user-information requests on 8 connections;
#  2. wrk on 256 connections for 30 s, no slow clients.
#
#   bench/server_slow_load.sh [path/to/vornika-server] [seconds of run 1 (10)]
#
# Targets: run 1 p99 under 50 ms with no errors; run 2 no errors and no
# time-outs (wrk --timeout 2s). Prints a Markdown table. The server runs on
# SERVER_CPUS (0,1; empty: not pinned) with THREADS workers (8), wrk on
# CLIENT_CPUS (2,3), the slow clients beside it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
server=${1:-$here/../build/release/vornika-server}
seconds=${2:-10}
wide_seconds=${WIDE_SECONDS:-30}
slow=${SLOW_CLIENTS:-100}
command -v wrk >/dev/null || { echo "server_slow_load: wrk is missing (scripts/setup installs it)" >&2; exit 2; }
command -v perl >/dev/null || { echo "server_slow_load: perl is missing" >&2; exit 2; }
[ -x "$server" ] || { echo "server_slow_load: no server at $server (cmake --build --preset release --target vornika-server)" >&2; exit 2; }

cores=$(nproc)
server_cpus=${SERVER_CPUS-0,1}
client_cpus=${CLIENT_CPUS:-2,3}
if [ "$cores" -lt 4 ]; then client_cpus=0-$((cores - 1)); fi
pin() {  # cpus command... (exec: a backgrounded pin's $! is the command itself)
  local cpus=$1; shift
  if [ -n "$cpus" ]; then exec taskset -c "$cpus" "$@"; else exec "$@"; fi
}

work=$(mktemp -d /tmp/vornika-server-slow-XXXXXX)
server_pid=
slow_pid=
cleanup() {
  if [ -n "$slow_pid" ]; then kill "$slow_pid" 2>/dev/null || true; wait "$slow_pid" 2>/dev/null || true; fi
  if [ -n "$server_pid" ]; then kill -TERM "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

(pin "$server_cpus" "$server" --port 0 --threads "${THREADS:-8}" --db "$work/accounts.db") >"$work/out" 2>"$work/log" &
server_pid=$!
for _ in $(seq 50); do grep -q listening "$work/out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/out")
[ -n "$port" ] || { echo "server_slow_load: the server did not start" >&2; cat "$work/log" >&2; exit 1; }
url=http://127.0.0.1:$port

key_body=$(printf '{"userkey":"load-test@example.com.g","platformid":1}' | base64 -w0)
curl -sf --noproxy '*' -X POST -H 'Content-Type: application/json' --data "$key_body" "$url/user/regist" >/dev/null

wrk_run() {  # connections seconds
  (LOAD_DIR=$here/server_load pin "$client_cpus" \
    wrk -t2 -c"$1" -d"$2s" --timeout 2s -s "$here/server_load/info.lua" "$url/user/info") | grep '^RESULT'
}
field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"; }
open_connections() { ss -Htn state established "( sport = :$port )" | wc -l; }

# Run 1: the slow clients first, then wrk while they stay open.
perl "$here/server_load/slow_clients.pl" "$port" "$slow" 2 $((seconds + 4)) >"$work/slow" &
slow_pid=$!
sleep 2
open_before=$(open_connections)
slowed=$(wrk_run 8 "$seconds")
wait "$slow_pid"
slow_pid=
slow_line=$(cat "$work/slow")

# Run 2: many connections.
wide=$(wrk_run 256 "$wide_seconds")

echo "| run | requests | successes/s | p50 ms | p99 ms | max ms | errors | time-outs |"
echo "|---|---|---|---|---|---|---|---|"
echo "| /user/info, c8, $slow slow clients open | $(field "$slowed" requests) | $(field "$slowed" rps) | $(field "$slowed" p50_ms) | $(field "$slowed" p99_ms) | $(field "$slowed" max_ms) | $(field "$slowed" errors) | $(field "$slowed" timeouts) |"
echo "| /user/info, c256 | $(field "$wide" requests) | $(field "$wide" rps) | $(field "$wide" p50_ms) | $(field "$wide" p99_ms) | $(field "$wide" max_ms) | $(field "$wide" errors) | $(field "$wide" timeouts) |"
echo "(server on CPUs ${server_cpus:-all} with ${THREADS:-8} threads, wrk -t2 on CPUs $client_cpus; $open_before connections open before run 1;" \
     "slow clients: $(field "$slow_line" opened) opened, $(field "$slow_line" cut) cut off by the deadline, $(field "$slow_line" failed) refused;" \
     "$(grep -c 'closed: no whole request' "$work/log" || true) deadline lines in the log; load average $(cut -d" " -f1 /proc/loadavg) on $cores CPUs)"

ok=1
awk -v n="$(field "$slowed" requests)" -v p="$(field "$slowed" p99_ms)" -v e="$(field "$slowed" errors)" \
  'BEGIN { exit !(n > 0 && p < 50 && e == 0) }' ||
  { echo "server_slow_load: with slow clients open, user information missed its target (p99 < 50 ms, no errors)" >&2; ok=0; }
awk -v n="$(field "$wide" requests)" -v e="$(field "$wide" errors)" -v t="$(field "$wide" timeouts)" \
  'BEGIN { exit !(n > 0 && e == 0 && t == 0) }' ||
  { echo "server_slow_load: on 256 connections there were errors or time-outs" >&2; ok=0; }
[ "$ok" = 1 ]
