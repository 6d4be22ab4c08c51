#!/usr/bin/env bash
# Installs the icons and fonts the editor carries (resources/package.json, pinned by its lock
# file) when they are missing or older than the lock file.
set -euo pipefail
cd "$(dirname "$0")/../resources"
stamp=node_modules/.package-lock.json
if [ -f "$stamp" ] && [ "$stamp" -nt package-lock.json ]; then exit 0; fi
npm ci --no-audit --no-fund --ignore-scripts --loglevel=error
