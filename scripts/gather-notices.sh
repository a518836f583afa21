#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# Writes DEST/NAME.txt: the licences and notices of a file that a zip redistributes (NAME, a
# DLL) or of what is linked into it statically, from where that code came from. That is either
# a file a Debian package installed (its copyright file, and each licence in
# /usr/share/common-licenses that it refers to), or a source tree (its LICENSE*,
# third-party-programs*, debian/copyright, and the project's changes to it,
# debian/patches/averaging-*.patch). Nothing is retyped; an origin with no notice fails.
# A script because no Debian tool gathers the notices of files it did not package itself.
# Usage: scripts/gather-notices.sh DEST NAME=ORIGIN...   (a NAME may be given several origins)
set -euo pipefail
dest=$1
shift
mkdir -p "$dest"
rm -f "$dest"/*.txt

# Appends FILE to NAME's notice, under a heading that says where it came from.
append() {
  local name=$1 file=$2 heading=$3
  printf '==== %s\n\n%s\n\n' "$heading" "$(cat "$file")" >>"$dest/$name.txt"
}

# NAME's notices from the source tree ORIGIN.
from_source_tree() {
  local name=$1 origin=$2 file found=0
  for file in "$origin"/LICENSE* "$origin"/third-party-programs* "$origin/debian/copyright" \
              "$origin"/debian/patches/averaging-*.patch; do
    if [[ -f $file ]]; then
      append "$name" "$file" "${file#"$origin"/}, of the source $name is built from"
      found=1
    fi
  done
  if [[ $found -eq 0 ]]; then
    echo "$origin: no licence file in it" >&2
    exit 1
  fi
}

# NAME's notices from the Debian package that installed the file ORIGIN.
from_debian_package() {
  local name=$1 origin=$2 package version copyright licence
  package=$(dpkg -S "$(realpath "$origin")" 2>/dev/null | sed -n '1s/: .*//p' || true)
  if [[ -z $package ]]; then
    echo "$origin: no Debian package owns it" >&2
    exit 1
  fi
  version=$(dpkg-query --show --showformat='${Version}' "$package")
  copyright=/usr/share/doc/${package%%:*}/copyright
  if [[ ! -f $copyright ]]; then
    echo "$package: no $copyright" >&2
    exit 1
  fi
  append "$name" "$copyright" \
    "$(basename "$origin"): Debian package ${package%%:*} $version, $copyright"
  while read -r licence; do
    if [[ ! -f $licence ]]; then
      echo "$package refers to $licence, which is missing" >&2
      exit 1
    fi
    append "$name" "$licence" "$licence (to which $copyright refers)"
  done < <(grep -oE '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' "$copyright" | sort -u)
}

for pair in "$@"; do
  name=${pair%%=*}
  origin=${pair#*=}
  if [[ -d $origin ]]; then
    from_source_tree "$name" "$origin"
  else
    from_debian_package "$name" "$origin"
  fi
done
