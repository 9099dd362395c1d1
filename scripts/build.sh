#!/usr/bin/env bash
# Configures (once) and builds the debug tree into build/ incrementally.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [[ ! -f build/build.ninja ]]; then
    cmake --preset debug >/dev/null
fi
cmake --build --preset debug "$@"
