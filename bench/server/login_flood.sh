#!/usr/bin/env bash
# The alert list's throughput while 50 connections hammer the log-in page with wrong passwords,
# as a ratio to its throughput without them (goal: 0.8 or more). The service runs with its
# production settings (interactive hashing cost, default limits) except the per-address
# connection cap, raised because wrk's connections all come from 127.0.0.1.
#   bench/server/login_flood.sh [SECONDS] [BUILD_DIR]
# Not part of ctest: it wants the machine to itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-10}
build=${2:-$root/build}
connections=50
source "$root/bench/server/common.sh"
install_missing wrk

start_service flood --max-connections-per-address 1000
alerts="http://$service/sys/dmt_alert.jsp"
login="http://$service/sys/dmt_login.jsp?un=demo&pw=wrong-guess&v=1.0.0.1&mac=noMAC"

echo "wrk 2 threads, $connections connections on each page, $seconds s; $(nproc) cores"
quiet=$(measure "$alerts" "$seconds" "$connections")
wrk -t2 -c"$connections" -d"$((seconds + 4))s" "$login" >"$work/flood.txt" 2>&1 &
flood=$!
sleep 2
flooded=$(measure "$alerts" "$seconds" "$connections")
wait "$flood"
printf 'alert list alone          %10.0f requests/s\n' "$quiet"
printf 'alert list during flood   %10.0f requests/s\n' "$flooded"
awk '/^Requests\/sec:/ { printf "log-in flood answered     %10.0f requests/s (refusals, 429 and 503)\n", $2 }' "$work/flood.txt"
awk -v q="$quiet" -v f="$flooded" 'BEGIN { printf "ratio                     %10.2f (goal >= 0.8)\n", f / q }'
