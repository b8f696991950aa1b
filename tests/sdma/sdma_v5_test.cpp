// The SDMA 5.0 and 5.2 blocks on booted NV boards: the traps by client, the
// idle checks, the ring without a doorbell, gating, context switching,
// preemption, the buffer moves and page-table updates they carry, and the
// 5.2 boards with one image for up to four engines.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v5.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/timer.h"
#include "sim/gpu/engines/sdma_model.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace sdma_v5_test {

using namespace orv;
using zt::Board;

zt::BoardConfig ziza10() { return zt::BoardConfig{.device = 0x731F}; }
const zeduve_ip_funcs* funcs(zeduve_device* a) { return zeduve_device_find_ip_block(a, DOV_IP_BLOCK_TYPE_SDMA)->version->funcs; }
u32 rd(zeduve_device* a, u32 reg) { return zeduve_device_rreg(a, reg, 0); }
u32 r5(zeduve_device* a, u32 inst, u32 off) { return soc15_reg(a, GC_HWIP, 0, 0, off) + (inst ? 0x600u : 0u); }

}  // namespace sdma_v5_test

namespace s5 = sdma_v5_test;
using s5::rd;
using namespace orv;
using zt::Board;

// The block's tables: ring kind, buffer moves on instance 0's ring, both
// rings' schedulers for page-table updates, the block record.
TEST(SdmaV5, early_init_installs_the_copy_tables_and_both_schedulers) {
  Board b(s5::ziza10());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_sdma* s = zeduve_sdma_of(a);
    EXPECT_EQ(a->sdma.num_instances, 2u);
    EXPECT_EQ(a->mman.buffer_funcs, &zeduve_sdma_buffer_funcs);
    EXPECT_EQ(a->mman.buffer_funcs_ring, &s->instance[0].ring);
    EXPECT_TRUE(a->mman.buffer_funcs_enabled);
    EXPECT_EQ(a->vm_manager.vm_pte_funcs, &zeduve_sdma_vm_pte_funcs);
    ASSERT_EQ(a->vm_manager.vm_pte_num_scheds, 2u);
    EXPECT_EQ(a->vm_manager.vm_pte_scheds[1], &s->instance[1].ring.sched);
    for (u32 i = 0; i < 2; i++) {
      EXPECT_TRUE(s->instance[i].ring.sched.ready) << i;
      EXPECT_STREQ(s->instance[i].ring.name, i ? "sdma1" : "sdma0");
      EXPECT_EQ(s->instance[i].ring.doorbell_index, a->doorbell_index.sdma_engine[i] * 2) << i;
      EXPECT_TRUE(s->instance[i].burst_nop) << i;
      EXPECT_EQ(s->instance[i].fw_version, 0x00010203u) << i;
    }
    EXPECT_EQ(sdma_v5_0_ip_block.major * 10 + sdma_v5_0_ip_block.minor, 50u);
    // Golden settings and the engine start: the telling row on both
    // instances, context switching on with the default quantum.
    for (u32 i = 0; i < 2; i++) {
      EXPECT_EQ(rd(a, s5::r5(a, i, regs::sdma_mmCHICKEN_BITS)), 0x03ab0107u) << i;
      EXPECT_EQ(rd(a, s5::r5(a, i, regs::sdma_mmPHASE0_QUANTUM)), 0x2000u) << i;
      EXPECT_TRUE(rd(a, s5::r5(a, i, regs::sdma_mmCNTL)) & regs::SDMA_CNTL_AUTO_CTXSW_ENABLE) << i;
      EXPECT_EQ(rd(a, s5::r5(a, i, regs::sdma_mmUTCL1_PAGE)) & 0xf000u, 0xe000u) << i;
    }
  });
}

// A copy and a fill through the memory manager run on instance 0's engine.
TEST(SdmaV5, buffer_moves_run_as_sdma_copy_and_fill_packets) {
  Board b(s5::ziza10());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    sim::SdmaEngine& e = b.gpu->sdma()->engine(0);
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
    EXPECT_EQ(e.copy_packets().back().op, sdma_pkt::SDMA_OP_COPY);
    EXPECT_EQ(e.copy_packets().back().bytes, 4096u);
    EXPECT_FALSE(e.copy_packets().back().faulted);
    zeduve_bo_free_kernel(&bo, &gpu, &cpu);
  });
}

