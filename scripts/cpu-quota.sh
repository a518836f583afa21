#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# Runs COMMAND in a control group of its own whose quota is one CPU, then prints how often the
# quota held it back. Where no such group can be made (no cgroup file system, or no right to
# write it), it says it skipped and why, and succeeds.
# A script because no Debian tool sets a CPU quota for one command on a machine without a
# running systemd, and cgroup v2 and v1 name the quota differently.
# Usage: scripts/cpu-quota.sh COMMAND [ARGUMENT...]
set -euo pipefail

# cgroup v1 mounts the cpu controller at /sys/fs/cgroup/cpu; v2 has one tree at /sys/fs/cgroup.
if [[ -d /sys/fs/cgroup/cpu ]]; then
  parent=/sys/fs/cgroup/cpu
else
  parent=/sys/fs/cgroup
fi
group=$parent/averaging-one-cpu

# Makes the group, with a quota of one CPU: 100 ms in every period of 100 ms.
make_group() {
  mkdir -p "$group" || return 1
  if [[ -f $group/cpu.max ]]; then
    echo '100000 100000' >"$group/cpu.max"
  else
    echo 100000 >"$group/cpu.cfs_period_us" && echo 100000 >"$group/cpu.cfs_quota_us"
  fi
}

# Takes this shell out of the group again, then removes the group, which must be empty.
leave_group() {
  echo $$ >"$parent/cgroup.procs"
  rmdir "$group"
}

if ! make_group 2>/dev/null; then
  rmdir "$group" 2>/dev/null || true
  echo "cpu-quota: skipped, no control group with a CPU quota can be made at $group"
  exit 0
fi
trap leave_group EXIT
# This shell joins the group, and COMMAND, started from it, belongs to it too.
echo $$ >"$group/cgroup.procs"
status=0
"$@" || status=$?
grep -E 'nr_(periods|throttled)' "$group/cpu.stat"
exit "$status"
