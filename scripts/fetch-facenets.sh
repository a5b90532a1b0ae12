#!/usr/bin/env bash
# Puts the face networks' weights into model/: the expression and the face recognition network
# of the npm package @vladmandic/face-api 1.7.15 (MIT licence, copied beside them). The package
# comes from the npm registry; its tarball and every file taken from it are checked against the
# checksums below before anything is used. Files already in place with the right checksum are
# left alone, so a second run needs no network.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
model="$root/model"

package="@vladmandic/face-api"
version="1.7.15"
# The registry's integrity value of the tarball (SHA-512, base64).
tarball_sha512="WDMmK3CfNLo8jylWqMoQgf4nIst3M0fzx1dnac96wv/dvMTN4DxC/Pq1DGtduDk1lktCamQ3MIDXFnvrdHTXDw=="
# File in the package, SHA-256, name in model/.
files=(
    "model/face_expression_model-weights_manifest.json 5b349c17c7836da506e03422cd6461c74085d8bb2713ad4114647dc5d28174c8 face_expression_model-weights_manifest.json"
    "model/face_expression_model.bin 9a9840f2cf1f4c7eab95f197512569345c00d2426754d4608b92af30e0300f3d face_expression_model.bin"
    "model/face_recognition_model-weights_manifest.json cbaffa501b0b9275a12b63357a6843e7e30c054e1c9151e1a5f879b26e32986b face_recognition_model-weights_manifest.json"
    "model/face_recognition_model.bin b413e420d6840b2775fba32008db6f3cddb07d485967fb42cfcf379c16a8c589 face_recognition_model.bin"
    "LICENSE 9a3442b79acaf4fbc7c2e07b7e2d8f84af9bb3871bf08a69d80304ab00640e9a face-api-LICENSE"
)

has_sum() { # file sha256
    [ -f "$1" ] && [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$2" ]
}

missing=0
for entry in "${files[@]}"; do
    read -r _ sum name <<<"$entry"
    has_sum "$model/$name" "$sum" || missing=1
done
[ "$missing" -eq 0 ] && exit 0

echo "Fetching the face networks ($package@$version) from the npm registry"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# npm's notices stay quiet, its errors do not: on a fresh machine or in CI they are the only
# word on why the fetch failed.
if ! (cd "$work" && npm pack --loglevel=error "$package@$version" >/dev/null); then
    echo "fetch-facenets: npm could not fetch $package@$version (its error is above); nothing installed" >&2
    exit 1
fi
tarball="$work/vladmandic-face-api-$version.tgz"
if [ ! -f "$tarball" ] || [ "$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)" != "$tarball_sha512" ]; then
    echo "fetch-facenets: the package tarball does not match its checksum; nothing installed" >&2
    exit 1
fi
members=()
for entry in "${files[@]}"; do
    read -r member _ _ <<<"$entry"
    members+=("package/$member")
done
tar -xzf "$tarball" -C "$work" "${members[@]}"
for entry in "${files[@]}"; do
    read -r member sum _ <<<"$entry"
    if ! has_sum "$work/package/$member" "$sum"; then
        echo "fetch-facenets: $member does not match its checksum; nothing installed" >&2
        exit 1
    fi
done
mkdir -p "$model"
for entry in "${files[@]}"; do
    read -r member _ name <<<"$entry"
    install -m 0644 "$work/package/$member" "$model/$name"
done
