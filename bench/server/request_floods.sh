#!/usr/bin/env bash
# Two floods against the service with its default limits, each on a fresh database: header
# lines without end (one connection, then 32), and invitations and site clicks from one address
# over 16 connections.
# Prints what the service took in, what it answered, its resident memory before and after, the
# rows written and the database's growth.
#   bench/server/request_floods.sh [SECONDS] [BUILD_DIR]
# Not part of ctest: it wants the machine to itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-6}
build=${2:-$root/build}
source "$root/bench/server/common.sh"

start_service headers
echo "== header flood ($seconds s each)"
python3 "$root/bench/server/request_floods.py" headers "$service" "${pids[-1]}" "$seconds" 1
python3 "$root/bench/server/request_floods.py" headers "$service" "${pids[-1]}" "$seconds" 32
printf 'alert page afterwards: '
curl -s -o /dev/null -w '%{http_code}\n' "http://$service/sys/dmt_alert.jsp"

start_service writes
db=$work/writes.db
echo "== write flood ($seconds s)"
size_before=$(du -k "$db" "$db-wal" 2>/dev/null | awk '{ s += $1 } END { print s }')
python3 "$root/bench/server/request_floods.py" writes "$service" "${pids[-1]}" "$seconds" 16
size_after=$(du -k "$db" "$db-wal" 2>/dev/null | awk '{ s += $1 } END { print s }')
invitations=$(("$("$server" admin --db "$db" outbox | wc -l)" - 1))
clicks=$("$server" admin --db "$db" clicks | awk 'NR > 1 && $1 !~ /^message/ { s += $3 } END { print s + 0 }')
echo "rows written: $invitations invitations, $clicks site clicks; database and its log: ${size_before} KiB before, ${size_after} KiB after"
