#!/usr/bin/env bash
# Fails when a file of the code base (common/, its tests included) includes a header of the
# engine: the code base lies under the engine, and what it needs from above comes through an
# interface it declares itself and the engine installs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](\.\./)*engine/' common \
          --include='*.h' --include='*.cpp' --include='*.c' --include='*.inl' --include='*.inc' \
        || true)
if [ -n "$found" ]; then
  echo "common/ includes engine/ headers:"
  echo "$found"
  exit 1
fi
echo "common/ includes no engine/ header"
