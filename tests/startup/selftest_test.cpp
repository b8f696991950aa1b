// The built-in selftest booted with "-selftest" on a simulated machine: the
// debug board shows every check, in order and passed, between the start line
// and the summary, and start-up goes on after it.  A check that fails keeps
// the order and the summary's count honest.
#include <gtest/gtest.h>

#include "sim/fixtures/gfx10_firmware.h"
#include "sim/fixtures/psp_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/fixtures/smc_firmware.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "include/kernel/init.h"
#include "include/kernel/printk.h"
#include "orvgfx/selftest.h"
#include "sim/gpu/gpu.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace {

// The checks, in the order they run.
const std::vector<std::string> kChecks = {
    "kmalloc/kfree", "kmalloc contiguous", "kzalloc/krealloc", "alloc_pages lowmem",
    "highmem kmap_local", "vmap highmem", "kmap/kunmap", "vzalloc 1 MB", "dma_alloc_coherent",
    "mutex + completion", "msleep(100)", "udelay(500)", "kthread_stop", "ww_mutex wait-die",
    "timer_list", "del_timer_sync", "hrtimer restart", "work + flush_work", "delayed work",
    "cancel_delayed_work_sync", "flush_work self-requeue", "cancel_work_sync requeue",
    "del_timer_sync rearming", "cancel before timer", "rcu holds in reader", "call_rcu after grace",
    "idr/xarray", "fence wait times out", "fence signalled by timer", "kernel_fpu",
    "tasklet at bh enable", "tasklet by ksoftirqd", "tasklet disabled/enabled", "tasklet trylock",
    "tasklet_kill", "wait_var_event", "shmem file", "shmem read page zeroed", "shmem data kept",
    "shmem truncate", "queue_rcu_work", "typesafe cache"};

std::string check_line(const std::string& name, const char* result) {
  char line[96];
  ::snprintf(line, sizeof line, "selftest: %-28s %s", name.c_str(), result);
  return line;
}

// The board's selftest lines, without the level prefix.
std::vector<std::string> selftest_lines(const sim::Machine& m) {
  std::vector<std::string> out;
  for (std::string l : m.board_lines()) {
    const size_t at = l.find("selftest: ");
    if (at == std::string::npos) continue;
    l = l.substr(at);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    out.push_back(l);
  }
  return out;
}

sim::MachineConfig with_gpu() {
  sim::MachineConfig config;
  auto fn = sim::make_gpu(0x731F);
  fn->set_address(1, 0, 0);
  config.pci.push_back(fn);
  return config;
}

TEST(selftest, boot_shows_every_check_passed_in_order_and_start_up_goes_on) {
  orvtest::Machine m(with_gpu());
  // The board's security-processor files.
  for (const auto& f : sim::fixtures::psp_chip_files(orv::CHIP_ZIZA10)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::smc_chip_files(orv::CHIP_ZIZA10)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::gfx10_chip_files(orv::CHIP_ZIZA10)) m.write_file(f.first, f.second);
  for (const auto& f : sim::fixtures::sdma_chip_files(orv::CHIP_ZIZA10)) m.write_file(f.first, f.second);
  m.boot("-selftest");
  std::vector<std::string> want = {"selftest: start"};
  for (const std::string& name : kChecks) want.push_back(check_line(name, "PASS"));
  want.push_back("selftest: done, 0 failed");
  EXPECT_EQ(selftest_lines(m), want) << m.board();
  // After the banner and before the rest of start-up.
  const std::string board = m.board();
  const size_t banner = board.find("orvgfx (zeduve");
  const size_t start = board.find("selftest: start");
  const size_t done = board.find("selftest: done, 0 failed");
  const size_t after = board.find("orvgfx: zeduve ready");
  ASSERT_NE(banner, std::string::npos);
  ASSERT_NE(after, std::string::npos) << board;
  EXPECT_LT(banner, start);
  EXPECT_LT(done, after);
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
}

TEST(selftest, without_the_option_no_check_runs) {
  orvtest::Machine m(with_gpu());
  m.boot("");
  EXPECT_TRUE(selftest_lines(m).empty()) << m.board();
}

// The first thread the selftest asks for ("st-a") cannot be created: the
// thread check fails, every other check still runs in its place, and the
// summary counts exactly the failed lines.
TEST(selftest, a_failed_check_keeps_the_order_and_the_count) {
  orvtest::Machine m;
  int failed = -1;
  m.run_kernel([&] {
    ASSERT_EQ(orv::runtime_init(nullptr), 0);
    // Every thread so far is the runtime's, but the kernel's own and this one.
    int64_t created = 0;
    for (const sim::ThreadInfo& t : m.threads())
      if (t.name.rfind("OS/", 0) != 0 && t.name.find("@") != std::string::npos) ++created;
    m.faults().fail_thread_at = created;
    failed = orv::runtime_selftest();
  });
  const std::vector<std::string> lines = selftest_lines(m);
  ASSERT_EQ(lines.size(), kChecks.size() + 2) << m.board();
  size_t fails = 0;
  for (size_t i = 0; i < kChecks.size(); ++i) {
    const bool is_thread_check = kChecks[i] == "mutex + completion";
    EXPECT_EQ(lines[i + 1], check_line(kChecks[i], is_thread_check ? "FAIL" : "PASS"));
    fails += lines[i + 1].find(" FAIL") != std::string::npos;
  }
  EXPECT_EQ(fails, 1u);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(lines.back(), "selftest: done, 1 failed");
}

}  // namespace
