#!/usr/bin/env bash
# Starts the built stack on loopback and the client in front of it; stops what it started when
# the client ends.
set -euo pipefail
cd "$(dirname "$0")/.."
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# The service and the chat server join here as they are built.

build/bin/daubmate "$@"
