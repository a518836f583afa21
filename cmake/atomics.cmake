# SPDX-FileCopyrightText: 2026 The averaging project authors
# SPDX-License-Identifier: MIT
# The running total is a std::atomic<double>, eight bytes. Where the processor has no atomic
# instructions of that size (armel), g++ calls libatomic for them, which it does not link by
# itself. atomic_libraries: what the core must link for them, found by trying the link.
include(CheckCXXSourceCompiles)
set(atomic_probe "
#include <atomic>
std::atomic<double> total{0.0};
int main() { return total.fetch_add(1.0) == 0.0 ? 0 : 1; }")
check_cxx_source_compiles("${atomic_probe}" atomics_link_by_themselves)
set(atomic_libraries)
if(NOT atomics_link_by_themselves)
  set(CMAKE_REQUIRED_LIBRARIES atomic)
  check_cxx_source_compiles("${atomic_probe}" atomics_link_with_libatomic)
  unset(CMAKE_REQUIRED_LIBRARIES)
  if(NOT atomics_link_with_libatomic)
    message(FATAL_ERROR "std::atomic<double> links neither by itself nor with libatomic")
  endif()
  set(atomic_libraries atomic)
endif()
