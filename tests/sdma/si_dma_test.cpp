// The SI DMA block: its own packet family as the IB builders and ring
// emitters write it, and the engines on a booted SI board (start, tests,
// traps, idle, gating, buffer moves, a stalled engine).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_legacy_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/si_dma.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/kernel/dma-fence.h"
#include "sim/gpu/engines/legacy_sdma_model.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace si_dma_test {

using namespace orv;
using W = std::vector<uint32_t>;

// Two rings writing into small buffers of a device record of their own.
struct Rig {
  static constexpr uint32_t kDwords = 1024;
  std::unique_ptr<zeduve_device> adev{new zeduve_device{}};
  std::vector<uint32_t> buf[2] = {std::vector<uint32_t>(kDwords), std::vector<uint32_t>(kDwords)};
  std::vector<uint32_t> ibw = std::vector<uint32_t>(64);
  zeduve_ib ib{};
  Rig() {
    adev->sdma.num_instances = 2;
    for (uint32_t i = 0; i < 2; ++i) {
      zeduve_ring* r = ring(i);
      r->adev = adev.get();
      r->funcs = &si_dma_ring_funcs;
      r->me = i;
      r->ring = buf[i].data();
      r->buf_mask = kDwords - 1;
      r->ptr_mask = ~0ull;
      r->count_dw = 1 << 20;
    }
    ib.ptr = ibw.data();
  }
  zeduve_ring* ring(uint32_t i = 0) { return &zeduve_sdma_of(adev.get())->instance[i].ring; }
  W written(uint32_t i = 0, uint64_t from = 0) {
    W out;
    for (uint64_t p = from; p < ring(i)->wptr; ++p) out.push_back(buf[i][p & (kDwords - 1)]);
    return out;
  }
  W ib_words() const { return W(ibw.begin(), ibw.begin() + ib.length_dw); }
};

zt::BoardConfig vezizu() { return zt::BoardConfig{.device = 0x6798, .live_sdma = true}; }
const zeduve_ip_funcs* funcs(zeduve_device* a) { return zeduve_device_find_ip_block(a, DOV_IP_BLOCK_TYPE_SDMA)->version->funcs; }
u32 rd(zeduve_device* a, u32 reg) { return zeduve_device_rreg(a, reg, 0); }
void wr(zeduve_device* a, u32 reg, u32 v) { zeduve_device_wreg(a, reg, v, 0); }

}  // namespace si_dma_test

namespace sd = si_dma_test;
using sd::W;
using namespace orv;
using namespace orv::regs;
using zt::Board;

// The IB builders: one packet each, high address bytes masked to 8 bits.
TEST(SiDmaPackets, copy_fill_and_pte_packets) {
  sd::Rig rig;
  si_dma_emit_copy_buffer(&rig.ib, 0x12'3456'7890ull, 0xAB'CDEF'0000ull, 0xffff8, true);
  EXPECT_EQ(rig.ib_words(), (W{0x340ffff8u, 0xCDEF0000u, 0x34567890u, 0xABu, 0x12u}));
  rig.ib.length_dw = 0;
  si_dma_emit_fill_buffer(&rig.ib, 0xA5A5A5A5u, 0x3F'0000'1000ull, 4096);
  EXPECT_EQ(rig.ib_words(), (W{0xd0000400u, 0x1000u, 0xA5A5A5A5u, 0x3Fu << 16}));
  rig.ib.length_dw = 0;
  si_dma_vm_copy_pte(&rig.ib, 0x1'0000'2000ull, 0x2'0000'3000ull, 3);
  EXPECT_EQ(rig.ib_words(), (W{0x34000018u, 0x2000u, 0x3000u, 1u, 2u}));
  // write_pte: the destination's high dword unmasked, the value growing with
  // a carry into its high word.
  rig.ib.length_dw = 0;
  si_dma_vm_write_pte(&rig.ib, 0x1234'0000'8000ull, 0xfffff001ull, 2, 0x1000);
  EXPECT_EQ(rig.ib_words(), (W{0x20000004u, 0x8000u, 0x1234u, 0xfffff001u, 0u, 0x00000001u, 1u}));
}

