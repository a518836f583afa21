#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# Runs COMMAND as root in a brand-new minimal Debian RELEASE: mmdebstrap's minbase with the
# release's -updates and -security suites, so no make, compiler, git or sudo. It runs in a clone
# of HEAD at /root/averaging, with each FILE given by --with in /root, and fails when COMMAND
# fails. What COMMAND leaves in /root/out is copied to build/fresh-debian/RELEASE-out.
# The folder AVERAGING_ARCHIVE_FILES names, if set, goes along as /root/archive-files.
# The system is made once and cached as a tarball in build/fresh-debian; each call unpacks a copy
# of its own and removes it after.
# A script because mmdebstrap only makes the system: this one runs a command in a copy of it,
# with /proc, /dev and /sys mounted for that command alone, and removes the copy again.
# Usage: scripts/fresh-debian.sh [--with FILE]... RELEASE COMMAND [ARGUMENT...]
set -euo pipefail
cd "$(dirname "$0")/.."
files=()
while [[ ${1-} == --with ]]; do
  files+=("$2")
  shift 2
done
suite=$1
shift
work=$(realpath -m build/fresh-debian)
cache=$work/$suite-minbase.tar.gz

# Removes DIR, refusing while anything is mounted at or below it, never crossing file systems.
remove_tree() {
  local mounted
  # The mount points in /proc/self/mounts (its second field) that are DIR or lie below it.
  mounted=$(awk -v dir="$1" '$2 == dir || substr($2, 1, length(dir) + 1) == dir "/"' \
    /proc/self/mounts)
  if [[ -n $mounted ]]; then
    echo "refusing to remove $1: something is still mounted in it" >&2
    return 1
  fi
  rm -rf --one-file-system "$1"
}

# The archive that this machine's apt sources name for the suite, with SUFFIX ("" or -security),
# else the one they name for this machine's own release with SUFFIX, which serves the others too.
archive_of() {
  local suffix=$1 own
  own=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  apt-get indextargets --no-release-info 'Identifier: Packages' --format '$(RELEASE) $(REPO_URI)' |
    awk -v want="$suite$suffix" -v own="$own$suffix" '
      $1 == want && found == "" { found = $2 }
      $1 == own && fallback == "" { fallback = $2 }
      END { print found != "" ? found : fallback }'
}

if [[ ! -f $cache ]]; then
  scripts/install-deps.sh mmdebstrap
  mirror=$(archive_of "")
  security=$(archive_of -security)
  if [[ -z $mirror || -z $security ]]; then
    echo "no apt source names Debian's archives for $suite and $suite-security" >&2
    exit 1
  fi
  echo "Building a minimal Debian $suite from $mirror and $security (cached in $cache)"
  mkdir -p "$work"
  log=$work/$suite-mmdebstrap.log
  # Testing's Release file goes stale on a mirror, a known state of testing, not a fault of the
  # package: there, inside this system only, apt does not enforce its Valid-Until.
  testing_options=()
  if [[ $suite == forky ]]; then
    testing_options=(--aptopt='Acquire::Check-Valid-Until "false"')
  fi
  # In a mount namespace of its own, so that what it mounts vanishes; its work beside the cache.
  if ! TMPDIR=$work unshare --mount --propagation private mmdebstrap --mode=root \
       --variant=minbase "${testing_options[@]}" "$suite" "$work/$suite-partial.tar.gz" \
       "deb $mirror $suite main" "deb $mirror $suite-updates main" \
       "deb $security $suite-security main" >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    exit 1
  fi
  mv "$work/$suite-partial.tar.gz" "$cache"
fi

root=$(mktemp -d "$work/system.XXXXXX")
trap 'remove_tree "$root"' EXIT
tar -C "$root" -xzf "$cache"
chmod 755 "$root"  # its /, which the system's other users (apt's _apt) must traverse
git clone -q "$PWD" "$root/root/averaging"
if [[ ${#files[@]} -gt 0 ]]; then
  cp -- "${files[@]}" "$root/root/"
fi
environment=(HOME=/root TERM=dumb LANG=C.UTF-8 "CI=${CI-}")
if [[ -n ${AVERAGING_ARCHIVE_FILES-} ]]; then
  cp -r -- "$AVERAGING_ARCHIVE_FILES" "$root/root/archive-files"
  environment+=(AVERAGING_ARCHIVE_FILES=/root/archive-files)
fi
# So that apt reaches the archive by name. Removed first: a link there would lead outside.
rm -f "$root/etc/resolv.conf"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

# /proc, /dev and /sys exist in the system only within this mount namespace, and vanish with it.
unshare --mount --propagation private \
  scripts/enter-system.sh "$root" "${environment[@]}" -- "$@"
rm -rf "$work/$suite-out"
if [[ -d $root/root/out ]]; then
  cp -r "$root/root/out" "$work/$suite-out"
fi
