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
# The package's published sha512 (the registry's "integrity" for this version, in hex). What is
# unpacked is checked against it, so that a download through a proxy whose certificate this
# machine does not trust still brings exactly this code or nothing. The package has no
# dependencies of its own.
sha512="87b425b7a9b8444a76e6abc876f6c3b55983e0ba955dfa51c61391bfd2f48f3113334e69e1fb8f27774acae4974310d26d79e64bbf470208bde7cf65192a4b92"
if [ ! -f "$pw/node_modules/playwright-core/package.json" ] ||
   ! grep -q "\"version\": \"$version\"" "$pw/node_modules/playwright-core/package.json"; then
  rm -rf "$pw"
  mkdir -p "$pw/download" "$pw/node_modules"
  pack() {
    npm pack "playwright-core@$version" --pack-destination "$pw/download" --loglevel=error \
      "$@" >/dev/null 2>"$pw/npm.err"
  }
  if ! pack; then
    if grep -qi "cert" "$pw/npm.err"; then
      echo "npm: the registry's certificate is not trusted here; fetching without TLS" \
           "verification, the package is checked by its published sha512" >&2
      pack --strict-ssl=false || { cat "$pw/npm.err" >&2; exit 1; }
    else
      cat "$pw/npm.err" >&2
      exit 1
    fi
  fi
  tgz="$pw/download/playwright-core-$version.tgz"
  got="$(sha512sum "$tgz" | cut -d' ' -f1)"
  if [ "$got" != "$sha512" ]; then
    echo "$tgz: its sha512 is not the published one; not used" >&2
    exit 1
  fi
  tar -xzf "$tgz" -C "$pw/download"
  mv "$pw/download/package" "$pw/node_modules/playwright-core"
fi
chrome="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$chrome" ]; then
  echo "no chromium on PATH" >&2
  exit 1
fi
export QELVO_PLAYWRIGHT="$pw/node_modules/playwright-core"
export QELVO_CHROMIUM="$chrome"
exec node "$here/browser_test.cjs" "$binary" "$here/../../examples" "$shot"
