#!/usr/bin/env bash
# Formats the tree: the C++ with clang-format (.clang-format), the page's script, its tests and
# the Node scripts with Prettier (scripts/format-js.mjs).
#   scripts/format.sh          rewrites what is not formatted
#   scripts/format.sh --check  names what is not formatted and fails
set -uo pipefail
cd "$(dirname "$0")/.."

mapfile -t cxx < <(git ls-files 'host/*.cpp' 'host/*.hpp' 'host/*.h' 'host/*.c' 'bench/*.cpp')
status=0
if [[ "${1:-}" == "--check" ]]; then
  clang-format --dry-run -Werror "${cxx[@]}" || status=1
  node scripts/format-js.mjs --check || status=1
else
  clang-format -i "${cxx[@]}" || status=1
  node scripts/format-js.mjs || status=1
fi
exit $status
