#!/usr/bin/env bash
# Installs what the web build and its tests need and is missing: the Debian
# packages of debian-packages-web.txt, npm when node came without it, and
# the npm packages pinned in web/package-lock.json (into web/node_modules).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh" "$here/debian-packages-web.txt"
if ! command -v npm >/dev/null 2>&1; then
  echo "Installing: npm"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm
fi
web="$here/web"
stamp="$web/node_modules/.package-lock.json"
if [ ! -f "$stamp" ] || [ "$web/package-lock.json" -nt "$stamp" ]; then
  (cd "$web" && npm ci --no-audit --no-fund)
fi
