#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# `make test-arch` for each ARCH, in a bare Debian RELEASE of its own, so that no foreign package
# touches this machine. arm64's package is cross-built there too, and installed on another bare
# system, where its man page shows and its program keeps the report contract under qemu.
# An architecture whose packages the archive cannot serve is reported as skipped, with apt's
# line; arm64 never may be.
# A script because each architecture needs bare systems of its own, which fresh-debian.sh makes.
# Usage: scripts/check-arches.sh RELEASE ARCH...
set -euo pipefail
cd "$(dirname "$0")/.."
release=$1
shift
mkdir -p build/arches

# Ends the run with the end of ARCH's LOG, unless the archive could not serve ARCH's packages:
# then says ARCH is skipped, with install-deps' line, which gives apt's reason.
skipped_or_failed() {
  local arch=$1 log=$2 reason
  reason=$(grep -m 1 '^install-deps: cannot install' "$log" || true)
  if [[ -z $reason || $arch == arm64 ]]; then
    tail -n 40 "$log" >&2
    echo "$arch: failed" >&2
    exit 1
  fi
  echo "$arch: skipped, ${reason#install-deps: }"
}

for arch in "$@"; do
  log=build/arches/$arch.log
  start=$SECONDS
  echo "== $arch on a bare Debian $release (log: $log)"
  if [[ $arch == arm64 ]]; then
    command=(scripts/bare/arch-package.sh "$arch")
  else
    command=(./make.sh test-arch "ARCH=$arch")
  fi
  if ! scripts/fresh-debian.sh "$release" "${command[@]}" >"$log" 2>&1; then
    skipped_or_failed "$arch" "$log"
    continue
  fi
  grep -E '^-- The tests run|tests passed|^skipped: ' "$log"
  echo "$arch: passed in $((SECONDS - start)) s"
  if [[ $arch != arm64 ]]; then
    continue
  fi
  out=build/fresh-debian/$release-out
  debs=("$out"/averaging_*_"$arch".deb)
  deb=$(basename "${debs[0]}")
  echo "== $deb on a bare Debian $release"
  scripts/fresh-debian.sh --with "$out/$deb" --with "$out/program_tests" --with "$out/emulator" \
    "$release" scripts/bare/installed-arch-package.sh "$arch" "$deb"
done
