#!/usr/bin/env bash
# Runs a Windows program of the win32 build under Wine, with the Qt and runtime DLLs of the
# Windows libraries on its path: the emulator CMake and ctest start the test programs with.
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
# WINEPREFIX defaults to a prefix of our own in the cache folder, made on first use. Beside the
# program runs a broker that starts programs of this machine for it (the reference service, the
# update signer): Wine cannot wait for a Linux program or read its output (scripts/host-broker.py).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/daubmate/wine-prefix}
export WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# A new prefix is made once, under a lock: test programs start in parallel.
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 9>"$WINEPREFIX.lock"
    flock 9
    [[ -f $WINEPREFIX/system.reg ]] || { wineboot -i >/dev/null 2>&1 && wineserver -w; }
    exec 9>&-
fi

windows_path() { printf 'Z:%s' "${1//\//\\}"; }
prefixes=$(bash "$here/scripts/build-windows-deps.sh" --prefixes)
qt=$(tr ';' '\n' <<<"$prefixes" | grep '/qt6-base-')
runtime=(/usr/lib/gcc/i686-w64-mingw32/*-posix /usr/i686-w64-mingw32/lib "$qt/bin")
path=""
for dir in "${runtime[@]}"; do path+="$(windows_path "$dir");"; done
export WINEPATH="$path${WINEPATH:-}"
export QT_PLUGIN_PATH=${QT_PLUGIN_PATH:-$(windows_path "$qt/plugins")}

if [[ -n ${DAUBMATE_HOST_BROKER:-} ]]; then
    exec wine "$@"
fi
port_file=$(mktemp -u "${TMPDIR:-/tmp}/daubmate-broker.XXXXXX")
python3 "$here/scripts/host-broker.py" "$port_file" &
broker=$!
trap 'kill $broker 2>/dev/null; wait $broker 2>/dev/null; rm -f "$port_file"' EXIT
for _ in $(seq 100); do [[ -s $port_file ]] && break; sleep 0.05; done
DAUBMATE_HOST_BROKER=$(cat "$port_file")
export DAUBMATE_HOST_BROKER
status=0
wine "$@" || status=$?
exit $status