// set_pte_pde splits at 0xffffe dwords; without the valid flag the value
// dwords are 0 while the address still advances.
TEST(SiDmaPackets, set_pte_pde_splits_and_writes_no_value_without_the_valid_flag) {
  struct Case {
    u64 flags;
    bool valid;
  } cases[] = {{ZEDUVE_PTE_VALID | 0x60, true}, {0x60, false}};
  for (const Case& c : cases) {
    sd::Rig rig;
    si_dma_vm_set_pte_pde(&rig.ib, 0x10000, 0x4000'0000ull, 600000, 0x1000, c.flags);
    const W w = rig.ib_words();
    ASSERT_EQ(w.size(), 18u);
    EXPECT_EQ(w[0], 0x24200000u | 0xffffe);
    EXPECT_EQ(W(w.begin() + 1, w.begin() + 9),
              (W{0x10000u, 0u, u32(c.flags), 0u, c.valid ? 0x40000000u : 0u, 0u, 0x1000u, 0u}));
    EXPECT_EQ(w[9], 0x24200000u | 151426);
    const u64 addr2 = 0x4000'0000ull + 524287ull * 0x1000;
    const u64 pe2 = 0x10000 + 0xffffeull * 4;
    EXPECT_EQ(w[10], u32(pe2));
    EXPECT_EQ(w[14], c.valid ? u32(addr2) : 0u);
    EXPECT_EQ(w[15], c.valid ? u32(addr2 >> 32) : 0u);
  }
}

TEST(SiDmaPackets, pad_ib_to_eight_dwords_with_nops) {
  for (u32 len : {13u, 16u, 0u, 1u}) {
    sd::Rig rig;
    for (u32 k = 0; k < len; ++k) rig.ibw[k] = 0xAA;
    rig.ib.length_dw = len;
    si_dma_ring_funcs.pad_ib(rig.ring(), &rig.ib);
    EXPECT_EQ(rig.ib.length_dw, (len + 7) & ~7u) << len;
    for (u32 k = len; k < rig.ib.length_dw; ++k) EXPECT_EQ(rig.ibw[k], 0xf0000000u) << len;
  }
}

// emit_ib: NOPs until the write pointer is 5 modulo 8, then the 3-dword
// packet with the VMID, the 32-byte aligned address, length and high byte.
TEST(SiDmaPackets, emit_ib_ends_on_an_eight_dword_boundary) {
  for (u32 start : {5u, 6u, 13u, 0u}) {
    sd::Rig rig;
    rig.ring()->wptr = start;
    zeduve_ib ib{};
    ib.gpu_addr = 0x12'3456'789Full;
    ib.length_dw = 24;
    zeduve_job job{};
    job.vmid = 0x13;
    si_dma_ring_funcs.emit_ib(rig.ring(), &job, &ib, 0);
    const W w = rig.written(0, start);
    const u32 nops = (5 - start) & 7;
    ASSERT_EQ(w.size(), nops + 3) << start;
    for (u32 k = 0; k < nops; ++k) EXPECT_EQ(w[k], 0xf0000000u);
    EXPECT_EQ(rig.ring()->wptr % 8, 0u);
    EXPECT_EQ(W(w.begin() + nops, w.end()), (W{0x40300000u, 0x34567880u, 24u << 12 | 0x12u})) << start;
  }
}

// A 32-bit fence is 5 dwords (fence, trap), a 64-bit one 9 (a second fence
// to address + 4 with the high word).
TEST(SiDmaPackets, fences_pipeline_sync_and_register_write) {
  sd::Rig rig;
  si_dma_ring_funcs.emit_fence(rig.ring(), 0x1'0000'1003ull, 0x7'0000'0009ull, 0);
  EXPECT_EQ(rig.written(), (W{0x60000000u, 0x1000u, 1u, 9u, 0x70000000u}));
  const u64 at = rig.ring()->wptr;
  si_dma_ring_funcs.emit_fence(rig.ring(), 0x1'0000'1000ull, 0x7'0000'0009ull, ZEDUVE_FENCE_FLAG_64BIT);
  EXPECT_EQ(rig.written(0, at),
            (W{0x60000000u, 0x1000u, 1u, 9u, 0x60000000u, 0x1004u, 1u, 7u, 0x70000000u}));
  sd::Rig r2;
  r2.ring()->fence_drv.gpu_addr = 0xff'0040'01c0ull;
  r2.ring()->fence_drv.sync_seq = 42;
  si_dma_ring_funcs.emit_pipeline_sync(r2.ring());
  EXPECT_EQ(r2.written(), (W{0xe8000000u, 0x004001c0u, 0xff << 16 | 0xffu, 0xffffffffu, 42u, 0x30000020u}));
  const u64 at2 = r2.ring()->wptr;
  si_dma_ring_funcs.emit_wreg(r2.ring(), 0x51e, 0x4);
  EXPECT_EQ(r2.written(0, at2), (W{0x90000000u, 0xf051eu, 4u}));
  EXPECT_EQ(si_dma_ring_funcs.emit_hdp_flush, nullptr);
  EXPECT_EQ(si_dma_ring_funcs.insert_nop, zeduve_ring_insert_nop);
}

// The booted board: both engines started and tested, engine 0's ring the
// buffer-move ring, each ring's size in its control (2048 dwords: 0x1017);
// a 4096-dword ring would be 0x1019.
TEST(SiDma, the_board_starts_both_engines_and_programs_their_rings) {
  Board b(sd::vezizu());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_sdma* s = zeduve_sdma_of(a);
    EXPECT_EQ(b.lines_with("add ip block number 4 <si_dma>").size(), 1u);
    EXPECT_EQ(a->mman.buffer_funcs, &si_dma_buffer_funcs);
    EXPECT_EQ(a->mman.buffer_funcs_ring, &s->instance[0].ring);
    EXPECT_TRUE(a->mman.buffer_funcs_enabled);
    EXPECT_EQ(a->vm_manager.vm_pte_funcs, &si_dma_vm_pte_funcs);
    EXPECT_EQ(a->vm_manager.vm_pte_num_scheds, 2u);
    EXPECT_EQ(s->trap_irq.num_types, 8u);
    for (u32 i = 0; i < 2; ++i) {
      const u32 o = i ? LEGACY_DMA_ENGINE1_DELTA : 0;
      EXPECT_STREQ(s->instance[i].ring.name, i ? "sdma1" : "sdma0");
      EXPECT_TRUE(s->instance[i].ring.sched.ready);
      EXPECT_EQ(s->instance[i].ring.ring_size, 2048u * 4);
      EXPECT_EQ(sd::rd(a, si_dma_mmRB_CNTL + o), 0x1017u) << i;
      EXPECT_EQ(sd::rd(a, si_dma_mmIB_CNTL + o), 0x80000001u) << i;
      EXPECT_EQ(sd::rd(a, si_dma_mmRB_BASE + o), u32(s->instance[i].ring.gpu_addr >> 8)) << i;
      EXPECT_EQ(sd::rd(a, si_dma_mmCNTL + o) & si_DMA_CTXEMPTY_INT_ENABLE, 0u);
      EXPECT_TRUE(sd::rd(a, si_dma_mmCNTL + o) & si_DMA_TRAP_ENABLE) << i;
      EXPECT_EQ(s->instance[i].ring.funcs->test_ib(&s->instance[i].ring, 100), 0) << i;
      const sim::LegacySdmaEngine& e = b.gpu->legacy_sdma()->engine(i);
      EXPECT_EQ(e.error(), "");
      EXPECT_GE(e.ibs(), 1u);
      EXPECT_GE(e.traps(), 1u);
      EXPECT_EQ(e.traps_lost(), 0u);
      EXPECT_EQ(e.poll_failures(), 0u);
    }
    // The read pointer comes back through the write-back slot.
    zeduve_ring* r1 = &s->instance[1].ring;
    EXPECT_EQ(r1->funcs->get_rptr(r1), r1->funcs->get_wptr(r1));
    // A bigger ring's size field.
    const u32 size = r1->ring_size;
    r1->ring_size = 4096 * 4;
    ASSERT_EQ(si_dma_start(a), 0);
    EXPECT_EQ(sd::rd(a, si_dma_mmRB_CNTL + LEGACY_DMA_ENGINE1_DELTA), 0x1019u);
    r1->ring_size = size;
    ASSERT_EQ(si_dma_start(a), 0);
    EXPECT_EQ(b.lines_with("test failed").size(), 0u) << b.machine->board();
  });
}

