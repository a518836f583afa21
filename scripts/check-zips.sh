#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# Checks the Windows zips in build/packages as a user meets them: each holds one program, with
# the version in its file properties; each this machine can run (32-bit only where 32-bit programs
# run) is unzipped into an empty folder and run in a brand-new Wine prefix, held to the report
# contract, and served by oneTBB's allocator library (which says so where TBB_VERSION is set).
# A script because each zip needs a folder and a Wine prefix of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
version=$(sed -nE 's/^project\(averaging VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
way=$(scripts/i386-execution.sh)
# Outside the build tree, where no DLL of the builds lies beside the program or in its way.
folder=$(mktemp -d "${TMPDIR:-/tmp}/averaging-windows.XXXXXX")
trap 'rm -rf --one-file-system "$folder"' EXIT
for preset in windows windows64; do
  if [[ $preset == windows ]]; then
    bits=32
  else
    bits=64
  fi
  name=averaging-$version-win$bits
  unpacked=$folder/$bits
  echo "== build/packages/$name.zip"
  entries=$(cmake -E tar tf "build/packages/$name.zip")
  echo "$entries"
  if [[ $(grep -c '\.exe$' <<<"$entries") -ne 1 ]]; then
    echo "$name.zip: not one program" >&2
    exit 1
  fi
  mkdir "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "$repo/build/packages/$name.zip")
  if ! grep -qx "$version" <<<"$(strings -el "$unpacked/$name/averaging.exe")"; then
    echo "$name.zip: averaging.exe carries no version $version" >&2
    exit 1
  fi
  if [[ $bits == 32 && $way != native ]]; then
    echo "$name.zip: one program, version $version; not run, 32-bit programs do not run here"
    continue
  fi
  cmake --build --preset "$preset" --target program_tests >/dev/null
  (
    cd "$unpacked"
    export WINEPREFIX=$unpacked/wineprefix
    AVERAGING_PROGRAM="Z:$unpacked/$name/averaging.exe" \
      "$repo/scripts/wine-run.sh" "$repo/build/$preset/bin/program_tests.exe" \
      --gtest_filter=ProgramTest.EveryRunKeepsTheReportContract
    # oneTBB's banner, on standard error, names the allocator it found.
    TBB_VERSION=1 "$repo/scripts/wine-run.sh" "$unpacked/$name/averaging.exe" \
      >/dev/null 2>"$unpacked/banner.txt"
    if ! grep '^TBBmalloc: VERSION' "$unpacked/banner.txt"; then
      echo "$name.zip: oneTBB does not allocate through tbbmalloc.dll" >&2
      exit 1
    fi
    wineserver --wait  # before the prefix is removed under it
  )
  echo "$name.zip: one program, version $version, run in a brand-new win$bits Wine prefix"
done
