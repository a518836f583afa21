#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# Prints "native" where the kernel runs 32-bit x86 programs itself, and "emulated" where it
# refuses them, or where only a binfmt_misc entry hands them to an emulator; then qemu-user is
# installed too. A line on standard error says which, and why. I386_EXECUTION=native or
# emulated forces the way.
# A script for those two additions to arch-test, whose -n keeps an emulator from passing for
# the kernel.
set -euo pipefail
cd "$(dirname "$0")/.."
way=${I386_EXECUTION:-}
reason="forced by I386_EXECUTION"
if [[ -z $way ]]; then
  scripts/install-deps.sh arch-test >&2
  if arch-test -n i386 >/dev/null; then
    way=native
    reason="the kernel runs them"
  else
    way=emulated
    reason="the kernel does not run them itself"
  fi
fi
if [[ $way != native && $way != emulated ]]; then
  echo "I386_EXECUTION must be native or emulated, not $way" >&2
  exit 1
fi
if [[ $way == emulated ]]; then
  scripts/install-deps.sh qemu-user >&2
fi
echo "32-bit x86 programs run $way here ($reason)" >&2
echo "$way"
