#!/usr/bin/env bash
# Builds the interface and the desktop host (which embeds the built interface).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_type="${QUORVEL_BUILD_TYPE:-RelWithDebInfo}"

echo "==> Building the interface"
(cd "$root/ui" && npx vite build --logLevel warn)

echo "==> Building the desktop host ($build_type)"
# The window's connect-src lists the cloud addresses the interface was just built with.
cmake -S "$root/host" -B "$root/host/build" -DCMAKE_BUILD_TYPE="$build_type" -DQUORVEL_UI_DIST="$root/ui/dist" \
  -DQUORVEL_API_URL="${VITE_QUORVEL_API_URL:-}" -DQUORVEL_WS_URL="${VITE_QUORVEL_WS_URL:-}" \
  -DQUORVEL_IDENTITY_URL="${VITE_QUORVEL_IDENTITY_URL:-}" -DQUORVEL_REGION="${VITE_QUORVEL_REGION:-}" \
  -DQUORVEL_USER_POOL_ID="${VITE_QUORVEL_USER_POOL_ID:-}" -DQUORVEL_DICTIONARY_URL="${VITE_QUORVEL_DICTIONARY_URL:-}" >/dev/null
cmake --build "$root/host/build" -j"$(nproc)"
