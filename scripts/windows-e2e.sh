#!/usr/bin/env bash
# The Windows client end to end under Wine (scripts/windows_e2e.py says what it checks): builds
# the signed installer and the Linux reference service it talks to, then installs, uses and
# uninstalls the client in a new Wine prefix on a display of its own. Fails on the first step
# that is not as expected.
#   scripts/windows-e2e.sh [OUTPUT_DIR]    screenshots (default build-win32/e2e)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/install-windows-tools.sh
[[ -f build/build.ninja ]] || cmake --preset debug >/dev/null
cmake --build build --target daubmate-server
bash scripts/package-windows.sh
version=$(sed -n 's/^project(Daubmate VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
exec python3 scripts/windows_e2e.py "build-win32/package/daubmate-setup-$version.exe" build/bin/daubmate-server \
    "${1:-build-win32/e2e}"
