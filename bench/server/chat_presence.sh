#!/usr/bin/env bash
# What one ngircd carries with every user in the one common channel: for each member count,
# a fresh server (scripts/start-ngircd.sh, one shared password, no PAM) is filled by
# bench_chat_presence, then CHURN members part and join again.
#   bench/server/chat_presence.sh [BUILD_DIR] [MEMBERS...]   (default 500 1000 2000 4000)
# Not part of ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-release}
shift $(($# < 1 ? $# : 1))
counts=("$@")
((${#counts[@]})) || counts=(500 1000 2000 4000)
churn=${CHURN:-200}
server=$build/bin/daubmate-server
source "$root/bench/server/common.sh"
chmod 711 "$work"
# ngircd and the clients each hold a descriptor per member.
ulimit -n "$(ulimit -Hn)"
echo "password1234" >"$work/password"
for members in "${counts[@]}"; do
    port=$(free_port)
    bash "$root/scripts/start-ngircd.sh" "$work/chat-$members" "$port" "$work/password" >"$work/chat-$members.log" 2>&1 &
    pids+=($!)
    wait_for "${pids[-1]}" bash -c "exec 3<>/dev/tcp/127.0.0.1/$port"
    ngircd_pid=$(pgrep -P "${pids[-1]}" -x ngircd || true)
    "$build/bin/bench_chat_presence" --port "$port" --clients "$members" --password password1234 \
        --server-pid "${ngircd_pid:-0}" --churn "$churn"
    kill "${pids[-1]}"
    wait "${pids[-1]}" 2>/dev/null || true
    pids=()
done
