// A program's submission on the graphics ring that never finishes, for the
// tests of what a hang and its recovery leave behind.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "include/kernel/sched.h"
#include "tests/programs/program_board.h"

namespace programs {

constexpr uint64_t kHangVa = 0x400000;

// The hanging submission made from the calling program's thread, on the
// first ring of `ip` (the graphics or the compute engine): an IB whose first
// word is no packet, on which the engine stops, so the submission never
// finishes.  Waits `wait_ms` for it; the wait's answer goes to *r and
// whether it finished to *done; the context's state flags to *flags.
inline void hang_here(ProgramBoard& b, uint32_t ip, uint64_t wait_ms, int* r, bool* done, uint64_t* flags) {
  sim::fixtures::ProgramGpu g(*b.machine);
  sim::fixtures::ProgramBuffer ib;
  uint32_t ctx = 0;
  ASSERT_EQ(g.create(4096, orv::ZEDUVE_GEM_DOMAIN_GTT, &ib), 0);
  ASSERT_EQ(g.map_va(ib.handle, kHangVa, 4096), 0);
  ASSERT_EQ(g.ctx_alloc(&ctx), 0);
  ib.cpu[0] = 0x0000FFFF;
  for (int i = 1; i < 8; ++i) ib.cpu[i] = 0xFFFF1000;
  uint64_t seq = 0;
  ASSERT_EQ(g.submit(ctx, ip, 0, kHangVa, 32, &seq, {ib.handle}), 0);
  *r = g.wait(ctx, ip, 0, seq, wait_ms, done);
  EXPECT_EQ(g.ctx_state(ctx, flags), 0);
}

// A program that hangs the graphics ring as hang_here does, run to its end;
// the line the time-out names the program by goes to *process when given.
inline void hang(ProgramBoard& b, uint64_t wait_ms, int* r, bool* done, uint64_t* flags, std::string* process = nullptr) {
  b.machine->run_program([&] {
    if (process) {
      char name[16] = {};
      orv::get_task_comm(name, sizeof name, orv::current_task());
      *process = "Process information: process  pid 0 thread " + std::string(name) + " pid " +
                 std::to_string(orv::task_pid_nr(orv::current_task()));
    }
    hang_here(b, sim::fixtures::kIpGfx, wait_ms, r, done, flags);
  });
}

}  // namespace programs
