// The GFX 6 ring kinds: their table slots and every emitter's words.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v6_0.h"
#include "tests/gfx/gfx67_capture.h"

namespace {

using gfx67_test::Capture;
using gfx67_test::ib_at;
using orv::gfx_v6_0_ring_funcs_compute;
using orv::gfx_v6_0_ring_funcs_gfx;
using W = std::vector<uint32_t>;

// Slots that both kinds must fill alike are checked in the loop; the ones that tell the kinds
// apart come after it.
TEST(Gfx6RingKinds, slots_of_the_two_tables) {
  const orv::zeduve_ring_funcs& g = gfx_v6_0_ring_funcs_gfx;
  const orv::zeduve_ring_funcs& c = gfx_v6_0_ring_funcs_compute;
  EXPECT_EQ(g.type, orv::ZEDUVE_RING_TYPE_GFX);
  EXPECT_EQ(c.type, orv::ZEDUVE_RING_TYPE_COMPUTE);
  for (const orv::zeduve_ring_funcs* f : {&g, &c}) {
    EXPECT_EQ(f->align_mask, 0xFFu);
    EXPECT_EQ(f->nop, 0x80000000u) << "the type-2 filler";
    EXPECT_EQ(f->emit_ib_size, 4u);
    EXPECT_FALSE(f->support_64bit_ptrs);
    EXPECT_EQ(f->emit_hdp_flush, nullptr);
    EXPECT_EQ(f->emit_gds_switch, nullptr);
    EXPECT_EQ(f->pad_ib, nullptr);
    EXPECT_EQ(f->soft_recovery, nullptr);
    EXPECT_NE(f->emit_switch_buffer, nullptr);
    EXPECT_EQ(f->insert_nop, &orv::zeduve_ring_insert_nop);
  }
  EXPECT_EQ(g.emit_frame_size, 96u);
  EXPECT_EQ(c.emit_frame_size, 89u);
  EXPECT_NE(g.emit_cntxcntl, nullptr);
  EXPECT_EQ(c.emit_cntxcntl, nullptr) << "context control is the graphics ring's";
  EXPECT_NE(g.set_wptr, c.set_wptr);
  // Both kinds share one fence emitter, which is why the fence test below expects the same words
  // from either table.
  EXPECT_EQ(g.emit_fence, c.emit_fence);
}

struct FenceCase {
  const char* name;
  uint64_t addr, seq;
  // Bit 0 asks for a 64-bit sequence write, bit 1 for an interrupt. In the packet's fourth word
  // they turn 0x20000000 into 0x40000000 and add 0x02000000, so flags 3 with an address high half
  // of 1 give 0x42000001.
  uint32_t flags;
  W eop;   // the EVENT_WRITE_EOP packet, after the cache flush
};

class Gfx6Fence : public ::testing::TestWithParam<FenceCase> {};

TEST_P(Gfx6Fence, flushes_the_caches_then_writes_the_sequence) {
  const FenceCase& c = GetParam();
  for (const orv::zeduve_ring_funcs* f : {&gfx_v6_0_ring_funcs_gfx, &gfx_v6_0_ring_funcs_compute}) {
    Capture r(f);
    f->emit_fence(r.get(), c.addr, c.seq, c.flags);
    // Three words set register 0x17A to 0 and five sync the caches; no case changes them. A header
    // holds the number of words after it, less one, from bit 16 up: 0xC0034300 has 3 there and
    // four words follow.
    W want = {0xC0016800, 0x17A, 0, 0xC0034300, 0x28C00000, 0xFFFFFFFF, 0, 10};
    want.insert(want.end(), c.eop.begin(), c.eop.end());
    EXPECT_EQ(r.words(), want);
  }
}

INSTANTIATE_TEST_SUITE_P(
    cases, Gfx6Fence,
    ::testing::Values(
        FenceCase{"wide_with_interrupt", 0x1'0000'1004, 0x5'0000'0007, 3,
                  {0xC0044700, 0x514, 0x00001004, 0x42000001, 7, 5}},
        FenceCase{"narrow_without_interrupt", 0x1000, 9, 0, {0xC0044700, 0x514, 0x1000, 0x20000000, 9, 0}},
        // Bits 1-0 of the address and bits 63-48 are dropped.
        FenceCase{"unaligned_high_address", 0xABCD'1234'5678'9ABF, 1, 2,
                  {0xC0044700, 0x514, 0x56789ABC, 0x22001234, 1, 0}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Gfx6Emit, an_ib_names_its_engine_address_and_vmid) {
  struct Case {
    uint64_t addr;
    uint32_t length, flags, vmid;
    bool job;
    // The last word packs length and VMID: 16 | 3 << 24 = 0x03000010. The constant-engine flag
    // changes only the header's opcode, from 0x3F to 0x31.
    W want;
  } cases[] = {
      {0x12'3456'7800, 16, 0, 3, true, {0xC0023F00, 0x34567800, 0x12, 0x03000010}},
      {0x12'3456'7800, 16, orv::ZEDUVE_IB_FLAG_CE, 3, true, {0xC0023100, 0x34567800, 0x12, 0x03000010}},
      // Without a job the VMID is 0; bits 1-0 and 63-48 of the address go.
      {0xFFFF'0001'0000'0007, 5, 0, 0, false, {0xC0023F00, 0x4, 0x1, 5}},
  };
  for (const Case& c : cases) {
    Capture r(&gfx_v6_0_ring_funcs_gfx);
    auto job = std::make_unique<orv::zeduve_job>();
    job->vmid = c.vmid;
    orv::zeduve_ib ib = ib_at(c.addr, c.length, c.flags);
    // The context-switch flag is passed in each case, yet just the four words of emit_ib_size are
    // expected: on GFX 6 the switch buffer is a packet from its own emitter.
    gfx_v6_0_ring_funcs_gfx.emit_ib(r.get(), c.job ? job.get() : nullptr, &ib, orv::ZEDUVE_HAVE_CTX_SWITCH);
    EXPECT_EQ(r.words(), c.want) << std::hex << c.addr;
  }
}

TEST(Gfx6Emit, pipeline_sync_waits_for_the_last_sequence_on_both_kinds) {
  for (const orv::zeduve_ring_funcs* f : {&gfx_v6_0_ring_funcs_gfx, &gfx_v6_0_ring_funcs_compute}) {
    Capture r(f);
    // The address splits into a low word with bits 1-0 cleared, 0xF04, and a high word of 2.
    // sync_seq becomes the value to wait for, compared under a full mask.
    r->fence_drv.gpu_addr = 0x2'0000'0F06;
    r->fence_drv.sync_seq = 77;
    f->emit_pipeline_sync(r.get());
    EXPECT_EQ(r.words(), (W{0xC0053C00, 0x113, 0x00000F04, 2, 77, 0xFFFFFFFF, 4}));
  }
}

TEST(Gfx6Emit, small_packets) {
  struct Case {
    const char* name;
    void (*emit)(orv::zeduve_ring*);
    W want;
  } cases[] = {
      {"wreg", [](orv::zeduve_ring* r) { gfx_v6_0_ring_funcs_gfx.emit_wreg(r, 0x51E, 0x8); },
       {0xC0033700, 0x40000000, 0x51E, 0, 0x8}},
      {"switch buffer", [](orv::zeduve_ring* r) { gfx_v6_0_ring_funcs_gfx.emit_switch_buffer(r); }, {0xC0008B00, 0}},
      {"mem sync", [](orv::zeduve_ring* r) { gfx_v6_0_ring_funcs_compute.emit_mem_sync(r); },
       {0xC0034300, 0x28C00000, 0xFFFFFFFF, 0, 10}},
      {"context switch", [](orv::zeduve_ring* r) { gfx_v6_0_ring_funcs_gfx.emit_cntxcntl(r, orv::ZEDUVE_HAVE_CTX_SWITCH); },
       {0xC0004600, 0x40F, 0xC0004600, 0x24, 0xC0012800, 0x81010003, 0}},
      {"same context", [](orv::zeduve_ring* r) { gfx_v6_0_ring_funcs_gfx.emit_cntxcntl(r, 0x3); },
       {0xC0012800, 0x80000000, 0}},
  };
  for (const Case& c : cases) {
    // The ring has the graphics table in each case, even for mem sync, whose emitter comes from
    // the compute table. Its five words equal the cache sync inside a fence.
    Capture r(&gfx_v6_0_ring_funcs_gfx);
    c.emit(r.get());
    EXPECT_EQ(r.words(), c.want) << c.name;
  }
}

}  // namespace
