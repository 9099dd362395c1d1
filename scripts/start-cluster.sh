#!/usr/bin/env bash
# The service scaled out on one machine: PostgreSQL, two service instances behind HAProxy, and
# two linked ngircd chat servers, all on loopback, with the demo data.
#   scripts/start-cluster.sh [--port N] [--dir DIR] [--build DIR] [-- SERVICE_OPTIONS...]
#     --port   the balancer's port, where clients go (default 8080, the client's service address)
#     --dir    state kept between runs: the database cluster, secrets, logs (default var/cluster)
#     --build  the build folder with bin/daubmate-server (default build)
#     after --, options given to every service instance (daubmate-server --help)
# Prints one line per part as it comes up ("database URL", "chat NAME PORT", "instance N
# HOST:PORT PID", "balancer HOST:PORT"), then "ready" once everything answers; Ctrl-C or SIGTERM
# stops everything it started. A user is handed chat server (account id mod 2): demo (id 1) goes
# to chat2, bingofan (id 2) to chat1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=8080
dir=$root/var/cluster
build=$root/build
service_options=()
while (($#)); do
    case $1 in
    --port) port=$2 ;;
    --dir) dir=$2 ;;
    --build) build=$2 ;;
    --)
        shift
        service_options=("$@")
        break
        ;;
    *)
        echo "usage: $0 [--port N] [--dir DIR] [--build DIR] [-- SERVICE_OPTIONS...]" >&2
        exit 2
        ;;
    esac
    shift 2
done
server=$build/bin/daubmate-server
[[ -x $server ]] || {
    echo "$0: build daubmate-server first ($server)" >&2
    exit 1
}
command -v haproxy >/dev/null || {
    echo "$0: haproxy is not installed (scripts/install-deps.sh)" >&2
    exit 1
}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
logs=$dir/logs
mkdir -p "$logs"

pids=()
names=()
cleanup() {
    # A second signal (Ctrl-C pressed again, or the terminal's signal to the whole group arriving
    # after ours) must not cut the stop short: a start right after would find the database still
    # shutting down.
    trap - EXIT
    trap '' INT TERM HUP
    # Last started first: the balancer, the instances, the chat servers, the database. Each part
    # has ended before the next is asked to.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        while kill -0 "${pids[i]}" 2>/dev/null; do
            status=0
            wait "${pids[i]}" 2>/dev/null || status=$?
            # 127: collected already, by the watch below; the number may belong to another now.
            ((status != 127)) || break
        done
    done
}
trap cleanup EXIT
trap 'exit 0' INT TERM HUP

accepts() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# A loopback port nobody listens on, below the range the system takes ports for outgoing
# connections from (such a port cannot be seen from here, but cannot be bound either).
first_ephemeral=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
free_port() {
    local candidate
    while true; do
        candidate=$((10000 + RANDOM % (first_ephemeral - 10000)))
        accepts "$candidate" || {
            echo "$candidate"
            return
        }
    done
}
# Waits until command succeeds, giving up when the process pid has ended or after 60 s.
wait_for() { # pid what command...
    local pid=$1 what=$2
    shift 2
    for _ in $(seq 600); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "$0: $what did not come up (logs in $logs)" >&2
    for log in "$logs"/*.log; do
        echo "--- ${log##*/}:" >&2
        tail -n 25 "$log" >&2
    done
    exit 1
}
. "$root/scripts/make-secret.sh"

# The database.
bash "$root/scripts/start-postgres.sh" "$dir/db" >"$logs/db.url" 2>"$logs/db.log" &
pids+=($!)
names+=(PostgreSQL)
wait_for "${pids[-1]}" PostgreSQL test -s "$logs/db.url"
db=$(head -n 1 "$logs/db.url")
echo "database $db"

# Two linked chat servers. Every instance and every chat server shares the chat token key.
make_secret "$dir/chat-token-key"
make_secret "$dir/chat-link-password"
make_secret "$dir/chat-password"
if [[ $(id -u) -eq 0 ]] || sudo -n true 2>/dev/null; then
    chat_mode=(--chat-auth "$server" "$dir/chat-token-key")
    chat_args=(--chat-token-key-file "$dir/chat-token-key")
else
    echo "$0: not root and no password-less sudo: the chat servers cannot check identities (PAM), so" \
        "everyone shares one chat password and the client shows no contact as on-line" >&2
    chat_mode=()
    chat_args=(--chat-password-file "$dir/chat-password")
