#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the running stack need.
# Does nothing when every package is already there.
set -euo pipefail

packages=(
    # toolchain
    cmake ninja-build g++ pkg-config ccache clang libclang-rt-14-dev clang-format
    # libraries
    qt6-base-dev qt6-webengine-dev qt6-svg-dev libqt6svg6 libpugixml-dev libmspack-dev libsqlite3-dev
    libcpp-httplib-dev libssl-dev libsodium-dev libsecret-1-dev libpq-dev
    # tests and benchmarks (Qt's private headers switch accessibility on in the offscreen tests;
    # valgrind counts instructions, python3-xlib watches for the first paint)
    libgtest-dev libgmock-dev libbenchmark-dev qt6-base-private-dev valgrind python3-xlib
    # the running stack and screenshots
    ngircd xvfb xauth xdotool imagemagick trayer fonts-dejavu-core dbus-x11
    # a desktop with a taskbar and no notification area (the client's desktop tests), xprop
    fluxbox x11-utils
    # the client read as a screen reader reads it (scripts/atspi-check.sh), and a desktop dark theme
    at-spi2-core python3-pyatspi adwaita-qt6
    # the test CA of the HTTPS tests
    openssl
    # a second chat server the chat tests run against (they start it themselves)
    inspircd
    # the cluster: shared database and load balancer (tests and scripts start their own)
    postgresql haproxy
    # the documented front of the service on an open network (its tests start their own)
    nginx-light
    # the application icon's PNG sizes, the Debian packages and their checks
    librsvg2-bin dpkg-dev lintian desktop-file-utils appstream iproute2
    # the client under a Wayland compositor (scripts/wayland-popup.sh)
    weston xwayland qt6-wayland
    # the operator's console in a real browser, and a real Prometheus scraping /metrics
    chromium chromium-driver python3-selenium prometheus
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive

# Packages of servers start them as system services when installed. Ours are started by the
# scripts and tests on ports of their choosing, so no system service may run or hold a port:
# the install runs under a policy that forbids starts (unless the machine has a policy of its
# own), and the service is switched off for later boots.
policy=/usr/sbin/policy-rc.d
if [[ ! -e $policy ]]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
    "${sudo[@]}" chmod 755 "$policy"
    trap '"${sudo[@]}" rm -f "$policy"' EXIT
fi
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
for service in ngircd inspircd haproxy postgresql nginx prometheus; do
    if [[ " ${missing[*]} " == *" $service"[\ -]* ]]; then
        if [[ -d /run/systemd/system ]]; then
            "${sudo[@]}" systemctl disable --now "$service.service" >/dev/null 2>&1 || true
        else
            "${sudo[@]}" update-rc.d "$service" disable >/dev/null 2>&1 || true
            "${sudo[@]}" invoke-rc.d "$service" stop >/dev/null 2>&1 || true
        fi
    fi
done
# The postgresql package also makes a "main" cluster for port 5432; it starts with the system
# service, which is off now. Stop it in case a policy of the machine's own let it start.
if [[ " ${missing[*]} " == *" postgresql "* ]] && command -v pg_lsclusters >/dev/null; then
    pg_lsclusters --no-header 2>/dev/null | while read -r version cluster _; do
        "${sudo[@]}" pg_ctlcluster "$version" "$cluster" stop >/dev/null 2>&1 || true
    done
fi
