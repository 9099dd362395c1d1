#!/usr/bin/env bash
# Starts the built stack on loopback and the client in front of it; stops what it started when
# the client ends, or all of it, client included, when the script is interrupted or terminated,
# and returns once all of it has ended.
set -euo pipefail
cd "$(dirname "$0")/.."
pids=()
cleanup() {
    # The script ends only once everything it started has: a second signal must not cut that
    # short, or a start right after would find the service still holding its port.
    trap '' INT TERM HUP
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        while kill -0 "${pids[i]}" 2>/dev/null; do
            wait "${pids[i]}" 2>/dev/null || true
        done
    done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

mkdir -p var
# Chat identities: the service hands each user a chat token signed with var/chat-token-key, and
# ngircd lets a client in only as the account its token names, checked through PAM. That needs
# the PAM service file /etc/pam.d/daubmate-chat-<pid>, which only root can write (this script
# writes it as root or through password-less sudo, and removes it when the stack stops).
# Without that, everyone shares one chat password (var/chat-password) and the client, having no
# checked identities to go by, shows no contact as on-line.
. scripts/make-secret.sh
make_secret var/chat-password
make_secret var/chat-token-key
if [[ $(id -u) -eq 0 ]] || sudo -n true 2>/dev/null; then
    chat_checks=tokens
else
    chat_checks=password
    echo "run.sh: not root and no password-less sudo, so the chat server cannot check who is who (PAM):" \
        "everyone shares one chat password and Daubmate shows no contact as on-line." >&2
fi

# The chat server (ngircd) on loopback, on the first free port from 6667.
chat_port=6667
while (exec 3<>"/dev/tcp/127.0.0.1/$chat_port") 2>/dev/null; do
    chat_port=$((chat_port + 1))
    if ((chat_port > 6699)); then
        echo "no free port for the chat server" >&2
        exit 1
    fi
done
if [[ $chat_checks == tokens ]]; then
    scripts/start-ngircd.sh --chat-auth build/bin/daubmate-server var/chat-token-key var/ngircd "$chat_port" \
        >var/ngircd.log 2>&1 &
    chat_args=(--chat-token-key-file var/chat-token-key)
else
    scripts/start-ngircd.sh var/ngircd "$chat_port" var/chat-password >var/ngircd.log 2>&1 &
    chat_args=(--chat-password-file var/chat-password)
fi
pids+=($!)
until (exec 3<>"/dev/tcp/127.0.0.1/$chat_port") 2>/dev/null; do
    if ! kill -0 "${pids[-1]}" 2>/dev/null; then
        echo "ngircd did not start (see var/ngircd.log)" >&2
        exit 1
    fi
    sleep 0.1
done

# The web service on loopback port 8080, its database kept in var/ between runs. The service of
# an earlier run may still be finishing its last requests: it gets a while to let the port go.
service_port=8080
for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$service_port") 2>/dev/null || break
    sleep 0.1
done
if (exec 3<>"/dev/tcp/127.0.0.1/$service_port") 2>/dev/null; then
    echo "port $service_port is taken (a daubmate-server of an earlier run still running?): stop it first" >&2
    exit 1
fi
service_out=$(mktemp)
build/bin/daubmate-server --db var/daubmate.db --data-dir server/data --port "$service_port" --seed demo \
    --chat-host 127.0.0.1 --chat-port "$chat_port" "${chat_args[@]}" >"$service_out" &
pids+=($!)
until grep -q '^listening on ' "$service_out"; do
    if ! kill -0 "${pids[-1]}" 2>/dev/null; then
        echo "daubmate-server did not start" >&2
        exit 1
    fi
    sleep 0.1
done
rm -f "$service_out"

# In the background so that a signal to this script reaches the trap at once and the client
# is stopped with the rest.
build/bin/daubmate "$@" &
pids+=($!)
wait "${pids[-1]}"