// Traps: client 8 with ring id 0 processes instance 0's fences, client 9
// instance 1's; another ring id or client processes nothing.
TEST(SdmaV5, traps_process_the_fences_of_the_clients_instance) {
  Board b(s5::ziza10());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_sdma* s = zeduve_sdma_of(a);
    // Engine 0 holds back, so the fence stays outstanding until the word
    // is written by hand.
    b.gpu->sdma()->engine(0).fault().stall = true;
    zeduve_ring* ring = &s->instance[0].ring;
    ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
    dma_fence* f = nullptr;
    ASSERT_EQ(zeduve_fence_emit(ring, &f, nullptr, 0), 0);
    zeduve_ring_commit(ring);
    *ring->fence_drv.cpu_addr = ring->fence_drv.sync_seq;
    struct Case {
      u32 client, ring_id;
      bool signals;
    } cases[] = {{9, 0, false}, {8, 1, false}, {5, 0, false}, {8, 0, true}};
    for (const Case& c : cases) {
      zeduve_iv_entry e{};
      e.client_id = c.client;
      e.src_id = ZEDUVE_SDMA_SRCID_TRAP;
      e.ring_id = c.ring_id;
      EXPECT_EQ(s->trap_irq.funcs->process(a, &s->trap_irq, &e), 0);
      EXPECT_EQ(dma_fence_is_signaled(f), c.signals) << c.client << " " << c.ring_id;
    }
    dma_fence_put(f);
    b.gpu->sdma()->engine(0).kick();
  });
}

// Engine `n` stalled with work on its ring: not idle, the wait gives -110
// after the time-out; once the engine ran, the wait returns at once.
void busy_engine_holds_the_wait(Board& b, zeduve_device* a, const zeduve_ip_funcs* f, int n) {
  sim::SdmaEngine& e = b.gpu->sdma()->engine(n);
  e.fault().stall = true;
  zeduve_ring* ring = &zeduve_sdma_of(a)->instance[n].ring;
  ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
  zeduve_ring_insert_nop(ring, 16);
  zeduve_ring_commit(ring);
  const u32 t = a->usec_timeout;
  a->usec_timeout = 20;
  EXPECT_FALSE(f->is_idle(a));
  EXPECT_EQ(f->wait_for_idle(a), -ETIMEDOUT);
  a->usec_timeout = t;
  e.fault().stall = false;
  e.kick();
  EXPECT_EQ(f->wait_for_idle(a), 0);
}

// Idle: both instances' status each time; a busy engine gives -110 after
// the time-out and is_idle false, then idle once it ran.
TEST(SdmaV5, wait_for_idle_reads_both_instances_and_times_out_on_a_busy_one) {
  Board b(s5::ziza10());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = s5::funcs(a);
    EXPECT_TRUE(f->is_idle(a));
    EXPECT_EQ(f->wait_for_idle(a), 0);
    busy_engine_holds_the_wait(b, a, f, 1);
  });
}

// The 5.2 wait for idle on a four-engine board: a stalled engine keeps it
// to its time-out (-110); once the engine ran, the wait returns at once.
TEST(SdmaV5, v5_2_wait_for_idle_times_out_on_a_stalled_engine) {
  Board b(zt::BoardConfig{.device = 0x73A0});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = s5::funcs(a);
    EXPECT_EQ(f->wait_for_idle(a), 0);
    ASSERT_EQ(a->sdma.num_instances, 4);
    busy_engine_holds_the_wait(b, a, f, 3);
  });
}

