#!/usr/bin/env bash
# Slow clients (half a request header, then nothing, from many addresses) against the service
# directly and behind nginx, the documented front for an open network (docs/open-network.md);
# prints how the alert page answers meanwhile.
#   bench/server/slow_clients.sh [SECONDS] [BUILD_DIR] [CLIENT COUNTS...]
# Not part of ctest: it wants the machine to itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-8}
build=${2:-$root/build}
shift $(($# < 2 ? $# : 2))
counts=("$@")
((${#counts[@]})) || counts=(100 1000)
source "$root/bench/server/common.sh"
install_missing nginx-light
ulimit -n 20000

start_service direct
direct=$service
start_service fronted --trust-proxy 127.0.0.1
start_nginx front "$(sed -e "s/SERVICE/$service/" "$root/docs/nginx-front.conf")"
fronted=127.0.0.1:$nginx_port

echo "service defaults: $("$server" --help | grep -E -- '--(max-connections|request-timeout) ' | awk '{ print $1, $NF }' | tr -d ')' | paste -sd ' ')"
for count in "${counts[@]}"; do
    printf 'direct:        '
    python3 "$root/bench/server/slow_clients.py" "$direct" "$count" "$seconds"
    printf 'behind nginx:  '
    python3 "$root/bench/server/slow_clients.py" "$fronted" "$count" "$seconds"
done
