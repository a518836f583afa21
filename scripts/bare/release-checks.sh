#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# In a bare Debian RELEASE (fresh-debian.sh): the README's two commands as it writes them, beside
# an apt source that cannot be reached; the report contract under a one-CPU quota; every fault
# sweep; the packages built, without the suite that just ran, and judged; reuse lint; the
# hardening flags of the release build. The packages go to /root/out.
# A file of its own so that the commands need no quoting for the shells that start them.
# Usage: scripts/bare/release-checks.sh RELEASE
set -euxo pipefail
release=$1
# A source that apt cannot reach, as a user's machine may have: apt-get update then fails in
# part, and the two commands must work all the same.
echo "deb http://127.0.0.1:9/debian $release main" >/etc/apt/sources.list.d/unreachable.list
bash -eux -c "$(scripts/readme-commands.sh)"
DEB_BUILD_OPTIONS=nocheck ./make.sh check-cpu-quota fault-injection package check-package
apt-get install -y -qq --no-install-recommends git reuse >/dev/null
reuse lint
grep -E -- '-fstack-clash-protection.* -fcf-protection' \
  build/release/CMakeFiles/averaging.dir/flags.make
mkdir -p ../out
cp build/packages/averaging* ../out/
