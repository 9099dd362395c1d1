#!/usr/bin/env bash
# Idle memory of the client: the real web service with 200 sites and their logos, the chat
# server, a virtual X display with a tray host, and the client logged in and resting in the
# tray with its tree built. Prints the client's resident memory (RSS) and proportional share
# (PSS) once it has settled, and with --detail the largest mappings.
#
#   flock /work/stack-8080.lock bench/app/idle-memory.sh [--detail] [BUILD_DIR] [DISPLAY]
#
# BUILD_DIR defaults to build-release, DISPLAY to :99. The client talks to the service host it
# was built for (127.0.0.1:8080 unless configured otherwise), so that port must be free: on a
# shared machine hold the stack lock around the run.
set -euo pipefail
cd "$(dirname "$0")/../.."

detail=0
if [[ ${1:-} == --detail ]]; then
    detail=1
    shift
fi
build=$(cd "${1:-build-release}" && pwd)
display=${2:-:99}
sites=200
demo_sites=12 # what the service seeds
service_port=8080

work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

wait_for() { # seconds, description, command...
    local seconds=$1 what=$2
    shift 2
    for ((i = 0; i < seconds * 10; i++)); do
        if "$@" 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    echo "timed out waiting for $what; the logs say:" >&2
    tail -n 5 "$work"/*.log >&2
    exit 1
}
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

if port_open "$service_port"; then
    echo "port $service_port is taken: another stack is running" >&2
    exit 1
fi

# The display and the tray host.
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 10 "Xvfb on $display" test -S "/tmp/.X11-unix/X${display#:}"
DISPLAY=$display trayer --edge bottom --align right --widthtype pixel --width 200 --height 32 >/dev/null 2>&1 &
pids+=($!)

# The chat server on a free port.
head -c 4096 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9' | head -c 24 >"$work/chat-password"
chat_port=6667
while port_open "$chat_port"; do chat_port=$((chat_port + 1)); done
scripts/start-ngircd.sh "$work/ngircd" "$chat_port" "$work/chat-password" >"$work/ngircd.log" 2>&1 &
pids+=($!)
wait_for 10 "the chat server" port_open "$chat_port"

# The service with 200 sites, each with a logo of its own.
mkdir -p "$work/data/logo"
cp server/data/logo/* "$work/data/logo/"
for ((i = 0; i < sites - demo_sites; i++)); do cp server/data/logo/101_logo.gif "$work/data/logo/b${i}_logo.gif"; done
"$build/bin/daubmate-server" --db "$work/service.db" --data-dir "$work/data" --port "$service_port" --seed demo \
    --hash-cost min --chat-host 127.0.0.1 --chat-port "$chat_port" --chat-password-file "$work/chat-password" \
    --access-log >"$work/service.out" 2>"$work/service.log" &
pids+=($!)
wait_for 30 "the web service" grep -q '^listening on ' "$work/service.out"
positions=(1 5 12 40) # no favourites: those have no logo
for ((i = 0; i < sites - demo_sites; i++)); do
    "$build/bin/daubmate-server" admin --db "$work/service.db" site-set --id "b$i" --name "Bench Bingo $i" \
        --position "${positions[i % 4]}" --site-url https://bench.example/ \
        --register-url https://bench.example/register --description-url https://bench.example/about >/dev/null
done

# The client, as a user with a stored log-in and nothing else.
home=$work/home
mkdir -p "$home/.config/Velmora" "$home/.local/share" "$home/run" "$home/tmp"
chmod 700 "$home/run"
printf '[Daubmate]\nDaubmate=demo;demo123;\n' >"$home/.config/Velmora/Daubmate.conf"
chmod 600 "$home/.config/Velmora/Daubmate.conf"
env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp" DISPLAY="$display" LANG=C.UTF-8 \
    "$build/bin/daubmate" >"$work/client.log" 2>&1 &
client=$!
pids+=($client)

# Settled: the logos fetched (no new one for four seconds), then the memory steady for five
# seconds in a row.
logos() { grep -c '_logo\.gif' "$work/service.log" || true; }
some_logos() { (($(logos) > 0)); }
wait_for 120 "the client to fetch logos" some_logos
count=$(logos)
quiet=0
for ((t = 0; t < 240 && quiet < 8; t++)); do
    sleep 0.5
    now=$(logos)
    if ((now == count)); then quiet=$((quiet + 1)); else quiet=0; fi
    count=$now
done
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$client/status"; }
pss() { awk '/^Pss:/ {print $2}' "/proc/$client/smaps_rollup"; }
last=$(rss)
steady=0
for ((t = 0; t < 60 && steady < 5; t++)); do
    sleep 1
    now=$(rss)
    if ((now - last < 256 && last - now < 256)); then steady=$((steady + 1)); else steady=0; fi
    last=$now
done
kill -0 "$client" 2>/dev/null || {
    echo "the client ended early:" >&2
    cat "$work/client.log" >&2
    exit 1
}

echo "idle client ($build, $sites sites, $count logos fetched, tray host, real service and chat)"
awk -v rss="$(rss)" -v pss="$(pss)" 'BEGIN {
    printf "RSS %7d kB  (%.1f MB)\nPSS %7d kB  (%.1f MB)\n", rss, rss / 1024, pss, pss / 1024 }'
if ((detail)); then
    echo "largest mappings by RSS (kB):"
    awk '/^[0-9a-f]+-[0-9a-f]+ / {name = NF >= 6 ? $6 : "[anon]"} /^Rss:/ {rss[name] += $2}
         END {for (n in rss) printf "%8d  %s\n", rss[n], n}' "/proc/$client/smaps" | sort -rn | head -25
    echo "RSS and PSS by kind (kB):"
    awk '/^[0-9a-f]+-[0-9a-f]+ / {
             name = NF >= 6 ? $6 : ""
             if (name ~ /\.so/ || name ~ /bin\/daubmate$/) kind = "programs and libraries"
             else if (name ~ /\/fonts\// || name ~ /\.(ttf|otf|pfb|ttc)$/) kind = "font files"
             else if (name == "[heap]" || name == "") kind = "heap and anonymous"
             else kind = "other"
         }
         /^Rss:/ {rss[kind] += $2} /^Pss:/ {pss[kind] += $2}
         END {for (k in rss) printf "%8d %8d  %s\n", rss[k], pss[k], k}' "/proc/$client/smaps" | sort -rn
fi
