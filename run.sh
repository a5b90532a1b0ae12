#!/usr/bin/env bash
# Installs what is missing, builds (Release) into build/ and starts Sorvex with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "$root/build/bin/sorvex" "$@"
