#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# Prints, for each test that the last ctest run in BUILD skipped, one line with its name and the
# reason the test gave.
# A script because ctest shows a skipped test's name alone; GoogleTest writes the reason into the
# test's output, which ctest keeps in Testing/Temporary/LastTest.log.
# Usage: scripts/skip-reasons.sh BUILD
set -euo pipefail
log=$1/Testing/Temporary/LastTest.log
if [[ ! -f $log ]]; then
  echo "skip-reasons: no ctest run in $1" >&2
  exit 1
fi
# GoogleTest's lines: "[ RUN      ] NAME", then for a skip "FILE:LINE: Skipped" and the reason.
awk '$1 == "[" && $2 == "RUN" { test = $4 }
     /: Skipped$/ {
       getline reason
       if (reason ~ /^\[  SKIPPED \]/) reason = "(no reason given)"
       print "skipped: " test ": " reason
     }' "$log"
