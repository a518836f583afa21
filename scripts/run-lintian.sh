#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# Runs lintian on CHANGES, pedantic, and fails on any tag but those that this release's lintian
# disagrees on with the others': packaging/lintian/RELEASE.tags lists them, and says why. A
# lintian that does not know debian/control's Standards-Version, being older than it, says
# newer-standards-version, which is suppressed there alone.
# A script because the tags to suppress depend on the release and on its lintian's own data.
# Usage: scripts/run-lintian.sh CHANGES
set -euo pipefail
cd "$(dirname "$0")/.."
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
options=(--pedantic --display-info --fail-on 'error,warning,info,pedantic')
if [[ -f packaging/lintian/$release.tags ]]; then
  options+=(--suppress-tags-from-file "packaging/lintian/$release.tags")
fi
standards=$(sed -n 's/^Standards-Version: //p' debian/control)
if ! grep -qsF "\"$standards.0\"" /usr/share/lintian/data/debian-policy/releases.json; then
  echo "lintian: this lintian does not know Standards-Version $standards, newer than it knows"
  options+=(--suppress-tags newer-standards-version)
fi
lintian "${options[@]}" "$1"
