// A program whose GFX job hangs can always end: its release request (code
// 60) returns within the driver's own bound on every generation's board,
// with GPU recovery off (the port's setting) and on, for each kind of
// hostile IB, and another program's copy-engine work still completes.
// With recovery on every buffer of the program comes back; with it off the
// hung job's fence never signals, so what the hung job references stays,
// but a buffer it never touched is freed.
#include <cstring>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ctx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/drm/gpu_scheduler.h"
#include "orvgfx/drm_thread_client.h"
#include "include/kernel/mm.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/workqueue.h"
#include "tests/programs/program_board.h"

namespace programs {
namespace release {

using sim::fixtures::ProgramBuffer;
using sim::fixtures::ProgramGpu;

// The graphics ring's job time-out in jiffies (the longest default where a
// board has no graphics ring).
long gfx_timeout_jiffies(const orv::zeduve_device* a) {
  return a->gfx.num_gfx_rings ? long(a->gfx.gfx_ring[0].sched.timeout) : 1000;
}

// The hostile IBs a program may submit.
enum class Kind { unknown_opcode, jump_to_unmapped, endless_wait };
const char* kind_name(Kind k) {
  switch (k) {
    case Kind::unknown_opcode: return "unknown_opcode";
    case Kind::jump_to_unmapped: return "jump_to_unmapped";
    case Kind::endless_wait: return "endless_wait";
  }
  return "?";
}

constexpr uint64_t kIbVa = 0x400000;
constexpr uint64_t kUnmappedVa = 0x7000000;   // nothing of the program's lies there
constexpr uint32_t kMappedBytes = 1u << 20;   // VRAM in the program's VM the hung job never names
constexpr uint32_t kLooseBytes = 2u << 20;    // VRAM the program never maps for the GPU

// The IB's words: one hostile packet, then NOPs to the ring's alignment.
std::vector<uint32_t> hostile_ib(Kind k) {
  using namespace orv;
  std::vector<uint32_t> w;
  switch (k) {
    case Kind::unknown_opcode: w = {PACKET3(0x7A, 0), 0}; break;
    case Kind::jump_to_unmapped:
      w = {PACKET3(PACKET3_INDIRECT_BUFFER, 2), uint32_t(kUnmappedVa), uint32_t(kUnmappedVa >> 32), 16};
      break;
    case Kind::endless_wait: {
      // Waits for the IB's own last dword to read 0x1234: it never does.
      const uint64_t poll = kIbVa + 4092;
      w = {PACKET3(PACKET3_WAIT_REG_MEM, 5),
           WAIT_REG_MEM_FUNCTION(WAIT_REG_MEM_FUNCTION_EQUAL) | WAIT_REG_MEM_MEM_SPACE(1),
           uint32_t(poll), uint32_t(poll >> 32), 0x1234, 0xFFFFFFFF, 4};
      break;
    }
  }
  while (w.size() % 8) w.push_back(PACKET3(PACKET3_NOP, 0x3FFF));
  return w;
}

struct Case {
  Board board;
  Kind kind;
  bool recovery;
};
std::string case_name(const ::testing::TestParamInfo<Case>& i) {
  return std::string(i.param.board.name) + "_" + kind_name(i.param.kind) + (i.param.recovery ? "_recovery_on" : "_recovery_off");
}

// One board of each generation: SI, CIK, VI, SOC15, a SOC15 APU, NV, DCN 3.0.
const Board kGenerations[] = {{"si", 0x6798},    {"cik", 0x6649},    {"vi", 0x7300},     {"soc15", 0x687F},
                              {"soc15_apu", 0x15DD}, {"nv", 0x7310}, {"dcn30", 0x73BF}};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const Board& b : kGenerations)
    for (Kind k : {Kind::unknown_opcode, Kind::jump_to_unmapped, Kind::endless_wait})
      for (bool rec : {false, true}) out.push_back({b, k, rec});
  return out;
}

// What the hung program saw.
struct Hung {
  int wait = 1;            // WAIT_CS's answer
  bool done = true;        // whether the job finished
  uint64_t flags = 0;      // the context's state flags after the wait
  int release = 1;         // the release request's answer
  uint64_t release_ns = 0; // how long the release took
  bool ended = false;
};
// A program queued behind the hung one on the same ring.
struct Behind {
  int release = 1;
  uint64_t release_ns = 0;
  bool ended = false;
};

