// The callable reference the tests' helpers take, and the tests' machine that
// runs one: a helper's `if (fn)` must read as it read for a std::function
// (nothing to run for a null or empty one), and what runs must be the
// caller's own callable, with its arguments passed through.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/os/orvaleos.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace {

int g_runs = 0;
void count_run() { ++g_runs; }

// What a helper with a "nothing to run" default does: runs fn if there is one.
int runs_of(orvtest::CallRef<void()> fn) {
  g_runs = 0;
  if (fn) fn();
  return g_runs;
}

TEST(CallRef, empty_and_set_references_read_as_std_function_does) {
  std::function<void()> empty;
  const std::function<void()> const_empty;
  std::function<void()> set = count_run;
  void (*null_fn)() = nullptr;
  struct Case {
    const char* what;
    int runs, want;
  };
  const Case cases[] = {
      {"default", runs_of({}), 0},
      {"nullptr", runs_of(nullptr), 0},
      {"null function pointer", runs_of(null_fn), 0},
      {"empty std::function", runs_of(empty), 0},
      {"const empty std::function", runs_of(const_empty), 0},
      {"empty temporary std::function", runs_of(std::function<void()>()), 0},
      {"function", runs_of(count_run), 1},
      {"function pointer", runs_of(&count_run), 1},
      {"std::function", runs_of(set), 1},
      {"lambda", runs_of([] { ++g_runs; }), 1},
      {"lambda with a result", runs_of([] { return ++g_runs; }), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.runs, c.want) << c.what;
}

TEST(CallRef, calls_the_callers_own_callable_with_its_arguments) {
  int total = 0;
  auto add = [&total](int& out, const std::string& s) {
    total += int(s.size());
    out = total;
  };
  orvtest::CallRef<void(int&, const std::string&)> ref = add;
  int out = 0;
  ref(out, "four");
  ref(out, "xy");
  EXPECT_EQ(total, 6);  // the one lambda, not copies of it
  EXPECT_EQ(out, 6);    // a reference argument reaches the callable
  orvtest::CallRef<int(int)> twice = [](int v) { return 2 * v; };
  EXPECT_EQ(twice(21), 42);
}

TEST(TestMachine, runs_a_program_and_a_kernel_thread_to_their_end) {
  orvtest::Machine m;
  int step = 0;
  uint32_t program_pid = 0, kernel_pid = 0;
  const uint32_t pid = m.run_program([&] {
    program_pid = GetPid();
    step = 1;
  });
  EXPECT_EQ(step, 1);
  EXPECT_EQ(pid, program_pid);
  const uint32_t kpid = m.run_kernel([&] {
    kernel_pid = GetPid();
    step = 2;
  });
  EXPECT_EQ(step, 2);
  EXPECT_EQ(kpid, kernel_pid);
  EXPECT_NE(pid, kpid);
}

}  // namespace
