#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# In a bare Debian RELEASE (fresh-debian.sh), with the package DEB, its source package and the
# release's minimal system in /root: autopkgtest installs DEB and runs its tests; hardening-check
# passes on the installed program; piuparts installs, removes and purges it, and finds nothing
# left behind.
# A file of its own so that the commands need no quoting for the shells that start them.
# Usage: scripts/bare/installed-package-checks.sh RELEASE DEB
set -euxo pipefail
release=$1 deb=$2
apt-get update -qq
apt-get install -y -qq --no-install-recommends autopkgtest devscripts piuparts >/dev/null
autopkgtest "../$deb" ../averaging_*.dsc -- null
# No program linked by Debian's amd64 toolchain has control-flow integrity, nor the branch
# protection that Debian 13's hardening-check asks of arm64: those two checks are off.
checks_off=(--nocfprotection)
if grep -q -- --nobranchprotection <<<"$(hardening-check --help)"; then
  checks_off+=(--nobranchprotection)
fi
hardening-check "${checks_off[@]}" /usr/bin/averaging
mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list)
piuparts --basetgz "../$release-minbase.tar.gz" -d "$release" -m "$mirror" "../$deb"
