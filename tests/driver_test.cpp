// SPDX-FileCopyrightText: 2026 The averaging project authors
// SPDX-License-Identifier: MIT
#include "driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "emulation.h"
#include "run_state_fixture.h"
#include "thread_count.h"

// The test program's operator new, which fails every allocation of one size on demand, on every
// thread, so that the program's own body meets it on the worker that runs it (a failure anywhere
// else would leave oneTBB's pool unusable for the tests after it); delete to match, so that a
// sanitizer sees every block freed the way it was allocated. None inlined, where g++ would take a
// block from new released with free for a mismatch.
constexpr std::size_t no_failing_size = SIZE_MAX;
std::atomic<std::size_t> failing_size{no_failing_size};

[[gnu::noinline]] void* operator new(std::size_t size) {
  if (size == failing_size.load()) throw std::bad_alloc();
  if (void* const block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace averaging {
namespace {

using DriverTest = RunStateTest;

// Fails with a reason of its own, or with what is no std::exception.
template <bool standard_exception>
struct failing_body {
  using argument_type = ApplyFoo::argument_type;
  explicit failing_body(tbb_layer::parallel_while<failing_body>*) {}
  void operator()(argument_type) const {
    if (standard_exception) throw std::runtime_error("the body's own reason");
    throw 42;
  }
};

// How long this thread has been runnable but waiting for a CPU (the second figure of Linux's
// schedstat): what a busy machine adds to a gap, beside any pause. -1 ns where it cannot be read;
// 0 elsewhere, where a gap is bounded by the clock alone.
std::chrono::nanoseconds run_queue_wait() {
#ifdef __linux__
  long long on_cpu = 0, waiting = -1;
  std::ifstream("/proc/thread-self/schedstat") >> on_cpu >> waiting;
  return std::chrono::nanoseconds(waiting);
#else
  return std::chrono::nanoseconds(0);
#endif
}

// Records what the driver set up before the run (the queue's values, oldest first, the count,
// and the threads alive, the pool's workers not among them yet), how many items the run then
// yields, each of them the queue, and when the last application ended, with its thread's wait
// for a CPU then; adds nothing.
struct recording_body {
  using argument_type = ApplyFoo::argument_type;
  static inline std::vector<int> values;
  static inline int count_at_start = 0;
  static inline std::size_t threads_before_run = 0;
  static inline std::atomic<int> applications{0};
  static inline std::atomic<int> other_items{0};
  static inline std::mutex last_mutex;  // guards the last application's end and wait
  static inline std::chrono::steady_clock::time_point last_end;
  static inline std::chrono::nanoseconds waited_at_last_end;
  explicit recording_body(tbb_layer::parallel_while<recording_body>*) {
    values.clear();
    applications = 0;
    other_items = 0;
    for (int value = 0; queue.pop_if_present(value);) values.push_back(value);
    for (const int value : values) queue.push(value);
    count_at_start = count.load();
    threads_before_run = thread_count();
  }
  void operator()(argument_type item) const {
    applications.fetch_add(1);
    if (item != &queue) other_items.fetch_add(1);
    const auto end = std::chrono::steady_clock::now();
    const auto waited = run_queue_wait();
    const std::scoped_lock lock(last_mutex);
    if (end > last_end) {
      last_end = end;
      waited_at_last_end = waited;
    }
  }
};

// Applies the program's body, then leaves a reason of its own in errno, as any call may.
struct errno_leaving_body {
  using argument_type = ApplyFoo::argument_type;
  tbb_layer::parallel_while<errno_leaving_body>* my_while;
  explicit errno_leaving_body(tbb_layer::parallel_while<errno_leaving_body>* w) : my_while(w) {}
  void operator()(argument_type q) const {
    apply_to_item(q, my_while);
    errno = EDOM;
  }
};

// Keeps what is written to it; at the first write, notes the time, the writing thread's wait for
// a CPU, and the threads then alive, given up to 2 s to end: no join can happen on the writing
// thread meanwhile, so a worker still there then was never joined.
class timed_output : public std::stringbuf {
 public:
  std::optional<std::chrono::steady_clock::time_point> first_write;
  std::chrono::nanoseconds waited_at_first_write{};
  std::size_t threads_at_first_write = 0;

 protected:
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    note_first_write();
    return std::stringbuf::xsputn(text, size);
  }
  int_type overflow(int_type c) override {
    note_first_write();
    return std::stringbuf::overflow(c);
  }

 private:
  void note_first_write() {
    if (first_write) return;
    // The wait is read before the time, and at the last application after it, so that a wait
    // outside the gap is never taken away from it.
    waited_at_first_write = run_queue_wait();
    first_write = std::chrono::steady_clock::now();
    const auto deadline = *first_write + std::chrono::seconds(2);
    while ((threads_at_first_write = thread_count()) > recording_body::threads_before_run &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

// On the pool the library sizes, then on one thread alone: the report begins once the workers
// have ended, and at least 5 ms after the last application. On one thread, where no join waits
// for a worker, the main thread spends those 5 ms neither running nor waiting for a CPU: paused.
TEST_F(DriverTest, RunsOneItemPerValueOfTheDataSetThenJoinsThePoolAndPausesBeforeTheReport) {
  std::vector<int> data_set;
  for (int i = 0; i < 500; ++i) data_set.insert(data_set.end(), {11, 10});
  std::thread([] {}).join();  // a sanitizer's own thread starts with the first thread
  for (const bool one_thread : {false, true}) {
    SCOPED_TRACE(one_thread ? "one thread" : "the pool");
    reset();
    std::optional<tbb::global_control> cap;
    if (one_thread) cap.emplace(tbb::global_control::max_allowed_parallelism, 1);
    timed_output output;
    std::streambuf* const standard_output = std::cout.rdbuf(&output);
    const int status = run_and_report<recording_body>();
    std::cout.rdbuf(standard_output);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output.str(), "Total=0\nCount=1000\nAverage=0\n");
    ASSERT_TRUE(output.first_write.has_value());
    EXPECT_LE(output.threads_at_first_write, recording_body::threads_before_run)
        << "a worker was not joined";
    ASSERT_GE(recording_body::waited_at_last_end.count(), 0) << "no schedstat to read";
    const auto gap = *output.first_write - recording_body::last_end;
    const auto waited = output.waited_at_first_write - recording_body::waited_at_last_end;
    EXPECT_GE(one_thread ? gap - waited : gap, std::chrono::milliseconds(5));
    EXPECT_EQ(recording_body::values, data_set);
    EXPECT_EQ(recording_body::count_at_start, 1000);
    EXPECT_EQ(recording_body::applications.load(), 1000);
    EXPECT_EQ(recording_body::other_items.load(), 0);
  }
  // Exhausted, the stream still names the queue, so a caller never sees a stale pointer.
  ApplyFoo::argument_type item = nullptr;
  EXPECT_FALSE(ItemStream(queue).pop_if_present(item));
  EXPECT_EQ(item, &queue);
  if (tbb::this_task_arena::max_concurrency() < 2) GTEST_SKIP() << "one CPU: no worker to join";
}

// The program's body runs out of memory for its extra queue, on whichever thread it runs: the
// run ends with one line (after a body added its head, so the body is what failed) and no output.
// So does a body's own failure, one that is no std::exception, a pool that cannot be joined (its
// scheduler held by another owner), and standard output that fails from the "+" on without an
// errno, for which no reason is made up, not even the one a body left in errno on the thread.
TEST_F(DriverTest, AFailedRunEndsWithOneLineThatSaysWhyAndStatus1AndNoReport) {
  struct failing_run {
    int (*run)();
    const char* line;
    const char* output = "";  // what reached standard output before the failure
  };
  const failing_run failing_runs[] = {
      {run_and_report<ApplyFoo>, "averaging: out of memory\n"},
      {run_and_report<failing_body<true>>, "averaging: the body's own reason\n"},
      {[] {
         failing_size = no_failing_size;
         tbb::task_scheduler_handle other_owner{tbb::attach{}};
         const int status = run_and_report<ApplyFoo>();
         tbb::finalize(other_owner, std::nothrow);
         return status;
       },
       "averaging: the worker threads could not be joined\n", "+"},
      {[] {
         failing_size = no_failing_size;
         const tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
         std::cout.setstate(std::ios::badbit);
         const int status = run_and_report<errno_leaving_body>();
         std::cout.clear();
         return status;
       },
       "averaging: cannot write the report\n"},
      {run_and_report<failing_body<false>>, "averaging: unknown exception\n"}};
  for (const auto& [run, line, output] : failing_runs) {
    reset();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    failing_size = sizeof(concurrent_queue<int>);  // the body's extra queue
    const int status = run();
    failing_size = no_failing_size;
    std::string err = testing::internal::GetCapturedStderr();
    for (std::size_t at; (at = err.find("\r\n")) != std::string::npos;) err.erase(at, 1);  // "\n"
    EXPECT_EQ(testing::internal::GetCapturedStdout(), output);
    EXPECT_EQ(status, 1);
    if (run == run_and_report<ApplyFoo>) {
      EXPECT_GT(total.load(), 0.0);
    }
    EXPECT_EQ(err, line);
  }
}

#ifndef _WIN32
[[noreturn]] void fail_for_a_reason() { throw std::runtime_error("a worker's own reason"); }

// Two threads that fail at the same moment, each into terminate, or a failure caught and then a
// terminate (a worker failing after the run's own failure): one line, status 1.
TEST(FailureTest, TwoThreadsFailingAtOnceGiveExactlyOneLine) {
  // A process of its own, free of an earlier test's failure line; an emulator cannot re-execute
  // the test, but ctest runs each test alone anyway.
  if (emulator.empty()) GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto fail_on_two_threads = [] {
    report_failures_on_terminate();
    std::atomic<int> ready{0};
    const auto fail = [&ready]() noexcept {
      for (ready.fetch_add(1); ready.load() < 2;) std::this_thread::yield();
      fail_for_a_reason();  // out of a noexcept function: terminate
    };
    std::thread first(fail), second(fail);
    first.join();
    second.join();
  };
  EXPECT_EXIT(fail_on_two_threads(), testing::ExitedWithCode(1),
              "^averaging: a worker's own reason\n$");
  const auto fail_caught_then_on_a_worker = [] {
    report_failures_on_terminate();
    report_failure("the run's own reason");
    std::thread(fail_for_a_reason).join();
  };
  EXPECT_EXIT(fail_caught_then_on_a_worker(), testing::ExitedWithCode(1),
              "^averaging: the run's own reason\n$");
}
#endif

}  // namespace
}  // namespace averaging
