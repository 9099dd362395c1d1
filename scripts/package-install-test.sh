#!/usr/bin/env bash
# The install test of scripts/check-packages.sh, on the packages unpacked at ROOT, in a network
# namespace of its own (its loopback is down at first and nothing else listens there):
#   - every program answers --version with the same version;
#   - the service starts as its systemd unit starts it (ExecStart with the options of
#     /etc/default/daubmate-server and systemd's parts put in by hand) and serves the demo, with
#     the operator's console and the metrics off;
#   - the chat server's PAM check (the command of /etc/pam.d/daubmate-chat) takes the chat token
#     of a log-in, and ngircd takes the configuration snippet;
#   - the client starts offscreen and reaches its running state; under Xvfb it writes its
#     autostart entry, whose icon is installed, and opens its browser window (File > Alert
#     History) in the installed daubmate-browser, found beside its other parts.
#   scripts/package-install-test.sh ROOT
set -euo pipefail
root=$(realpath "$1")
ip link set lo up
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "install test: $*" >&2
    exit 1
}
. "$(dirname "$0")/wait-for.sh"
# http_get PATH: the whole answer of the service on 127.0.0.1:8080, headers included, into
# $work/answer.
http_get() {
    exec 3<>/dev/tcp/127.0.0.1/8080
    printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1:8080\r\n\r\n' "$1" >&3
    cat <&3 >"$work/answer"
    exec 3<&-
}
# answered PATH PATTERN: the answer to PATH holds PATTERN (extended regular expression).
answered() {
    http_get "$1"
    grep -aqE "$2" "$work/answer"
}

echo "-- versions"
client_version=$("$root/usr/bin/daubmate" --version | head -1)
[[ $client_version =~ ^daubmate\ \(Daubmate\)\ ([0-9]+\.[0-9]+\.[0-9]+\.[0-9]+)$ ]] ||
    fail "daubmate --version said: $client_version"
version=${BASH_REMATCH[1]}
parts=usr/libexec/daubmate
for program in usr/bin/daubmate-server usr/bin/daubmate-update-sign $parts/daubmate-updater $parts/daubmate-browser; do
    line=$("$root/$program" --version | head -1)
    [[ $line == "$(basename "$program") (Daubmate) $version" ]] || fail "$program --version said: $line"
done
echo "all at $version"

