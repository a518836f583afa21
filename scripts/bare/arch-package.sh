#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# In a bare Debian (fresh-debian.sh): the suite for ARCH, then ARCH's package cross-built. The
# package, the end-to-end tests and the name of the emulator that ran them go to /root/out, for
# installed-arch-package.sh.
# A file of its own so that the commands need no quoting for the shells that start them.
# Usage: scripts/bare/arch-package.sh ARCH
set -euxo pipefail
arch=$1
./make.sh test-arch "ARCH=$arch"
./make.sh package "ARCH=$arch"
mkdir -p ../out
cp build/packages/averaging_*_"$arch".deb "build/$arch/tests/program_tests" ../out/
sed -n 's/^AVERAGING_EMULATOR:INTERNAL=//p' "build/$arch/CMakeCache.txt" >../out/emulator
