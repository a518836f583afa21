#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# In a bare Debian (fresh-debian.sh), with ARCH's package DEB, the end-to-end tests built for
# ARCH and the file naming their emulator in /root: installs DEB as a user would, shows its man
# page, and holds the installed program to the report contract under that emulator.
# A file of its own so that the commands need no quoting for the shells that start them.
# Usage: scripts/bare/installed-arch-package.sh ARCH DEB
set -euxo pipefail
arch=$1 deb=$2
dpkg --add-architecture "$arch"
apt-get update -qq
apt-get install -y -qq --no-install-recommends qemu-user man-db "../$deb" >/dev/null
grep -q '^EXIT STATUS' <<<"$(man -P cat averaging)"
AVERAGING_PROGRAM=$(command -v averaging) "$(cat ../emulator)" ../program_tests \
  --gtest_filter=ProgramTest.EveryRunKeepsTheReportContract