int release_file(sim::Machine& m) { return m.call_service("DISPLAY", orv::DRM_THREAD_RELEASE, nullptr, 0, nullptr, 0); }

class ProgramEnds : public ::testing::TestWithParam<Case> {};

TEST_P(ProgramEnds, its_release_returns_in_bound_and_dma_work_still_completes) {
  const Case& c = GetParam();
  ProgramBoard b;
  b.boot(c.board.device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);
  if (c.recovery) orv::zeduve_gpu_recovery = 1;   // switched on after start-up
  sim::Machine& m = *b.machine;
  std::string why;
  // Every VMID once served, so their flush fences no longer hold anything.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(sim::fixtures::program_submission_completes(m, &why)) << why;
  m.run_for_ms(500);
  const uint64_t vram = orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr);
  const uint64_t gtt = orv::zeduve_gtt_mgr_usage(&adev->mman.gtt_mgr);

  Hung h;
  const std::vector<uint32_t> ib = hostile_ib(c.kind);
  const uint32_t a = m.spawn_program([&] {
    ProgramGpu g(m);
    ProgramBuffer buf, mapped, loose;
    uint32_t ctx = 0;
    uint64_t seq = 0;
    ASSERT_EQ(g.create(4096, orv::ZEDUVE_GEM_DOMAIN_GTT, &buf), 0);
    ASSERT_EQ(g.create(kMappedBytes, orv::ZEDUVE_GEM_DOMAIN_VRAM, &mapped), 0);
    ASSERT_EQ(g.create(kLooseBytes, orv::ZEDUVE_GEM_DOMAIN_VRAM, &loose), 0);
    ASSERT_EQ(g.map_va(buf.handle, kIbVa, 4096), 0);
    ASSERT_EQ(g.map_va(mapped.handle, kIbVa + 0x100000, kMappedBytes), 0);
    ASSERT_EQ(g.ctx_alloc(&ctx), 0);
    std::memcpy(buf.cpu, ib.data(), ib.size() * 4);
    ASSERT_EQ(g.submit(ctx, sim::fixtures::kIpGfx, 0, kIbVa, uint32_t(ib.size() * 4), &seq, {buf.handle}), 0);
    // More of its own work behind the hung job, some still queued in its
    // context when it releases the file (killed then).
    const std::vector<uint32_t> more = sim::fixtures::write_value_ib(b.gpu->profile().chip, sim::fixtures::kIpGfx,
                                                                     kIbVa + 0x800, 0x600DF00D);
    std::memcpy(buf.cpu + 0x100, more.data(), more.size() * 4);
    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(g.submit(ctx, sim::fixtures::kIpGfx, 0, kIbVa + 0x400, uint32_t(more.size() * 4), nullptr,
                         {buf.handle, mapped.handle}),
                0);
    h.wait = g.wait(ctx, sim::fixtures::kIpGfx, 0, seq, 20000, &h.done);
    (void)g.ctx_state(ctx, &h.flags);
    const uint64_t t0 = m.now_ns();
    h.release = release_file(m);
    h.release_ns = m.now_ns() - t0;
    h.ended = true;
  });
  // A second program's GFX job, queued behind the hung one.
  Behind behind;
  const uint32_t bpid = m.spawn_program([&] {
    ProgramGpu g(m);
    ProgramBuffer buf;
    uint32_t ctx = 0;
    uint64_t seq = 0;
    bool done = false;
    ASSERT_EQ(g.create(4096, orv::ZEDUVE_GEM_DOMAIN_GTT, &buf), 0);
    ASSERT_EQ(g.map_va(buf.handle, kIbVa, 4096), 0);
    ASSERT_EQ(g.ctx_alloc(&ctx), 0);
    const std::vector<uint32_t> w = sim::fixtures::write_value_ib(b.gpu->profile().chip, sim::fixtures::kIpGfx,
                                                                  kIbVa + 0x800, 0x600DF00D);
    std::memcpy(buf.cpu, w.data(), w.size() * 4);
    ASSERT_EQ(g.submit(ctx, sim::fixtures::kIpGfx, 0, kIbVa, uint32_t(w.size() * 4), &seq, {buf.handle}), 0);
    (void)g.wait(ctx, sim::fixtures::kIpGfx, 0, seq, 22000, &done);
    const uint64_t t0 = m.now_ns();
    behind.release = release_file(m);
    behind.release_ns = m.now_ns() - t0;
    behind.ended = true;
  });
  // Within 50 s (far past the time-out, the wait and the releases' bound),
  // and one more job time-out of the graphics ring.
  run_until_ended(m, [&] { return h.ended && behind.ended; }, 50000, uint64_t(gfx_timeout_jiffies(adev)) * 10 + 1000);
  ASSERT_TRUE(h.ended) << "the hung program's release has not returned\n" << b.gfx_state() << "\n" << m.board();
  ASSERT_TRUE(behind.ended) << "the program behind it has not returned from its release\n" << m.board();
  m.wait_thread(a);
  m.wait_thread(bpid);
  EXPECT_FALSE(h.done);
  EXPECT_EQ(h.release, 0);
  EXPECT_EQ(behind.release, 0);
  // The bound: the VM's two entities' flush budgets, one second each.
  EXPECT_LE(h.release_ns, 2'100'000'000ull);
  EXPECT_LE(behind.release_ns, 2'100'000'000ull);
  if (c.recovery) {
    EXPECT_EQ(h.wait, -125) << m.board();
    EXPECT_NE(h.flags & orv::ZEDUVE_CTX_QUERY2_FLAGS_GUILTY, 0u);
  } else {
    EXPECT_EQ(h.wait, 0);
    EXPECT_EQ(b.lines_with("zeduve: GPU recovery disabled.").size(), 1u) << m.board();
  }
  // Another program's copy-engine work completes.
  sim::fixtures::SubmissionOptions o;
  o.ip = sim::fixtures::kIpDma;
  o.chip = b.gpu->profile().chip;
  const sim::fixtures::SubmissionOutcome dma = sim::fixtures::program_submission(m, o);
  EXPECT_TRUE(dma.completed) << dma.why;
  m.run_for_ms(2000);
  const uint64_t vram_after = orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr);
  const uint64_t gtt_after = orv::zeduve_gtt_mgr_usage(&adev->mman.gtt_mgr);
  if (c.recovery) {
    EXPECT_TRUE(sim::fixtures::program_submission_completes(m, &why)) << why;
    m.run_for_ms(500);
    EXPECT_EQ(orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr), vram);
    EXPECT_EQ(orv::zeduve_gtt_mgr_usage(&adev->mman.gtt_mgr), gtt);
  } else {
    // The hung job's IB, its VM's page tables and what they still map stay
    // (the ring may still read them: the killed page-table clear waits for
    // the hung job's fence); the buffer the program never mapped for the
    // GPU came back.
    EXPECT_GE(vram_after, vram + kMappedBytes) << vram << " -> " << vram_after;
    EXPECT_LT(vram_after, vram + kMappedBytes + kLooseBytes) << vram << " -> " << vram_after;
    EXPECT_GE(gtt_after, gtt + 4096) << gtt << " -> " << gtt_after;
  }
}

