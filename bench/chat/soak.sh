#!/usr/bin/env bash
# Chat restarts under load: N chat sessions of ours on a linked pair of ngircd that check chat
# tokens through PAM (root or password-less sudo); each server is killed and started again
# several times while the sessions reconnect as a user does, by File > Reconnect.
#   bench/chat/soak.sh [BUILD_DIR] [--sessions N] [--restarts K] [--down SECONDS]
# Prints how long presence took to be whole again after each restart, the largest reconnect
# burst a server took, and whether any message was shown as sent without being delivered.
# Not part of ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-release
if [[ $# -gt 0 && $1 != --* ]]; then
    build=$1
    shift
fi
for program in bench_chat_soak bench_chat_soak_client daubmate-server; do
    [[ -x $build/bin/$program ]] || {
        echo "$0: build $program first ($build/bin/$program)" >&2
        exit 1
    }
done
# Every session holds a connection, and every server a descriptor per session.
ulimit -n "$(ulimit -Hn)"
exec "$build/bin/bench_chat_soak" "$@"