// A one-engine 5.2 board: the wait reads its engine only and returns at
// once while it is idle (the addresses of the absent engines read 0).
TEST(SdmaV5, v5_2_wait_for_idle_reads_only_the_engines_the_board_has) {
  Board b(zt::BoardConfig{.device = 0x163F});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    ASSERT_EQ(a->sdma.num_instances, 1);
    const zeduve_ip_funcs* f = s5::funcs(a);
    const u32 t = a->usec_timeout;
    a->usec_timeout = 20;
    const s64 before = ktime_get_ns();
    EXPECT_EQ(f->wait_for_idle(a), 0);
    EXPECT_LT(ktime_get_ns() - before, 20'000) << "no wait for an idle engine";
    sim::SdmaEngine& e0 = b.gpu->sdma()->engine(0);
    e0.fault().stall = true;
    zeduve_ring* ring = &zeduve_sdma_of(a)->instance[0].ring;
    ASSERT_EQ(zeduve_ring_alloc(ring, 16), 0);
    zeduve_ring_insert_nop(ring, 16);
    zeduve_ring_commit(ring);
    EXPECT_EQ(f->wait_for_idle(a), -ETIMEDOUT);
    a->usec_timeout = t;
    e0.fault().stall = false;
    e0.kick();
    EXPECT_EQ(f->wait_for_idle(a), 0);
  });
}

// Without a doorbell: the doorbell enable bit is cleared, the offset
// register keeps its value, and the ring test runs through the write-pointer
// registers.
TEST(SdmaV5, a_ring_without_a_doorbell_keeps_its_offset_and_passes_its_test) {
  Board b(s5::ziza10());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_sdma* s = zeduve_sdma_of(a);
    const u32 off = s5::r5(a, 1, regs::sdma_mmGFX_DOORBELL_OFFSET);
    const u32 was = rd(a, off);
    s->instance[1].ring.use_doorbell = false;
    ASSERT_EQ(sdma_v5_0_gfx_resume(a), 0);
    EXPECT_EQ(rd(a, s5::r5(a, 1, regs::sdma_mmGFX_DOORBELL)) & regs::SDMA_DOORBELL_ENABLE, 0u);
    EXPECT_EQ(rd(a, off), was);
    EXPECT_TRUE(s->instance[1].ring.sched.ready);
    EXPECT_EQ(s->instance[1].ring.funcs->test_ib(&s->instance[1].ring, 100), 0);
    s->instance[1].ring.use_doorbell = true;
    ASSERT_EQ(sdma_v5_0_gfx_resume(a), 0);
  });
}

