#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# Builds the installed oneTBB version from Debian's source package into build/onetbb/NAME/install,
# with the project's patches for that version. With --headers-only it patches a copy of the
# installed headers instead, in build/onetbb/NAME/source/include, and builds nothing.
# The patches are those of onetbb/patches/YEAR, the newest series not newer than the installed
# version, in the order of that folder's series file. quilt applies Debian's own series, then
# these as averaging-*.patch, as a distributor would.
# --own-tests also builds and runs oneTBB's own tests of what the patches touch.
# A build is kept until the installed version (Debian revision included), the arguments, this
# script or a patch changes.
# A script because each build fetches, copies, patches, configures and tests oneTBB's source in
# an order that no one tool follows.
# Usage: onetbb/build.sh NAME [--headers-only | [--own-tests] CMAKE_ARGUMENT...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(realpath -m "build/onetbb/$1")
log=$root.log
shift
mode=library
if [[ ${1-} == --headers-only ]]; then
  mode=headers
  shift
fi
own_tests=()
if [[ ${1-} == --own-tests ]]; then
  own_tests=(test_parallel_for_each conformance_parallel_for_each
             test_global_control conformance_global_control
             test_task_arena conformance_task_arena
             test_eh_algorithms test_eh_thread)
  shift
fi

scripts/install-deps.sh quilt libtbb-dev
version=$(dpkg-query --show --showformat='${Version}' "libtbb-dev:$(dpkg --print-architecture)")
year=${version%%.*}

series=
shopt -s nullglob
for folder in onetbb/patches/*/; do
  first_version=$(basename "$folder")
  if (( first_version <= year )); then
    series=onetbb/patches/$first_version
  fi
done
if [[ -z $series ]]; then
  echo "oneTBB $version is older than every series in onetbb/patches: not built" >&2
  exit 1
fi
if [[ $(basename "$series") != "$year" ]]; then
  echo "oneTBB $version has no patch series of its own: it takes $series's" >&2
fi
patches=()
while read -r name; do
  patches+=("$series/$name")
done < <(grep -v '^#' "$series/series")

stamp=$( {
  echo "oneTBB $version, $mode, own tests: ${own_tests[*]}, CMake: $*"
  cat onetbb/build.sh "$series/series" "${patches[@]}"
} | sha256sum)
if [[ $(cat "$root/stamp" 2>/dev/null) == "$stamp" ]]; then
  exit 0
fi

# Whether PATCH changes files under include/ and nowhere else.
changes_headers_only() {
  local changed
  while read -r changed; do
    if [[ $changed != b/include/* ]]; then
      return 1
    fi
  done < <(sed -n 's/^+++ \([^[:space:]]*\).*/\1/p' "$1")
}

# A copy of its own to patch: the unpacked source is shared by every build.
rm -rf --one-file-system "$root"
mkdir -p "$root/source/include" "$root/source/debian/patches"
if [[ $mode == headers ]]; then
  cp -a /usr/include/oneapi "$root/source/include/"
else
  onetbb/fetch-source.sh
  cp -a build/onetbb/source/. "$root/source"
fi
applied=()
for patch in "${patches[@]}"; do
  if [[ $mode == headers ]] && ! changes_headers_only "$patch"; then
    continue
  fi
  cp "$patch" "$root/source/debian/patches/averaging-${patch##*/}"
  echo "averaging-${patch##*/}" >>"$root/source/debian/patches/series"
  applied+=("$patch")
done

cd "$root/source"
export QUILT_PATCHES=debian/patches
if [[ -s $QUILT_PATCHES/series ]] && ! quilt push -a -q --fuzz=0 >"$log" 2>&1; then
  failed=$(quilt next)
  failed=${failed##*/}
  if [[ $failed == averaging-* ]]; then
    echo "$series/${failed#averaging-} does not apply to oneTBB $version" >&2
  else
    echo "Debian's $failed does not apply to its oneTBB $version (see $log)" >&2
  fi
  exit 1
fi
cd - >/dev/null

if [[ $mode == headers ]]; then
  echo "$stamp" >"$root/stamp"
  echo "oneTBB $version's headers (${root##*/}) in $root/source/include, with: ${applied[*]}"
  exit 0
fi

# Runs one step of the build, its output in the log; on failure shows the log's end and stops.
step() {
  if ! "$@" >>"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "onetbb/build.sh: failed: $*" >&2
    exit 1
  fi
}

jobs=${BUILD_JOBS:-2}
# Not strict: GCC 12 warns on oneTBB's fences, and the strict build makes warnings errors.
step cmake -S "$root/source" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX="$root/install" -DCMAKE_INSTALL_LIBDIR=lib \
  -DCMAKE_PROJECT_INCLUDE="$PWD/cmake/source-path.cmake" \
  -DTBB_TEST=OFF -DTBB_STRICT=OFF -DTBB_EXAMPLES=OFF -DTBB_DISABLE_HWLOC_AUTOMATIC_SEARCH=ON "$@"
step cmake --build "$root/build" -j "$jobs"
if [[ ${#own_tests[@]} -gt 0 ]]; then
  # Configured after the library, so that these tests alone are built.
  step cmake "$root/build" -DTBB_TEST=ON
  step cmake --build "$root/build" -j "$jobs" --target "${own_tests[@]}"
  names=$(printf '%s\n' "${own_tests[@]}" | paste -sd '|')
  step ctest --test-dir "$root/build" -j 2 --output-on-failure --tests-regex "^($names)\$"
  echo "oneTBB's own tests of the patches: $(grep -m 1 'tests passed' "$log")"
fi
step cmake --install "$root/build" --component runtime
step cmake --install "$root/build" --component devel
echo "$stamp" >"$root/stamp"
echo "oneTBB $version (${root##*/}) in $root/install, with: ${applied[*]}"
