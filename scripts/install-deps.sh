#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the running stack need.
# Does nothing when every package is already there.
set -euo pipefail

packages=(
    # toolchain
    cmake ninja-build g++ pkg-config ccache clang libclang-rt-14-dev clang-format
    # libraries
    qt6-base-dev qt6-webengine-dev qt6-svg-dev libqt6svg6 libpugixml-dev libmspack-dev libsqlite3-dev
    libcpp-httplib-dev libssl-dev libsodium-dev libsecret-1-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # the running stack and screenshots
    ngircd xvfb xauth xdotool imagemagick trayer fonts-dejavu-core dbus-x11
    # the test CA of the HTTPS tests
    openssl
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
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
