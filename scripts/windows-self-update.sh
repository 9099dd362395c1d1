#!/usr/bin/env bash
# A real self-update of the Windows client under Wine, against the reference service running
# natively on a free port:
#   1. builds the client and its updater with an update key made for this run (build-win32-update/),
#      and the same client one build later (target daubmate-newer);
#   2. publishes a signed control file offering the newer daubmate.exe and a changed
#      libwinpthread-1.dll (a marker appended after its last section, which the loader ignores);
#   3. in a fresh Wine prefix, with the service's address and a log-in in the registry, installs the
#      older client with the DLLs and plugins it loads into "C:\Program Files\Daubmate Test", then
#      into "C:\users\USER\Zoë Smith\Daubmate"; each time starts it from another folder, answers
#      its two questions with the keyboard, and waits for the updater to put both files in place
#      and restart it: the restarted client logs in as the newer version, and --version of the
#      installed program prints it.
# Fails when any step fails, keeping what the run left in the folder it names.
#   scripts/windows-self-update.sh [SCREENSHOT_FOLDER]
# SCREENSHOT_FOLDER, when given, receives the questions and the restarted clients as PNG files.
set -euo pipefail
shots=${1:+$(realpath -m "$1")}
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh >/dev/null
bash scripts/install-windows-tools.sh >/dev/null
bash scripts/build-windows-deps.sh >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/daubmate-self-update.XXXXXX")
pids=()
cleanup() {
    status=$?
    [[ -n ${WINEPREFIX:-} && -d ${WINEPREFIX:-} ]] && wineserver -k 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [[ -n $shots ]]; then mkdir -p "$shots" && cp "$work"/*.png "$shots/" 2>/dev/null || true; fi
    if [[ $status -eq 0 ]]; then rm -rf "$work"; else echo "self-update FAILED; logs in $work" >&2; fi
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [[ -n ${DISPLAY:-} ]] && import -window root "$work/screen.png" 2>/dev/null || true
    exit 1
}
step() { echo "== $*"; }
# wait_until SECONDS WHAT COMMAND...: polls COMMAND twice a second.
wait_until() {
    local seconds=$1 what=$2
    shift 2
    for _ in $(seq $((seconds * 2))); do
        "$@" && return 0
        sleep 0.5
    done
    fail "no $what within ${seconds}s"
}

step "Linux service and signer"
[[ -f build/build.ninja ]] || cmake --preset debug >/dev/null
nice -n 5 cmake --build build --target daubmate-server daubmate-update-sign >/dev/null
sign=$root/build/bin/daubmate-update-sign
server=$root/build/bin/daubmate-server

step "Windows client with this run's update key"
# The secret key lives only in this run's folder; the client is built with its public half.
public_key=$("$sign" keygen "$work/update.key" | tail -n 1)
winbuild=build-win32-update
preset=(--preset win32)
[[ -f $winbuild/build.ninja ]] && preset=()
cmake "${preset[@]}" -B "$winbuild" -DDAUBMATE_UPDATE_PUBLIC_KEY="$public_key" >"$work/configure.log" 2>&1 ||
    fail "configuring $winbuild: see $work/configure.log"
nice -n 5 cmake --build "$winbuild" --target daubmate daubmate-updater daubmate-newer >/dev/null
version=$(sed -n 's/^project(Daubmate VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
new_version=${version%.*}.$((${version##*.} + 1))

step "Display and Wine prefix"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_until 20 "X display" test -s "$work/display"
export DISPLAY=:$(cat "$work/display")
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wineboot -i >"$work/wineboot.log" 2>&1
wineserver -w

step "The client's files"
# What an installed copy holds: the programs, the Qt plugins the client loads, and the DLLs those
# import that Windows does not bring, and theirs in turn.
stage=$work/client
mkdir -p "$stage"
cp "$winbuild/bin/daubmate.exe" "$winbuild/bin/daubmate-updater.exe" "$stage/"
qt=$(bash scripts/build-windows-deps.sh --prefixes | tr ';' '\n' | grep '/qt6-base-')
. scripts/stage-windows-dlls.sh
stage_windows_dlls "$stage" "$qt"
dll=libwinpthread-1.dll
[[ -f $stage/$dll ]] || fail "$dll is not among the client's DLLs"

step "Service with a signed update"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/data/update"
ln -s "$root/server/data/logo" "$work/data/logo"
cp "$winbuild/newer/daubmate.exe" "$work/data/update/daubmate.exe"
cp "$stage/$dll" "$work/data/update/$dll"
printf '\nDaubmate self-update %s\n' "$(basename "$work")" >>"$work/data/update/$dll"
sha() { sha256sum "$1" | cut -d' ' -f1; }
size() { stat -c %s "$1"; }
base=http://127.0.0.1:$port/sys/update
cat >"$work/Daubmate.INF" <<INF
[update]
localversion={APP}\\daubmate.exe
newversion=$new_version

[application]
appupdate=1
appname={APP}\\daubmate.exe
appcomps={APP}\\daubmate.exe {APP}\\$dll

[files]
count=2

[file1]
url=$base/daubmate.exe
targetdir={APP}
localversion={APP}\\daubmate.exe
newversion=$new_version
filesize=$(size "$work/data/update/daubmate.exe")
sha256=$(sha "$work/data/update/daubmate.exe")

[file2]
url=$base/$dll
targetdir={APP}
filesize=$(size "$work/data/update/$dll")
sha256=$(sha "$work/data/update/$dll")
INF
# The service drops an answer its reader has not taken for --request-timeout seconds (10): under
# Wine on a busy machine the client has paused that long within the 10 MB program, which then
# never arrives and the client goes on unchanged. No chat server: the log-in is what counts.
"$server" --db "$work/service.db" --data-dir "$work/data" --port "$port" --seed demo --hash-cost min \
    --request-timeout 120 --chat-port 9 --access-log >"$work/service.log" 2>&1 &
pids+=($!)
wait_until 30 "service" grep -q "listening on" "$work/service.log"

key='HKCU\Software\Velmora\Daubmate'
wine reg add "$key" /v ServiceHost /t REG_SZ /d "127.0.0.1:$port" /f >/dev/null 2>&1

# The client's questions are message boxes: dialog windows named Daubmate (one may come back under
# the id of the last). Each gets the keyboard and Return, which takes its default button, Yes;
# answer QUESTION CHECK...: answered once CHECK shows what follows it.
question() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Daubmate$' 2>/dev/null); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG || continue
        echo "$w"
        return 0
    done
    return 1
}
questions=0
answer() {
    local what=$1 w
    shift
    wait_until 120 "question \"$what\"" question >/dev/null
    # Given a moment to take the keyboard and paint.
    sleep 1
    w=$(question) || fail "question \"$what\" went away"
    questions=$((questions + 1))
    import -window root "$work/question-$questions.png" 2>/dev/null || true
    xdotool windowfocus "$w"
    sleep 0.5
    xdotool key Return
    wait_until 120 "answer to \"$what\"" "$@"
    echo "   answered \"$what\""
}
last_version() {
    python3 - "$work/service.db" "$1" <<'PY'
import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute("SELECT last_version FROM users WHERE username = ?", (sys.argv[2],)).fetchone()
print(row[0] if row and row[0] else "")
PY
}

# self_update ROUND FOLDER USER PASSWORD: the older client installed in FOLDER (a Windows path)
# and logging in as USER updates itself to the newer one.
self_update() {
    local round=$1 folder=$2 user=$3 password=$4 install said
    step "Round $round: client $version in \"$folder\""
    install=$(winepath -u "$folder")
    mkdir -p "$install"
    cp -r "$stage"/. "$install/"
    said=$(wine "$folder\\daubmate.exe" --version 2>/dev/null | tr -d '\r')
    [[ $said == *" $version"* ]] || fail "the installed client says \"$said\", not $version"
    wine reg add "$key" /v Daubmate /t REG_SZ /d "$user;$password;" /f >/dev/null 2>&1
    # Signed again for each round: a serial the client has already acted on would be refused.
    "$sign" sign "$work/update.key" "$work/Daubmate.INF" "$work/data/update/Daubmate.INF" --serial "$round" >/dev/null

    step "Round $round: it finds $new_version, downloads it and hands over to the updater"
    # Started from another folder: the client must find its own.
    (cd "$WINEPREFIX/drive_c" && exec wine "$folder\\daubmate.exe") >"$work/client-$round.log" 2>&1 &
    client=$!
    pids+=("$client")
    # Both files wait beside the running client's as NAME_new before the second question comes.
    downloaded() { [[ -f $install/daubmate.exe_new && -f $install/${dll}_new ]]; }
    client_ended() { ! kill -0 "$client" 2>/dev/null; }
    answer "Download update files ?" downloaded
    answer "Shutdown application to update executable files ?" client_ended

    step "Round $round: the updater replaces daubmate.exe and $dll, the new client logs in as $new_version"
    logged_in_as_new() { [[ $(last_version "$user") == "$new_version" ]]; }
    wait_until 180 "log-in of the restarted client $new_version" logged_in_as_new
    cmp -s "$install/daubmate.exe" "$work/data/update/daubmate.exe" || fail "daubmate.exe was not replaced"
    cmp -s "$install/$dll" "$work/data/update/$dll" || fail "$dll was not replaced"
    leftovers=$(find "$install" -maxdepth 1 \( -name '*_new' -o -name '*.bak' -o -name '.daubmate-update-*' \))
    [[ -z $leftovers ]] || fail "left behind: $leftovers"
    sleep 2
    import -window root "$work/restarted-$round.png" 2>/dev/null || true
    wineserver -k
    wineserver -w 2>/dev/null || true
    said=$(wine "$folder\\daubmate.exe" --version 2>/dev/null | tr -d '\r')
    [[ $said == *" $new_version"* ]] || fail "the installed client says \"$said\", not $new_version"
    echo "   $version -> $new_version: ${said%%$'\n'*}"
}
self_update 1 'C:\Program Files\Daubmate Test' demo demo123
self_update 2 "C:\\users\\$(whoami)\\Zoë Smith\\Daubmate" bingofan daub2026
echo "self-update passed"
