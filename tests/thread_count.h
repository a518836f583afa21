// SPDX-FileCopyrightText: 2026 The averaging project authors
// SPDX-License-Identifier: MIT
// Counts the threads of this process; the pool's workers are among them while they live.
#pragma once

#include <cstddef>

#ifdef _WIN32
#include <windows.h>
// windows.h first: the snapshot API builds on its types.
#include <tlhelp32.h>

inline std::size_t thread_count() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  std::size_t threads = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++threads;
  }
  CloseHandle(snapshot);
  return threads;
}
#else
#include <filesystem>
#include <iterator>

inline std::size_t thread_count() {
  const std::filesystem::path tasks{"/proc/self/task"};
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator{tasks},
                                                std::filesystem::directory_iterator{}));
}
#endif
