#!/usr/bin/env bash
# Host code checks run by ./test: clang-format over every host source, then
# clang-tidy (host/.clang-tidy) over the foundation sources (core, ipc, app,
# platform). clang-tidy over all sources takes several minutes on two cores; set
# QUORVEL_TIDY=all to include the command modules, QUORVEL_TIDY=off to skip it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root/host"

mapfile -t sources < <(find src bench cmake \( -name '*.cpp' -o -name '*.hpp' \) -type f | sort)
echo "==> clang-format: ${#sources[@]} files"
if ! clang-format --dry-run -Werror "${sources[@]}"; then
  echo "clang-format: the files above differ from host/.clang-format (fix with: cd host && clang-format -i <file>)"
  exit 1
fi

mode="${QUORVEL_TIDY:-foundation}"
[ "$mode" = off ] && exit 0
build="${QUORVEL_HOST_BUILD:-$root/host/build}"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "clang-tidy: $build/compile_commands.json missing (build the host first)"
  exit 1
fi
if [ "$mode" = all ]; then
  mapfile -t tidy < <(find src -name '*.cpp' ! -name '*_test.cpp' ! -path 'src/fuzz/*' | sort)
else
  mapfile -t tidy < <(find src/core src/ipc src/app src/platform -name '*.cpp' ! -name '*_test.cpp' | sort)
fi
echo "==> clang-tidy: ${#tidy[@]} files"
printf '%s\n' "${tidy[@]}" | xargs -P2 -n2 clang-tidy -p "$build" --quiet 2> >(grep -v 'warnings generated' >&2)