INSTANTIATE_TEST_SUITE_P(boards, ProgramEnds, ::testing::ValuesIn(cases()), case_name);

// A program that goes on submitting behind its hung job: once its context's
// fence slots have wrapped round to the hung job's, the next submission
// would wait for that job's fence; it returns within the ring's bound (two
// of its job time-outs) instead, with -110 when recovery is off (nothing
// completes on the ring), and the program can still release its file.
struct SlotCase {
  Board board;
  bool recovery;
};
class SlotWrap : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotWrap, a_submission_behind_a_full_context_returns_in_bound) {
  const SlotCase& c = GetParam();
  ProgramBoard b;
  b.boot(c.board.device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);
  if (c.recovery) orv::zeduve_gpu_recovery = 1;
  sim::Machine& m = *b.machine;
  const std::vector<uint32_t> ib = hostile_ib(Kind::unknown_opcode);
  int wrapped = 1, release = 1;
  uint64_t wrapped_ns = 0;
  bool ended = false;
  const uint32_t pid = m.spawn_program([&] {
    ProgramGpu g(m);
    ProgramBuffer buf;
    uint32_t ctx = 0;
    ASSERT_EQ(g.create(4096, orv::ZEDUVE_GEM_DOMAIN_GTT, &buf), 0);
    ASSERT_EQ(g.map_va(buf.handle, kIbVa, 4096), 0);
    ASSERT_EQ(g.ctx_alloc(&ctx), 0);
    std::memcpy(buf.cpu, ib.data(), ib.size() * 4);
    const std::vector<uint32_t> more =
        sim::fixtures::write_value_ib(b.gpu->profile().chip, sim::fixtures::kIpGfx, kIbVa + 0x800, 0x600DF00D);
    std::memcpy(buf.cpu + 0x100, more.data(), more.size() * 4);
    ASSERT_EQ(g.submit(ctx, sim::fixtures::kIpGfx, 0, kIbVa, uint32_t(ib.size() * 4), nullptr, {buf.handle}), 0);
    const uint32_t slots = orv::zeduve_ctx_fence_slots();
    for (uint32_t i = 1; i < slots; ++i)
      ASSERT_EQ(g.submit(ctx, sim::fixtures::kIpGfx, 0, kIbVa + 0x400, uint32_t(more.size() * 4), nullptr,
                         {buf.handle}),
                0)
          << i;
    const uint64_t t0 = m.now_ns();
    wrapped = g.submit(ctx, sim::fixtures::kIpGfx, 0, kIbVa + 0x400, uint32_t(more.size() * 4), nullptr, {buf.handle});
    wrapped_ns = m.now_ns() - t0;
    release = release_file(m);
    ended = true;
  });
  run_until_ended(m, [&] { return ended; }, 60000, uint64_t(gfx_timeout_jiffies(adev)) * 10 + 1000);
  ASSERT_TRUE(ended) << "the submission or the release has not returned\n" << m.board();
  m.wait_thread(pid);
  const orv::zeduve_ring* gfx = adev->gfx.num_gfx_rings ? &adev->gfx.gfx_ring[0] : nullptr;
  ASSERT_NE(gfx, nullptr);
  EXPECT_LE(wrapped_ns, uint64_t(2 * gfx->sched.timeout) * 10'000'000ull + 500'000'000ull);
  if (!c.recovery) EXPECT_EQ(wrapped, -110);
  else EXPECT_NE(wrapped, -110);
  EXPECT_EQ(release, 0);
}

