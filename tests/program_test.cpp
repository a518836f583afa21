// SPDX-FileCopyrightText: 2026 The averaging project authors
// SPDX-License-Identifier: MIT
// Runs the built program as a user would and checks the report of every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "emulation.h"

namespace {

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
constexpr const char* read_binary = "rb";  // keep the CR of each line end visible
constexpr const char* line_end = "\r\n";
#else
constexpr const char* read_binary = "r";
constexpr const char* line_end = "\n";
#endif

struct run_result {
  int exit_status;
  std::string out, err;
};

int exit_code(int pclose_status) {
#ifdef _WIN32
  return pclose_status;
#else
  return WIFEXITED(pclose_status) ? WEXITSTATUS(pclose_status) : -1;
#endif
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program built beside this test, unless AVERAGING_PROGRAM names another (an installed
// copy): the packaging checks hold a package's program to the same contract.
std::string program_path() {
  const char* chosen = std::getenv("AVERAGING_PROGRAM");
  return chosen != nullptr && *chosen != '\0' ? chosen : AVERAGING_PROGRAM;
}

// `prefix` and `arguments` are spliced into a shell command around the quoted program path.
run_result run_program(const std::string& prefix = "", const std::string& arguments = "",
                       const std::string& program = program_path()) {
  // Random, so that test processes running side by side never share the file.
  static std::mt19937_64 random_names{std::random_device{}()};
  const auto err_path = std::filesystem::temp_directory_path() /
                        ("averaging_stderr_" + std::to_string(random_names()) + ".txt");
  // Started by the emulator this test runs under, if any.
  std::string command = prefix + (emulator.empty() ? "" : std::string(emulator) + " ") + "\"" +
                        program + "\" " + arguments + " 2>\"" + err_path.string() + "\"";
#ifdef _WIN32
  command = "\"" + command + "\"";  // cmd /c strips the outermost pair of quotes
#endif
  const auto run_once = [&]() -> run_result {
    FILE* pipe = popen(command.c_str(), read_binary);
    if (pipe == nullptr) return {-1, "", "could not start: " + command};
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    const int status = exit_code(pclose(pipe));
    std::string err = read_file(err_path);
    std::filesystem::remove(err_path);
    return {status, out, err};
  };
  run_result run = run_once();
#ifdef _WIN32
  // Under Wine, cmd.exe now and then finds no program where there is one (its status 9009; seen
  // with wine64, about once in 3000 starts), and _popen now and then cannot start cmd.exe at all
  // (status -1 here; seen once in 300 starts of a zip's program): the program never ran, so it
  // is started again.
  constexpr int cmd_found_no_program = 9009;
  for (int again = 0;
       again < 2 && (run.exit_status == cmd_found_no_program || run.exit_status == -1); ++again) {
    run = run_once();
  }
#endif
  return run;
}

// Splits `text` into lines that each end with `line_end`; false if a line lacks it.
bool split_lines(std::string_view text, std::vector<std::string_view>& lines) {
  const std::string_view end = line_end;
  while (!text.empty()) {
    const std::size_t at = text.find(end);
    if (at == std::string_view::npos) return false;
    lines.push_back(text.substr(0, at));
    text.remove_prefix(at + end.size());
  }
  return true;
}

// The digits after `label`, or an empty view when the line is not `label` and digits alone.
std::string_view digits_after(std::string_view line, std::string_view label) {
  if (line.substr(0, label.size()) != label) return {};
  line.remove_prefix(label.size());
  const bool all_digits = !line.empty() && line.find_first_not_of("0123456789") == line.npos;
  return all_digits ? line : std::string_view{};
}

void expect_report_contract(const run_result& run) {
  ASSERT_EQ(run.exit_status, 0) << run.err << run.out;
  ASSERT_EQ(run.err, "");
  std::vector<std::string_view> lines;
  ASSERT_TRUE(split_lines(run.out, lines)) << "every line ends with an end of line: " << run.out;
  ASSERT_EQ(lines.size(), 3u) << run.out;

  const std::size_t pluses = lines[0].find_first_not_of('+');
  const std::string_view total_text = digits_after(lines[0].substr(pluses), "Total=");
  const std::string_view count_text = digits_after(lines[1], "Count=");
  ASSERT_FALSE(total_text.empty()) << run.out;
  ASSERT_FALSE(count_text.empty()) << run.out;
  ASSERT_EQ(lines[2].substr(0, 8), "Average=") << run.out;

  const double total = std::stod(std::string(total_text));
  const int count = std::stoi(std::string(count_text));
  EXPECT_EQ(static_cast<int>(pluses), count - 1000) << run.out;
  if (count == 1000) {
    EXPECT_EQ(total, 0.0) << run.out;  // only when no application found a value
  } else {
    EXPECT_EQ(count, 1001) << run.out;
    EXPECT_GE(total, 1010.0) << run.out;
    EXPECT_LE(total, 12000.0) << run.out;
  }
  std::ostringstream average;  // in the default notation
  average << total / count;
  EXPECT_EQ(lines[2].substr(8), average.str()) << run.out;
}

// Every other run with arguments and an environment that the program must ignore.
TEST(ProgramTest, EveryRunKeepsTheReportContract) {
#ifdef _WIN32
  const std::string junk_env = "set COUNT=7&& set TOTAL=-1&& set OMP_NUM_THREADS=64&& ";
  const std::string junk_arguments = "--count 5 -h \"\" \"two words\" <NUL";
#else
  const std::string junk_env = "env LC_ALL=de_DE.UTF-8 COUNT=7 TOTAL=-1 OMP_NUM_THREADS=64 ";
  const std::string junk_arguments = "--count 5 -h '' \"two words\" </dev/null";
#endif
  for (int run = 0; run < 300; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const bool junk = run % 2 == 1;
    ASSERT_NO_FATAL_FAILURE(
        expect_report_contract(run_program(junk ? junk_env : "", junk ? junk_arguments : "")));
  }
}

#ifndef _WIN32
// A failed run: status 1, one "averaging: " line on standard error that names the cause (memory,
// oneTBB's message for a worker thread it could not start, or the report's write; never a bare
// "terminated" or "unknown exception"), and no report.
void expect_failure_contract(const run_result& run) {
  ASSERT_EQ(run.exit_status, 1) << run.err;
  EXPECT_TRUE(run.err == "averaging: out of memory\n" ||
              run.err.starts_with("averaging: pthread_create has failed: ") ||
              run.err.starts_with("averaging: cannot write the report: "))
      << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_EQ(run.out.find("Total="), std::string::npos) << run.out;
}

TEST(ProgramTest, OutputThatCannotBeWrittenIsAFailureThatSaysWhy) {
  const std::pair<const char*, const char*> outputs[] = {{">/dev/full", "No space left on device"},
                                                         {">&-", "Bad file descriptor"}};
  for (const auto& [output, reason] : outputs) {
    SCOPED_TRACE(output);
    const run_result run = run_program("", output);
    expect_failure_contract(run);
    EXPECT_EQ(run.err, std::string("averaging: cannot write the report: ") + reason + "\n");
  }
  // Every write failed, or cut short, in turn: FaultInjectionTest.
}

// The scheduler is set up only once the memory for it is known to be free: short of that, the
// run ends as out of memory, not in whatever the setup or the workers would then run into.
TEST(ProgramTest, TooLittleAddressSpaceForTheSchedulerIsOutOfMemory) {
  if (!emulator.empty()) GTEST_SKIP() << "the limit would bind the emulator, not the program";
  const run_result run = run_program("timeout 60 ", "", SETUP_CHECK_PROBE);
  EXPECT_EQ(run.exit_status, 1) << run.err;
  EXPECT_EQ(run.err, "averaging: out of memory\n");
  EXPECT_EQ(run.out, "");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Whether the program, run again under `limit` in gdb, crashes with no frame of its own code on
// the stack: a library's initializer failing before the program starts, out of its reach. gdb
// lists where the program's own file lies ("0x... - 0x... is .text", no " in <library>"), then
// the code address of every frame ("$1 = (void (*)()) 0x...").
bool crashes_outside_the_program(const std::string& limit, std::string& trace) {
  const run_result traced = run_program(
      "timeout 120 gdb -nx -batch -ex 'set debuginfod enabled off' -ex run "
      "-ex 'info files' -ex 'frame apply all -q p $pc' --args " +
      limit);
  trace = traced.out + traced.err;
  if (traced.out.find("received signal") == std::string::npos) return false;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> own_ranges;
  std::vector<std::uint64_t> frames;
  std::istringstream lines(traced.out);
  constexpr auto npos = std::string::npos;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t frame = line.find(") 0x");
    const std::size_t range_end = line.find(" - 0x");
    if (line.starts_with('$') && frame != npos) {
      frames.push_back(std::stoull(line.substr(frame + 2), nullptr, 16));
    } else if (range_end != npos && line.find(" is ") != npos && line.find(" in ") == npos) {
      own_ranges.emplace_back(std::stoull(line.substr(line.find("0x")), nullptr, 16),
                              std::stoull(line.substr(range_end + 3), nullptr, 16));
    }
  }
  const auto own = [&](std::uint64_t pc) {
    return std::any_of(own_ranges.begin(), own_ranges.end(),
                       [pc](const auto& r) { return r.first <= pc && pc < r.second; });
  };
  return !own_ranges.empty() && !frames.empty() && std::none_of(frames.begin(), frames.end(), own);
}

// From limits at which the loader cannot map the libraries, through failures while the globals
// are built, while worker threads start and inside the run, to limits that let it finish. A hang
// is a failure; a crash only passes with a backtrace that proves it outside the program, and
// never with oneTBB's library patched. Just above
// the limits at which the loader fails, the globals are built with what little is left: that
// stretch is stepped through finely.
TEST(ProgramTest, RunningOutOfMemoryOrThreadsIsAFailureNeverACrash) {
  if (std::system("prlimit --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no prlimit";
  if (!emulator.empty()) GTEST_SKIP() << "the limits would bind the emulator, not the program";
  constexpr int loader_failure = 127;                // before the program runs
  int failed = 0, finished = 0, first_finished = 0;  // the last in KiB
  const auto run_limited = [&](int kib) {            // its status, once its output has been checked
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    const std::string limit = "prlimit --as=" + std::to_string(kib * 1024) + " ";
    const run_result run = run_program("timeout 10 " + limit);
    if (run.exit_status > 128) {  // killed by a signal
      std::string trace;
      EXPECT_TRUE(crashes_outside_the_program(limit, trace) && !ONETBB_LIBRARY_MENDED)
          << "status " << run.exit_status << "; gdb:\n"
          << trace;
    } else if (run.exit_status == 0) {
      if (finished++ == 0) first_finished = kib;
      expect_report_contract(run);
    } else if (run.exit_status != loader_failure) {
      ++failed;
      expect_failure_contract(run);
      // What was enough once is enough with 1 MiB more: a shortage reported there is not real.
      EXPECT_TRUE(finished == 0 || kib < first_finished + 1024) << "finished at " << first_finished;
    }
    return run.exit_status;
  };
  for (int kib = 2048, previous = loader_failure; kib <= 32768 && !HasFailure(); kib += 256) {
    const int status = run_limited(kib);
    if (previous == loader_failure && status != loader_failure) {
      for (int finer = kib - 248; finer < kib && !HasFailure(); finer += 8) run_limited(finer);
    }
    previous = status;
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(finished, 0);
}
#endif

#if defined(FAULT_INJECTOR)
// Whether the program, started again with `prefix`, still runs after 5 s with a thread spinning
// in oneTBB's out-of-memory path, where an allocation of its own failed (oneTBB 2022 never leaves
// it while setting its scheduler up).
bool hangs_inside_onetbb(const std::string& prefix, std::string& trace) {
  const char* const backtrace =
      ">/dev/null & sleep 5; gdb -nx -batch -p $! -ex 'bt' 2>&1; kill -9 $!";
  trace = run_program(prefix, backtrace).out;
  const std::size_t caller = trace.find("\n#", trace.find(" in tbb::detail::r1::throw_exception"));
  return caller != std::string::npos && trace.find(" in tbb::detail::r1::cache_aligned_allocate",
                                                   caller) == trace.find(" in ", caller);
}

// One kind of call, failed by the project's preload at every place a normal run reaches it,
// counted from process start, in each of the preload's FAULT_PATTERNs: by default once, from
// there on, and two or three times close together. Or, of kind "libfiu", Debian's libfiu
// (fiu-run) failing allocations at random, in 60 runs.
struct fault_sweep {
  std::string name, kind;     // the preload's FAULT_KIND
  std::string settings = {};  // more environment
  std::string cause = {};     // the line of a failed run, when it is not about memory
  std::vector<std::string> patterns = {"x", "x+", "x.x", "x.x.x"};
};

void PrintTo(const fault_sweep& sweep, std::ostream* out) { *out << sweep.name; }

class FaultInjectionTest : public testing::TestWithParam<fault_sweep> {};

const std::string stand_in = "LD_LIBRARY_PATH=" TBBMALLOC_STAND_IN_DIR;

TEST_P(FaultInjectionTest, EveryRunEndsWithTheReportOrOneLineNamingTheCause) {
  const fault_sweep& sweep = GetParam();
  const bool random = sweep.kind == "libfiu";
  if (random && std::system("fiu-run -x true") != 0) GTEST_SKIP() << "no fiu-run (libfiu)";
  if (sweep.settings.starts_with(stand_in) && !ONETBB_WAIT_MENDED) {
    GTEST_SKIP() << "this oneTBB hangs when a task's allocation fails: make fault-injection "
                    "runs this sweep with it patched";
  }
  const std::string log_path = testing::TempDir() + "averaging_faults_" + std::to_string(getpid());
  std::string prefix, log;
  const auto run_with = [&](const std::string& faults) {
    prefix =
        std::string("env LD_PRELOAD=") +
        (sweep.settings.starts_with("_STDBUF_O=0") ? "/usr/libexec/coreutils/libstdbuf.so:" : "") +
        FAULT_INJECTOR + " FAULT_KIND=" + sweep.kind + " FAULT_LOG=" + log_path + " " +
        sweep.settings + " " + faults + " ";
    if (random) prefix = "fiu-run -x -c 'enable_random name=libc/mm/*,probability=0.01' ";
    std::filesystem::remove(log_path);
    const run_result run = run_program("timeout 10 " + prefix);
    log = random ? "(libfiu)" : read_file(log_path);  // it fails what it fails
    return run;
  };
  run_with("");  // nothing fails: the calls are counted
  const std::string counted = "calls " + sweep.kind.substr(0, sweep.kind.find('-')) + " ";
  ASSERT_TRUE(random || log.find(counted) != std::string::npos) << log;
  const int calls = random ? 59 : std::stoi(log.substr(log.find(counted) + counted.size()));
  EXPECT_TRUE(calls > 0 || sweep.kind == "thread") << log;  // one CPU: oneTBB starts no thread
  const std::string causes[] = {"averaging: out of memory\n", "averaging: " + sweep.cause + "\n",
                                "averaging: pthread_create has failed: Resource temporarily "
                                "unavailable\n"};
  std::map<std::string, int> outcomes;
  for (const std::string& pattern : sweep.patterns) {
    for (int n = 1; n <= calls + 1 && !HasFailure(); ++n) {
      const std::string faults = "FAULT_PATTERN=" + pattern + " FAULT_AT=" + std::to_string(n);
      SCOPED_TRACE(faults);
      const run_result run = run_with(faults);
      const bool injected = !log.starts_with("calls ") && !log.empty();  // failures come first
      std::string outcome = "status " + std::to_string(run.exit_status), trace;
      std::vector<std::string_view> lines;
      if (run.exit_status == 0) {
        expect_report_contract(run);
      } else if (run.exit_status == 1 && run.err.empty()) {
        outcome = "status 1, silent: its standard error failed";
        EXPECT_NE(log.find("write 2\n"), std::string::npos) << "silent, yet standard error worked";
      } else if (run.exit_status == 1) {
        outcome = run.err.substr(0, run.err.size() - 1);  // without its line end
        // Memory runs out as memory or as a thread that cannot start; anything else has one cause.
        EXPECT_TRUE(sweep.cause.empty() ? run.err == causes[0] || run.err == causes[2]
                                        : run.err == causes[1])
            << run.err;
        split_lines(run.out, lines);
        EXPECT_LT(lines.size(), 3u) << "a failed run wrote the whole report: " << run.out;
      } else if (run.exit_status == 124) {
        EXPECT_TRUE(hangs_inside_onetbb(prefix, trace) && !ONETBB_LIBRARY_MENDED)
            << "a hang; gdb:\n"
            << trace;
      } else if (run.exit_status != 127) {  // 127: the loader's own failure
        EXPECT_TRUE(crashes_outside_the_program(prefix, trace) && !ONETBB_LIBRARY_MENDED)
            << "gdb:\n"
            << trace;
      }
      EXPECT_TRUE(injected || run.exit_status == 0) << "failed with nothing failed: " << log;
      ++outcomes[outcome];
    }
  }
  std::filesystem::remove(log_path);
  std::cout << sweep.name << ": " << (random ? "60 runs" : std::to_string(calls) + " calls");
  for (const auto& [outcome, runs] : outcomes) std::cout << "; " << runs << " runs: " << outcome;
  std::cout << "\n";
}

const std::string unwritable = "cannot write the report: ";
// libstdc++ from GCC 13 on leaves the reserve out by the tunable; an older one allocates it first,
// and that allocation fails.
const std::string reserve_gone = std::string(_GLIBCXX_RELEASE >= 13 ? "" : "FAULT_ALSO=1 ") +
                                 "GLIBCXX_TUNABLES=glibcxx.eh_pool.obj_count=0";
const std::string stand_in_reserve_gone = stand_in + " " + reserve_gone;
const std::vector<std::string> close_together = {"x", "x+", "x.x", "x.x.x", "xx", "x.xx", "x.+"};

INSTANTIATE_TEST_SUITE_P(
    Calls, FaultInjectionTest,
    testing::Values(
        fault_sweep{"Malloc", "malloc"}, fault_sweep{"Calloc", "calloc"},
        fault_sweep{"AllocationsAtRandomLibfiu", "libfiu", "", "", {"x"}},
        fault_sweep{"Realloc", "realloc"}, fault_sweep{"Mmap", "mmap"},
        fault_sweep{"ThreadStart", "thread", "",
                    "pthread_create has failed: Resource temporarily unavailable"},
        // The C++ runtime's emergency reserve for exceptions gone (its allocation is the first).
        fault_sweep{"MallocWithoutExceptionReserve", "malloc", reserve_gone, "", close_together},
        // Every allocation oneTBB makes, each a call of its own through the stand-in for its
        // allocator library, as in a build without one.
        fault_sweep{"OneTBBAllocations", "alloc", stand_in, "", {"x", "x+"}},
        fault_sweep{
            "OneTBBAllocationsWithoutExceptionReserve", "alloc", stand_in_reserve_gone, "", {"xx"}},
        fault_sweep{"WriteNoSpace", "write-enospc", "", unwritable + "No space left on device"},
        fault_sweep{"WriteIoError", "write-eio", "", unwritable + "Input/output error"},
        fault_sweep{"WriteInterrupted", "write-eintr", "", unwritable + "Interrupted system call"},
        fault_sweep{"WriteShort", "write-short", "", "(none: a short write is no failure)"},
        fault_sweep{"MallocUnbuffered", "malloc", "_STDBUF_O=0"},
        fault_sweep{"WriteNoSpaceUnbuffered", "write-enospc", "_STDBUF_O=0",
                    unwritable + "No space left on device"},
        fault_sweep{"WriteShortUnbuffered", "write-short", "_STDBUF_O=0", "(none)"}),
    [](const testing::TestParamInfo<fault_sweep>& sweep) { return sweep.param.name; });
#endif
#endif

}  // namespace
