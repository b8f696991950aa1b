// Faults planted on a booted board, each of which the lock-order check must
// name from one run, whatever the timing: a wait for the graphics ring's
// last fence under the display's dc_lock followed by one GPU reset, two
// connectors' hpd_locks held at once, a work item that returns holding
// dc_lock, a fence wait under a lock a ring fence's callback takes (also
// when the wait is declared to depend on the fence processing alone).  The
// faults are kept (Machine::lock_faults) instead of stopping
// the process.
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/kernel/mutex.h"
#include "include/kernel/workqueue.h"
#include "runtime/os/lockcheck.h"
#include "tests/programs/dm_connector.h"
#include "tests/programs/hang_job.h"
#include "tests/programs/program_board.h"

namespace programs {
namespace lockfaults {

// The class of dc_lock and of a connector's hpd_lock, by where they are
// initialised.
constexpr const char* kDcLock = "mutex drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.cpp:";
constexpr const char* kHpdLock = "mutex drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_objects.cpp:";

int occurrences(const std::string& s, const std::string& part) {
  int n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size())) ++n;
  return n;
}

std::string all_of(const std::vector<std::string>& faults) {
  std::string all;
  for (const std::string& f : faults) all += f + "\n----\n";
  return all;
}

// The faults that name `part`.
std::vector<std::string> naming(const std::vector<std::string>& faults, const std::string& part) {
  std::vector<std::string> out;
  for (const std::string& f : faults)
    if (f.find(part) != std::string::npos) out.push_back(f);
  return out;
}

// An SI board through the Display Core (a DCE engine), the display up.
void boot_dc_board(ProgramBoard& b, std::vector<std::string> monitors = {}) {
  b.lock_faults_abort = false;
  b.monitors = std::move(monitors);
  orv::zeduve_dc = 1;
  b.boot(0x6780);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
}

// A display commit's power-state change once waited for every ring's last
// fence while it held dc_lock; the reset's display suspend takes dc_lock
// while only the reset can signal a hung ring's fences.  Here the wait finds
// the ring idle and returns at once, and the reset comes long after: the
// check names the cycle all the same.
TEST(PlantedLockFault, a_fence_wait_under_dc_lock_then_one_reset_is_a_cycle) {
  ProgramBoard b;
  boot_dc_board(b);
  b.machine->run_program([] {
    orv::zeduve_device* adev = ProgramBoard::adev();
    ASSERT_NE(adev, nullptr);
    orv::mutex_lock(&adev->dm.dc_lock);
    EXPECT_EQ(orv::zeduve_fence_wait_empty(&adev->gfx.gfx_ring[0]), 0);
    orv::mutex_unlock(&adev->dm.dc_lock);
  });
  // The wait alone closes nothing.
  EXPECT_EQ(naming(b.machine->lock_faults(), kDcLock), std::vector<std::string>{});
  orv::zeduve_gpu_recovery = 1;
  int r = 0;
  bool done = true;
  uint64_t flags = 0;
  hang(b, 20000, &r, &done, &flags);
  EXPECT_EQ(r, -125);
  EXPECT_EQ(b.lines_with(") succeeded!").size(), 1u) << b.machine->board();
  // The reset takes dc_lock holding fence signalling and the reset
  // semaphore: the cycle of the two, and the one through the semaphore.
  const std::vector<std::string> f = naming(naming(naming(b.machine->lock_faults(), kDcLock), "\"fence signalling\""),
                                            "lock order: a cycle of 2 classes:");
  ASSERT_EQ(f.size(), 1u) << all_of(b.machine->lock_faults());
  // The planted wait, by the test's own frame.
  EXPECT_GE(occurrences(f[0], "PlantedLockFault_a_fence_wait_under_dc_lock_then_one_reset_is_a_cycle_Test"), 1) << f[0];
  // The reset's side: the time-out handler.
  EXPECT_GE(occurrences(f[0], "drm_sched_job_timedout"), 1) << f[0];
}

// Two connectors' hpd_locks held at once, one way and then the other: one
// class without a declared nesting.
TEST(PlantedLockFault, two_hpd_locks_taken_both_ways_are_reported) {
  ProgramBoard b;
  boot_dc_board(b, {"HDMI-A-1", "DP-1"});
  b.machine->run_program([] {
    orv::zeduve_dm_connector* hdmi = dm_connector_named("HDMI-A-1");
    orv::zeduve_dm_connector* dp = dm_connector_named("DP-1");
    ASSERT_TRUE(hdmi && dp);
    orv::mutex_lock(&hdmi->hpd_lock);
    orv::mutex_lock(&dp->hpd_lock);
    orv::mutex_unlock(&dp->hpd_lock);
    orv::mutex_unlock(&hdmi->hpd_lock);
    orv::mutex_lock(&dp->hpd_lock);
    orv::mutex_lock(&hdmi->hpd_lock);
    orv::mutex_unlock(&hdmi->hpd_lock);
    orv::mutex_unlock(&dp->hpd_lock);
  });
  const std::vector<std::string> f = naming(b.machine->lock_faults(), kHpdLock);
  ASSERT_EQ(f.size(), 1u) << all_of(b.machine->lock_faults());
  EXPECT_EQ(occurrences(f[0], "lock order: two locks of one class held at once, no nesting declared:"), 1) << f[0];
  EXPECT_EQ(occurrences(f[0], kHpdLock), 2) << f[0];
}

