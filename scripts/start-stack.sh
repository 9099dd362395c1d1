#!/usr/bin/env bash
# Starts the built stack on loopback and the client in front of it; stops what it started when
# the client ends.
set -euo pipefail
cd "$(dirname "$0")/.."
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# The service and the chat server join here as they are built.
mkdir -p var
# The chat password: generated once, kept in an owner-only file, handed out by the service at
# log-in and given to the chat server; letters and digits only, so every config format takes it.
if [[ ! -s var/chat-password ]]; then
    chat_password=$(head -c 4096 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9')
    (umask 077; printf '%s\n' "${chat_password:0:24}" >var/chat-password)
fi

# The chat server (ngircd) on loopback with that password, on the first free port from 6667.
chat_port=6667
while (exec 3<>"/dev/tcp/127.0.0.1/$chat_port") 2>/dev/null; do
    chat_port=$((chat_port + 1))
    if ((chat_port > 6699)); then
        echo "no free port for the chat server" >&2
        exit 1
    fi
done
scripts/start-ngircd.sh var/ngircd "$chat_port" var/chat-password >var/ngircd.log 2>&1 &
pids+=($!)
until (exec 3<>"/dev/tcp/127.0.0.1/$chat_port") 2>/dev/null; do
    if ! kill -0 "${pids[-1]}" 2>/dev/null; then
        echo "ngircd did not start (see var/ngircd.log)" >&2
        exit 1
    fi
    sleep 0.1
done

# The web service on loopback port 8080, its database kept in var/ between runs.
service_out=$(mktemp)
build/bin/daubmate-server --db var/daubmate.db --data-dir server/data --port 8080 --seed demo \
    --chat-host 127.0.0.1 --chat-port "$chat_port" --chat-password-file var/chat-password >"$service_out" &
pids+=($!)
until grep -q '^listening on ' "$service_out"; do
    if ! kill -0 "${pids[-1]}" 2>/dev/null; then
        echo "daubmate-server did not start" >&2
        exit 1
    fi
    sleep 0.1
done
rm -f "$service_out"

build/bin/daubmate "$@"
