#!/usr/bin/env bash
# Installs what is missing, builds, and starts Руво-Смета.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh --run
cmake --preset default >/dev/null
cmake --build --preset default --target ruvo-smeta ruvo-smeta-cli

WORKDIR="${RUVO_WORKDIR:-$HOME/.local/share/ruvo-smeta}"
mkdir -p "$WORKDIR"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Start it from a desktop session, or without one: xvfb-run ./run.sh" >&2
  exit 1
fi

exec ./build/default/src/ruvo-smeta --workdir "$WORKDIR" "$@"
