# Shared by the server load scripts: sourced, not run. Expects $root and $build to be set.
# Installs wrk and nginx when missing, starts servers on free ports and cleans up on exit.

install_missing() { # debian packages...
    local missing=()
    for package in "$@"; do
        case $package in
        wrk) command -v wrk >/dev/null || missing+=(wrk) ;;
        nginx-light) [[ -x /usr/sbin/nginx ]] || missing+=(nginx-light) ;;
        *) dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package") ;;
        esac
    done
    ((${#missing[@]})) || return 0
    local sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
        >/dev/null
}

server=$build/bin/daubmate-server
if [[ ! -x $server ]]; then
    echo "build daubmate-server first (looked for $server)" >&2
    exit 1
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

# Starts the seeded service on a free port with the given extra options; sets $service to its
# host:port.
start_service() { # name, options...
    local name=$1
    shift
    "$server" --db "$work/$name.db" --data-dir "$root/server/data" --port 0 --seed demo "$@" \
        >"$work/$name.out" 2>"$work/$name.err" &
    pids+=($!)
    wait_for "${pids[-1]}" grep -q '^listening on ' "$work/$name.out"
    service=$(sed -n '1s/^listening on //p' "$work/$name.out")
}

# Starts nginx in the foreground as the current user with the given http-block lines, in which
# PORT stands for the free port it gets and logs named in /var/log/nginx/ go to $work; sets
# $nginx_port.
start_nginx() { # name, lines
    local name=$1
    mkdir -p "$work/$name-tmp"
    nginx_port=$(free_port)
    local block=${2//PORT/$nginx_port}
    block=${block//\/var\/log\/nginx\//$work\/$name-}
    cat >"$work/$name.conf" <<CONF
user $(id -un) $(id -gn);
worker_processes auto;
worker_rlimit_nofile 20000;
daemon off;
pid $work/$name.pid;
error_log $work/$name-error.log;
events { worker_connections 10000; }
http {
    access_log off;
    client_body_temp_path $work/$name-tmp/body;
    proxy_temp_path $work/$name-tmp/proxy;
    fastcgi_temp_path $work/$name-tmp/fastcgi;
    uwsgi_temp_path $work/$name-tmp/uwsgi;
    scgi_temp_path $work/$name-tmp/scgi;
    default_type "text/xml; charset=windows-1252";
$block
}
CONF
    /usr/sbin/nginx -e "$work/$name-error.log" -p "$work" -c "$work/$name.conf" 2>>"$work/$name-error.log" &
    pids+=($!)
    wait_for "${pids[-1]}" curl -s -o /dev/null "http://127.0.0.1:$nginx_port/"
}

# wrk's requests per second on url; failed requests end the script unless allowed.
measure() { # url, seconds, connections [allow-errors]
    local out
    out=$(wrk -t2 -c"$3" -d"$2s" "$1")
    if [[ -z ${4:-} ]] && grep -q 'Non-2xx' <<<"$out"; then
        echo "wrk saw failed requests on $1:" >&2
        echo "$out" >&2
        exit 1
    fi
    awk '/^Requests\/sec:/ { print $2 }' <<<"$out"
}
