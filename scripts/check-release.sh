#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# The checks of a bare Debian RELEASE, each in a brand-new system of that release: first
# scripts/bare/release-checks.sh (the README's two commands, fault sweeps, packages built and
# judged), then scripts/bare/installed-package-checks.sh on the .deb it made (autopkgtest,
# hardening-check, piuparts). The packages stay in build/bare-RELEASE.
# A script because each check needs bare systems of its release, which fresh-debian.sh makes.
# Usage: scripts/check-release.sh RELEASE
set -euo pipefail
cd "$(dirname "$0")/.."
release=$1
out=build/bare-$release
scripts/fresh-debian.sh "$release" scripts/bare/release-checks.sh "$release"
rm -rf "$out"
mv "build/fresh-debian/$release-out" "$out"

debs=("$out"/averaging_*_"$(dpkg --print-architecture)".deb)
deb=$(basename "${debs[0]}")
echo "== $deb on a bare Debian $release"
dpkg-deb --info "$out/$deb"
dpkg-deb --contents "$out/$deb"
sources=("$out"/averaging_*.dsc "$out"/averaging_*.tar.xz)
scripts/fresh-debian.sh --with "$out/$deb" --with "${sources[0]}" --with "${sources[1]}" \
  --with "build/fresh-debian/$release-minbase.tar.gz" \
  "$release" scripts/bare/installed-package-checks.sh "$release" "$deb"
