#!/usr/bin/env bash
# Installs what is missing, builds, and runs every check: formatters and linters in check mode, the C++
# tests (ctest, which includes the desktop test under Xvfb), the page unit tests and the end-to-end tests.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"

echo "== style"
git -C "$here" ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'bench/*.cpp' \
  | (cd "$here" && xargs -r clang-format --dry-run --Werror)
(cd "$here/ui" && npm run --silent typecheck && npm run --silent lint &&
  npx prettier --check --ignore-path ../.prettierignore ../tests/ui ../tests/e2e)

echo "== C++ tests"
(cd "$here/build" && ctest --output-on-failure -j2 --timeout 300)

echo "== page unit tests"
(cd "$here/ui" && npx vitest run)

echo "== tool tests"
(cd "$here/tools" && node --test --test-concurrency=1 ../tests/tools/)

echo "== end-to-end tests"
(cd "$here/ui" && FARNOOK_BINARY="$here/build/farnook" node --test --test-concurrency=1 "$here"/tests/e2e/*.test.mjs)
