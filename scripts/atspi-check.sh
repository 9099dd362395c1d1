#!/usr/bin/env bash
# The built client read through AT-SPI as a screen reader reads it, and its main tasks done with
# the keyboard alone (scripts/atspi_check.py says what it checks). Needs a built tree.
#   scripts/atspi-check.sh [BUILD_DIR]          default build
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# A session bus of its own, on which the accessibility bus is started and found.
exec dbus-run-session -- /usr/bin/python3 scripts/atspi_check.py "${1:-build}"
