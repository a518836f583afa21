#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# Writes the tracked files of this git checkout, as the work tree holds them, to DEST: the
# source that `make package` packages, so that no untracked file can slip into it. One line
# says what goes in: the files of a commit, or of a commit with uncommitted changes to some.
# Outside a git checkout nothing is written, since nothing tells which files are the project's.
# A script because git archive takes a commit, not the work tree; `git stash create` makes one
# of the work tree's tracked files, without touching the tree or the stash list.
# Usage: scripts/export-source.sh DEST
set -euo pipefail
dest=$1
cd "$(dirname "$0")/.."
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "package: $PWD is not a git checkout, so which files are the project's is unknown:" \
    "no package made (dpkg-buildpackage packages a source tree as it is)" >&2
  exit 1
fi
head=$(git rev-parse --short HEAD)
# git status first brings the index's record of each file up to date: in a copy of the checkout
# (reprotest makes one) every file looks touched, and git stash create then fails, saying nothing.
if [[ -z $(git status --porcelain --untracked-files=no) ]]; then
  commit=HEAD
  echo "package: the tracked files of $head"
else
  commit=$(git stash create)
  changed=$(git diff --name-only HEAD | tr '\n' ' ')
  echo "package: the tracked files of $head, with the uncommitted changes to: ${changed% }"
fi
# The folder itself comes from the archive too, and every mode is the archive's (-p), so that
# the umask of the moment changes nothing in the source package.
mkdir -p "$(dirname "$dest")"
git archive --format=tar --prefix="$(basename "$dest")/" "$commit" |
  tar -x -p -C "$(dirname "$dest")"