std::vector<SlotCase> slot_cases() {
  std::vector<SlotCase> out;
  for (const Board& b : {Board{"si", 0x6798}, Board{"cik", 0x6649}, Board{"vi", 0x7300}, Board{"soc15", 0x687F},
                         Board{"nv", 0x7310}})
    for (bool rec : {false, true}) out.push_back({b, rec});
  return out;
}
INSTANTIATE_TEST_SUITE_P(boards, SlotWrap, ::testing::ValuesIn(slot_cases()),
                         [](const ::testing::TestParamInfo<SlotCase>& i) {
                           return std::string(i.param.board.name) + (i.param.recovery ? "_recovery_on" : "_recovery_off");
                         });

}  // namespace release
}  // namespace programs
namespace programs {
namespace release {

// What the driver and the OS hold, as the programs' tests below count it.
struct HeldCounts {
  sim::Machine::HeldMemory memory;
  sim::Machine::UserMemory user;   // the OS's records of program memory
  uint32_t threads = 0, events = 0;
  std::vector<uint32_t> class_pages, class_free;
  int32_t jobs = 0;
  uint32_t free_pages = 0, page_tables = 0, page_records = 0, clients = 0, workers = 0;
  uint64_t vram = 0, gtt = 0;
};

HeldCounts held_counts(sim::Machine& m, orv::zeduve_device* adev) {
  HeldCounts n;
  n.memory = m.held_memory();
  n.user = m.user_memory();
  n.threads = uint32_t(m.threads().size());
  n.events = m.live_events();
  n.class_pages.resize(orv::KMALLOC_CLASSES);
  n.class_free.resize(orv::KMALLOC_CLASSES);
  m.run_kernel([&] {
    orv::kmalloc_class_usage(n.class_pages.data(), n.class_free.data());
    n.jobs = orv::zeduve_job_live();
    n.page_records = orv::page_record_pages();
    n.clients = orv::drm_thread_client_count();
    n.workers = orv::workqueue_worker_count();
  });
  n.free_pages = m.free_pages();
  n.page_tables = m.page_table_pages();
  n.vram = orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr);
  n.gtt = orv::zeduve_gtt_mgr_usage(&adev->mman.gtt_mgr);
  return n;
}

// Nothing more held at `last` than at `first` but what the caches keep (see
// below): page records, class pages, workers and at most one page table.
void expect_flat(const HeldCounts& first, const HeldCounts& last) {
  const uint32_t new_records = last.page_records - first.page_records;
  // Workers started (or, once a queue is idle long enough, retired) in
  // between; none but the system queue's are started here.
  const int32_t new_workers = int32_t(last.workers) - int32_t(first.workers);
  EXPECT_LE(last.workers, first.workers + 1) << "work queue workers";
  const uint32_t stack_pages = uint32_t(orv::kThreadStackSize / 4096);
  int task_record_class = 0;
  while ((16u << task_record_class) < sizeof(orv::task_record)) ++task_record_class;
  // The allocator's objects in use, class by class (16 to 4096 bytes); a
  // class keeps the pages its busiest moment took (a block each).
  uint32_t new_class_pages = 0;
  for (int i = 0; i < orv::KMALLOC_CLASSES; ++i) {
    const uint32_t per_page = 4096u >> (4 + i);
    EXPECT_EQ(int64_t(last.class_pages[i] * per_page - last.class_free[i]),
              int64_t(first.class_pages[i] * per_page - first.class_free[i]) +
                  (i == task_record_class ? new_workers : 0))
        << "objects in use of " << (16u << i) << " bytes";
    new_class_pages += last.class_pages[i] - first.class_pages[i];
  }
  EXPECT_EQ(last.memory.blocks - new_class_pages, first.memory.blocks);
  EXPECT_EQ(int64_t(last.memory.pages) - new_records - new_class_pages - new_workers * int64_t(stack_pages),
            first.memory.pages);
  EXPECT_EQ(last.jobs, first.jobs);
  // The ended programs' user blocks (a buffer's CPU mapping holds no RAM of
  // its own), register pages and address spaces are gone with them; the
  // OS threads and events are those of the workers.
  EXPECT_EQ(last.user.blocks, first.user.blocks) << "user blocks";
  EXPECT_EQ(last.user.register_pages, first.user.register_pages) << "user pages mapping registers";
  EXPECT_EQ(last.user.programs, first.user.programs) << "programs alive";
  EXPECT_EQ(int64_t(last.threads), int64_t(first.threads) + new_workers) << "OS threads";
  EXPECT_EQ(int64_t(last.events), int64_t(first.events) + new_workers) << "OS events";
  EXPECT_EQ(last.vram, first.vram);
  EXPECT_EQ(last.gtt, first.gtt);
  EXPECT_EQ(last.clients, first.clients) << "a DRM file left behind";
  EXPECT_LE(last.page_tables, first.page_tables + 1)
      << "page tables " << first.page_tables << " -> " << last.page_tables;
  EXPECT_EQ(int64_t(first.free_pages) - last.free_pages,
            int64_t(last.page_tables) - first.page_tables + new_records + new_class_pages +
                new_workers * int64_t(stack_pages))
      << "free pages " << first.free_pages << " -> " << last.free_pages << ", page tables " << first.page_tables
      << " -> " << last.page_tables << ", page records " << first.page_records << " -> " << last.page_records
      << ", workers " << first.workers << " -> " << last.workers;
}

// Thirty rounds that fill the driver's caches, then fifty more after which
// nothing more is held than after the thirty.
template <typename Round>
void expect_flat_over_fifty_more(sim::Machine& m, orv::zeduve_device* adev, Round round) {
  for (int i = 0; i < 30; ++i) round();
  const HeldCounts first = held_counts(m, adev);
  for (int i = 0; i < 50; ++i) round();
  expect_flat(first, held_counts(m, adev));
}

// Programs, each with a 1 MB VRAM buffer mapped for its CPU and into its
// GPU address space, that each end while their GFX job still runs, without
// their release request (then reaped by the next program's request) or
// after it: over fifty of them, after thirty that fill the driver's caches,
// the driver holds no more pages, blocks, allocator objects or jobs, but
// for the records of physical pages it meets for the first time (one page
// of records for every 4096 / sizeof(page) frames, kept), the allocator's
// class pages of a busier moment than before (kept too) and the work
// queues' workers of a busier moment (a thread stack and a task record
// each): the system queue starts its second worker the first time the TTM
// device's delayed delete falls due while the irq work runs, a moment that
// moves with the build's virtual times (on the SI board's released programs
// the 30th in the host build, the 33rd in i386), and keeps it while it
// gets work every few seconds, as it does here.  And the OS keeps at most
// one page table more, that of the ranges live at its next-fit cursor
// (kernel ranges move on through the whole kernel range before they wrap
// round: a table kept once empty was a page gone a program).
struct EndCase {
  Board board;
  bool releases;   // the program makes its release request before it ends
};
class EndsWhileItsJobRuns : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndsWhileItsJobRuns, fifty_more_programs_leave_pages_blocks_and_objects_flat) {
  const EndCase& c = GetParam();
  ProgramBoard b;
  b.boot(c.board.device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  sim::Machine& m = *b.machine;
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);
  const std::vector<uint32_t> ib =
      sim::fixtures::write_value_ib(b.gpu->profile().chip, sim::fixtures::kIpGfx, kIbVa + 0x800, 0x600DF00D);
  auto program = [&] {
    const uint32_t pid = m.spawn_program([&] {
      ProgramGpu g(m);
      ProgramBuffer buf, vram;
      uint32_t ctx = 0;
      ASSERT_EQ(g.create(4096, orv::ZEDUVE_GEM_DOMAIN_GTT, &buf), 0);
      ASSERT_EQ(g.map_va(buf.handle, kIbVa, 4096), 0);
      ASSERT_EQ(g.create(kMappedBytes, orv::ZEDUVE_GEM_DOMAIN_VRAM, &vram), 0);   // and its CPU mapping
      ASSERT_EQ(g.map_va(vram.handle, kIbVa + 0x100000, kMappedBytes), 0);
      vram.cpu[0] = 0x5EED;
      ASSERT_EQ(g.ctx_alloc(&ctx), 0);
      std::memcpy(buf.cpu, ib.data(), ib.size() * 4);
      ASSERT_EQ(g.submit(ctx, sim::fixtures::kIpGfx, 0, kIbVa, uint32_t(ib.size() * 4), nullptr,
                         {buf.handle, vram.handle}),
                0);
      if (c.releases) ASSERT_EQ(release_file(m), 0);
    });
    m.wait_thread(pid);
    std::string why;
    EXPECT_TRUE(sim::fixtures::program_submission_completes(m, &why)) << why;   // reaps it
    m.run_for_ms(500);
  };
  expect_flat_over_fifty_more(m, adev, program);
}