// Buffer moves: a copy and a fill through the memory manager run on
// engine 0 as SI DMA packets.
TEST(SiDma, buffer_moves_run_as_copy_and_fill_packets) {
  Board b(sd::vezizu());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    sim::LegacySdmaEngine& e = b.gpu->legacy_sdma()->engine(0);
    e.clear_copy_packets();
    zeduve_bo* bo = nullptr;
    u64 gpu = 0;
    void* cpu = nullptr;
    ASSERT_EQ(zeduve_bo_create_kernel(a, 8192, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &bo, &gpu, &cpu), 0);
    memset(cpu, 0x11, 4096);
    dma_fence* f = nullptr;
    ASSERT_EQ(zeduve_copy_buffer(a->mman.buffer_funcs_ring, gpu, gpu + 4096, 4096, nullptr, &f, true, false, false), 0);
    EXPECT_GT(dma_fence_wait_timeout(f, false, 100), 0);
    dma_fence_put(f);
    EXPECT_EQ(static_cast<u8*>(cpu)[4096 + 4095], 0x11);
    ASSERT_GE(e.copy_packets().size(), 1u);
    EXPECT_EQ(e.copy_packets().back().op, si_dma_pkt::CMD_COPY);
    EXPECT_EQ(e.copy_packets().back().bytes, 4096u);
    EXPECT_FALSE(e.copy_packets().back().faulted);
    zeduve_bo_free_kernel(&bo, &gpu, &cpu);
  });
}

