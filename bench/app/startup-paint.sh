#!/usr/bin/env bash
# The start-up a user sees: from the process start to the start-up window painted (and the tray
# icon shown in the tray), and to the running state (the start-up window closed), for the client
# against the real web service with 200 sites and the chat server; beside the floor, the same
# measure of bench_paint_floor, a Qt Widgets program of ours that shows one window and no more.
# Both run as whole processes, in turn, RUNS times with a cold and with a warm file cache.
# Painted is when the X server first drew in the window (bench/app/first-paint.py).
#
#   bench/app/startup-paint.sh [BUILD_DIR] [RUNS]
#   bench/app/startup-paint.sh --instructions [BUILD_DIR]
#
# With --instructions, each program runs once under callgrind instead, and the instructions it
# ran from its start to the first paint (its dynamic loading included) are printed: they do not
# depend on the machine's load.
#
# BUILD_DIR defaults to build-release, RUNS to 10. Cold: the files the program mapped in an earlier
# run (executable, libraries, plugins, fonts) are dropped from the page cache first; pages that
# other processes map stay resident, and the script says how much. Warm: the files are cached from
# the runs before. Prints the median and the worst of each measure, and the client's over the
# floor's, with the machine's load average.
set -euo pipefail
cd "$(dirname "$0")/../.."
instructions=0
if [[ ${1:-} == --instructions ]]; then
    instructions=1
    shift
fi
build=$(cd "${1:-build-release}" && pwd)
runs=${2:-10}
sites=200
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || {
    echo "python3-xlib is needed: scripts/install-deps.sh installs it" >&2
    exit 1
}
for program in daubmate daubmate-server bench_paint_floor; do
    [[ -x $build/bin/$program ]] || {
        echo "$build/bin/$program is missing: build it first" >&2
        exit 1
    }
done

source bench/app/stack.sh
stack_begin "$build" "$sites"

watch() { # name, cache, first-paint options..., -- command
    local name=$1 cache=$2
    shift 2
    "${client_env[@]}" /usr/bin/python3 bench/app/first-paint.py --timeout 120 "$@" >"$work/run.out" 2>>"$work/runs.log" || {
        echo "$name did not paint its window; its output:" >&2
        tail -n 20 "$work/runs.log" >&2
        exit 1
    }
    while read -r what seconds; do
        echo "$name $cache $what $seconds" >>"$work/times"
    done <"$work/run.out"
}
# floor|client CACHE [first-paint options] [-- command], the program itself by default.
floor() {
    local cache=$1
    shift
    [[ " $* " == *" -- "* ]] || set -- "$@" -- "$build/bin/bench_paint_floor"
    watch floor "$cache" --title "Daubmate floor" "$@"
}
client() {
    local cache=$1
    shift
    [[ " $* " == *" -- "* ]] || set -- --tray --until-closed "$@" -- "$build/bin/daubmate"
    watch client "$cache" --title Daubmate "$@"
}

# Dropped from the page cache: what each program mapped in a first run.
evict() { # file list
    /usr/bin/python3 -c '
import os, sys
for path in open(sys.argv[1]).read().split():
    try:
        fd = os.open(path, os.O_RDONLY)
    except OSError:
        continue
    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    os.close(fd)' "$1"
    # Files another process deleted or replaced are left out.
    { xargs -a "$1" fincore --bytes --noheadings --output RES 2>/dev/null || true; } |
        awk '{s += $1} END {print s + 0}' >>"$work/resident.$(basename "$1")"
}
if ((instructions)); then
    # Counted until the last control of the window has painted (the floor's label, the start-up
    # window's progress bar): callgrind dumps what it counted there, and the rest of the run, until
    # the program is ended, goes to later files.
    floor callgrind -- valgrind --tool=callgrind --callgrind-out-file="$work/floor.callgrind" \
        '--dump-after=QLabel::paintEvent*' "$build/bin/bench_paint_floor"
    client callgrind -- valgrind --tool=callgrind --callgrind-out-file="$work/client.callgrind" \
        '--dump-after=QProgressBar::paintEvent*' "$build/bin/daubmate"
    for program in floor client; do
        awk -v p="$program" '/^totals:/ {printf "%s: %.1f million instructions to the first paint\n", p, $2 / 1e6}' \
            "$work/$program.callgrind.1"
    done
    exit 0
fi
floor first --maps "$work/floor.files"
client first --maps "$work/client.files"
: >"$work/times"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((run = 1; run <= runs; run++)); do
    evict "$work/floor.files"
    floor cold
    evict "$work/client.files"
    client cold
    floor warm
    client warm
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "start-up, $runs runs of each ($build); load average $load_before at the start, $load_after at the end"
printf 'files dropped before a cold run: floor %s MB, client %s MB; still resident after, median: floor %s MB, client %s MB\n' \
    "$(xargs -a "$work/floor.files" du -cb 2>/dev/null | awk 'END {printf "%.1f", $1 / 1048576}')" \
    "$(xargs -a "$work/client.files" du -cb 2>/dev/null | awk 'END {printf "%.1f", $1 / 1048576}')" \
    "$(sort -n "$work/resident.floor.files" | awk '{v[NR] = $1} END {printf "%.1f", v[int((NR + 1) / 2)] / 1048576}')" \
    "$(sort -n "$work/resident.client.files" | awk '{v[NR] = $1} END {printf "%.1f", v[int((NR + 1) / 2)] / 1048576}')"
# Median and worst of one measure: "median worst".
stat() { # program cache event
    awk -v key="$1 $2 $3" '$1 " " $2 " " $3 == key {print $4}' "$work/times" | sort -g |
        awk '{v[NR] = $1} END {printf "%.3f %.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[NR]}'
}
row() { # label, program cache event
    local label=$1
    shift
    read -r median worst <<<"$(stat "$@")"
    printf '%-50s %8s %8s\n' "$label" "$median" "$worst"
}
printf '%-50s %8s %8s\n' "seconds from the process start" median worst
for cache in cold warm; do
    row "floor: window painted, $cache" floor "$cache" painted
    row "client: start-up window painted, $cache" client "$cache" painted
    row "client: tray icon shown, $cache" client "$cache" tray
    row "client: running (start-up window closed), $cache" client "$cache" closed
    read -r fm fw <<<"$(stat floor "$cache" painted)"
    read -r cm cw <<<"$(stat client "$cache" painted)"
    awk -v label="client painted over floor painted, $cache" -v fm="$fm" -v fw="$fw" -v cm="$cm" -v cw="$cw" \
        'BEGIN {printf "%-50s %7.2fx %7.2fx\n", label, cm / fm, cw / fw}'
done