// A DCE board (SI, DCE 6) and a DCN one (Ziza 10, DCN 2.0).
INSTANTIATE_TEST_SUITE_P(boards, EndsWhileItsJobRuns,
                         ::testing::Values(EndCase{{"dce_si", 0x6798}, false}, EndCase{{"dce_si", 0x6798}, true},
                                           EndCase{{"dcn_nv", 0x7310}, false}, EndCase{{"dcn_nv", 0x7310}, true}),
                         [](const ::testing::TestParamInfo<EndCase>& i) {
                           return std::string(i.param.board.name) + (i.param.releases ? "_released" : "_not_released");
                         });

// Pairs of programs: the first makes a context, a 256 KB buffer that holds
// its IB and a 1 MB VRAM buffer with CPU access (mapped for its CPU),
// submits and ends without its release request, so that the second one's
// first request releases its file; the second makes a 1 MB VRAM buffer,
// submits and releases.  Over fifty pairs after thirty, nothing more is
// held than the caches above keep.  The first program maps its buffers for
// its CPU by handle (code 33), or as a program does from the buffer's map
// offset (GEM_MMAP, then code 61).
struct PairCase {
  Board board;
  bool through_offset;
};

// A buffer mapped for the program's CPU: by handle, or (`through_offset`)
// from its map offset.
void create_cpu_mapped(ProgramGpu& g, uint32_t bytes, uint32_t domain, uint64_t flags, bool through_offset,
                       ProgramBuffer* buf) {
  if (through_offset) {
    ASSERT_EQ(g.create_unmapped(bytes, domain, buf, flags), 0);
    ASSERT_EQ(g.map_through_offset(buf), 0);
  } else {
    ASSERT_EQ(g.create(bytes, domain, buf, flags), 0);
  }
}

