#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# Mounts /proc, /dev and /sys in the system at ROOT and runs COMMAND there as root, in
# /root/averaging, with the environment variables given and no others.
# Run by fresh-debian.sh inside a mount namespace of its own, so that the mounts vanish with it.
# A script because the mounts and the chroot must happen inside that namespace, after unshare.
# Usage: scripts/enter-system.sh ROOT [NAME=VALUE]... -- COMMAND [ARGUMENT...]
set -euo pipefail
root=$1
shift
environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
while [[ $1 != -- ]]; do
  environment+=("$1")
  shift
done
shift
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t sysfs sysfs "$root/sys"
if [[ -d /sys/fs/cgroup ]]; then
  mount --rbind /sys/fs/cgroup "$root/sys/fs/cgroup"
fi
exec chroot "$root" /usr/bin/env --ignore-environment --chdir=/root/averaging \
  "${environment[@]}" "$@"
