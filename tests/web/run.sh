#!/usr/bin/env bash
# The browser test: needs build/web (scripts/web) and the native build's
# throng (for the report comparison). playwright-core comes from npm into
# THRONG_WEB_CACHE; the browser is Debian's chromium.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cache="${THRONG_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/throng-web}"
playwright_version=1.66.1
modules="$cache/npm-playwright-core-$playwright_version"
if [ ! -d "$modules/node_modules/playwright-core" ]; then
  mkdir -p "$modules"
  npm install --silent --no-audit --no-fund --prefix "$modules" "playwright-core@$playwright_version"
fi
if [ ! -x "${THRONG_NATIVE:-$root/build/release/app/throng}" ]; then
  "$root/scripts/build.sh" "$root/build/release" Release
fi
export NODE_PATH="$modules/node_modules${NODE_PATH:+:$NODE_PATH}"
export THRONG_ROOT="$root"
export THRONG_WEB_SHOTS="${THRONG_WEB_SHOTS:-$root/build/web/shots}"
# ES modules ignore NODE_PATH; a link beside the test finds the package.
ln -sfn "$modules/node_modules" "$root/build/web/node_modules"
cd "$root/build/web"
cp "$root/tests/web/throng.test.mjs" .
exec node --test --test-concurrency=1 --test-reporter=spec throng.test.mjs