// The ending program of the cases below: a context, a 256 KB buffer that
// holds its IB and a 1 MB VRAM buffer with CPU access, both mapped for its
// CPU and in its GPU address space, a submission naming both, and no
// release request.
void ends_without_release(sim::Machine& m, const std::vector<uint32_t>& ib, bool through_offset) {
  constexpr uint32_t kIbBytes = 256u << 10;
  const uint32_t pid = m.spawn_program([&] {
    ProgramGpu g(m);
    ProgramBuffer buf, vram;
    uint32_t ctx = 0;
    ASSERT_EQ(g.ctx_alloc(&ctx), 0);
    ASSERT_NO_FATAL_FAILURE(create_cpu_mapped(g, kIbBytes, orv::ZEDUVE_GEM_DOMAIN_GTT, 0, through_offset, &buf));
    ASSERT_EQ(g.map_va(buf.handle, kIbVa, kIbBytes), 0);
    ASSERT_NO_FATAL_FAILURE(create_cpu_mapped(g, kMappedBytes, orv::ZEDUVE_GEM_DOMAIN_VRAM,
                                              orv::ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED, through_offset, &vram));
    ASSERT_EQ(g.map_va(vram.handle, kIbVa + 0x100000, kMappedBytes), 0);
    vram.cpu[0] = 0x5EED;
    std::memcpy(buf.cpu, ib.data(), ib.size() * 4);
    ASSERT_EQ(g.submit(ctx, sim::fixtures::kIpGfx, 0, kIbVa, uint32_t(ib.size() * 4), nullptr,
                       {buf.handle, vram.handle}),
              0);
  });
  m.wait_thread(pid);
}