fi
chat_ports=("$(free_port)")
chat_ports+=("$(free_port)")
for n in 1 2; do
    # The first waits for the link, the second makes it as soon as it starts.
    link=(--peer chat2.daubmate.local)
    ((n == 2)) && link=(--peer chat1.daubmate.local:${chat_ports[0]})
    if ((${#chat_mode[@]})); then
        args=("${chat_mode[@]}" "$dir/chat$n" "${chat_ports[n - 1]}")
    else
        args=("$dir/chat$n" "${chat_ports[n - 1]}" "$dir/chat-password")
    fi
    bash "$root/scripts/start-ngircd.sh" --name "chat$n.daubmate.local" \
        --link-password-file "$dir/chat-link-password" "${link[@]}" "${args[@]}" >"$logs/chat$n.log" 2>&1 &
    pids+=($!)
    names+=("chat server $n")
    wait_for "${pids[-1]}" "chat server $n" accepts "${chat_ports[n - 1]}"
    echo "chat chat$n.daubmate.local ${chat_ports[n - 1]}"
done
# Users who come before the link would not see each other until it is made.
wait_for "${pids[-1]}" "the chat servers' link" grep -qs 'Server "chat1.daubmate.local" registered' "$logs/chat2.log"
chat_servers=127.0.0.1:${chat_ports[0]},127.0.0.1:${chat_ports[1]}

# Two service instances on the one database; the first seeds the demo data.
instances=()
for n in 1 2; do
    seed=()
    ((n == 1)) && seed=(--seed demo)
    "$server" --db "$db" --port 0 --data-dir "$root/server/data" --chat-servers "$chat_servers" "${chat_args[@]}" \
        --trust-proxy 127.0.0.1 "${seed[@]}" "${service_options[@]}" >"$logs/instance$n.out" 2>"$logs/instance$n.log" &
    pids+=($!)
    names+=("service instance $n")
    wait_for "${pids[-1]}" "service instance $n" grep -qs '^listening on ' "$logs/instance$n.out"
    address=$(sed -n 's/^listening on //p' "$logs/instance$n.out")
    instances+=("$address")
    echo "instance $n $address ${pids[-1]}"
done

# The balancer: round robin, health checks on /healthz, and requests that found an instance gone
# (refused, or closed without an answer) tried again on the other one. It sets X-Forwarded-For
# itself: "option forwardfor" would add its line after any the client sent, and a client could
# then choose the address it is limited and logged as. Its log (haproxy.log) names each request
# by its path alone: the service's query strings carry passwords.
haproxy_user=""
if [[ $(id -u) -eq 0 ]] && getent passwd haproxy >/dev/null; then
    haproxy_user="user haproxy
    group haproxy"
fi
# Each proxied connection takes two descriptors.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
maxconn=$((($(ulimit -n) - 100) / 2))
((maxconn > 20000)) && maxconn=20000
cat >"$dir/haproxy.cfg" <<CONF
global
    maxconn $maxconn
    log stdout format raw local0
    $haproxy_user

defaults
    mode http
    log global
    log-format "%ci:%cp [%tr] %ft %b/%s %TR/%Tw/%Tc/%Tr/%Ta %ST %B %tsc %ac/%fc/%bc/%sc/%rc %sq/%bq \"%HM %HPO %HV\""
    timeout connect 2s
    timeout client 30s
    timeout server 30s
    timeout http-request 10s
    timeout http-keep-alive 5s
    retries 3
    option redispatch 1
    retry-on conn-failure empty-response response-timeout

frontend daubmate
    bind 127.0.0.1:$port
    http-request set-header X-Forwarded-For %[src]
    default_backend instances

backend instances
    balance roundrobin
    option httpchk GET /healthz
    http-check expect string ok
    # Below each instance's own cap of connections (256): past it, requests wait here in the
    # queue instead of being answered "busy" by the instance.
    default-server check inter 1s fall 2 rise 2 maxconn 200
    timeout queue 5s
    server instance1 ${instances[0]}
    server instance2 ${instances[1]}
CONF
haproxy -c -q -f "$dir/haproxy.cfg"
haproxy -db -f "$dir/haproxy.cfg" >"$logs/haproxy.log" 2>&1 &
pids+=($!)
names+=("the balancer")
health() {
    local answer
    answer=$( (exec 3<>"/dev/tcp/127.0.0.1/$port" && printf 'GET /healthz HTTP/1.0\r\n\r\n' >&3 && cat <&3) 2>/dev/null) ||
        return 1
    [[ $answer == *ok ]]
}
wait_for "${pids[-1]}" "the balancer" health
echo "balancer 127.0.0.1:$port"
echo ready

# Runs until stopped. A part that ends is reported and the rest go on, as a balanced service
# does when an instance or a chat server fails; without the balancer nothing can be reached.
balancer=${pids[-1]}
reported=()
while kill -0 "$balancer" 2>/dev/null; do
    running=()
    for i in "${!pids[@]}"; do
        if kill -0 "${pids[i]}" 2>/dev/null; then
            running+=("${pids[i]}")
        elif [[ -z ${reported[i]:-} ]]; then
            reported[i]=1
            echo "$0: ${names[i]} ended (logs in $logs)" >&2
        fi
    done
    wait -n "${running[@]}" 2>/dev/null || true
done
exit 1