// Traps: source 224 processes engine 0's fences, 244 engine 1's; the trap
// state switches bit 0 of the engine's control, other types do nothing.
TEST(SiDma, traps_by_source_and_the_trap_state) {
  Board b(sd::vezizu());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_sdma* s = zeduve_sdma_of(a);
    b.gpu->legacy_sdma()->engine(1).fault().stall = true;
    zeduve_ring* ring = &s->instance[1].ring;
    ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
    dma_fence* f = nullptr;
    ASSERT_EQ(zeduve_fence_emit(ring, &f, nullptr, 0), 0);
    zeduve_ring_commit(ring);
    *ring->fence_drv.cpu_addr = ring->fence_drv.sync_seq;
    for (u32 src : {SI_DMA0_TRAP_SRCID, SI_DMA1_TRAP_SRCID}) {
      zeduve_iv_entry e{};
      e.src_id = src;
      EXPECT_EQ(s->trap_irq.funcs->process(a, &s->trap_irq, &e), 0);
      EXPECT_EQ(dma_fence_is_signaled(f), src == SI_DMA1_TRAP_SRCID) << src;
    }
    dma_fence_put(f);
    b.gpu->legacy_sdma()->engine(1).kick();
    const u32 c1 = si_dma_mmCNTL + LEGACY_DMA_ENGINE1_DELTA;
    EXPECT_EQ(s->trap_irq.funcs->set(a, &s->trap_irq, 1, 0), 0);
    EXPECT_EQ(sd::rd(a, c1) & 1u, 0u);
    EXPECT_EQ(s->trap_irq.funcs->set(a, &s->trap_irq, 2, 1), 0);
    EXPECT_EQ(s->trap_irq.funcs->set(a, &s->trap_irq, 1, 2), 0);
    EXPECT_EQ(sd::rd(a, c1) & 1u, 0u);
    EXPECT_EQ(s->trap_irq.funcs->set(a, &s->trap_irq, 1, 1), 0);
    EXPECT_EQ(sd::rd(a, c1) & 1u, 1u);
    EXPECT_EQ(sd::rd(a, si_dma_mmCNTL) & 1u, 1u);
  });
}

// Idle: the status register's busy bits; a stalled engine with work keeps
// them set and wait_for_idle gives -110.
TEST(SiDma, wait_for_idle_times_out_on_a_busy_engine) {
  Board b(sd::vezizu());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = sd::funcs(a);
    EXPECT_TRUE(f->is_idle(a));
    EXPECT_EQ(f->wait_for_idle(a), 0);
    sim::LegacySdmaEngine& e = b.gpu->legacy_sdma()->engine(0);
    e.fault().stall = true;
    zeduve_ring* ring = &zeduve_sdma_of(a)->instance[0].ring;
    ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
    zeduve_ring_insert_nop(ring, 16);
    zeduve_ring_commit(ring);
    EXPECT_EQ(sd::rd(a, si_mmSRBM_STATUS2) & SRBM_STATUS2_DMA_BUSY, SRBM_STATUS2_DMA0_BUSY);
    const u32 t = a->usec_timeout;
    a->usec_timeout = 20;
    EXPECT_FALSE(f->is_idle(a));
    EXPECT_EQ(f->wait_for_idle(a), -ETIMEDOUT);
    a->usec_timeout = t;
    e.kick();
    EXPECT_EQ(f->wait_for_idle(a), 0);
  });
}

