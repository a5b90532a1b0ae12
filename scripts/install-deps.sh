#!/usr/bin/env bash
# Installs the Debian packages listed in packages.txt, but only when one is missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt")
missing=()
for pkg in "${wanted[@]}"; do
    status="$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)"
    [ "$status" = "installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
# sudo resets the environment: the variable goes through env, or a package that asks a
# question would stop a non-root install. Other installs on the machine hold the dpkg lock
# for a while; wait for it instead of failing.
run=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
    run=(sudo "${run[@]}")
fi
apt=(apt-get -o DPkg::Lock::Timeout=600)
"${run[@]}" "${apt[@]}" update
"${run[@]}" "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
