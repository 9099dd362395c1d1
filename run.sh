#!/usr/bin/env bash
# Builds Daubmate and starts the whole stack on this machine.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/build.sh
exec bash scripts/start-stack.sh "$@"
