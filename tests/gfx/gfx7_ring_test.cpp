// The GFX 7 ring kinds' emitters word by word, and the ring and IB tests
// of both generations when the engine does not do what they asked.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v6_0.h"
#include "drivers/gpu/drm/dov/zeduve/gfx_v7_0.h"
#include "include/kernel/workqueue.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/engines/gc_v6_v7_model.h"
#include "tests/cik_si/cik_si_fixture.h"
#include "tests/gfx/gfx67_capture.h"

namespace {

using gfx67_test::Capture;
using gfx67_test::ib_at;
using orv::gfx_v7_0_compute_ring_funcs;
using orv::gfx_v7_0_gfx_ring_funcs;
using W = std::vector<uint32_t>;

// The IB address loses bits 1-0 and 63-48, leaving 0x89ABC000 and 0x4567. The control word is 0x20
// | 3 << 24 = 0x03000020, to which compute adds bit 23. On a context switch the graphics kind puts
// a switch-buffer packet first; compute ignores both that flag and the constant-engine one.
TEST(Gfx7Emit, ibs_of_the_two_kinds) {
  auto job = std::make_unique<orv::zeduve_job>();
  job->vmid = 3;
  // A device record for the one field the compute IB reads.
  auto* adev = static_cast<orv::zeduve_device*>(calloc(1, sizeof(orv::zeduve_device)));
  // The wave-id reset case must write this value to register 0x1348 ahead of its IB packet.
  adev->gds_compute_max_wave_id = 0x7FF;
  struct Case {
    const char* name;
    const orv::zeduve_ring_funcs* funcs;
    uint32_t ib_flags, flags;
    W want;
  } cases[] = {
      {"gfx, constant engine, context switch", &gfx_v7_0_gfx_ring_funcs, orv::ZEDUVE_IB_FLAG_CE,
       orv::ZEDUVE_HAVE_CTX_SWITCH, {0xC0008B00, 0, 0xC0023300, 0x89ABC000, 0x4567, 0x03000020}},
      {"gfx, same context", &gfx_v7_0_gfx_ring_funcs, 0, 0, {0xC0023F00, 0x89ABC000, 0x4567, 0x03000020}},
      {"compute", &gfx_v7_0_compute_ring_funcs, orv::ZEDUVE_IB_FLAG_CE, orv::ZEDUVE_HAVE_CTX_SWITCH,
       {0xC0023F00, 0x89ABC000, 0x4567, 0x03800020}},
      {"compute, wave ids reset", &gfx_v7_0_compute_ring_funcs, orv::ZEDUVE_IB_FLAG_RESET_GDS_MAX_WAVE_ID, 0,
       {0xC0016800, 0x1348, 0x7FF, 0xC0023F00, 0x89ABC000, 0x4567, 0x03800020}},
  };
  for (const Case& c : cases) {
    Capture r(c.funcs, adev);
    orv::zeduve_ib ib = ib_at(0x0123'4567'89AB'C003, 0x20, c.ib_flags);
    c.funcs->emit_ib(r.get(), job.get(), &ib, c.flags);
    EXPECT_EQ(r.words(), c.want) << c.name;
  }
  // Freed only after the loop, because each Capture is handed this record. It came from calloc and
  // no constructor ran, so free is the match, not delete.
  free(adev);
}

TEST(Gfx7Emit, fences_of_the_two_kinds) {
  // The sequence makes a borrow visible: one less than 0x1'0000'0000 is 0xFFFFFFFF with a high
  // half of 0, so the emitter must subtract in 64 bits before it splits the halves.
  const uint64_t addr = 0x1'0000'1000, seq = 0x1'0000'0000;
  Capture g(&gfx_v7_0_gfx_ring_funcs);
  gfx_v7_0_gfx_ring_funcs.emit_fence(g.get(), addr, seq, orv::ZEDUVE_FENCE_FLAG_64BIT | orv::ZEDUVE_FENCE_FLAG_INT);
  // A first event with the previous sequence flushes the caches, without interrupt.
  EXPECT_EQ(g.words(), (W{0xC0044700, 0x30514, 0x1000, 0x20000001, 0xFFFFFFFF, 0, 0xC0044700, 0x30514, 0x1000,
                          0x42000001, 0, 1}));
  Capture c(&gfx_v7_0_compute_ring_funcs);
  gfx_v7_0_compute_ring_funcs.emit_fence(c.get(), addr, seq, orv::ZEDUVE_FENCE_FLAG_64BIT | orv::ZEDUVE_FENCE_FLAG_INT);
  // Compute needs a single packet. The write and interrupt selects have a word to themselves, so
  // the address's high half, 1, follows the low half instead of sharing the select word.
  EXPECT_EQ(c.words(), (W{0xC0054900, 0x30514, 0x42000000, 0x1000, 1, 0, 1}));
  Capture n(&gfx_v7_0_compute_ring_funcs);
  gfx_v7_0_compute_ring_funcs.emit_fence(n.get(), 0x2000, 5, 0);
  EXPECT_EQ(n.words(), (W{0xC0054900, 0x30514, 0x20000000, 0x2000, 0, 5, 0}));
}

TEST(Gfx7Emit, hdp_flush_names_the_engine_of_the_ring) {
  struct Case {
    const orv::zeduve_ring_funcs* funcs;
    uint32_t me, pipe;
    // The bit is 1 for the graphics ring, 4 << pipe for ME 1 and 0x40 << pipe for ME 2, so ME 2
    // pipe 3 gives 0x200. The packet carries it twice, as reference and as mask.
    uint32_t ref;   // 0: nothing emitted
  } cases[] = {
      {&gfx_v7_0_gfx_ring_funcs, 0, 0, 0x1},     {&gfx_v7_0_compute_ring_funcs, 1, 0, 0x4},
      {&gfx_v7_0_compute_ring_funcs, 1, 3, 0x20}, {&gfx_v7_0_compute_ring_funcs, 2, 0, 0x40},
      {&gfx_v7_0_compute_ring_funcs, 2, 3, 0x200}, {&gfx_v7_0_compute_ring_funcs, 3, 0, 0},
  };
  for (const Case& c : cases) {
    Capture r(c.funcs);
    r->me = c.me;
    r->pipe = c.pipe;
    c.funcs->emit_hdp_flush(r.get());
    const W w = r.words();
    if (!c.ref) {
      EXPECT_TRUE(w.empty()) << "ME " << c.me;
      continue;
    }
    ASSERT_EQ(w.size(), 7u) << "ME " << c.me;
    EXPECT_EQ(w[0], 0xC0053C00u);
    EXPECT_EQ(w[2], 0x1537u);
    EXPECT_EQ(w[3], 0x1538u);
    EXPECT_EQ(w[4], c.ref) << "ME " << c.me << " pipe " << c.pipe;
    EXPECT_EQ(w[5], c.ref);
    EXPECT_EQ(w[6], 0x20u);
  }
}

TEST(Gfx7Emit, gds_switch_writes_the_vmid_rows) {
  struct Case {
    // The mask has oa_size bits set from bit oa_base up: size 4 at 2 gives 0x40 - 0x4 = 0x3C. The
    // last two cases end at bit 32, where the upper bound no longer fits 32 bits, and must still
    // give 0xF0000000 and all ones.
    uint32_t vmid, oa_base, oa_size, mask;
  } cases[] = {{2, 2, 4, 0x3C}, {0, 0, 0, 0}, {15, 28, 4, 0xF0000000}, {1, 0, 32, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    Capture r(&gfx_v7_0_gfx_ring_funcs);
    gfx_v7_0_gfx_ring_funcs.emit_gds_switch(r.get(), c.vmid, 0x100, 0x200, 3, 5, c.oa_base, c.oa_size);
    const W w = r.words();
    // Four register writes of five words each, with the register third and the value fifth; hence
    // the steps of 5 in the indices below.
    ASSERT_EQ(w.size(), 20u);
    const orv::gfx_v7_0_gds_reg row = orv::gfx_v7_0_gds_reg_offset(c.vmid);
    const W regs = {w[2], w[7], w[12], w[17]}, values = {w[4], w[9], w[14], w[19]};
    EXPECT_EQ(regs, (W{row.mem_base, row.mem_size, row.gws, row.oa}));
    EXPECT_EQ(values, (W{0x100, 0x200, 5u << 16 | 3, c.mask})) << "OA " << c.oa_size << " at " << c.oa_base;
  }
  // The loop takes its expected registers from this same function, so a wrong table would agree
  // with itself. This check ties it to a fixed number: two registers per VMID, 15 * 2 = 30.
  EXPECT_EQ(orv::gfx_v7_0_gds_reg_offset(15).mem_base, 0x3300u + 30);
}

// --- ring and IB tests against an engine that misbehaves ------------------------------------

struct Board {
  const char* name;
  uint16_t device;
};

class RingTests : public ::testing::TestWithParam<Board> {};

// The scratch registers read back what the driver wrote, never the
// engine's value; the ring test times out, the IB test sees its fence
// and a wrong value; both give their scratch register back.
TEST_P(RingTests, a_value_the_engine_never_writes) {
  cst::Rig rig({.device = GetParam().device});
  // The results start at 1, which no check below accepts: a failed ASSERT leaves only the lambda,
  // and the checks after it still run.
  int ring_r = 1, ib_r = 1, no_scratch_ring = 1, no_scratch_ib = 1;
  uint32_t mask_before = 0, mask_after = 0;
  uint64_t wptr_before = 0, wptr_after = 0;
  rig.run([&] {
    orv::zeduve_device* adev = cst::Rig::adev();
    ASSERT_NE(adev, nullptr);
    // The boot-time IB tests run in this work and must finish before the scratch reads are
    // falsified.
    orv::flush_delayed_work(&adev->delayed_init_work);
    orv::zeduve_ring* ring = &adev->gfx.gfx_ring[0];
    const orv::zeduve_scratch s = adev->gfx.scratch;
    // Which scratch register a test will take is not known here, so all of them are hooked; the
    // factor 4 turns a register index into a byte offset.
    for (uint32_t i = 0; i < s.num_reg; ++i)
      rig.gpu->regs().on_read(4 * (s.reg_base + i), [](uint32_t, uint32_t) { return 0xCAFEDEADu; });
    mask_before = adev->gfx.scratch.free_mask;
    adev->usec_timeout = 1000;
    ring_r = ring->funcs->test_ring(ring);
    ib_r = ring->funcs->test_ib(ring, 1000);
    mask_after = adev->gfx.scratch.free_mask;
    // With no free scratch register neither test touches the ring.
    adev->gfx.scratch.free_mask = 0;
    wptr_before = ring->wptr;
    no_scratch_ring = ring->funcs->test_ring(ring);
    no_scratch_ib = ring->funcs->test_ib(ring, 1000);
    wptr_after = ring->wptr;
    adev->gfx.scratch.free_mask = mask_before;
  });
  EXPECT_EQ(ring_r, -110);
  // -22 rather than -110 shows that the fence did arrive and only the value was wrong.
  EXPECT_EQ(ib_r, -22);
  EXPECT_EQ(mask_after, mask_before) << "the scratch registers are back";
  EXPECT_EQ(no_scratch_ring, -22);
  EXPECT_EQ(no_scratch_ib, -22);
  // An unmoved write pointer shows that both tests gave up before queueing any words.
  EXPECT_EQ(wptr_after, wptr_before);
}

// An engine that hangs: the IB test's fence times out.
TEST_P(RingTests, a_hung_engine_times_the_ib_test_out) {
  cst::Rig rig({.device = GetParam().device});
  int ib_r = 1;
  rig.run([&] {
    orv::zeduve_device* adev = cst::Rig::adev();
    ASSERT_NE(adev, nullptr);
    orv::flush_delayed_work(&adev->delayed_init_work);
    // Set only after the delayed work is done, so that the boot-time tests still meet a working
    // engine.
    rig.gpu->gc_v6_v7()->ring_engine(0)->fault().hang = true;
    orv::zeduve_ring* ring = &adev->gfx.gfx_ring[0];
    ib_r = ring->funcs->test_ib(ring, 50);
  });
  EXPECT_EQ(ib_r, -110);
}

// The test bodies go through ring->funcs, so the board alone decides whether the GFX 6 or the GFX
// 7 ring and IB tests run.
INSTANTIATE_TEST_SUITE_P(boards, RingTests,
                         ::testing::Values(Board{"si", cst::kVezizu}, Board{"cik", cst::kZuvadiv}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