echo "-- the service, as its unit starts it"
unit=$root/lib/systemd/system/daubmate-server.service
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
options=$(unset DAUBMATE_SERVER_OPTS; . "$root/etc/default/daubmate-server"; echo "$DAUBMATE_SERVER_OPTS")
# What systemd and the package's postinst provide: the state folder, the chat token key among
# the credentials (%d), the options; installed paths lead into ROOT.
mkdir -p "$work/state" "$work/credentials"
(umask 077 && od -An -N32 -tx1 /dev/urandom | tr -d ' \n' >"$work/credentials/chat-token-key")
command=${exec_start//%d/$work/credentials}
command=${command//\/var\/lib\/daubmate/$work/state}
command=${command//\$DAUBMATE_SERVER_OPTS/${options//\/usr\//$root/usr/}}
command=${command/#\/usr\//$root/usr/}
read -ra argv <<<"$command"
setsid "${argv[@]}" --seed demo --hash-cost min >"$work/server.out" 2>"$work/server.err" &
pids+=($!)
wait_for 20 grep -q '^listening on 127.0.0.1:8080$' "$work/server.out" ||
    fail "the service did not start: $(cat "$work/server.out" "$work/server.err")"
answered /demo/101/ 'Lucky Lantern' || fail "no demo site page"
answered /sys/dmt_sponsor.jsp '<sponsors size="12">' || fail "no site directory"
answered /sys/logo/101_logo.gif '^GIF8' || fail "no logo"
answered /help '^HTTP/1.[01] 200' || fail "no help page"
http_get '/sys/dmt_login.jsp?un=demo&pw=demo123&v=1.0.0.1&mac=noMAC'
login=$(<"$work/answer")
login_answer='<login id="([0-9]+)".*IRCPassword="([^"]+)"'
[[ $login =~ $login_answer ]] || fail "log-in refused: $login"
user_id=${BASH_REMATCH[1]}
token=${BASH_REMATCH[2]}
echo "demo pages, logos and a log-in with a chat token"
# The operator's console and the metrics are off as installed.
answered /admin/login '^HTTP/1.[01] 404' || fail "the console answers on the service's port"
answered /metrics '^HTTP/1.[01] 404' || fail "the metrics answer without --metrics-from"
! grep -q console "$work/server.out" || fail "the console is on by default: $(cat "$work/server.out")"
echo "no console and no metrics by default"

echo "-- the chat server's parts"
pam_line=$(grep -E '^auth[[:space:]].*pam_exec\.so' "$root/etc/pam.d/daubmate-chat")
pam_command=${pam_line#*quiet }
pam_command=${pam_command//\/etc\/daubmate\/chat-token-key/$work/credentials/chat-token-key}
read -ra check <<<"${pam_command/#\/usr\//$root/usr/}"
printf '%s\0' "$token" | PAM_USER=$user_id "${check[@]}" || fail "the PAM check refused the service's own token"
if printf '%s\0' "$token" | PAM_USER=$((user_id + 1)) "${check[@]}"; then
    fail "the PAM check took a token for another account"
fi
printf '[Global]\n    Name = install.test\n[Options]\n    IncludeDir = %s\n' "$root/etc/daubmate/ngircd" >"$work/ngircd.conf"
ngircd_settings=$(/usr/sbin/ngircd --configtest -f "$work/ngircd.conf")
for setting in "PAM = yes" "PAMIsOptional = no" "PAMServiceName = daubmate-chat" "MaxNickLength = 31" \
    "Name = #daubmate" "Modes = +PntQV"; do
    grep -q "^ *$setting\$" <<<"$ngircd_settings" || fail "ngircd with the snippet lacks '$setting'"
done
echo "PAM takes the token for its account only; ngircd takes the snippet"

echo "-- the client"
home=$work/home
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
mkdir -p "$XDG_CONFIG_HOME/Velmora" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Daubmate]\nDaubmate=demo;demo123;\n' >"$XDG_CONFIG_HOME/Velmora/Daubmate.conf"
data=$XDG_DATA_HOME/Velmora/Daubmate
unset WAYLAND_DISPLAY

# Offscreen: the start-up logs in and fetches the logos into the user's folder.
QT_QPA_PLATFORM=offscreen setsid "$root/usr/bin/daubmate" >"$work/client.out" 2>&1 &
client=$!
pids+=($client)
wait_for 60 test -s "$data/101_logo.gif" || fail "the client did not reach its running state: $(cat "$work/client.out")"
kill -TERM -- "-$client"
wait "$client" || true
echo "started offscreen, logged in, fetched the logos"

# Under Xvfb, as a user would.
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$work/display" 2>/dev/null &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(<"$work/display")
setsid "$root/usr/bin/daubmate" >"$work/client.out" 2>&1 &
pids+=($!)
main=$(timeout 60 xdotool search --sync --name '^Daubmate - demo$' | head -1) ||
    fail "the client did not log in: $(cat "$work/client.out")"
# A second start brings the running one forward (and says so in a box of its own).
setsid "$root/usr/bin/daubmate" >/dev/null 2>&1 &
second=$!
pids+=($second)
timeout 20 xdotool search --sync --onlyvisible --name '^Daubmate - demo$' >/dev/null ||
    fail "the main window did not come forward"
kill -TERM -- "-$second" 2>/dev/null || true
xdotool windowfocus --sync "$main"
# Options > Start with Windows: the autostart entry starts the installed program with its icon.
xdotool key --delay 200 alt+o w
entry=$XDG_CONFIG_HOME/autostart/Daubmate.desktop
wait_for 10 test -s "$entry" || fail "no autostart entry"
desktop-file-validate "$entry"
icon=$(sed -n 's/^Icon=//p' "$entry")
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ $exec_line == "\"$root/usr/bin/daubmate\"" ]] || fail "the autostart entry starts $exec_line"
compgen -G "$root/usr/share/icons/hicolor/*/apps/$icon.*" >/dev/null || fail "no installed icon '$icon'"
echo "autostart entry with the installed icon '$icon'"

# File > Alert History opens the browser window (modal: it comes last).
xdotool windowfocus --sync "$main"
xdotool key --delay 200 alt+f h
browser=$(timeout 60 xdotool search --sync --onlyvisible --name 'Daubmate Explorer' | head -1) ||
    fail "the browser window did not open: $(cat "$work/client.out")"
shown_by=$(readlink "/proc/$(xdotool getwindowpid "$browser")/exe")
[[ $shown_by == "$root/$parts/daubmate-browser" ]] || fail "the browser window was shown by $shown_by"
echo "the browser window opened, shown by the installed daubmate-browser"