std::string pair_case_name(const ::testing::TestParamInfo<PairCase>& i) {
  return std::string(i.param.board.name) + (i.param.through_offset ? "_map_offset" : "");
}
const PairCase kPairCases[] = {{{"dce_si", 0x6798}, false},
                               {{"dcn_ziza10", 0x7310}, false},
                               {{"dce_si", 0x6798}, true},
                               {{"dcn_ziza10", 0x7310}, true}};

// A pair case's board booted with its display service and driver, and the
// IB its programs submit.
class PairBoardTest : public ::testing::TestWithParam<PairCase> {
 protected:
  void SetUp() override {
    b.boot(GetParam().board.device);
    ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
    ASSERT_NE(b.adev(), nullptr);
    ib = sim::fixtures::write_value_ib(b.gpu->profile().chip, sim::fixtures::kIpGfx, kIbVa + 0x800, 0x600DF00D);
  }
  ProgramBoard b;
  std::vector<uint32_t> ib;
};

class EndsBesideAReleasingProgram : public PairBoardTest {};

TEST_P(EndsBesideAReleasingProgram, fifty_more_pairs_leave_pages_blocks_and_objects_flat) {
  sim::Machine& m = *b.machine;
  auto pair = [&] {
    ends_without_release(m, ib, GetParam().through_offset);
    const uint32_t releases = m.spawn_program([&] {
      ProgramGpu g(m);
      ProgramBuffer buf, vram;
      uint32_t ctx = 0;
      uint64_t seq = 0;
      bool done = false;
      ASSERT_EQ(g.create(4096, orv::ZEDUVE_GEM_DOMAIN_GTT, &buf), 0);
      ASSERT_EQ(g.map_va(buf.handle, kIbVa, 4096), 0);
      ASSERT_EQ(g.create(kMappedBytes, orv::ZEDUVE_GEM_DOMAIN_VRAM, &vram), 0);
      ASSERT_EQ(g.ctx_alloc(&ctx), 0);
      std::memcpy(buf.cpu, ib.data(), ib.size() * 4);
      ASSERT_EQ(g.submit(ctx, sim::fixtures::kIpGfx, 0, kIbVa, uint32_t(ib.size() * 4), &seq,
                         {buf.handle, vram.handle}),
                0);
      EXPECT_EQ(g.wait(ctx, sim::fixtures::kIpGfx, 0, seq, 3000, &done), 0);
      EXPECT_TRUE(done);
      EXPECT_EQ(release_file(m), 0);
    });
    m.wait_thread(releases);
    m.run_for_ms(500);
  };
  expect_flat_over_fifty_more(m, b.adev(), pair);
}

