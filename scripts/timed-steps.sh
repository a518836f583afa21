#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# Runs the make targets given, one after another, and stops at the first that fails. The time
# each took is added to build/step-times.txt, which .ci/run prints at its end.
# A script because make cannot time its own targets.
# Usage: scripts/timed-steps.sh TARGET...
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
for target in "$@"; do
  start=$SECONDS
  make --no-print-directory "$target"
  echo "$target: $((SECONDS - start)) s" | tee -a build/step-times.txt
done
