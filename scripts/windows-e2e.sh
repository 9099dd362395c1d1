#!/usr/bin/env bash
# The Windows client end to end under Wine (scripts/windows_e2e.py says what it checks): builds
# the signed installer and the Linux reference service it talks to, then installs, uses and
# uninstalls the client in a new Wine prefix on a display of its own. Fails on the first step
# that is not as expected.
#   scripts/windows-e2e.sh [OUTPUT_DIR]    screenshots (default build-win32/e2e)
# Signed with a test certificate unless DAUBMATE_CODESIGN_CERT etc. are set (package-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/install-windows-tools.sh
[[ -f build/build.ninja ]] || cmake --preset debug >/dev/null
cmake --build build --target daubmate-server
bash scripts/package-windows.sh
ca=${DAUBMATE_CODESIGN_CA:-}
if [[ -z $ca ]]; then
    [[ -n ${DAUBMATE_CODESIGN_CERT:-} ]] && ca=/etc/ssl/certs/ca-certificates.crt || ca=build-win32/codesign/ca.pem
fi
version=$(sed -n 's/^project(Daubmate VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
exec python3 scripts/windows_e2e.py "build-win32/package/daubmate-setup-$version.exe" build/bin/daubmate-server \
    "${1:-build-win32/e2e}" "$ca"
