#!/usr/bin/env bash
# Checks the Debian packages that scripts/package.sh made: the launcher, the AppStream data,
# lintian, the systemd unit, then an install test on the packages unpacked into a throwaway
# root (scripts/package-install-test.sh, in a network namespace of its own so that the
# service can take its configured port 8080 without meeting anything else on this machine),
# and, as root, a real dpkg install on an overlay of this machine (scripts/package-dpkg-test.sh).
#   scripts/check-packages.sh [PACKAGE_DIR]      (default build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}
shopt -s nullglob
client=("$dir"/daubmate_*.deb)
server=("$dir"/daubmate-server_*.deb)
if [[ ${#client[@]} -ne 1 || ${#server[@]} -ne 1 ]]; then
    echo "$0: expected one daubmate_*.deb and one daubmate-server_*.deb in $dir" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "${client[0]}" "$root"
dpkg-deb -x "${server[0]}" "$root"
step() { echo "== $*"; }

step "launcher"
desktop-file-validate "$root/usr/share/applications/daubmate.desktop"

step "AppStream data"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml

step "lintian"
status=0
findings=$(lintian --fail-on error --pedantic "${client[0]}" "${server[0]}" 2>&1) || status=$?
grep -v '^running with root privileges' <<<"$findings" || true
if ((status != 0)); then
    echo "lintian found errors" >&2
    exit 1
fi

step "systemd unit"
# Checked against the unpacked program; any complaint fails the check.
unit=$work/daubmate-server.service
sed "s#/usr/bin/daubmate-server#$root/usr/bin/daubmate-server#" "$root/lib/systemd/system/daubmate-server.service" >"$unit"
complaints=$(systemd-analyze verify --man=no "$unit" 2>&1 || true)
if [[ -n $complaints ]]; then
    echo "$complaints" >&2
    exit 1
fi
systemd-analyze security --offline=yes --threshold=20 "$unit" | tail -1

step "install test"
if [[ $(id -u) -eq 0 ]]; then
    unshare --net bash scripts/package-install-test.sh "$root"
else
    unshare --net --map-root-user bash scripts/package-install-test.sh "$root"
fi
step "dpkg install, maintainer scripts, the chat server through PAM, purge"
if [[ $(id -u) -eq 0 ]]; then
    bash scripts/package-dpkg-test.sh "$dir"
else
    echo "skipped: dpkg needs root (scripts/package-dpkg-test.sh)"
fi
echo "packages checked: ${client[0]} ${server[0]}"
