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

# A new prefix is made once; test programs start in parallel, so under a lock that no Wine process
# may keep. A mark says it is whole (system.reg appears while wineboot still works).
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
[[ -f $WINEPREFIX/.made ]] || { wineboot -i </dev/null >/dev/null 2>&1 9>&- && touch "$WINEPREFIX/.made"; }
exec 9>&-

windows_path() { printf 'Z:%s' "${1//\//\\}"; }
prefixes=$(bash "$here/scripts/build-windows-deps.sh" --prefixes)
qt=$(tr ';' '\n' <<<"$prefixes" | grep '/qt6-base-')
runtime=(/usr/lib/gcc/i686-w64-mingw32/*-posix /usr/i686-w64-mingw32/lib "$qt/bin")
path=""
for dir in "${runtime[@]}"; do path+="$(windows_path "$dir");"; done
export WINEPATH="$path${WINEPATH:-}"
# Wine keeps Linux's QT_* variables from Windows programs (they would name Linux plugins and
# platforms) and hands them WINEQT_X as QT_X instead: the Windows Qt's plugins, the tests' fonts
# and the settings a test asks for pass that way. Qt's offscreen platform on Windows reads fonts
# from one folder, not the system's: DejaVu, which the tests draw with as fontconfig gives it on Linux.
export WINEQT_PLUGIN_PATH=${WINEQT_PLUGIN_PATH:-$(windows_path "$qt/plugins")}
export WINEQT_QPA_FONTDIR=${WINEQT_QPA_FONTDIR:-$(windows_path /usr/share/fonts/truetype/dejavu)}
for name in QT_SCALE_FACTOR QT_FORCE_STDERR_LOGGING QT_LOGGING_RULES; do
    if [[ -v $name ]]; then export "WINE$name=${!name}"; fi
done

if [[ -n ${DAUBMATE_HOST_BROKER:-} ]]; then
    exec wine "$@"
fi
port_file=$(mktemp -u "${TMPDIR:-/tmp}/daubmate-broker.XXXXXX")
# The Wine server and Wine's own processes (the desktop, services) outlive the program that starts
# them and keep its output open: ctest would wait for it until the last Windows program ends. So
# the program writes to files, shown as they grow until it ends.
out=$(mktemp) err=$(mktemp)
python3 "$here/scripts/host-broker.py" "$port_file" &
broker=$!
trap 'kill $broker 2>/dev/null; wait $broker 2>/dev/null; rm -f "$port_file" "$out" "$err"' EXIT
# A loaded machine may take a while to start Python.
for _ in $(seq 600); do [[ -s $port_file ]] && break; sleep 0.05; done
[[ -s $port_file ]] || { echo "wine-run.sh: the broker for programs of this machine did not start" >&2; exit 1; }
DAUBMATE_HOST_BROKER=$(cat "$port_file")
export DAUBMATE_HOST_BROKER
wine "$@" <&0 >"$out" 2>"$err" &
program=$!
trap 'kill $program 2>/dev/null' INT TERM
tail -s 0.1 -n +1 -f --pid=$program "$err" >&2 &
errors=$!
tail -s 0.1 -n +1 -f --pid=$program "$out"
status=0
wait $program || status=$?
wait $errors || true
# Now and then Wine's own process dies of SIGSEGV while the program is already ending: a Windows
# program's fault would end it with a Windows exception code instead. A test program that had
# reported every test passed has passed; anything else keeps its status.
if [[ $status -eq 139 ]] && grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
    echo "wine-run.sh: Wine crashed (SIGSEGV) after the program had reported all its tests passed" >&2
    status=0
fi
exit $status
