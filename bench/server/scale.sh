#!/usr/bin/env bash
# The most simulated clients the service holds with a p99 latency under 100 ms, per setup:
#   sqlite    one instance on a SQLite file
#   postgres  one instance on PostgreSQL
#   cluster   two instances on PostgreSQL behind HAProxy (scripts/start-cluster.sh)
#   bench/server/scale.sh [SECONDS] [BUILD_DIR] [SETUP...]        (default: all three)
# Each client polls alerts and messages once a minute and logs in and searches its contacts
# LOGINS and SEARCHES times a day (default once each: a client logs in when it starts), as one
# of USERS accounts (default 20000); bench_server_load runs the clients open loop on this
# machine, so it shares the cores. The
# count starts at START (default 25000) and doubles until p99 passes 100 ms or more than 0.1 %
# of requests fail, then the gap is halved once. Not part of ctest: minutes of full load.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-20}
build=${2:-$root/build-release}
shift $(($# < 2 ? $# : 2))
setups=("$@")
((${#setups[@]})) || setups=(sqlite postgres cluster)
users=${USERS:-20000}
logins=${LOGINS:-1}
searches=${SEARCHES:-1}
start=${START:-25000}
source "$root/bench/server/common.sh"
load=$build/bin/bench_server_load
seed=$build/bin/bench_server_seed
# Run as root, the database belongs to the postgres account, which must reach its folder.
chmod 711 "$work"

# All simulated clients come from one address.
instance_options=(--data-dir "$root/server/data" --port 0 --seed demo --max-connections-per-address 256)

# The "all" line of one run: "p99 errors ok".
run_load() { # target clients
    local out
    out=$("$load" --target "$1" --clients "$2" --seconds "$seconds" --users "$users" \
        --logins-per-client-day "$logins" --searches-per-client-day "$searches")
    echo "$out" >&2
    awk '/^all / { for (i = 1; i <= NF; i++) { if ($i == "p99") p = $(i + 1); if ($i == "errors") e = $(i - 1); if ($i == "ok") o = $(i - 1) } print p, e, o }' <<<"$out"
}

held() { # p99 errors ok
    awk -v p="$1" -v e="$2" -v o="$3" 'BEGIN { exit !(p < 100 && e <= (o + e) / 1000) }'
}

search_limit() { # name target
    local clients=$start best=0 worst=0 result
    while true; do
        echo "--- $1: $clients clients" >&2
        result=$(run_load "$2" "$clients")
        # shellcheck disable=SC2086
        if held $result; then
            best=$clients
            ((clients >= 3200000)) && break
            clients=$((clients * 2))
        else
            worst=$clients
            break
        fi
    done
    if ((best > 0 && worst > 0)); then
        clients=$(((best + worst) / 2))
        echo "--- $1: $clients clients" >&2
        result=$(run_load "$2" "$clients")
        # shellcheck disable=SC2086
        held $result && best=$clients
    fi
    printf '%-9s held %d clients (p99 < 100 ms)\n' "$1" "$best"
}

start_instance() { # name db
    "$server" --db "$2" "${instance_options[@]}" >"$work/$1.out" 2>"$work/$1.err" &
    pids+=($!)
    wait_for "${pids[-1]}" grep -q '^listening on ' "$work/$1.out"
    service=$(sed -n '1s/^listening on //p' "$work/$1.out")
}

echo "$(nproc) cores; $users accounts; $seconds s per step; logins and searches $logins and $searches per client and day"
summary=()
for setup in "${setups[@]}"; do
    case $setup in
    sqlite)
        "$seed" --db "$work/scale.db" --users "$users" >/dev/null
        start_instance sqlite "$work/scale.db"
        summary+=("$(search_limit sqlite "$service")")
        ;;
    postgres)
        bash "$root/scripts/start-postgres.sh" "$work/pg" >"$work/pg.url" 2>"$work/pg.log" &
        pids+=($!)
        wait_for "${pids[-1]}" test -s "$work/pg.url"
        db=$(head -n 1 "$work/pg.url")
        "$seed" --db "$db" --users "$users" >/dev/null
        start_instance postgres "$db"
        summary+=("$(search_limit postgres "$service")")
        ;;
    cluster)
        port=$(free_port)
        bash "$root/scripts/start-cluster.sh" --port "$port" --dir "$work/cluster" --build "$build" \
            >"$work/cluster.out" 2>"$work/cluster.err" &
        pids+=($!)
        wait_for "${pids[-1]}" grep -q '^ready' "$work/cluster.out"
        "$seed" --db "$(sed -n 's/^database //p' "$work/cluster.out")" --users "$users" >/dev/null
        summary+=("$(search_limit cluster "127.0.0.1:$port")")
        ;;
    *)
        echo "unknown setup $setup" >&2
        exit 2
        ;;
    esac
    # Each setup gets the machine to itself.
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    pids=()
done
printf '%s\n' "${summary[@]}"
