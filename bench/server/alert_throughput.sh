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
connections=50
source "$root/bench/server/common.sh"
install_missing wrk nginx-light

# All of wrk's connections come from one address.
start_service bench --hash-cost min --max-connections-per-address 1000
service_url="http://$service/sys/dmt_alert.jsp"

# nginx serving the same bytes as a static file.
mkdir -p "$work/www/sys"
curl -sf "$service_url" >"$work/www/sys/dmt_alert.jsp"
start_nginx static "    server { listen 127.0.0.1:PORT; root $work/www; }"
nginx_url="http://127.0.0.1:$nginx_port/sys/dmt_alert.jsp"
if ! cmp -s <(curl -sf "$service_url") <(curl -sf "$nginx_url"); then
    echo "the two servers answer different bytes" >&2
    exit 1
fi

echo "alert list: $(wc -c <"$work/www/sys/dmt_alert.jsp") bytes; wrk 2 threads, ${connections} connections, ${seconds} s each; $(nproc) cores"
service_rps=$(measure "$service_url" "$seconds" "$connections")
nginx_rps=$(measure "$nginx_url" "$seconds" "$connections")
printf 'daubmate-server  %10.0f requests/s\n' "$service_rps"
printf 'nginx (static)   %10.0f requests/s\n' "$nginx_rps"
awk -v s="$service_rps" -v n="$nginx_rps" 'BEGIN { printf "ratio            %10.2f (daubmate-server / nginx)\n", s / n }'
