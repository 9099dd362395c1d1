#!/usr/bin/env bash
# The built client in a Wayland session of Debian's weston (headless, with XWayland): it runs on
# XWayland, and the alert popup of its first poll (a minute after start) slides in at the bottom
# right of the screen; fails when it is anywhere else. Saves a screenshot of the compositor's output.
#   scripts/wayland-popup.sh [OUTPUT.png]                  default docs/wayland-alert-popup.png
#   scripts/wayland-popup.sh --no-xwayland [OUTPUT.png]    a session without XWayland: the client
#                                                          runs on Wayland and says what it loses
# Runs in a network namespace of its own, so that the client's built-in service address
# (127.0.0.1:8080) is free for the service started here; stops what it started.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${DAUBMATE_IN_NAMESPACE:-} != 1 ]]; then
    [[ $(id -u) -eq 0 ]] && unshare=(unshare --net) || unshare=(unshare --net --map-root-user)
    exec env DAUBMATE_IN_NAMESPACE=1 "${unshare[@]}" bash "$0" "$@"
fi
xwayland=1
if [[ ${1:-} == --no-xwayland ]]; then
    xwayland=0
    shift
fi
output=$(realpath -m "${1:-docs/wayland-alert-popup.png}")
ip link set lo up

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
. scripts/wait-for.sh

export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston_args=(--backend=headless-backend.so --use-pixman --width=1024 --height=768 --socket=daubmate-wayland
             --debug "--log=$work/weston.log")
((xwayland)) && weston_args+=(--xwayland)
setsid weston "${weston_args[@]}" >/dev/null 2>&1 &
pids+=($!)
wait_for 20 test -S "$XDG_RUNTIME_DIR/daubmate-wayland" || { cat "$work/weston.log" >&2; exit 1; }
export WAYLAND_DISPLAY=daubmate-wayland XDG_SESSION_TYPE=wayland
unset DISPLAY QT_QPA_PLATFORM
if ((xwayland)); then
    wait_for 20 grep -q 'xserver listening on display' "$work/weston.log"
    DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -1)
    export DISPLAY
fi

# The service on the client's address, with the demo data and its alerts.
setsid build/bin/daubmate-server --db "$work/daubmate.db" --data-dir server/data --seed demo --hash-cost min \
    >"$work/server.out" 2>/dev/null &
pids+=($!)
wait_for 20 grep -q '^listening on' "$work/server.out"

# A user with a stored log-in and no keyring.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
mkdir -p "$XDG_CONFIG_HOME/Velmora"
printf '[Daubmate]\nDaubmate=demo;demo123;\n' >"$XDG_CONFIG_HOME/Velmora/Daubmate.conf"
setsid build/bin/daubmate >"$work/client.out" 2>&1 &
pids+=($!)
wait_for 60 test -s "$XDG_DATA_HOME/Velmora/Daubmate/101_logo.gif" || { cat "$work/client.out" >&2; exit 1; }

echo "client started; its first poll comes a minute later"
if ((xwayland)); then
    # The popup: the visible window that ends 20 pixels from the right edge of the screen.
    eval "$(xdotool getdisplaygeometry --shell)"
    screen_width=$WIDTH
    screen_height=$HEIGHT
    popup_at() {
        local window
        for window in $(xdotool search --onlyvisible --name ''); do
            eval "$(xdotool getwindowgeometry --shell "$window")"
            if ((X + WIDTH == screen_width - 20 && Y + HEIGHT == screen_height && WIDTH < 400)); then
                popup="${X},${Y} ${WIDTH} x ${HEIGHT}"
                return
            fi
        done
        return 1
    }
    wait_for 90 popup_at || { echo "no popup at the bottom right of the screen" >&2; exit 1; }
    sleep 1 # its painting
    echo "popup at $popup: its bottom right corner 20 pixels left of the screen's ($screen_width x $screen_height)"
else
    sleep 64
fi
grep -v '^QStandardPaths' "$work/client.out" || true
# The client says it cannot place its windows exactly when it runs on Wayland itself.
if grep -q 'offers no XWayland' "$work/client.out"; then
    ((!xwayland)) || { echo "the client did not take XWayland" >&2; exit 1; }
else
    ((xwayland)) || { echo "the client did not say what it loses without XWayland" >&2; exit 1; }
fi
(cd "$work" && weston-screenshooter)
mv "$work"/wayland-screenshot-*.png "$output"
echo "screenshot: $output"
