// Start-up under memory exhaustion: whichever OS allocation fails, the driver
// main returns, owns the "DISPLAY" service and reports why it stays idle.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace {

enum outcome : int {
  kIdleAsExpected = 0,
  kNoService = 1,
  kNoIdleLine = 2,
  kRuntimeFailureMisreported = 3,
};

// One boot with the kth allocation failing, in a process of its own (the
// driver keeps its state for the life of a process).
int boot_with_failed_allocation(int k) {
  orvtest::Machine m;
  m.faults().fail_alloc_at = k;
  m.boot("-force");
  std::string board = m.board();
  if (!m.has_service("DISPLAY")) return kNoService;
  size_t idle = board.find("orvgfx: init failed (");
  if (idle == std::string::npos || board.find("driver stays idle\n", idle) == std::string::npos) return kNoIdleLine;
  size_t runtime = board.find("orvdrm: runtime init failed\n");
  if (runtime != std::string::npos &&
      (runtime > idle || board.find("orvgfx (") != std::string::npos))
    return kRuntimeFailureMisreported;
  return kIdleAsExpected;
}

TEST(alloc_faults, every_failed_allocation_leaves_an_idle_driver_with_its_service) {
  for (int k = 0; k < 64; ++k) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(boot_with_failed_allocation(k));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) {
      ADD_FAILURE() << "allocation " << k << ": boot died with signal " << WTERMSIG(status);
    } else {
      EXPECT_EQ(WEXITSTATUS(status), kIdleAsExpected) << "allocation " << k;
    }
  }
}

}  // namespace