INSTANTIATE_TEST_SUITE_P(boards, EndsBesideAReleasingProgram, ::testing::ValuesIn(kPairCases), pair_case_name);

// The same program alone, one after another: each one's first request (its
// context) reaps the file of the one before, whose address space the OS has
// given it.  At both counts one ended program's file waits for its reaping,
// so fifty more of them after thirty leave what the caches above keep.
class EndsAfterAnotherThatEnded : public PairBoardTest {};

TEST_P(EndsAfterAnotherThatEnded, fifty_more_programs_leave_pages_blocks_and_objects_flat) {
  sim::Machine& m = *b.machine;
  auto program = [&] {
    ends_without_release(m, ib, GetParam().through_offset);
    m.run_for_ms(500);
  };
  expect_flat_over_fifty_more(m, b.adev(), program);
  uint32_t clients = 0;
  m.run_kernel([&] { clients = orv::drm_thread_client_count(); });
  EXPECT_EQ(clients, 1u) << "the last program's file waits for its reaping";
}

INSTANTIATE_TEST_SUITE_P(boards, EndsAfterAnotherThatEnded, ::testing::ValuesIn(kPairCases), pair_case_name);

// A program ends without its release request, and the OS gives the next
// program its page directory: that program's release request, its first
// request, finds no file of its own (-2) and does not release the ended
// program's as if it were the caller's; the ended program's file goes as
// the reaping lets it go, and the new program's own file, made by its next
// request, is released with 0.
class ReleaseAfterAnEndedProgram : public ::testing::TestWithParam<Board> {};

TEST_P(ReleaseAfterAnEndedProgram, finds_no_file_of_its_own) {
  ProgramBoard b;
  b.boot(GetParam().device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  sim::Machine& m = *b.machine;
  auto clients = [&] {
    uint32_t n = 0;
    m.run_kernel([&] { n = orv::drm_thread_client_count(); });
    return n;
  };
  const uint32_t ended = m.spawn_program([&] {
    ProgramGpu g(m);
    ProgramBuffer buf;
    ASSERT_EQ(g.create(kMappedBytes, orv::ZEDUVE_GEM_DOMAIN_VRAM, &buf, orv::ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED), 0);
    buf.cpu[0] = 0x5EED;
  });
  m.wait_thread(ended);
  ASSERT_EQ(clients(), 1u);
  int first = 1, own = 1, again = 1;
  uint32_t after_first = 0;
  const uint32_t next = m.spawn_program([&] {
    ProgramGpu g(m);
    ProgramBuffer buf;
    first = release_file(m);
    m.run_kernel([&] { after_first = orv::drm_thread_client_count(); });
    ASSERT_EQ(g.create(4096, orv::ZEDUVE_GEM_DOMAIN_GTT, &buf), 0);
    own = release_file(m);
    again = release_file(m);
  });
  m.wait_thread(next);
  EXPECT_EQ(first, -2) << "the release request took the ended program's file for the caller's";
  EXPECT_EQ(after_first, 0u) << "the ended program's file is still listed";
  EXPECT_EQ(own, 0);
  EXPECT_EQ(again, -2);
  EXPECT_EQ(clients(), 0u);
}

INSTANTIATE_TEST_SUITE_P(boards, ReleaseAfterAnEndedProgram,
                         ::testing::Values(Board{"dce_si", 0x6798}, Board{"dcn_ziza10", 0x7310}), board_name);

}  // namespace release
}  // namespace programs