// A work item that returns with dc_lock held fails the run.
orv::work_struct keeps_dc_lock;
void keep_dc_lock(orv::work_struct*) { orv::mutex_lock(&ProgramBoard::adev()->dm.dc_lock); }

TEST(PlantedLockFault, a_work_item_returning_with_dc_lock_held_fails_the_run) {
  ProgramBoard b;
  boot_dc_board(b);
  b.machine->run_program([] {
    orv::INIT_WORK(&keeps_dc_lock, keep_dc_lock);
    orv::queue_work(orv::system_wq, &keeps_dc_lock);
    orv::flush_work(&keeps_dc_lock);
    EXPECT_TRUE(orv::mutex_is_locked(&ProgramBoard::adev()->dm.dc_lock));
    // Given back, so that the driver can stop.
    orv::mutex_unlock(&ProgramBoard::adev()->dm.dc_lock);
  });
  const std::vector<std::string> f = naming(b.machine->lock_faults(), "returns from work");
  ASSERT_EQ(f.size(), 1u) << all_of(b.machine->lock_faults());
  EXPECT_EQ(occurrences(f[0], "keep_dc_lock(orv::work_struct*) holding " + std::string(kDcLock)), 1) << f[0];
}

// The driver's fence processing (from the fence interrupt, the fallback
// timer or a forced completion) signals fences: a callback of a ring fence
// takes what the processing takes, and a wait for a fence under that lock
// is a cycle once the fence signalled, though it returns at once.
orv::spinlock_t callback_lock;
int callback_runs = 0;
void takes_callback_lock(orv::dma_fence*, orv::dma_fence_cb*) {
  orv::spin_lock(&callback_lock);
  ++callback_runs;
  orv::spin_unlock(&callback_lock);
}

// From the board's program: a fence emitted on the graphics ring, with a
// callback `takes` that takes `lock`, is signalled; then, holding `lock`, a
// wait for it (declared to depend on the fence processing alone when
// `declared`), which returns at once.
void wait_under_a_callback_lock(orv::spinlock_t* lock, orv::dma_fence_func_t takes, bool declared) {
  orv::zeduve_device* adev = ProgramBoard::adev();
  ASSERT_NE(adev, nullptr);
  callback_runs = 0;
  orv::zeduve_ring* ring = &adev->gfx.gfx_ring[0];
  orv::dma_fence* f = nullptr;
  ASSERT_EQ(orv::zeduve_ring_alloc(ring, 32), 0);
  ASSERT_EQ(orv::zeduve_fence_emit(ring, &f, nullptr, 0), 0);
  orv::zeduve_ring_commit(ring);
  static orv::dma_fence_cb cb;
  ASSERT_EQ(orv::dma_fence_add_callback(f, &cb, takes), 0);
  orv::msleep(50);
  ASSERT_EQ(callback_runs, 1);
  orv::spin_lock(lock);
  if (declared) orv::lockcheck::fence_wait_on_processing_begin();
  EXPECT_EQ(orv::dma_fence_wait(f, false), 0);
  if (declared) orv::lockcheck::fence_wait_on_processing_end();
  orv::spin_unlock(lock);
  orv::dma_fence_put(f);
}

// The one fault naming this file's lock: a cycle of it and the pseudo-lock
// `pseudo` (each named twice), through the fence processing.
void expect_one_cycle_with(const std::vector<std::string>& faults, const std::string& pseudo) {
  const std::vector<std::string> f = naming(faults, "lock_faults_test.cpp:");
  ASSERT_EQ(f.size(), 1u) << all_of(faults);
  EXPECT_EQ(occurrences(f[0], "lock order: a cycle of 2 classes:"), 1) << f[0];
  EXPECT_EQ(occurrences(f[0], "pseudo-lock \"" + pseudo + "\""), 2) << f[0];
  EXPECT_GE(occurrences(f[0], "zeduve_fence_process"), 1) << f[0];
}

TEST(PlantedLockFault, a_fence_wait_under_a_lock_a_ring_fence_callback_takes_is_a_cycle) {
  ProgramBoard b;
  boot_dc_board(b);
  b.machine->run_program([] {
    orv::spin_lock_init(&callback_lock);
    wait_under_a_callback_lock(&callback_lock, takes_callback_lock, false);
  });
  expect_one_cycle_with(b.machine->lock_faults(), "fence signalling");
}

// A waiter may declare that only the fence processing signals what it
// waits for (the reset's culprit search does); the wait then takes "fence
// processing", which the processing holds, so a lock that a ring fence's
// callback takes, held across such a wait, is a cycle all the same.
orv::spinlock_t declared_callback_lock;
void takes_declared_callback_lock(orv::dma_fence*, orv::dma_fence_cb*) {
  orv::spin_lock(&declared_callback_lock);
  ++callback_runs;
  orv::spin_unlock(&declared_callback_lock);
}

TEST(PlantedLockFault, a_wait_declared_on_fence_processing_under_a_lock_its_callback_takes_is_a_cycle) {
  ProgramBoard b;
  boot_dc_board(b);
  b.machine->run_program([] {
    orv::spin_lock_init(&declared_callback_lock);
    wait_under_a_callback_lock(&declared_callback_lock, takes_declared_callback_lock, true);
  });
  expect_one_cycle_with(b.machine->lock_faults(), "fence processing");
  const std::vector<std::string> f = naming(b.machine->lock_faults(), "lock_faults_test.cpp:");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(occurrences(f[0], "pseudo-lock \"fence signalling\""), 0) << f[0];
}

}  // namespace lockfaults
}  // namespace programs
