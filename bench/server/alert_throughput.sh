#!/usr/bin/env bash
# Throughput of the alert list, the page every running client polls once a minute:
# daubmate-server (seeded demo database) against nginx serving the very same answer bytes as a
# static file, both on loopback, measured with wrk. Installs wrk and nginx when missing.
#   bench/server/alert_throughput.sh [SECONDS] [BUILD_DIR]
# Not part of ctest: it takes SECONDS twice and wants the machine to itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-10}
build=${2:-$root/build}
server=$build/bin/daubmate-server
threads=2
connections=50

if [[ ! -x $server ]]; then
    echo "build daubmate-server first (looked for $server)" >&2
    exit 1
fi

missing=()
command -v wrk >/dev/null || missing+=(wrk)
[[ -x /usr/sbin/nginx ]] || missing+=(nginx-light)
if ((${#missing[@]})); then
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
        >/dev/null
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

wait_for() { # pid, test command...
    local pid=$1
    shift
    until "$@" >/dev/null 2>&1; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "a server did not start; see $work" >&2
            exit 1
        fi
        sleep 0.1
    done
}

# The service, seeded, on a free port.
"$server" --db "$work/bench.db" --data-dir "$root/server/data" --port 0 --seed demo --hash-cost min \
    >"$work/server.out" 2>"$work/server.err" &
pids+=($!)
wait_for "${pids[-1]}" grep -q '^listening on ' "$work/server.out"
service=$(sed -n '1s/^listening on //p' "$work/server.out")
service_url="http://$service/sys/dmt_alert.jsp"

# nginx in the foreground as the current user, serving the same bytes as a static file.
mkdir -p "$work/www/sys" "$work/nginx-tmp"
curl -sf "$service_url" >"$work/www/sys/dmt_alert.jsp"
nginx_port=$(free_port)
cat >"$work/nginx.conf" <<CONF
user $(id -un) $(id -gn);
worker_processes auto;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $work/nginx-tmp/body;
    proxy_temp_path $work/nginx-tmp/proxy;
    fastcgi_temp_path $work/nginx-tmp/fastcgi;
    uwsgi_temp_path $work/nginx-tmp/uwsgi;
    scgi_temp_path $work/nginx-tmp/scgi;
    default_type "text/xml; charset=windows-1252";
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/www;
    }
}
CONF
/usr/sbin/nginx -e "$work/nginx-error.log" -p "$work" -c "$work/nginx.conf" 2>>"$work/nginx-error.log" &
pids+=($!)
nginx_url="http://127.0.0.1:$nginx_port/sys/dmt_alert.jsp"
wait_for "${pids[-1]}" curl -sf "$nginx_url"
if ! cmp -s <(curl -sf "$service_url") <(curl -sf "$nginx_url"); then
    echo "the two servers answer different bytes" >&2
    exit 1
fi

measure() { # url -> requests per second
    local out
    out=$(wrk -t"$threads" -c"$connections" -d"${seconds}s" "$1")
    if grep -q 'Non-2xx' <<<"$out"; then
        echo "wrk saw failed requests on $1:" >&2
        echo "$out" >&2
        exit 1
    fi
    awk '/^Requests\/sec:/ { print $2 }' <<<"$out"
}

echo "alert list: $(wc -c <"$work/www/sys/dmt_alert.jsp") bytes; wrk ${threads} threads, ${connections} connections, ${seconds} s each; $(nproc) cores"
service_rps=$(measure "$service_url")
nginx_rps=$(measure "$nginx_url")
printf 'daubmate-server  %10.0f requests/s\n' "$service_rps"
printf 'nginx (static)   %10.0f requests/s\n' "$nginx_rps"
awk -v s="$service_rps" -v n="$nginx_rps" 'BEGIN { printf "ratio            %10.2f (daubmate-server / nginx)\n", s / n }'
