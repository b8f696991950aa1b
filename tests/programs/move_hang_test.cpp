// A program's request that needs the copy engine returns, and the program
// can end, when the board's copy engine is hung: the engine behind the
// buffer moves stops consuming its ring, so the move's fence does not
// signal.  For each request that needs that engine (a buffer's new placement
// in GTT taking effect at the next submission, which moves it; the CPU
// mapping of the buffer that move is still moving; a new program's first
// request, which opens its DRM file and binds its VM's page directory into
// the GART, whose TLB flush on NV runs through the copy engine), with GPU
// recovery off and on: the request returns within the driver's bound, the
// program's release returns within its bound, and another program's GFX
// work still completes.
#include <cstring>

#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"
#include "orvgfx/drm_thread_client.h"
#include "runtime/os/orvaleos.h"
#include "sim/gpu/engines/legacy_sdma_model.h"
#include "sim/gpu/engines/sdma_model.h"
#include "sim/gpu/engines/sdma_vi_model.h"
#include "tests/programs/program_board.h"

namespace programs {
namespace move_hang {

using sim::fixtures::ProgramBuffer;
using sim::fixtures::ProgramGpu;
using sim::fixtures::write_value_ib;

constexpr uint32_t kPage = 4096;
constexpr uint32_t kBuf = 1u << 20;
constexpr uint64_t kIbVa = 0x400000, kDataVa = 0x10000000;
// The board's VRAM: small, since the fill's cost is its size and the hang
// needs only buffers on the move, but large enough that the fill overflows
// what the driver leaves usable (the test checks that it does).  32 MB but
// on the SOC15 board, whose firmware reservations leave 2 MB of 32 MB.
uint64_t vram_of(uint16_t device) { return device == 0x687F ? 64ull << 20 : 32ull << 20; }

enum class Kind { set_placement, cpu_map_moving, open_file };
const char* kind_name(Kind k) {
  switch (k) {
    case Kind::set_placement: return "set_placement_gtt";
    case Kind::cpu_map_moving: return "cpu_map_of_moving_buffer";
    case Kind::open_file: return "new_program_opens_file";
  }
  return "?";
}

struct Case {
  Board board;
  Kind kind;
  bool recovery;
  bool reset_ends_hang = false;   // the engine runs again once a reset starts its ring again
};
std::string case_name(const ::testing::TestParamInfo<Case>& i) {
  return std::string(i.param.board.name) + "_" + kind_name(i.param.kind) +
         (i.param.recovery ? "_recovery_on" : "_recovery_off");
}

const Board kGenerations[] = {{"si", 0x6798}, {"cik", 0x6649}, {"vi", 0x7300}, {"soc15", 0x687F}, {"nv", 0x7310}};

std::vector<Case> cases() {
  std::vector<Case> out;
  for (const Board& b : kGenerations)
    for (Kind k : {Kind::set_placement, Kind::cpu_map_moving, Kind::open_file})
      for (bool rec : {false, true}) out.push_back({b, k, rec});
  return out;
}

// Hangs the copy engine behind the driver's buffer moves: stalled for good,
// or until a reset starts its ring again.
template <typename Engine>
void hang(Engine& e, bool until_reset) {
  if (until_reset) e.fault().hung = true;
  else e.fault().stall = true;
}
void hang_move_engine(sim::Gpu& gpu, orv::zeduve_device* adev, bool until_reset) {
  const orv::zeduve_ring* ring = adev->mman.buffer_funcs_ring;
  const uint32_t me = ring ? ring->me : 0;
  if (gpu.legacy_sdma()) hang(gpu.legacy_sdma()->engine(me), until_reset);
  if (gpu.sdma_vi()) hang(gpu.sdma_vi()->engine(me), until_reset);
  if (gpu.sdma()) {
    const orv::zeduve_sdma* s = orv::zeduve_sdma_of(adev);
    hang(gpu.sdma()->engine(s->has_page_queue ? orv::zeduve_sdma_count(adev) + me : me), until_reset);
  }
}

int release_file(sim::Machine& m) { return m.call_service("DISPLAY", orv::DRM_THREAD_RELEASE, nullptr, 0, nullptr, 0); }

struct Seen {
  int request = 1;
  uint64_t request_ns = 0;
  int release = 1;
  uint64_t release_ns = 0;
  uint64_t moved = 0;
  int again = 1;            // a second new program's first request and release
  uint64_t again_ns = 0;
  bool ended = false;
};

class MoveHang : public ::testing::TestWithParam<Case> {};

TEST_P(MoveHang, the_request_and_the_release_return_in_bound) {
  const Case& c = GetParam();
  ProgramBoard b;
  b.vram_total = b.vram_window = vram_of(c.board.device);
  b.boot(c.board.device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);
  if (c.recovery) orv::zeduve_gpu_recovery = 1;
  sim::Machine& m = *b.machine;
  const uint32_t chip = b.gpu->profile().chip;
  std::string why;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(sim::fixtures::program_submission_completes(m, &why)) << why;

  // Another program with its GFX work made ready before the hang.
  bool hung = false, other_done = false, other_ended = false;
  const uint32_t other = m.spawn_program([&] {
    ProgramGpu g(m);
    ProgramBuffer buf;
    uint32_t ctx = 0;
    uint64_t seq = 0;
    ASSERT_EQ(g.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &buf), 0);
    ASSERT_EQ(g.map_va(buf.handle, kIbVa, kPage), 0);
    ASSERT_EQ(g.ctx_alloc(&ctx), 0);
    const std::vector<uint32_t> w = write_value_ib(chip, sim::fixtures::kIpGfx, kIbVa + 0x800, 0x600DF00D);
    std::memcpy(buf.cpu, w.data(), w.size() * 4);
    bool d = false;
    ASSERT_EQ(g.submit(ctx, sim::fixtures::kIpGfx, 0, kIbVa, uint32_t(w.size() * 4), &seq, {buf.handle}), 0);
    ASSERT_EQ(g.wait(ctx, sim::fixtures::kIpGfx, 0, seq, 3000, &d), 0);
    ASSERT_TRUE(d);
    while (!hung) Delay(10);
    ASSERT_EQ(g.submit(ctx, sim::fixtures::kIpGfx, 0, kIbVa, uint32_t(w.size() * 4), &seq, {buf.handle}), 0);
    ASSERT_EQ(g.wait(ctx, sim::fixtures::kIpGfx, 0, seq, 3000, &other_done), 0);
    other_done = other_done && buf.cpu[0x200] == 0x600DF00D;
    other_ended = true;
  });

