#!/usr/bin/env bash
# Idle memory of the client: the real web service with 200 sites and their logos, the chat
# server, a virtual X display with a tray host, and the client logged in and resting in the
# tray with its tree built. Prints the client's resident memory (RSS) and proportional share
# (PSS) once it has settled, and with --detail the largest mappings.
#
#   bench/app/idle-memory.sh [--detail] [BUILD_DIR]
#
# BUILD_DIR defaults to build-release. The stack runs on free ports and a display of its own
# (bench/app/stack.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."

detail=0
if [[ ${1:-} == --detail ]]; then
    detail=1
    shift
fi
build=$(cd "${1:-build-release}" && pwd)
sites=200

source bench/app/stack.sh
stack_begin "$build" "$sites"

# The client, as a user with a stored log-in and nothing else.
"${client_env[@]}" "$build/bin/daubmate" >"$work/client.log" 2>&1 &
client=$!
pids+=($client)

# Settled: the logos fetched (no new one for four seconds), then the memory steady for five
# seconds in a row.
logos() { grep -c '_logo\.gif' "$work/service.log" || true; }
some_logos() { (($(logos) > 0)); }
stack_wait_for 120 "the client to fetch logos" some_logos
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
