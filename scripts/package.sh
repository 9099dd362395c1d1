#!/usr/bin/env bash
# Builds the Debian packages daubmate_VERSION_ARCH.deb and daubmate-server_VERSION_ARCH.deb into
# build-package/ from the release tree (build-release/, installed under /usr).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
rm -rf build-package
mkdir build-package
cpack --config build-release/CPackConfig.cmake -B "$PWD/build-package" >build-package/cpack.log ||
    { cat build-package/cpack.log >&2; exit 1; }
rm -rf build-package/_CPack_Packages
ls build-package/*.deb
