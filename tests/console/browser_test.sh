#!/usr/bin/env bash
# The console in a real browser: installs playwright-core from the npm registry into the build
# tree once, then drives Debian's Chromium headless against a console over three headless
# instances (browser_test.cjs).
#   browser_test.sh QELVO_PILOT BUILD_DIR [SCREENSHOT]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
binary="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
build="$(cd "$2" && pwd)"
shot="${3:-$build/console-screenshot.png}"
pw="$build/playwright"
version="1.61.1"  # the newest that still runs on Debian 12's Node.js 18
if [ ! -f "$pw/node_modules/playwright-core/package.json" ] ||
   ! grep -q "\"version\": \"$version\"" "$pw/node_modules/playwright-core/package.json"; then
  mkdir -p "$pw"
  npm install --prefix "$pw" --no-audit --no-fund --no-save --loglevel=error \
    "playwright-core@$version" >/dev/null
fi
chrome="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$chrome" ]; then
  echo "no chromium on PATH" >&2
  exit 1
fi
export QELVO_PLAYWRIGHT="$pw/node_modules/playwright-core"
export QELVO_CHROMIUM="$chrome"
exec node "$here/browser_test.cjs" "$binary" "$here/../../examples" "$shot"
