#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# Unpacks the source of exactly the installed oneTBB version, Debian revision included, into DEST
# (default build/onetbb/source), as dpkg-source unpacks a "3.0 (quilt)" package, but for its
# patches: onetbb/build.sh applies those with quilt. DEST is kept while it holds that version and
# replaced when Debian ships another.
# The files come by the URIs and SHA-256 sums of the signed Sources index. A file the archive
# answers 404 for is taken from the folder AVERAGING_ARCHIVE_FILES names, and only when its
# SHA-256 is the index's.
# A script because apt-get source needs deb-src lines that the system may lack, and a .dsc that
# the archive does not serve for every release. Its apt state is private, so the system's own is
# left alone.
# Exit status: 0 when DEST holds the source; 2 when the archive does not serve a file and no
# local copy has it (apt's line is shown); 1 on any other failure.
# Usage: onetbb/fetch-source.sh [DEST]
set -euo pipefail
cd "$(dirname "$0")/.."
dest=$(realpath -m "${1:-build/onetbb/source}")

scripts/install-deps.sh dpkg-dev libtbb-dev
version=$(dpkg-query --show --showformat='${Version}' "libtbb-dev:$(dpkg --print-architecture)")
if [[ -f $dest/CMakeLists.txt && $(cat "$dest.version" 2>/dev/null) == "$version" ]]; then
  exit 0
fi

state=$(realpath -m build/onetbb/apt)
work=$state/work
rm -rf --one-file-system "$state/sourceparts" "$work"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/sourceparts" "$work/tree"
apt_private=(-o APT::Sandbox::User=root -o Dir::Etc::SourceList=/dev/null
             -o Dir::Etc::SourceParts="$state/sourceparts"
             -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache")
# The system's own archives, asked for source packages instead of binary ones.
apt-get indextargets --no-release-info 'Identifier: Packages' \
  --format 'deb-src $(REPO_URI) $(RELEASE) $(COMPONENT)' | sort -u >"$state/sourceparts/src.list"
apt-get "${apt_private[@]}" update -qq

# Copies NAME, which the archive answered 404 for, from AVERAGING_ARCHIVE_FILES, if its SHA-256
# is WANTED, the index's.
take_local_copy() {
  local name=$1 wanted=$2
  local copy=${AVERAGING_ARCHIVE_FILES:-}/$name
  if [[ -z ${AVERAGING_ARCHIVE_FILES:-} || ! -f $copy ]]; then
    echo "oneTBB $version: the archive does not serve $name, and no local copy of it is given" >&2
    exit 2
  fi
  local found
  found=$(sha256sum "$copy" | cut -d ' ' -f 1)
  if [[ $found != "$wanted" ]]; then
    echo "$copy: refused, its SHA-256 is $found where the index lists $wanted" >&2
    exit 1
  fi
  cp "$copy" "$work/$name"
  echo "oneTBB $version: $name taken from $AVERAGING_ARCHIVE_FILES, its SHA-256 the index's"
}

# A line a file: 'URI' NAME SIZE SHA256:HASH. Where the index has no such package, apt says so.
files=$(apt-get "${apt_private[@]}" source --print-uris -qq "onetbb=$version")
while read -r quoted_uri name _ hash; do
  if [[ $name == *.dsc ]]; then
    continue  # the tarballs are checked against the index itself
  fi
  uri=$(echo "$quoted_uri" | tr -d "'")
  if /usr/lib/apt/apt-helper -o APT::Sandbox::User=root download-file "$uri" \
       "$work/$name" "$hash" >"$work/apt.log" 2>&1; then
    continue
  fi
  grep '^E: ' "$work/apt.log" >&2 || cat "$work/apt.log" >&2
  if ! grep -q ' 404 ' "$work/apt.log"; then
    exit 1
  fi
  take_local_copy "$name" "${hash#SHA256:}"
done <<<"$files"

tree=$work/tree
orig=("$work"/onetbb_*.orig.tar.*)
debian=("$work"/onetbb_*.debian.tar.*)
tar -xf "${orig[0]}" -C "$tree" --strip-components=1
tar -xf "${debian[0]}" -C "$tree"
mkdir -p "$(dirname "$dest")"
rm -rf --one-file-system "$dest"
mv "$tree" "$dest"
echo "$version" >"$dest.version"
echo "oneTBB $version source in $dest"
