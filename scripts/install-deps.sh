#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# Installs the Debian packages given that are missing (NAME:ARCH adds ARCH to dpkg first), or,
# with --build-deps, debian/control's Build-Depends for the profiles and host architecture given
# (apt-get build-dep). With everything there, it needs no network and no root. apt's output is
# shown when it fails, and then one line names what apt could not install, and why.
# A script because apt-get has no way to do nothing, offline and without root, when all is there.
# Usage: scripts/install-deps.sh PACKAGE[:ARCH]...
#        scripts/install-deps.sh --build-deps [-P PROFILE[,...]] [-a ARCH]
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(dpkg --print-architecture)

# Whether PACKAGE (NAME or NAME:ARCH) is installed.
installed() {
  local name=${1%%:*} arch=$native
  if [[ $1 == *:* ]]; then
    arch=${1#*:}
  fi
  grep -qE "^($arch|all) install ok installed$" \
    <<<"$(dpkg-query --show --showformat='${Architecture} ${Status}\n' "$name" 2>/dev/null)"
}

apt_arguments=()
foreign_arches=()
if [[ ${1:-} == --build-deps ]]; then
  shift
  while getopts P:a: option; do
    if [[ $option == a ]]; then
      foreign_arches+=("$OPTARG")
    fi
  done
  if installed build-essential && dpkg-checkbuilddeps "$@" >/dev/null 2>&1; then
    exit 0
  fi
  apt_arguments=(build-dep "$@" ./)
  what="debian/control's build dependencies"
  if [[ $# -gt 0 ]]; then
    what+=" ($*)"
  fi
else
  missing=()
  for package in "$@"; do
    # apt-get would take NAME- for "remove NAME".
    if [[ $package == *- ]]; then
      echo "install-deps: no package is named $package" >&2
      exit 1
    fi
    if installed "$package"; then
      continue
    fi
    missing+=("$package")
    if [[ $package == *:* ]]; then
      foreign_arches+=("${package#*:}")
    fi
  done
  if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
  fi
  apt_arguments=(install "${missing[@]}")
  what=${missing[*]}
fi

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: need root or sudo to install $what" >&2
    exit 1
  fi
  as_root=(sudo)
fi
for arch in "${foreign_arches[@]}"; do
  if [[ $arch != "$native" ]] && ! grep -qx "$arch" <<<"$(dpkg --print-foreign-architectures)"; then
    "${as_root[@]}" dpkg --add-architecture "$arch"
  fi
done

# Another apt or dpkg at work (an unattended upgrade, say) is waited for, up to 5 minutes.
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o Acquire::Retries=3
     -o DPkg::Lock::Timeout=300 -y --no-install-recommends)
echo "Installing $what"
if ! "${apt[@]}" -qq update; then
  echo "install-deps: an index could not be updated; going on without it" >&2
fi
# apt's output is kept, and shown only when it fails: it explains unmet dependencies on standard
# output (at -q, not -qq), and gives its error on standard error.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
if "${apt[@]}" -q "${apt_arguments[@]}" >"$output" 2>&1; then
  exit 0
fi
cat "$output" >&2
# apt names the package it cannot install, or the one whose dependency it cannot.
reason=$(grep -m 1 -E ' Depends: |^E: ' "$output" | sed 's/^ *//' || true)
echo "install-deps: cannot install $what: $reason" >&2
exit 1