  Seen s;
  const uint32_t a = m.spawn_program([&] {
    ProgramGpu g(m);
    orv::drm_zeduve_memory_info mi{};
    ASSERT_EQ(g.info(orv::ZEDUVE_INFO_MEMORY, &mi, sizeof mi), 0);
    const uint32_t n = uint32_t(mi.vram.usable_heap_size / kBuf * 3 / 2);
    uint64_t gtt0 = 0, gtt = 0;
    ASSERT_EQ(g.info_u64(orv::ZEDUVE_INFO_GTT_USAGE, &gtt0), 0);
    std::vector<ProgramBuffer> bufs(n);
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_EQ(g.create(kBuf, orv::ZEDUVE_GEM_DOMAIN_VRAM, &bufs[i]), 0) << i;
      bufs[i].cpu[0] = i;
      ASSERT_EQ(g.unmap_cpu(&bufs[i]), 0);
    }
    // The buffers overflowed VRAM: what did not fit went to GTT.
    ASSERT_EQ(g.info_u64(orv::ZEDUVE_INFO_GTT_USAGE, &gtt), 0);
    ASSERT_GT(uint64_t(n) * kBuf, mi.vram.usable_heap_size);
    ASSERT_GE(gtt - gtt0, uint64_t(n) * kBuf - mi.vram.usable_heap_size)
        << n << " buffers of " << kBuf << " bytes, " << mi.vram.usable_heap_size << " bytes of VRAM usable";
    ProgramBuffer ib;
    uint32_t ctx = 0;
    ASSERT_EQ(g.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &ib), 0);
    ASSERT_EQ(g.map_va(ib.handle, kIbVa, kPage), 0);
    ASSERT_EQ(g.ctx_alloc(&ctx), 0);
    // The first buffer went to GTT when VRAM filled; the last is in VRAM.
    ProgramBuffer& evicted = bufs[0];
    ProgramBuffer& resident = bufs[n - 1];
    ASSERT_EQ(g.map_va(evicted.handle, kDataVa, kBuf), 0);
    ASSERT_EQ(g.map_va(resident.handle, kDataVa + kBuf, kBuf), 0);
    const std::vector<uint32_t> w = write_value_ib(chip, sim::fixtures::kIpGfx, kDataVa + 8, 0xC0DE);
    std::memcpy(ib.cpu, w.data(), w.size() * 4);
    // A new placement, taking effect at the next submission naming the buffer.
    auto place = [&](uint32_t domain, uint64_t* seq) {
      orv::drm_zeduve_gem_op op{resident.handle, orv::ZEDUVE_GEM_OP_SET_PLACEMENT, domain};
      int r = g.request(sim::fixtures::kRowGemOp, &op, sizeof op);
      if (!r) r = g.submit(ctx, sim::fixtures::kIpGfx, 0, kIbVa, uint32_t(w.size() * 4), seq, {ib.handle, resident.handle});
      return r;
    };
    // Time for the submissions' move budget to build up again.
    Delay(300);
    hang_move_engine(*b.gpu, adev, c.reset_ends_hang);
    hung = true;
    uint64_t seq = 0;
    uint64_t moved0 = 0, moved1 = 0;
    ASSERT_EQ(g.info_u64(orv::ZEDUVE_INFO_NUM_BYTES_MOVED, &moved0), 0);
    const uint64_t t0 = m.now_ns();
    switch (c.kind) {
      case Kind::set_placement: s.request = place(orv::ZEDUVE_GEM_DOMAIN_GTT, &seq); break;
      case Kind::cpu_map_moving:
        // The CPU mapping waits for the move the submission started.
        s.request = place(orv::ZEDUVE_GEM_DOMAIN_GTT, &seq);
        if (!s.request) s.request = g.map_cpu(&resident);
        break;
      case Kind::open_file:
        // A new program: its first request opens its DRM file, whose VM's
        // page directory is cleared and bound into the GART.
        m.run_program([&] {
          ProgramGpu g2(m);
          uint64_t v = 0;
          s.request = g2.info_u64(orv::ZEDUVE_INFO_VRAM_USAGE, &v);
          if (!s.request) s.request = g2.release();
        });
        // The next one does not wait on the hung engine again.
        s.request_ns = m.now_ns() - t0;
        {
          const uint64_t t2 = m.now_ns();
          m.run_program([&] {
            ProgramGpu g2(m);
            uint64_t v = 0;
            s.again = g2.info_u64(orv::ZEDUVE_INFO_VRAM_USAGE, &v);
            if (!s.again) s.again = g2.release();
          });
          s.again_ns = m.now_ns() - t2;
        }
        break;
    }
    if (c.kind != Kind::open_file) s.request_ns = m.now_ns() - t0;
    ASSERT_EQ(g.info_u64(orv::ZEDUVE_INFO_NUM_BYTES_MOVED, &moved1), 0);
    s.moved = moved1 - moved0;
    const uint64_t t1 = m.now_ns();
    s.release = release_file(m);
    s.release_ns = m.now_ns() - t1;
    s.ended = true;
  });
  // Within 90 s, and one more job time-out of the copy-engine ring.
  run_until_ended(m, [&] { return s.ended && other_ended; }, 90000,
                  uint64_t(adev->mman.buffer_funcs_ring->sched.timeout) * 10 + 1000);
  ASSERT_TRUE(s.ended) << "the program has not returned\n" << m.board();
  m.wait_thread(a);
  ASSERT_TRUE(other_ended) << m.board();
  m.wait_thread(other);
  EXPECT_TRUE(other_done) << "another program's GFX work did not complete";
  // The request's bound: one job time-out of the copy-engine ring (a TLB
  // flush through the hung engine waits that long once), and a little.
  const uint64_t bound_ns = uint64_t(adev->mman.buffer_funcs_ring->sched.timeout) * 10'000'000ull + 1'000'000'000ull;
  if (c.kind == Kind::cpu_map_moving) {
    // The buffer layer's idle wait ends at its 15 s bound: busy; a reset
    // that ends the hang lets the move finish before that.
    EXPECT_EQ(s.request, c.recovery && c.reset_ends_hang ? 0 : -16);
    EXPECT_LE(s.request_ns, bound_ns + 15'000'000'000ull);
  } else {
    EXPECT_EQ(s.request, 0);
    EXPECT_LE(s.request_ns, bound_ns);
  }
  if (c.kind != Kind::open_file) EXPECT_GT(s.moved, 0u) << "the submission moved nothing";
  if (c.kind == Kind::open_file) {
    EXPECT_EQ(s.again, 0);
    EXPECT_LE(s.again_ns, 1'000'000'000ull);
  }
  // The release's bound: the VM's two entities' flush budgets, one second each.
  EXPECT_EQ(s.release, 0);
  EXPECT_LE(s.release_ns, 2'100'000'000ull);
}

INSTANTIATE_TEST_SUITE_P(boards, MoveHang, ::testing::ValuesIn(cases()), case_name);

// Recovery that ends the hang: the reset starts the copy engine again and
// the stuck move runs; the time-out handler must leave the timed-out job,
// which the reset took back and the scheduler frees once it finished, alone.
std::vector<Case> recovering_cases() {
  std::vector<Case> out;
  for (const Board& b : kGenerations)
    for (Kind k : {Kind::set_placement, Kind::cpu_map_moving, Kind::open_file}) out.push_back({b, k, true, true});
  return out;
}
INSTANTIATE_TEST_SUITE_P(reset_ends_hang, MoveHang, ::testing::ValuesIn(recovering_cases()), case_name);

}  // namespace move_hang
}  // namespace programs