// Clock gating: medium-grain gating clears the soft overrides, light sleep
// sets bit 8 of each instance; ungating undoes both; Dive Daredadiz and a
// virtual function ignore the request.
TEST(SdmaV5, clock_gating_by_flags_and_chip) {
  Board b(s5::ziza10());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = s5::funcs(a);
    const u32 flags = a->cg_flags;
    a->cg_flags |= ZEDUVE_CG_SUPPORT_SDMA_MGCG | ZEDUVE_CG_SUPPORT_SDMA_LS;
    auto clk = [&](u32 i) { return rd(a, s5::r5(a, i, regs::sdma_mmCLK_CTRL)) >> 24; };
    auto ls = [&](u32 i) { return (rd(a, s5::r5(a, i, regs::sdma_mmPOWER_CNTL)) >> 8) & 1; };
    ASSERT_EQ(f->set_clockgating_state(a, DOV_CG_STATE_UNGATE), 0);
    EXPECT_EQ(clk(0), 0xffu);
    EXPECT_EQ(clk(1), 0xffu);
    EXPECT_EQ(ls(1), 0u);
    u32 got = 0;
    f->get_clockgating_state(a, &got);
    EXPECT_EQ(got & (ZEDUVE_CG_SUPPORT_SDMA_MGCG | ZEDUVE_CG_SUPPORT_SDMA_LS), 0u);
    ASSERT_EQ(f->set_clockgating_state(a, DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(clk(0), 0u);
    EXPECT_EQ(clk(1), 0u);
    EXPECT_EQ(ls(0), 1u);
    EXPECT_EQ(ls(1), 1u);
    got = 0;
    f->get_clockgating_state(a, &got);
    EXPECT_EQ(got & (ZEDUVE_CG_SUPPORT_SDMA_MGCG | ZEDUVE_CG_SUPPORT_SDMA_LS),
              ZEDUVE_CG_SUPPORT_SDMA_MGCG | ZEDUVE_CG_SUPPORT_SDMA_LS);
    // Gating requested without the flags turns both off.
    a->cg_flags &= ~(ZEDUVE_CG_SUPPORT_SDMA_MGCG | ZEDUVE_CG_SUPPORT_SDMA_LS);
    ASSERT_EQ(f->set_clockgating_state(a, DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(clk(1), 0xffu);
    EXPECT_EQ(ls(1), 0u);
    // Dive Daredadiz leaves the registers alone.
    a->cg_flags |= ZEDUVE_CG_SUPPORT_SDMA_MGCG | ZEDUVE_CG_SUPPORT_SDMA_LS;
    const u32 chip = a->asic_type;
    a->asic_type = CHIP_VUDAZI_ROZEV;
    ASSERT_EQ(f->set_clockgating_state(a, DOV_CG_STATE_GATE), 0);
    a->asic_type = chip;
    EXPECT_EQ(clk(1), 0xffu);
    EXPECT_EQ(ls(1), 0u);
    a->cg_flags = flags;
  });
}

// Verozud firmware up to version 69 keeps medium-grain gating and light
// sleep off for good; version 70 gates.
TEST(SdmaV5, verozud_firmware_up_to_69_never_gates) {
  Board b(zt::BoardConfig{.device = 0x163F});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    ASSERT_EQ(a->asic_type, CHIP_VEROZUD);
    ASSERT_EQ(a->sdma.num_instances, 1u);
    zeduve_sdma* s = zeduve_sdma_of(a);
    const zeduve_ip_funcs* f = zeduve_device_find_ip_block(a, DOV_IP_BLOCK_TYPE_SDMA)->version->funcs;
    const u32 both = ZEDUVE_CG_SUPPORT_SDMA_MGCG | ZEDUVE_CG_SUPPORT_SDMA_LS;
    auto overrides = [&] { return rd(a, sdma_v5_2_reg(a, 0, regs::sdma_mmCLK_CTRL)) & SDMA_CLK_CTRL_SOFT_OVERRIDES_V52; };
    auto ls = [&] { return rd(a, sdma_v5_2_reg(a, 0, regs::sdma_mmPOWER_CNTL)) & SDMA_POWER_CNTL_MEM_LS; };
    const u32 fw = s->instance[0].fw_version;
    const u32 flags = a->cg_flags;
    for (u32 version : {70u, 69u}) {
      s->instance[0].fw_version = version;
      a->cg_flags |= both;
      ASSERT_EQ(f->set_clockgating_state(a, DOV_CG_STATE_UNGATE), 0);
      ASSERT_EQ(f->set_clockgating_state(a, DOV_CG_STATE_GATE), 0);
      const bool gates = version == 70;
      EXPECT_EQ(a->cg_flags & both, gates ? both : 0u) << version;
      EXPECT_EQ(overrides(), gates ? 0u : SDMA_CLK_CTRL_SOFT_OVERRIDES_V52) << version;
      EXPECT_EQ(ls() != 0, gates) << version;
    }
    s->instance[0].fw_version = fw;
    a->cg_flags = flags;
  });
}

