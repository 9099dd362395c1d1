#!/usr/bin/env bash
# Runs a throwaway PostgreSQL cluster for the service until stopped.
#   scripts/start-postgres.sh [--no-fsync] DIR
# DIR holds the cluster (DIR/data, made by initdb on first use), its log (DIR/postgres.log) and
# its socket: the server listens on no TCP port, only on a Unix socket in DIR, which only the
# owner of DIR can reach, so local connections need no password. It has the database "daubmate"
# (encoding WIN1252, the service's texts) owned by the role "daubmate", which may also create
# databases (tests make one each). When the server answers, the script prints
#   postgresql:///daubmate?host=DIR&user=daubmate
# then waits; SIGTERM, SIGINT or SIGHUP stop the server (fast shutdown) and end the script once it
# has stopped. A server of an earlier run that is still stopping is waited for (30 s at most).
# Run as root, the cluster belongs to the unprivileged "postgres" account, since PostgreSQL
# refuses to run as root. --no-fsync trades crash safety for speed (tests).
set -euo pipefail
usage() {
    echo "usage: $0 [--no-fsync] DIR" >&2
    exit 2
}
fsync=on
if [[ ${1:-} == --no-fsync ]]; then
    fsync=off
    shift
fi
[[ $# -eq 1 ]] || usage
dir=$1
bin=$(pg_config --bindir 2>/dev/null || true)
if [[ ! -x $bin/initdb ]]; then
    bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
fi
if [[ ! -x $bin/initdb ]]; then
    echo "$0: PostgreSQL's programs (initdb, pg_ctl) are not installed" >&2
    exit 1
fi

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# The socket's path must fit in 107 bytes.
if ((${#dir} > 90)); then
    echo "$0: the folder's path is too long for a socket: $dir" >&2
    exit 2
fi
as_owner=()
if [[ $(id -u) -eq 0 ]]; then
    chown postgres "$dir"
    as_owner=(runuser -u postgres --)
    if ! "${as_owner[@]}" test -x "$dir"; then
        echo "$0: the postgres account cannot reach $dir: every folder above it must let others pass (o+x)" >&2
        exit 1
    fi
fi
chmod 700 "$dir"
data=$dir/data
if [[ ! -f $data/PG_VERSION ]]; then
    "${as_owner[@]}" "$bin/initdb" -D "$data" -U postgres --auth=trust -E WIN1252 --locale=C --no-sync \
        >"$dir/initdb.log" 2>&1 || {
        cat "$dir/initdb.log" >&2
        exit 1
    }
fi

running() { "${as_owner[@]}" "$bin/pg_ctl" -D "$data" status >/dev/null 2>&1; }
# A server of an earlier run may still be shutting down: it gets a while, then the start says so.
if running; then
    echo "$0: waiting for the PostgreSQL of an earlier run to stop ($data)" >&2
    for _ in $(seq 300); do
        running || break
        sleep 0.1
    done
    if running; then
        echo "$0: PostgreSQL is still running in $data (pid $(head -n 1 "$data/postmaster.pid" 2>/dev/null))," \
            "from an earlier run: stop it first (pg_ctl -D $data stop)" >&2
        exit 1
    fi
fi

sleeper=""
stop() {
    # Nothing cuts the stop short: a start right after this script ends must find the server gone.
    trap '' TERM INT HUP
    if [[ -n $sleeper ]]; then kill "$sleeper" 2>/dev/null || true; fi
    "${as_owner[@]}" "$bin/pg_ctl" -D "$data" -m fast -w -t 60 stop >/dev/null 2>&1 ||
        "${as_owner[@]}" "$bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
}
trap stop EXIT
trap 'exit 0' TERM INT HUP
"${as_owner[@]}" "$bin/pg_ctl" -D "$data" -l "$dir/postgres.log" -w -t 60 start \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=$fsync -c synchronous_commit=$fsync" \
    >/dev/null || {
    cat "$dir/postgres.log" >&2
    exit 1
}
psql=("${as_owner[@]}" "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -U postgres -d postgres)
if [[ -z $("${psql[@]}" -tA -c "SELECT 1 FROM pg_roles WHERE rolname = 'daubmate'") ]]; then
    "${psql[@]}" -c "CREATE ROLE daubmate LOGIN CREATEDB" -c "CREATE DATABASE daubmate OWNER daubmate"
fi
echo "postgresql:///daubmate?host=$dir&user=daubmate"
# Waits in the background so that the traps run as soon as a signal comes.
sleep infinity &
sleeper=$!
wait "$sleeper" || true
