// Several OS threads allocate, fill, check and free blocks of random sizes
// while interrupts arrive whose handler does the same: no block may ever be
// handed out twice or lose its contents.
#include <string.h>

#include <atomic>

#include "include/kernel/slab.h"
#include "include/kernel/vmalloc.h"
#include "mem_fixture.h"
#include "runtime/os/orvaleos.h"

namespace {

using memtest::count_of;
using memtest::MemTest;
using namespace orv;

constexpr int kThreads = 4;
constexpr int kSteps = 3000;
constexpr int kLive = 48;
constexpr uint32_t kIrqLine = 9;

// The workers and the interrupt handler only count what goes wrong; the test body judges the
// counts once the run is over.
std::atomic<int> next_worker{0};
std::atomic<int> workers_done{0};
std::atomic<int> corruptions{0};
std::atomic<int> failures{0};
std::atomic<int> irq_runs{0};

// A xorshift generator. Its state must start non-zero, because zero would yield zero forever; the
// seeds used for ids 0 to 3 and for the handler all meet this.
struct rng {
  uint32_t s;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

size_t random_size(rng& r) {
  switch (r.next() % 16) {
    case 0: return 4097 + r.next() % 12000;  // large path
    case 1: return r.next() % 4097;          // any class, or zero
    default: return 1 + r.next() % 300;      // the common small objects
  }
}

struct block {
  unsigned char* p = nullptr;
  size_t size = 0;
  unsigned char tag = 0;
};

// Byte i holds tag + i * 31 modulo 256, so tag 5 gives 5, 36, 67. Neighbouring bytes differ, and a
// block filled with another tag differs in every byte.
void fill(block& b) {
  for (size_t i = 0; i < b.size; ++i) b.p[i] = static_cast<unsigned char>(b.tag + i * 31);
}

// Counts at most one content mismatch per block. A zero-size block skips both checks and goes
// straight to kfree. Resetting the block sets p to null, which marks the slot as empty for the
// callers.
void check_and_free(block& b) {
  for (size_t i = 0; i < b.size; ++i) {
    if (b.p[i] != static_cast<unsigned char>(b.tag + i * 31)) {
      ++corruptions;
      break;
    }
  }
  if (b.size && ksize(b.p) < b.size) ++corruptions;
  kfree(b.p);
  b = block{};
}

// A failed allocation leaves the block empty. A zero-size one succeeds with ZERO_SIZE_PTR, which
// is not null, so the slot counts as live and is freed later like the others.
bool take(block& b, size_t size, unsigned char tag, gfp_t flags) {
  b.p = static_cast<unsigned char*>(kmalloc(size, flags));
  b.size = size;
  b.tag = tag;
  if (!b.p) {
    ++failures;
    b = block{};
    return false;
  }
  if (size == 0) {
    if (b.p != ZERO_SIZE_PTR) ++corruptions;
    return true;
  }
  fill(b);
  return true;
}

// The interrupt handler keeps a few blocks of its own across interrupts.
block irq_blocks[8];
rng irq_rng{0x1234567u};

int32_t irq_handler(void*) {
  ++irq_runs;
  block& b = irq_blocks[irq_rng.next() % 8];
  if (b.p) check_and_free(b);
  // GFP_ATOMIC because an interrupt handler must not sleep; the workers can use GFP_KERNEL.
  take(b, random_size(irq_rng), static_cast<unsigned char>(irq_rng.next()), GFP_ATOMIC);
  return 1;
}

void worker() {
  const int id = next_worker++;
  rng r{0x9e3779b9u * static_cast<uint32_t>(id + 1)};
  block live[kLive];
  sim::Machine* m = sim::Machine::current();
  for (int step = 0; step < kSteps; ++step) {
    block& b = live[r.next() % kLive];
    if (b.p)
      check_and_free(b);
    else
      take(b, random_size(r), static_cast<unsigned char>(r.next()), GFP_KERNEL);
    // Ids 0 to 3 raise the line at different steps of each 50 and lower it ten steps later, so the
    // handler lands amid the other threads' allocations.
    if (step % 50 == id) m->raise_irq(kIrqLine);
    if (step % 50 == id + 10) m->lower_irq(kIrqLine);
    if (step % 500 == 0) Delay(1);
  }
  for (block& b : live)
    if (b.p) check_and_free(b);
  // Counted only after the thread's own blocks are freed, and before the exit call, since the test
  // waits for this count.
  ++workers_done;
  os::sys_exit_thread();
}

TEST_F(MemTest, threads_and_interrupts_never_share_or_spoil_a_block) {
  run([&] {
    ASSERT_NE(AttachIntHandler(kIrqLine, irq_handler, nullptr), 0);
    for (int i = 0; i < kThreads; ++i) ASSERT_GT(CreateThread(1, worker), 0);
    while (workers_done < kThreads) Delay(1);
    // The line goes down before the handler's blocks are freed, as the loop below takes no lock
    // against the handler.
    machine.lower_irq(kIrqLine);
    for (block& b : irq_blocks)
      if (b.p) check_and_free(b);
  });
  EXPECT_EQ(corruptions, 0);
  EXPECT_EQ(failures, 0);
  EXPECT_GT(irq_runs, kThreads * kSteps / 100);
  EXPECT_EQ(count_of(board(), "WARNING: at "), 0);
}

}  // namespace