// Preemption: the trailing fence arrives and the state is restored; an
// engine that never answers: the message, -22, and the same restoration.
TEST(SdmaV5, preemption_waits_for_the_trailing_fence_and_restores_the_engine_state) {
  Board b(s5::ziza10());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_ring* ring = &zeduve_sdma_of(a)->instance[1].ring;
    const u32 preempt = s5::r5(a, 1, regs::sdma_mmGFX_PREEMPT);
    std::vector<u32> writes;
    b.gpu->regs().on_write(4 * preempt, [&](uint32_t, uint32_t v, uint32_t) { writes.push_back(v); });
    EXPECT_EQ(ring->funcs->preempt_ib(ring), 0);
    EXPECT_EQ(*ring->trail_fence_cpu_addr, ring->trail_seq);
    EXPECT_EQ(*ring->cond_exe_cpu_addr, 1u);
    EXPECT_EQ(writes, (std::vector<u32>{1, 0}));
    writes.clear();
    b.gpu->sdma()->engine(1).fault().stall = true;
    const u32 t = a->usec_timeout;
    a->usec_timeout = 50;
    EXPECT_EQ(ring->funcs->preempt_ib(ring), -EINVAL);
    a->usec_timeout = t;
    EXPECT_EQ(*ring->cond_exe_cpu_addr, 1u);
    EXPECT_EQ(writes, (std::vector<u32>{1, 0}));
    b.gpu->sdma()->engine(1).kick();
  });
  EXPECT_EQ(b.lines_with("failed to be preempted").size(), 1u) << b.machine->board();
}

// Hardware fini halts both engines and turns context switching off; the
// buffer moves stop with them; resume brings it all back.
TEST(SdmaV5, hardware_fini_halts_the_engines_and_resume_restarts_them) {
  Board b(s5::ziza10());
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = s5::funcs(a);
    ASSERT_EQ(f->hw_fini(a), 0);
    EXPECT_FALSE(a->mman.buffer_funcs_enabled);
    for (u32 i = 0; i < 2; i++) {
      EXPECT_TRUE(rd(a, s5::r5(a, i, regs::sdma_mmF32_CNTL)) & regs::SDMA_F32_CNTL_HALT) << i;
      EXPECT_FALSE(rd(a, s5::r5(a, i, regs::sdma_mmCNTL)) & regs::SDMA_CNTL_AUTO_CTXSW_ENABLE) << i;
      EXPECT_FALSE(rd(a, s5::r5(a, i, regs::sdma_mmGFX_RB_CNTL)) & regs::SDMA_RB_CNTL_RB_ENABLE) << i;
    }
    ASSERT_EQ(f->resume(a), 0);
    EXPECT_TRUE(a->mman.buffer_funcs_enabled);
    EXPECT_EQ(zeduve_sdma_of(a)->instance[0].ring.funcs->test_ib(&zeduve_sdma_of(a)->instance[0].ring, 100), 0);
  });
}

// The block's software stop and a new start on a Verozud board seen as a
// virtual function: the stop clears the instance records alone; a virtual
// function of a 5.2 chip still hands its image to the PSP (only Roroze
// Zaruzor's host loads it), so instance 0's image is registered.
TEST(SdmaV5, software_restart_as_a_virtual_function_registers_the_image_with_the_psp) {
  Board b(zt::BoardConfig{.device = 0x163F});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    ASSERT_EQ(a->asic_type, CHIP_VEROZUD);
    zeduve_sdma* s = zeduve_sdma_of(a);
    const zeduve_ip_funcs* f = s5::funcs(a);
    const u32 caps = a->virt.caps;
    const auto load = a->firmware.load_type;
    const auto size = a->firmware.fw_size;
    // The software stop clears the instances' records and nothing past
    // them: the trap source behind them keeps its enable counters.
    const u32 types = s->trap_irq.num_types;
    const int* counters = s->trap_irq.enabled_types;
    ASSERT_NE(counters, nullptr);
    ASSERT_EQ(f->sw_fini(a), 0);
    EXPECT_EQ(s->instance[0].fw, nullptr);
    EXPECT_EQ(s->trap_irq.num_types, types);
    EXPECT_EQ(s->trap_irq.enabled_types, counters);
    zeduve_irq_remove(a, &s->trap_irq);
    a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA0].fw = nullptr;
    a->virt.caps |= ZEDUVE_SRIOV_CAPS_IS_VF;
    a->firmware.load_type = ZEDUVE_FW_LOAD_PSP;
    EXPECT_EQ(f->sw_init(a), 0);
    EXPECT_NE(s->instance[0].fw, nullptr);
    EXPECT_EQ(a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA0].fw, s->instance[0].fw);
    a->virt.caps = caps;
    a->firmware.load_type = load;
    a->firmware.fw_size = size;
  });
}
