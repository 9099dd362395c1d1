#!/usr/bin/env bash
# The tree, the alert popup and a conversation at scale 1 and 2 and under a dark desktop theme,
# from the built client on a display of its own, into docs/ (or OUTPUT_DIR).
#   scripts/accessibility-screenshots.sh [BUILD_DIR [OUTPUT_DIR]]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
exec dbus-run-session -- /usr/bin/python3 scripts/accessibility_screenshots.py "${1:-build}" "${2:-docs}"