// Clock gating with the medium-grain flag: memory power override off and
// the clock gated; otherwise override on and the clock ungated.  Power
// gating writes its fixed program whatever the state.
TEST(SiDma, clock_and_power_gating_programs) {
  Board b(sd::vezizu());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = sd::funcs(a);
    const u32 flags = a->cg_flags;
    struct Case {
      u32 flags;
      dov_clockgating_state state;
      u32 power_bit, clk;
    } cases[] = {{ZEDUVE_CG_SUPPORT_SDMA_MGCG, DOV_CG_STATE_GATE, 0, 0x100},
                 {0, DOV_CG_STATE_GATE, 0x100, 0xff000000u},
                 {ZEDUVE_CG_SUPPORT_SDMA_MGCG, DOV_CG_STATE_UNGATE, 0x100, 0xff000000u}};
    for (const Case& c : cases) {
      a->cg_flags = c.flags;
      ASSERT_EQ(f->set_clockgating_state(a, c.state), 0);
      for (u32 o : {0u, LEGACY_DMA_ENGINE1_DELTA}) {
        EXPECT_EQ(sd::rd(a, si_dma_mmPOWER_CNTL + o) & si_DMA_POWER_MEM_POWER_OVERRIDE, c.power_bit) << c.flags;
        EXPECT_EQ(sd::rd(a, si_dma_mmCLK_CTRL + o), c.clk) << c.flags;
      }
    }
    a->cg_flags = flags;
    std::vector<u32> writes;
    b.gpu->regs().on_write(4 * si_dma_mmPGFSM_WRITE, [&](uint32_t, uint32_t v, uint32_t) { writes.push_back(v); });
    for (dov_powergating_state st : {DOV_PG_STATE_GATE, DOV_PG_STATE_UNGATE}) {
      writes.clear();
      EXPECT_EQ(f->set_powergating_state(a, st), 0);
      EXPECT_EQ(writes, (std::vector<u32>{0x2000, 0, 0, 0, 0, 0}));
      EXPECT_EQ(sd::rd(a, si_dma_mmPG_CONFIG), 0x100010ffu);
    }
    b.gpu->regs().on_write(4 * si_dma_mmPGFSM_WRITE, [](uint32_t, uint32_t, uint32_t) {});
    EXPECT_EQ(f->soft_reset(a), 0);
    EXPECT_EQ(b.lines_with("si_dma_soft_reset --- not implemented !!!!!!!").size(), 1u);
  });
}

// Stop halts both rings and turns buffer moves off; start brings them back.
TEST(SiDma, hw_fini_stops_the_rings_and_resume_restarts_them) {
  Board b(sd::vezizu());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = sd::funcs(a);
    ASSERT_EQ(f->hw_fini(a), 0);
    EXPECT_FALSE(a->mman.buffer_funcs_enabled);
    for (u32 o : {0u, LEGACY_DMA_ENGINE1_DELTA}) EXPECT_EQ(sd::rd(a, si_dma_mmRB_CNTL + o) & DMA_RB_ENABLE, 0u);
    ASSERT_EQ(f->resume(a), 0);
    EXPECT_TRUE(a->mman.buffer_funcs_enabled);
    for (u32 o : {0u, LEGACY_DMA_ENGINE1_DELTA}) EXPECT_EQ(sd::rd(a, si_dma_mmRB_CNTL + o) & DMA_RB_ENABLE, 1u);
    // Buffer moves come back as soon as engine 0's ring passed its test,
    // even when engine 1's then fails.
    ASSERT_EQ(f->hw_fini(a), 0);
    sim::LegacySdmaEngine& e1 = b.gpu->legacy_sdma()->engine(1);
    e1.fault().stall = true;
    const u32 t = a->usec_timeout;
    a->usec_timeout = 50;
    EXPECT_EQ(f->resume(a), -ETIMEDOUT);
    a->usec_timeout = t;
    EXPECT_TRUE(a->mman.buffer_funcs_enabled);
    e1.kick();
    ASSERT_EQ(f->resume(a), 0);
  });
}

// An engine that never consumes its ring: engine 1's ring test times out,
// start stops there and the block's hardware init fails.
TEST(SiDma, a_stalled_engine_fails_its_ring_test_and_hardware_init) {
  Board b(sd::vezizu());
  b.gpu->legacy_sdma()->engine(1).fault().stall = true;
  b.run();
  EXPECT_EQ(b.lines_with("*ERROR* ring sdma1 test failed (-110)").size(), 1u) << b.machine->board();
  EXPECT_EQ(b.lines_with("hw_init of IP block <si_dma> failed -110").size(), 1u) << b.machine->board();
  EXPECT_EQ(b.lines_with("ring sdma0 test failed").size(), 0u);
}
