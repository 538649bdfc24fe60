#!/usr/bin/env bash
# The browser build's benchmark beside the desktop's release build (see
# bench/web/README.md): builds both (incrementally), then runs bench.js in
# headless Chromium against a bladewave-server on a fresh SQLite file.
#   bench/web/run.sh [--reps N] [--frames100 F] [--frames10k F] [--json FILE] [--no-draw]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release
web/build-deps.sh
cmake --preset web >/dev/null
cmake --build --preset web
(cd tests/web && [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --silent)
exec node bench/web/bench.js "$@"
