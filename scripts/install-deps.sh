#!/usr/bin/env bash
# Installs the Debian packages listed in packages.txt, but only when one is missing, then the
# face networks' weights (fetch-facenets.sh).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt")
missing=()
# A package counts as there when it is installed or an installed package provides it (node
# from another source brings its own npm, which conflicts with Debian's).
provided="$(dpkg-query -W -f='${db:Status-Status} ${Provides}\n' 2>/dev/null |
    sed -n 's/^installed //p' | tr ',' '\n' | sed 's/ *(.*//; s/^ *//')"
for pkg in "${wanted[@]}"; do
    status="$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)"
    [ "$status" = "installed" ] || grep -qxF "$pkg" <<<"$provided" || missing+=("$pkg")
done
if [ ${#missing[@]} -eq 0 ]; then
    exec "$here/fetch-facenets.sh"
fi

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
exec "$here/fetch-facenets.sh"
