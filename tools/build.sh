#!/usr/bin/env bash
# Builds the interface and the desktop host (which embeds the built interface).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_type="${QUORVEL_BUILD_TYPE:-RelWithDebInfo}"

echo "==> Building the interface"
(cd "$root/ui" && npx vite build --logLevel warn)

echo "==> Building the desktop host ($build_type)"
cmake -S "$root/host" -B "$root/host/build" -DCMAKE_BUILD_TYPE="$build_type" -DQUORVEL_UI_DIST="$root/ui/dist" >/dev/null
cmake --build "$root/host/build" -j"$(nproc)"
