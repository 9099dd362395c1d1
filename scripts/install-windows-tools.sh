#!/usr/bin/env bash
# Installs what the 32-bit Windows build needs besides the Linux one: the MinGW-w64 cross
# compilers (posix threads), Wine with its 32-bit part and its fonts (window captions), NSIS and
# osslsigncode, and a deb-src entry of the machine's own Debian suites for the libraries' source
# packages.
# Does nothing when everything is already there.
set -euo pipefail

packages=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-tools
    wine wine32:i386 fonts-wine nsis osslsigncode dpkg-dev autoconf automake libtool xvfb xauth)
sources=/etc/apt/sources.list.d/daubmate-deb-src.sources
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 && -f $sources ]] && exit 0

# The deb-src entry mirrors the deb entries of the machine's own sources.
if [[ ! -f $sources ]]; then
    {
        for f in /etc/apt/sources.list.d/*.sources; do
            [[ $f == "$sources" ]] && continue
            awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)Types:[^\n]*deb/ && /debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
        done
        if [[ -f /etc/apt/sources.list ]]; then
            sed -n 's/^deb \(.*debian.*\)$/Types: deb-src\nURIs: \1\n/p' /etc/apt/sources.list |
                awk '/^URIs:/ { n = split($0, w, " "); printf "URIs: %s\nSuites: %s\nComponents:", w[2], w[3]; for (i = 4; i <= n; i++) printf " %s", w[i]; print ""; next } { print }'
        fi
    } | "${sudo[@]}" tee "$sources" >/dev/null
fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
[[ ${#missing[@]} -eq 0 ]] || "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
