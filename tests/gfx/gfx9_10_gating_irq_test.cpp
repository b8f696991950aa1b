// The GFX9 end-of-pipe enables of the first MEC's pipes, one register per
// pipe, and the GFX10 coarse-grain and 3D clock gating: each has its own
// control register and its own override bits.  Beside them the other
// gating steps of both generations (medium and fine grain, the chips'
// workarounds, power gating and GFXOFF), the interrupt enables, the
// dispatch of end-of-pipe and fault vectors to their rings, and the GFX9
// idle wait, clock counter (through the KIQ on a Zeda 10 virtual function)
// and wave dumps, soft reset of both, and the GFX10 KIQ enable and
// operations table.  Then the slots nothing in this system calls: the RLC
// reset of both generations, the GFX 9.4.2 debug traps, the GFX10
// clock-gating report and its KIQ query-status packet.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc10.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc9.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/workqueue.h"
#include "include/kernel/mutex.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "sim/gpu/engines/cp_engine.h"
#include "sim/gpu/engines/gc_v9_model.h"
#include "tests/gfx/gfx8_fixture.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace gfx9_10_gating_irq_test {

using orv::u32;

constexpr u32 kEopBit = 1u << 26;

// Gating flags: coarse grain and its light sleep, the same pair for 3D.
constexpr u32 kCgcg = 0x4, kCgls = 0x8, k3dCgcg = 0x100000, k3dCgls = 0x200000;
constexpr u32 kMgcg = 0x1, kMgls = 0x2, kCpLs = 0x40, kRlcLs = 0x80, kFgcg = 0x80000000;

// The time-out handlers the fault dispatch started.
inline std::vector<orv::work_struct*> tdr_log;
inline void record_tdr(orv::work_struct* w) { tdr_log.push_back(w); }

// Rings of a scratch record with these (ME, pipe, queue) ids -- compute
// rings (1,0,0), (1,1,2), (2,1,2) and, past the count, (2,0,0); graphics
// rings on pipes 0 and 1 -- their schedulers' time-out work recorded and
// their fences read from a word that is ahead.
struct Rings {
  explicit Rings(orv::zeduve_device* d) : g(d->gfx) {
    const u32 ids[4][3] = {{1, 0, 0}, {1, 1, 2}, {2, 1, 2}, {2, 0, 0}};
    g.num_compute_rings = 3;
    g.num_gfx_rings = 2;
    for (u32 i = 0; i < 4; i++) {
      g.compute_ring[i].me = ids[i][0];
      g.compute_ring[i].pipe = ids[i][1];
      g.compute_ring[i].queue = ids[i][2];
    }
    g.gfx_ring[1].pipe = 1;
    for (orv::zeduve_ring* r : all()) {
      r->sched.timeout_wq = orv::system_wq;
      orv::INIT_DELAYED_WORK(&r->sched.work_tdr, record_tdr);
      r->fence_drv.cpu_addr = &written;
      r->fence_drv.fences = &no_fence;
      r->fence_drv.num_fences_mask = 0;
    }
  }
  // Indexes: 0-2 compute, 3-4 graphics, 5 the compute ring past the count.
  std::vector<orv::zeduve_ring*> all() {
    return {&g.compute_ring[0], &g.compute_ring[1], &g.compute_ring[2], &g.gfx_ring[0], &g.gfx_ring[1],
            &g.compute_ring[3]};
  }
  static orv::zeduve_iv_entry vector(u32 me, u32 pipe, u32 queue) {
    orv::zeduve_iv_entry e{};
    e.ring_id = me << 2 | pipe | queue << 4;
    return e;
  }
  // Runs the handler on a vector and gives the rings whose time-out ran.
  std::vector<int> faulted(const orv::zeduve_irq_src_funcs& f, orv::zeduve_device* d, u32 me, u32 pipe, u32 queue) {
    orv::zeduve_iv_entry e = vector(me, pipe, queue);
    tdr_log.clear();
    EXPECT_EQ(f.process(d, nullptr, &e), 0);
    std::vector<orv::zeduve_ring*> rings = all();
    for (orv::zeduve_ring* r : rings) (void)orv::flush_delayed_work(&r->sched.work_tdr);
    std::vector<int> out;
    for (orv::work_struct* w : tdr_log)
      for (size_t i = 0; i < rings.size(); i++)
        if (w == &rings[i]->sched.work_tdr.work) out.push_back(static_cast<int>(i));
    return out;
  }
  // Runs the handler on a vector and gives the rings whose fences it processed.
  std::vector<int> signalled(const orv::zeduve_irq_src_funcs& f, orv::zeduve_device* d, u32 me, u32 pipe, u32 queue) {
    orv::zeduve_iv_entry e = vector(me, pipe, queue);
    std::vector<orv::zeduve_ring*> rings = all();
    for (orv::zeduve_ring* r : rings) r->fence_drv.last_seq = 0;
    EXPECT_EQ(f.process(d, nullptr, &e), 0);
    std::vector<int> out;
    for (size_t i = 0; i < rings.size(); i++)
      if (rings[i]->fence_drv.last_seq == written) out.push_back(static_cast<int>(i));
    return out;
  }
  orv::zeduve_gfx& g;
  volatile u32 written = 5;
  orv::dma_fence* no_fence = nullptr;
};

// A privileged fault of each case on a scratch copy of the booted board's
// device for the chip: the rings whose schedulers it faults.
struct PrivilegedFault {
  bool instruction;
  u32 me, pipe, queue;
  std::vector<int> rings;   // indexes of Rings::all()
};
inline void expect_privileged_faults(zt::Board& b, u32 chip, const orv::zeduve_irq_src_funcs& instruction,
                                     const orv::zeduve_irq_src_funcs& reg, const std::vector<PrivilegedFault>& cases) {
  b.run([&] {
    ASSERT_NE(zt::Board::adev(), nullptr) << b.machine->board();
    for (const PrivilegedFault& c : cases) {
      SCOPED_TRACE(testing::Message() << c.me << "." << c.pipe << "." << c.queue);
      gfx8_test::Scratch s(chip);
      Rings rings(s.d);
      EXPECT_EQ(rings.faulted(c.instruction ? instruction : reg, s.d, c.me, c.pipe, c.queue), c.rings);
    }
  });
}

}  // namespace gfx9_10_gating_irq_test

namespace g910 = gfx9_10_gating_irq_test;

// Types 2 to 5 are the four pipes of the first MEC: each type turns only
// its own pipe's bit on and off; a state above 1 changes nothing.
TEST(Gfx9Interrupts, compute_end_of_pipe_types_drive_their_own_pipe) {
  zt::Board b;   // a GFX9 board; the block's hooks are not needed
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const u32 base = orv::gc9_addr(a, orv::regs::gc9_CP_ME1_PIPE0_INT_CNTL);
    auto peek = [&](u32 pipe) { return b.gpu->regs().peek(4 * (base + pipe)); };
    auto poke = [&](u32 pipe, u32 v) { b.gpu->regs().poke(4 * (base + pipe), v); };
    for (u32 pipe = 0; pipe < 4; pipe++) {
      for (u32 p = 0; p < 4; p++) poke(p, 0x5);
      ASSERT_EQ(orv::gfx_v9_0_eop_irq_funcs.set(a, nullptr, 2 + pipe, 1), 0);
      for (u32 p = 0; p < 4; p++) EXPECT_EQ(peek(p), p == pipe ? (0x5 | g910::kEopBit) : 0x5u) << pipe << " on, pipe " << p;
      ASSERT_EQ(orv::gfx_v9_0_eop_irq_funcs.set(a, nullptr, 2 + pipe, 2), 0);
      EXPECT_EQ(peek(pipe), 0x5 | g910::kEopBit) << "state 2 leaves it";
      for (u32 p = 0; p < 4; p++) poke(p, 0x5 | g910::kEopBit);
      ASSERT_EQ(orv::gfx_v9_0_eop_irq_funcs.set(a, nullptr, 2 + pipe, 0), 0);
      for (u32 p = 0; p < 4; p++) EXPECT_EQ(peek(p), p == pipe ? 0x5u : (0x5 | g910::kEopBit)) << pipe << " off, pipe " << p;
    }
  });
}

// Gating writes each control word (0x3601 for coarse grain, 0x3E for its
// light sleep) and clears only that kind's override bits: 3 and 4 for
// coarse grain, 7 for 3D. Ungating clears the two enable bits of each.
TEST(Gfx10Gating, coarse_grain_and_3d_gating_use_their_own_register_and_overrides) {
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    namespace r = orv::regs;
    auto addr = [&](r::gc10_reg g) { return 4 * (a->reg_offset[orv::GC_HWIP][0][g.seg] + g.off); };
    auto peek = [&](r::gc10_reg g) { return b.gpu->regs().peek(addr(g)); };
    auto poke = [&](r::gc10_reg g, u32 v) { b.gpu->regs().poke(addr(g), v); };
    struct Case {
      u32 flags, ctrl, ctrl_3d, override_cleared;
    } cases[] = {
        {g910::kCgcg | g910::kCgls, 0x363F, 0, 0x18},
        {g910::kCgcg, 0x3601, 0, 0x08},
        {g910::k3dCgcg | g910::k3dCgls, 0, 0x363F, 0x80},
        {g910::k3dCgls, 0, 0x3E, 0},
        {g910::kCgcg | g910::kCgls | g910::k3dCgcg, 0x363F, 0x3601, 0x98},
    };
    const u32 saved = a->cg_flags;
    for (const Case& c : cases) {
      a->cg_flags = c.flags;
      poke(r::gc10_RLC_CGTT_MGCG_OVERRIDE, 0xFFFFFFFF);
      poke(r::gc10_RLC_CGCG_CGLS_CTRL, 0);
      poke(r::gc10_RLC_CGCG_CGLS_CTRL_3D, 0);
      ASSERT_EQ(orv::gfx_v10_0_set_clockgating_state(a, 0), 0);
      EXPECT_EQ(peek(r::gc10_RLC_CGCG_CGLS_CTRL), c.ctrl) << std::hex << c.flags;
      EXPECT_EQ(peek(r::gc10_RLC_CGCG_CGLS_CTRL_3D), c.ctrl_3d) << std::hex << c.flags;
      EXPECT_EQ(peek(r::gc10_RLC_CGTT_MGCG_OVERRIDE), ~c.override_cleared) << std::hex << c.flags;
      poke(r::gc10_RLC_CGCG_CGLS_CTRL, 0x363F);
      poke(r::gc10_RLC_CGCG_CGLS_CTRL_3D, 0x363F);
      ASSERT_EQ(orv::gfx_v10_0_set_clockgating_state(a, 1), 0);
      const u32 off = (c.flags & g910::kCgcg ? 1u : 0) | (c.flags & g910::kCgls ? 2u : 0);
      const u32 off_3d = (c.flags & g910::k3dCgcg ? 1u : 0) | (c.flags & g910::k3dCgls ? 2u : 0);
      EXPECT_EQ(peek(r::gc10_RLC_CGCG_CGLS_CTRL), 0x363Fu & ~off) << std::hex << c.flags;
      EXPECT_EQ(peek(r::gc10_RLC_CGCG_CGLS_CTRL_3D), 0x363Fu & ~off_3d) << std::hex << c.flags;
    }
    a->cg_flags = saved;
  });
}

// Medium-grain gating: on with the MGCG flag (engine clocks opened, the
// 0x10166 overrides cleared, light sleep where flagged), else the off
// branch (overrides set, light sleep cleared); fine grain with its flag;
// the light-sleep override workaround of the Ziza chips (24 registers on
// Ziza 10 and 14, 20 on Ziza 12); the GUI-idle interrupt follows gating
// when a flag of 0x30000D is set. Virtual functions and chips without
// gating change nothing.
TEST(Gfx10Gating, medium_and_fine_grain_steps_workarounds_and_the_gui_idle_interrupt) {
  using g910::u32;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    namespace r = orv::regs;
    const u32 s1 = a->reg_offset[orv::GC_HWIP][0][1];
    auto addr = [&](r::gc10_reg g) { return 4 * (a->reg_offset[orv::GC_HWIP][0][g.seg] + g.off); };
    auto peek = [&](r::gc10_reg g) { return b.gpu->regs().peek(addr(g)); };
    auto poke = [&](r::gc10_reg g, u32 v) { b.gpu->regs().poke(addr(g), v); };
    enum Idle { UNTOUCHED, ON, OFF };
    struct Case {
      const char* name;
      u32 chip, flags;
      bool gate, vf;
      u32 override_before, override_after, slp_before, slp_after, clk_before, clk_after;
      bool clocks_opened;
      u32 workaround;   // CGTS_TCP_CTRL registers given the light-sleep override
      Idle idle;
    } cases[] = {
        {"mgcg_with_light_sleep", orv::CHIP_ZIZA10, g910::kMgcg | g910::kMgls | g910::kRlcLs | g910::kCpLs, true, false,
         0xFFFFFFFF, ~0x10166u, 0, 1, 0, 0, true, 24, ON},
        {"light_sleep_without_mgcg", orv::CHIP_ZIZA10, g910::kMgls | g910::kRlcLs | g910::kCpLs, true, false, 0, 0x10166,
         1, 0, 0, 0, false, 24, UNTOUCHED},
        {"mgcg_without_light_sleep", orv::CHIP_ZIZA14, g910::kMgcg | g910::kRlcLs | g910::kCpLs, true, false,
         0xFFFFFFFF, ~0x10166u, 0, 0, 0, 0, true, 24, ON},
        {"ungating_mgcg", orv::CHIP_ZIZA10, g910::kMgcg | g910::kMgls | g910::kRlcLs | g910::kCpLs, false, false, 0,
         0x10166, 1, 0, 0, 0, false, 0, OFF},
        {"fine_grain_on", orv::CHIP_ZIZA12, g910::kFgcg | g910::kMgcg, true, false, 0xFFFFFFFF, ~0x10066u & ~0x100u, 0,
         0, 0x100, 0, true, 20, ON},
        {"fine_grain_off", orv::CHIP_ZIZA12, g910::kFgcg, false, false, 0, 0x100, 0, 0, 0, 0x100, false, 0, UNTOUCHED},
        {"no_workaround_after_ziza12", orv::CHIP_ROROZE_ZARUZOR, g910::kMgcg, true, false, 0xFFFFFFFF, ~0x10166u, 0, 0,
         0, 0, true, 0, ON},
        {"chip_without_gating", orv::CHIP_VUDAZI_ROZEV, g910::kMgcg | g910::kFgcg, true, false, 0xFFFFFFFF, 0xFFFFFFFF,
         0, 0, 0x100, 0x100, false, 0, UNTOUCHED},
        {"virtual_function", orv::CHIP_ZIZA10, g910::kMgcg | g910::kFgcg, true, true, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0,
         0x100, 0x100, false, 0, UNTOUCHED},
    };
    const u32 saved_flags = a->cg_flags, saved_chip = a->asic_type, saved_caps = a->virt.caps, saved_usec = a->usec_timeout;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      a->asic_type = c.chip;
      a->cg_flags = c.flags;
      a->usec_timeout = 20;
      poke(r::gc10_RLC_CGTT_MGCG_OVERRIDE, c.override_before);
      poke(r::gc10_RLC_MEM_SLP_CNTL, c.slp_before);
      poke(r::gc10_CP_MEM_SLP_CNTL, c.slp_before);
      poke(r::gc10_RLC_CLK_CNTL, c.clk_before);
      for (r::gc10_reg g : {r::gc10_CGTT_WD_CLK_CTRL, r::gc10_CGTT_VGT_CLK_CTRL, r::gc10_CGTT_IA_CLK_CTRL}) poke(g, 0);
      for (u32 off : r::gc10_CGTS_TCP_CTRL_ziza10) b.gpu->regs().poke(4 * (s1 + off), 0);
      for (u32 off : r::gc10_CGTS_SM_CTRL) b.gpu->regs().poke(4 * (s1 + off), 0xE0001);
      poke(r::gc10_CP_INT_CNTL_RING0, 0x5u << 18);
      if (c.vf) a->virt.caps |= orv::ZEDUVE_SRIOV_CAPS_IS_VF;
      ASSERT_EQ(orv::gfx_v10_0_set_clockgating_state(a, c.gate ? 0 : 1), 0);
      a->virt.caps = saved_caps;
      a->asic_type = saved_chip;
      EXPECT_EQ(peek(r::gc10_RLC_CGTT_MGCG_OVERRIDE), c.override_after) << std::hex << peek(r::gc10_RLC_CGTT_MGCG_OVERRIDE);
      EXPECT_EQ(peek(r::gc10_RLC_MEM_SLP_CNTL), c.slp_after);
      EXPECT_EQ(peek(r::gc10_CP_MEM_SLP_CNTL), c.slp_after);
      EXPECT_EQ(peek(r::gc10_RLC_CLK_CNTL), c.clk_after);
      for (r::gc10_reg g : {r::gc10_CGTT_WD_CLK_CTRL, r::gc10_CGTT_VGT_CLK_CTRL, r::gc10_CGTT_IA_CLK_CTRL})
        EXPECT_EQ(peek(g), c.clocks_opened ? 0xFF000000u : 0u) << g.off;
      u32 overridden = 0;
      for (u32 off : r::gc10_CGTS_TCP_CTRL_ziza10) overridden += b.gpu->regs().peek(4 * (s1 + off)) == 1u << 17;
      EXPECT_EQ(overridden, c.workaround);
      if (c.workaround == 20)   // Ziza 12: the 20 registers from 0x5013, four apart
        for (u32 k = 0; k < 20; k++) EXPECT_EQ(b.gpu->regs().peek(4 * (s1 + 0x5013 + 4 * k)), 1u << 17) << k;
      for (u32 off : r::gc10_CGTS_SM_CTRL) EXPECT_EQ(b.gpu->regs().peek(4 * (s1 + off)), c.workaround ? 0x40001u : 0xE0001u);
      const u32 idle = c.idle == ON ? 0xFu << 18 : c.idle == OFF ? 0u : 0x5u << 18;
      EXPECT_EQ(peek(r::gc10_CP_INT_CNTL_RING0), idle);
    }
    a->cg_flags = saved_flags;
    a->usec_timeout = saved_usec;
  });
}

// Power gating: the GFXOFF chips only allow or forbid GFXOFF; Verozud and
// Vezudo Duro also switch GFX power gating in RLC_PG_CNTL with their own
// hysteresis (forbidding GFXOFF first when ungating); Vudazi Rozev and
// virtual functions change nothing.
TEST(Gfx10Gating, power_gating_by_chip_with_its_hysteresis_and_gfxoff) {
  using g910::u32;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const u32 saved_feature = a->pm.pp_feature;
    a->pm.pp_feature |= orv::ZEDUVE_PP_GFXOFF_MASK;   // GFXOFF requests are counted
    namespace r = orv::regs;
    auto addr = [&](r::gc10_reg g) { return 4 * (a->reg_offset[orv::GC_HWIP][0][g.seg] + g.off); };
    struct Case {
      u32 chip, pg_flags;
      bool gate, vf;
      u32 pg_cntl, delay, requests;   // from 0x3, 0 and 3 GFXOFF requests
    } cases[] = {
        {orv::CHIP_ZIZA10, 1, true, false, 0x3, 0, 2},          {orv::CHIP_ZIZA10, 1, false, false, 0x3, 0, 4},
        {orv::CHIP_DORIV_UROV, 1, true, false, 0x3, 0, 2},      {orv::CHIP_VEROZUD, 1, true, false, 0x3, 20000, 2},
        {orv::CHIP_VEZUDO_DURO, 1, true, false, 0x3, 5000, 2},  {orv::CHIP_VEROZUD, 0, true, false, 0x2, 0, 2},
        {orv::CHIP_VEZUDO_DURO, 1, false, false, 0x2, 0, 4},    {orv::CHIP_VUDAZI_ROZEV, 1, true, false, 0x3, 0, 3},
        {orv::CHIP_ZIZA10, 1, true, true, 0x3, 0, 3},
    };
    const u32 saved_pg = a->pg_flags, saved_chip = a->asic_type, saved_caps = a->virt.caps, saved_usec = a->usec_timeout;
    const u32 saved_requests = a->gfx.gfx_off_req_count;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.chip << " flags " << c.pg_flags << " gate " << c.gate << " vf " << c.vf);
      a->asic_type = c.chip;
      a->pg_flags = c.pg_flags;
      a->usec_timeout = 20;
      a->gfx.gfx_off_req_count = 3;
      b.gpu->regs().poke(addr(r::gc10_RLC_PG_CNTL), 0x3);
      b.gpu->regs().poke(addr(r::gc10_RLC_PG_DELAY_3), 0);
      if (c.vf) a->virt.caps |= orv::ZEDUVE_SRIOV_CAPS_IS_VF;
      ASSERT_EQ(orv::gfx_v10_0_set_powergating_state(a, c.gate ? 0 : 1), 0);
      a->virt.caps = saved_caps;
      a->asic_type = saved_chip;
      EXPECT_EQ(b.gpu->regs().peek(addr(r::gc10_RLC_PG_CNTL)), c.pg_cntl);
      EXPECT_EQ(b.gpu->regs().peek(addr(r::gc10_RLC_PG_DELAY_3)), c.delay);
      EXPECT_EQ(a->gfx.gfx_off_req_count, c.requests);
    }
    a->gfx.gfx_off_req_count = saved_requests;
    a->pm.pp_feature = saved_feature;
    a->pg_flags = saved_pg;
    a->usec_timeout = saved_usec;
  });
}

// The enables: end-of-pipe types 0 and 1 drive bit 26 of the two graphics
// rings' registers, 2-5 that of the first MEC's pipes, 6-9 and beyond
// nothing; the fault enables bit 23 (register) and 22 (instruction) of ring
// 0's. State 0 clears, 1 sets, any other state writes nothing.
TEST(Gfx10Interrupts, enables_follow_type_and_states_0_and_1_only) {
  using g910::u32;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    namespace r = orv::regs;
    auto at = [&](r::gc10_reg g) { return 4 * (a->reg_offset[orv::GC_HWIP][0][g.seg] + g.off); };
    const r::gc10_reg regs[] = {r::gc10_CP_INT_CNTL_RING0, r::gc10_CP_INT_CNTL_RING1,
                                {0, r::gc10_CP_ME1_PIPE0_INT_CNTL.off + 0}, {0, r::gc10_CP_ME1_PIPE0_INT_CNTL.off + 3},
                                {0, r::gc10_CP_ME2_PIPE0_INT_CNTL.off + 0}};
    struct Case {
      const orv::zeduve_irq_src_funcs* f;
      u32 type, bit;
      int reg;   // index into regs; -1 none
    } kinds[] = {
        {&orv::gfx_v10_0_eop_irq_funcs, 0, 1u << 26, 0},        {&orv::gfx_v10_0_eop_irq_funcs, 1, 1u << 26, 1},
        {&orv::gfx_v10_0_eop_irq_funcs, 2, 1u << 26, 2},        {&orv::gfx_v10_0_eop_irq_funcs, 5, 1u << 26, 3},
        {&orv::gfx_v10_0_eop_irq_funcs, 6, 1u << 26, -1},       {&orv::gfx_v10_0_eop_irq_funcs, 10, 1u << 26, -1},
        {&orv::gfx_v10_0_priv_reg_irq_funcs, 0, 1u << 23, 0},   {&orv::gfx_v10_0_priv_inst_irq_funcs, 0, 1u << 22, 0},
        {&orv::gfx_v10_0_priv_inst_irq_funcs, 3, 1u << 22, 0},
    };
    for (const Case& k : kinds) {
      for (u32 before : {0x5u, 0x5u | (1u << 26) | (3u << 22)}) {
        for (u32 state : {0u, 1u, 2u}) {
          for (const r::gc10_reg& g : regs) b.gpu->regs().poke(at(g), before);
          EXPECT_EQ(k.f->set(a, nullptr, k.type, state), 0);
          for (int i = 0; i < 5; i++) {
            const u32 bit = i == k.reg ? k.bit : 0;
            const u32 want = state == 0 ? before & ~bit : state == 1 ? before | bit : before;
            EXPECT_EQ(b.gpu->regs().peek(at(regs[i])), want)
                << "type " << k.type << " bit " << std::hex << k.bit << " from " << before << " state " << state << " reg " << i;
          }
        }
      }
    }
  });
}

// An end-of-pipe vector processes the fences of the ring it names:
// graphics ring 0 or 1 by pipe (a vector for a second graphics ring the
// device lacks is ignored), compute rings of the count by ME, pipe and
// queue; ME 3 nothing.
TEST(Gfx10Interrupts, end_of_pipe_processes_the_fences_of_its_ring_only) {
  using g910::u32;
  struct Case {
    u32 me, pipe, queue, gfx_rings;
    std::vector<int> rings;   // indexes of Rings::all()
  } const cases[] = {
      {0, 0, 0, 2, {3}}, {0, 1, 0, 2, {4}}, {0, 1, 0, 1, {}}, {1, 1, 2, 2, {1}}, {2, 1, 2, 2, {2}},
      {1, 1, 0, 2, {}},  {1, 0, 2, 2, {}},  {2, 0, 0, 2, {}}, {3, 0, 0, 2, {}},
  };
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    ASSERT_NE(zt::Board::adev(), nullptr) << b.machine->board();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.me << "." << c.pipe << "." << c.queue << " graphics rings " << c.gfx_rings);
      gfx8_test::Scratch s(orv::CHIP_ZIZA10);
      g910::Rings rings(s.d);
      s.d->gfx.num_gfx_rings = c.gfx_rings;
      EXPECT_EQ(rings.signalled(orv::gfx_v10_0_eop_irq_funcs, s.d, c.me, c.pipe, c.queue), c.rings);
    }
  });
}

// A privileged fault faults the scheduler of the ring it names: graphics
// rings by pipe, compute rings (on either MEC) by ME, pipe and queue.
TEST(Gfx10Interrupts, a_privileged_fault_goes_to_the_scheduler_of_its_ring_only) {
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  g910::expect_privileged_faults(b, orv::CHIP_ZIZA10, orv::gfx_v10_0_priv_inst_irq_funcs,
                                 orv::gfx_v10_0_priv_reg_irq_funcs,
                                 {
                                     {false, 0, 0, 0, {3}}, {true, 0, 1, 0, {4}}, {false, 1, 1, 2, {1}}, {true, 2, 1, 2, {2}},
                                     {false, 1, 1, 0, {}},  {true, 1, 0, 2, {}},  {false, 2, 0, 0, {}},
                                 });
  EXPECT_EQ(b.lines_with("*ERROR* Illegal register access in command stream").size(), 4u);
  EXPECT_EQ(b.lines_with("*ERROR* Illegal instruction in command stream").size(), 3u);
}

// GFX9 clock gating: medium grain (bit 0 of the override kept on Zeda 12),
// coarse grain (Vovudaru's own threshold) and 3D (only with graphics
// rings), gated in that order and ungated in reverse; virtual functions
// and chips outside Zeda 10 .. Derareriz change nothing.
TEST(Gfx9Gating, clock_gating_steps_by_chip_flags_and_graphics_rings) {
  using g910::u32;
  constexpr u32 kAll = g910::kMgcg | g910::kMgls | g910::kCgcg | g910::kCgls | g910::kCpLs | g910::kRlcLs |
                       g910::k3dCgcg | g910::k3dCgls;
  zt::Board b;
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    namespace r = orv::regs;
    auto addr = [&](r::gc9_reg g) { return 4 * orv::gc9_addr(a, g); };
    auto peek = [&](r::gc9_reg g) { return b.gpu->regs().peek(addr(g)); };
    auto poke = [&](r::gc9_reg g, u32 v) { b.gpu->regs().poke(addr(g), v); };
    struct Case {
      const char* name;
      u32 chip, flags, gfx_rings;
      bool gate, vf;
      u32 override_before, override_after, ctrl_before, ctrl_after, ctrl_3d_before, ctrl_3d_after, slp_before, slp_after;
      bool poll;   // CP_RB_WPTR_POLL_CNTL written
    } cases[] = {
        {"zeda10_all", orv::CHIP_ZEDA10, kAll, 1, true, false, 0xFFFFFFFF, ~0xFDu, 0, 0x363F, 0, 0x363F, 0, 1, true},
        {"zeda12_keeps_bit_0", orv::CHIP_ZEDA12, kAll, 1, true, false, 0xFFFFFFFF, ~0xFCu, 0, 0x363F, 0, 0x363F, 0, 1,
         true},
        {"vovudaru_threshold_no_3d", orv::CHIP_VOVUDARU, g910::kCgcg | g910::kCgls, 0, true, false, 0xFFFFFFFF, ~0x18u, 0,
         0x20003F, 0x3, 0x3, 1, 0, true},
        {"cgcg_without_cgls", orv::CHIP_ZEDA10, g910::kCgcg, 1, true, false, 0, 0x77, 0, 0x3601, 0x3, 0, 0, 0, true},
        {"mgcg_alone_on_derareriz", orv::CHIP_DERARERIZ, g910::kMgcg, 0, true, false, 0xFFFFFFFF, ~0x65u, 0x363F, 0x363C,
         0x3, 0x3, 0, 0, false},
        {"ungating", orv::CHIP_ZEDA10, kAll, 1, false, false, 0, 0x67, 0x363F, 0x363C, 0x363F, 0x363C, 1, 0, false},
        {"light_sleep_flags_without_mgls", orv::CHIP_ZEDA10, g910::kMgcg | g910::kCpLs | g910::kRlcLs, 0, true, false,
         0xFFFFFFFF, ~0x65u, 0, 0, 0, 0, 0, 0, false},
        {"outside_the_generation", orv::CHIP_ZIZA10, kAll, 1, true, false, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0,
         false},
        {"virtual_function", orv::CHIP_ZEDA10, kAll, 1, true, true, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, false},
    };
    const u32 saved_flags = a->cg_flags, saved_chip = a->asic_type, saved_caps = a->virt.caps;
    const u32 saved_rings = a->gfx.num_gfx_rings;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      a->asic_type = c.chip;
      a->cg_flags = c.flags;
      a->gfx.num_gfx_rings = c.gfx_rings;
      poke(r::gc9_RLC_CGTT_MGCG_OVERRIDE, c.override_before);
      poke(r::gc9_RLC_CGCG_CGLS_CTRL, c.ctrl_before);
      poke(r::gc9_RLC_CGCG_CGLS_CTRL_3D, c.ctrl_3d_before);
      poke(r::gc9_RLC_MEM_SLP_CNTL, c.slp_before);
      poke(r::gc9_CP_MEM_SLP_CNTL, c.slp_before);
      poke(r::gc9_CP_RB_WPTR_POLL_CNTL, 0);
      if (c.vf) a->virt.caps |= orv::ZEDUVE_SRIOV_CAPS_IS_VF;
      ASSERT_EQ(orv::gfx_v9_0_set_clockgating_state(a, c.gate ? orv::DOV_CG_STATE_GATE : orv::DOV_CG_STATE_UNGATE), 0);
      a->virt.caps = saved_caps;
      EXPECT_EQ(peek(r::gc9_RLC_CGTT_MGCG_OVERRIDE), c.override_after) << std::hex << peek(r::gc9_RLC_CGTT_MGCG_OVERRIDE);
      EXPECT_EQ(peek(r::gc9_RLC_CGCG_CGLS_CTRL), c.ctrl_after) << std::hex << peek(r::gc9_RLC_CGCG_CGLS_CTRL);
      EXPECT_EQ(peek(r::gc9_RLC_CGCG_CGLS_CTRL_3D), c.ctrl_3d_after);
      EXPECT_EQ(peek(r::gc9_RLC_MEM_SLP_CNTL), c.slp_after);
      EXPECT_EQ(peek(r::gc9_CP_MEM_SLP_CNTL), c.slp_after);
      EXPECT_EQ(peek(r::gc9_CP_RB_WPTR_POLL_CNTL), c.poll ? 0x00900100u : 0u);
    }
    a->asic_type = saved_chip;
    a->cg_flags = saved_flags;
    a->gfx.num_gfx_rings = saved_rings;
  });
}

// The reported gating: bits OR-ed into the caller's word (cleared first on
// a virtual function), no 3D bits on Vovudaru.
TEST(Gfx9Gating, reported_clock_gating_keeps_the_callers_bits) {
  using g910::u32;
  zt::Board b;
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    namespace r = orv::regs;
    auto poke = [&](r::gc9_reg g, u32 v) { b.gpu->regs().poke(4 * orv::gc9_addr(a, g), v); };
    struct Case {
      u32 chip;
      bool vf, all_on;
      u32 want;
    } cases[] = {
        {orv::CHIP_ZEDA10, false, true, 0x1000 | 0x3000CF}, {orv::CHIP_VOVUDARU, false, true, 0x1000 | 0xCF},
        {orv::CHIP_ZEDA10, true, true, 0x3000CF},           {orv::CHIP_ZEDA10, false, false, 0x1000},
        {orv::CHIP_ZEDA10, true, false, 0},
    };
    const u32 saved_chip = a->asic_type, saved_caps = a->virt.caps;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.chip << " vf " << c.vf << " on " << c.all_on);
      poke(r::gc9_RLC_CGTT_MGCG_OVERRIDE, c.all_on ? ~0x4u : 0x4);
      for (r::gc9_reg g : {r::gc9_RLC_CGCG_CGLS_CTRL, r::gc9_RLC_CGCG_CGLS_CTRL_3D}) poke(g, c.all_on ? 0x3 : 0);
      for (r::gc9_reg g : {r::gc9_RLC_MEM_SLP_CNTL, r::gc9_CP_MEM_SLP_CNTL}) poke(g, c.all_on ? 0x1 : 0);
      a->asic_type = c.chip;
      if (c.vf) a->virt.caps |= orv::ZEDUVE_SRIOV_CAPS_IS_VF;
      u32 flags = 0x1000;
      orv::gfx_v9_0_get_clockgating_state(a, &flags);
      a->virt.caps = saved_caps;
      a->asic_type = saved_chip;
      EXPECT_EQ(flags, c.want) << std::hex << flags;
    }
  });
}

// Power gating on Daded and Vazezi: the handshake bits follow their flag,
// CP power gating is disabled without its flag, GFX, pipeline and per-CU
// gating follow their flags and the state, a pipeline switched off is woken
// by one read, and GFXOFF is forbidden across an ungating. Zeda 12 only
// allows or forbids GFXOFF; other chips do nothing.
TEST(Gfx9Gating, power_gating_bits_gfxoff_and_the_wake_read) {
  using g910::u32;
  constexpr u32 kPg = 0x1, kSmg = 0x2, kDmg = 0x4, kCp = 0x20, kHs = 0x80, kPipe = 0x1000;
  constexpr u32 kAllPg = kPg | kSmg | kDmg | kCp | kHs | kPipe;
  zt::Board b;
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    namespace r = orv::regs;
    const u32 pg_cntl = 4 * orv::gc9_addr(a, r::gc9_RLC_PG_CNTL);
    u32 wake_reads = 0;
    b.gpu->regs().on_read(4 * orv::gc9_addr(a, r::gc9_DB_RENDER_CONTROL), [&](uint32_t, uint32_t v) {
      ++wake_reads;
      return v;
    });
    struct Case {
      const char* name;
      u32 chip, flags;
      bool gate;
      u32 before, after, wakes, requests;   // from 3 GFXOFF requests
    } cases[] = {
        {"daded_ungate_gfx_pg_only", orv::CHIP_DADED, kPg, false, 0x6000D, 0x8000, 0, 4},
        {"daded_gate_all", orv::CHIP_DADED, kAllPg, true, 0x8000, 0x6001D, 0, 2},
        {"daded_ungate_all", orv::CHIP_DADED, kAllPg, false, 0x6001D, 0x60000, 1, 4},
        {"vazezi_pipeline_without_gfx_pg", orv::CHIP_VAZEZI, kPipe, true, 0x10, 0x8000, 1, 2},
        {"vazezi_dynamic_cu_only", orv::CHIP_VAZEZI, kPg | kDmg | kCp, true, 0, 0x5, 0, 2},
        {"zeda12_gfxoff_only", orv::CHIP_ZEDA12, kAllPg, true, 0x5, 0x5, 0, 2},
        {"zeda12_ungate", orv::CHIP_ZEDA12, kAllPg, false, 0x5, 0x5, 0, 4},
        {"zeda10_nothing", orv::CHIP_ZEDA10, kAllPg, true, 0x5, 0x5, 0, 3},
    };
    const u32 saved_pg = a->pg_flags, saved_chip = a->asic_type, saved_feature = a->pm.pp_feature;
    const u32 saved_requests = a->gfx.gfx_off_req_count;
    a->pm.pp_feature |= orv::ZEDUVE_PP_GFXOFF_MASK;   // GFXOFF requests are counted
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      a->asic_type = c.chip;
      a->pg_flags = c.flags;
      a->gfx.gfx_off_req_count = 3;
      b.gpu->regs().poke(pg_cntl, c.before);
      wake_reads = 0;
      ASSERT_EQ(orv::gfx_v9_0_set_powergating_state(a, c.gate ? orv::DOV_PG_STATE_GATE : orv::DOV_PG_STATE_UNGATE), 0);
      a->asic_type = saved_chip;
      EXPECT_EQ(b.gpu->regs().peek(pg_cntl), c.after) << std::hex << b.gpu->regs().peek(pg_cntl);
      EXPECT_EQ(wake_reads, c.wakes);
      EXPECT_EQ(a->gfx.gfx_off_req_count, c.requests);
    }
    b.gpu->regs().on_read(4 * orv::gc9_addr(a, r::gc9_DB_RENDER_CONTROL), [](uint32_t, uint32_t v) { return v; });
    a->gfx.gfx_off_req_count = saved_requests;
    a->pm.pp_feature = saved_feature;
    a->pg_flags = saved_pg;
  });
}

// The end-of-pipe types beside the first MEC's: type 0 is the graphics
// ring's bit, type 1 and types past 9 are silently ignored, types 6-9
// (the second MEC) only log.
TEST(Gfx9Interrupts, other_end_of_pipe_types_and_the_fault_enables) {
  using g910::u32;
  zt::Board b;
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    namespace r = orv::regs;
    const u32 ring0 = 4 * orv::gc9_addr(a, r::gc9_CP_INT_CNTL_RING0);
    const u32 pipes = 4 * orv::gc9_addr(a, r::gc9_CP_ME1_PIPE0_INT_CNTL);
    orv::drm_debug_mask = orv::DRM_UT_CORE;
    orv::console_set_level(8);   // debug lines reach the log
    struct Case {
      const orv::zeduve_irq_src_funcs* f;
      u32 type, state, bit;   // bit of CP_INT_CNTL_RING0 the call drives; 0: none
    } cases[] = {
        {&orv::gfx_v9_0_eop_irq_funcs, 0, 1, 1u << 26},       {&orv::gfx_v9_0_eop_irq_funcs, 0, 0, 1u << 26},
        {&orv::gfx_v9_0_eop_irq_funcs, 0, 2, 0},             {&orv::gfx_v9_0_eop_irq_funcs, 1, 1, 0},
        {&orv::gfx_v9_0_eop_irq_funcs, 6, 1, 0},             {&orv::gfx_v9_0_eop_irq_funcs, 9, 1, 0},
        {&orv::gfx_v9_0_eop_irq_funcs, 10, 1, 0},            {&orv::gfx_v9_0_priv_reg_irq_funcs, 0, 1, 1u << 23},
        {&orv::gfx_v9_0_priv_reg_irq_funcs, 0, 0, 1u << 23}, {&orv::gfx_v9_0_priv_reg_irq_funcs, 0, 2, 0},
        {&orv::gfx_v9_0_priv_inst_irq_funcs, 0, 1, 1u << 22}, {&orv::gfx_v9_0_priv_inst_irq_funcs, 0, 0, 1u << 22},
        {&orv::gfx_v9_0_priv_inst_irq_funcs, 0, 2, 0},
    };
    for (const Case& c : cases) {
      const u32 before = c.state == 0 ? 0x5 | c.bit : 0x5;
      b.gpu->regs().poke(ring0, before);
      for (u32 p = 0; p < 4; p++) b.gpu->regs().poke(pipes + 4 * p, 0x5);
      EXPECT_EQ(c.f->set(a, nullptr, c.type, c.state), 0);
      const u32 want = c.state == 1 ? before | c.bit : before & ~c.bit;
      EXPECT_EQ(b.gpu->regs().peek(ring0), want) << c.type << " " << c.state << " " << std::hex << c.bit;
      for (u32 p = 0; p < 4; p++) EXPECT_EQ(b.gpu->regs().peek(pipes + 4 * p), 0x5u) << c.type;
    }
    orv::drm_debug_mask = 0;
    orv::console_set_level(6);
  });
  EXPECT_EQ(b.lines_with("invalid me 2").size(), 2u) << b.machine->board();
}

// A privileged fault on ME 0 faults the graphics ring 0's scheduler
// whatever the pipe; on the MECs every compute ring of the count with the
// vector's ME, pipe and queue; ME 3 nothing.
TEST(Gfx9Interrupts, a_privileged_fault_goes_to_the_scheduler_of_its_ring_only) {
  zt::Board b;
  g910::expect_privileged_faults(b, orv::CHIP_ZEDA10, orv::gfx_v9_0_priv_inst_irq_funcs,
                                 orv::gfx_v9_0_priv_reg_irq_funcs,
                                 {
                                     {false, 0, 0, 0, {3}}, {true, 0, 1, 0, {3}}, {false, 1, 1, 2, {1}}, {true, 2, 1, 2, {2}},
                                     {false, 1, 1, 0, {}},  {true, 1, 0, 2, {}},  {false, 2, 0, 0, {}},  {true, 3, 0, 0, {}},
                                 });
  EXPECT_EQ(b.lines_with("*ERROR* Illegal register access in command stream").size(), 4u);
  EXPECT_EQ(b.lines_with("*ERROR* Illegal instruction in command stream").size(), 4u);
}

// Idle is GUI-active clear; the wait reads up to the register time-out,
// 1 microsecond apart, and gives -110 when the engine stays busy.
TEST(Gfx9Interrupts, wait_for_idle_polls_up_to_the_time_out) {
  using g910::u32;
  zt::Board b;
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const u32 status = 4 * orv::gc9_addr(a, orv::regs::gc9_GRBM_STATUS);
    u32 reads = 0;
    b.gpu->regs().on_read(status, [&](uint32_t, uint32_t v) {
      ++reads;
      return v;
    });
    const u32 saved_usec = a->usec_timeout;
    a->usec_timeout = 30;
    struct Case {
      u32 status;
      bool idle;
      int ret;
      u32 reads;
    } cases[] = {{0x80000000, false, -110, 30}, {0x7FFFFFFF, true, 0, 1}, {0, true, 0, 1}};
    for (const Case& c : cases) {
      b.gpu->regs().poke(status, c.status);
      reads = 0;
      EXPECT_EQ(orv::gfx_v9_0_wait_for_idle(a), c.ret) << std::hex << c.status;
      EXPECT_EQ(reads, c.reads) << std::hex << c.status;
      EXPECT_EQ(orv::gfx_v9_0_is_idle(a), c.idle) << std::hex << c.status;
    }
    a->usec_timeout = saved_usec;
    b.gpu->regs().poke(status, 0);
    b.gpu->regs().on_read(status, [](uint32_t, uint32_t v) { return v; });
  });
}

// The GPU clock: Vazezi's SMUIO counter read across a carry (the second
// upper word with a fresh lower word), the RLC's latched counter on the
// others -- also on a virtual function in runtime mode unless the chip is
// Zeda 10 (that one reads through the KIQ, below).
TEST(Gfx9Clock, counter_by_chip_across_a_carry_and_through_the_latch) {
  using g910::u32;
  zt::Board b;
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    namespace r = orv::regs;
    const u32 smuio = a->reg_offset[orv::SMUIO_HWIP][0][1];
    const u32 upper = 4 * (smuio + 0x25), lower = 4 * (smuio + 0x26);
    const u32 lsb = 4 * orv::gc9_addr(a, r::gc9_RLC_GPU_CLOCK_COUNT_LSB);
    const u32 msb = 4 * orv::gc9_addr(a, r::gc9_RLC_GPU_CLOCK_COUNT_MSB);
    const u32 capture = 4 * orv::gc9_addr(a, r::gc9_RLC_CAPTURE_GPU_CLOCK_COUNT);
    struct Case {
      const char* name;
      u32 chip;
      bool carry;
      u32 caps;
      uint64_t want;
      bool latched;
    } cases[] = {
        {"vazezi", orv::CHIP_VAZEZI, false, 0, 0x0000000700000100ull, false},
        {"vazezi_carry", orv::CHIP_VAZEZI, true, 0, 0x0000000800000101ull, false},
        {"zeda10", orv::CHIP_ZEDA10, false, 0, 0x0000000900000042ull, true},
        {"zeda12_runtime_vf", orv::CHIP_ZEDA12, false,
         orv::ZEDUVE_SRIOV_CAPS_IS_VF | orv::ZEDUVE_SRIOV_CAPS_RUNTIME, 0x0000000900000042ull, true},
    };
    const u32 saved_chip = a->asic_type, saved_caps = a->virt.caps;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      u32 upper_reads = 0, lower_reads = 0;
      b.gpu->regs().on_read(upper, [&](uint32_t, uint32_t) { return 7u + (c.carry ? upper_reads++ : 0); });
      b.gpu->regs().on_read(lower, [&](uint32_t, uint32_t) { return 0x100u + lower_reads++; });
      b.gpu->regs().poke(lsb, 0x42);
      b.gpu->regs().poke(msb, 0x9);
      b.gpu->regs().poke(capture, 0);
      a->asic_type = c.chip;
      a->virt.caps = c.caps;
      const uint64_t got = orv::gfx_v9_0_gfx_funcs.get_gpu_clock_counter(a);
      a->virt.caps = saved_caps;
      a->asic_type = saved_chip;
      EXPECT_EQ(got, c.want) << std::hex << got;
      EXPECT_EQ(b.gpu->regs().peek(capture), c.latched ? 1u : 0u);
      EXPECT_EQ(lower_reads, c.latched ? 0u : c.carry ? 2u : 1u);
      for (u32 at : {upper, lower}) b.gpu->regs().on_read(at, [](uint32_t, uint32_t v) { return v; });
    }
  });
}

// Wave dumps: the record type 1 and the 15 wave registers in order, each
// through the index word (wave, SIMD, register, force read); scalar and
// vector blocks auto-increment from 0x200 and 0x400. A SIMD other than 0
// leaves a warning.
TEST(Gfx9Waves, dumps_name_their_registers_and_warn_off_simd_0) {
  using g910::u32;
  zt::Board b;
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    namespace r = orv::regs;
    const u32 index = 4 * orv::gc9_addr(a, r::gc9_SQ_IND_INDEX);
    // The data port answers with the index word it was given.
    b.gpu->regs().on_read(4 * orv::gc9_addr(a, r::gc9_SQ_IND_DATA),
                          [&](uint32_t, uint32_t) { return b.gpu->regs().peek(index); });
    const u32 order[] = {0x12, 0x18, 0x19, 0x27E, 0x27F, 0x14, 0x1A, 0x1B, 0x15, 0x16, 0x13, 0x17, 0x1C, 0x27C, 0x11};
    for (u32 simd : {0u, 0u, 2u}) {
      u32 dst[20] = {};
      int n = 1;
      orv::gfx_v9_0_gfx_funcs.read_wave_data(a, simd, 3, dst, &n);
      ASSERT_EQ(n, 17) << simd;
      EXPECT_EQ(dst[1], 1u);
      for (u32 i = 0; i < 15; i++) EXPECT_EQ(dst[2 + i], 3 | simd << 4 | order[i] << 16 | 1u << 13) << i;
    }
    u32 sgpr[2] = {}, vgpr[1] = {};
    orv::gfx_v9_0_gfx_funcs.read_wave_sgprs(a, 1, 3, 4, 2, sgpr);
    for (u32 v : sgpr) EXPECT_EQ(v, 3 | 1u << 4 | 0x204u << 16 | 0x3000u);
    orv::gfx_v9_0_gfx_funcs.read_wave_vgprs(a, 1, 2, 5, 1, 1, vgpr);
    EXPECT_EQ(vgpr[0], 2 | 1u << 4 | 5u << 6 | 0x401u << 16 | 0x3000u);
  });
  EXPECT_EQ(b.lines_with("WARNING: at drivers/gpu/drm/dov/zeduve/gfx_v9_0").size(), 1u) << b.machine->board();
}

// Zeda 10 as a virtual function in runtime mode reads the clock through
// the KIQ: the two dwords the CP copied (nothing beyond them), without a
// retry; a KIQ that does not answer during a reset gives all ones at once,
// and so does a device without a free write-back slot; both free what
// they took.
TEST(Gfx9Clock, zeda10_virtual_function_reads_the_clock_through_the_kiq) {
  using g910::u32;
  zt::BoardConfig cfg;
  cfg.live_gfx = true;
  zt::Board b(cfg);
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    ASSERT_TRUE(a->gfx.kiq.ring.sched.ready) << b.machine->board();
    sim::CpEngine* kiq = b.gpu->gc9()->queue_engine(2, 1, 0);
    ASSERT_NE(kiq, nullptr);
    const u32 saved_caps = a->virt.caps;
    const orv::zeduve_gfx_funcs& f = orv::gfx_v9_0_gfx_funcs;
    a->virt.caps |= orv::ZEDUVE_SRIOV_CAPS_IS_VF | orv::ZEDUVE_SRIOV_CAPS_RUNTIME;
    // The slot the read will take holds old data past the two dwords.
    u32 slot = 0;
    ASSERT_EQ(orv::zeduve_device_wb_alloc(a, &slot), 0);
    for (u32 i = 0; i < 8; i++) a->wb.wb[slot + i] = 0xA5A5A5A5;
    orv::zeduve_device_wb_free(a, slot);
    uint64_t t0 = b.machine->now_ns();
    const uint64_t clock = f.get_gpu_clock_counter(a);
    uint64_t t1 = b.machine->now_ns();
    EXPECT_GT(clock, 0u);
    EXPECT_LE(clock, t1 / 10) << std::hex << clock;   // the model's 100 MHz counter
    EXPECT_GE(clock, t0 / 10) << std::hex << clock;
    EXPECT_LT(t1 - t0, 5000000u);
    // A hung KIQ during a reset: no retries.
    kiq->fault().hang = true;
    a->in_gpu_reset = 1;
    t0 = b.machine->now_ns();
    EXPECT_EQ(f.get_gpu_clock_counter(a), ~0ull);
    EXPECT_LT(b.machine->now_ns() - t0, 100000000u);
    a->in_gpu_reset = 0;
    kiq->fault().hang = false;
    kiq->kick();
    u32 again = 0;
    ASSERT_EQ(orv::zeduve_device_wb_alloc(a, &again), 0);
    EXPECT_EQ(again, slot);   // the failed read freed its slot
    orv::zeduve_device_wb_free(a, again);
    // No free slot.
    std::vector<u32> taken;
    for (u32 s = 0; orv::zeduve_device_wb_alloc(a, &s) == 0;) taken.push_back(s);
    EXPECT_EQ(f.get_gpu_clock_counter(a), ~0ull);
    for (u32 s : taken) orv::zeduve_device_wb_free(a, s);
    a->virt.caps = saved_caps;
  });
  EXPECT_EQ(b.lines_with("zeduve: critical bug! too many kiq readers").size(), 1u) << b.machine->board();
  EXPECT_EQ(b.lines_with("zeduve: failed to read gpu clock").size(), 2u) << b.machine->board();
}

// An end-of-pipe vector on ME 0 processes graphics ring 0's fences
// whatever the pipe; on the MECs the compute rings of the count with the
// vector's ME, pipe and queue; ME 3 nothing.
TEST(Gfx9Interrupts, end_of_pipe_processes_the_fences_of_its_ring_only) {
  using g910::u32;
  struct Case {
    u32 me, pipe, queue;
    std::vector<int> rings;   // indexes of Rings::all()
  } const cases[] = {
      {0, 0, 0, {3}}, {0, 1, 0, {3}}, {1, 1, 2, {1}}, {2, 1, 2, {2}},
      {1, 1, 0, {}},  {1, 0, 2, {}},  {2, 0, 0, {}},  {3, 0, 0, {}},
  };
  zt::Board b;
  b.run([&] {
    ASSERT_NE(zt::Board::adev(), nullptr) << b.machine->board();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.me << "." << c.pipe << "." << c.queue);
      gfx8_test::Scratch s(orv::CHIP_ZEDA10);
      g910::Rings rings(s.d);
      EXPECT_EQ(rings.signalled(orv::gfx_v9_0_eop_irq_funcs, s.d, c.me, c.pipe, c.queue), c.rings);
    }
  });
}

// The KIQ's interrupt: bit 29 of CPC_INT_CNTL, then of the KIQ pipe's own
// control on its MEC; state 0 clears both, any other state sets both.
TEST(Gfx10Interrupts, kiq_enable_drives_the_kiq_pipe_of_its_mec) {
  using g910::u32;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    namespace r = orv::regs;
    auto at = [&](u32 seg, u32 off) { return 4 * (a->reg_offset[orv::GC_HWIP][0][seg] + off); };
    const u32 cpc = at(0, r::gc10_CPC_INT_CNTL.off);
    auto pipe_reg = [&](u32 me, u32 pipe) {
      return at(0, (me == 1 ? r::gc10_CP_ME1_PIPE0_INT_CNTL.off : r::gc10_CP_ME2_PIPE0_INT_CNTL.off) + pipe);
    };
    struct Case {
      u32 me, pipe, state;
    } cases[] = {{2, 1, 0}, {2, 1, 1}, {2, 1, 2}, {1, 3, 1}, {1, 0, 0}};
    orv::zeduve_ring& kiq = a->gfx.kiq.ring;
    const u32 saved_me = kiq.me, saved_pipe = kiq.pipe;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "me " << c.me << " pipe " << c.pipe << " state " << c.state);
      const u32 before = c.state == 0 ? 0x5 | r::GC10_CP_INT_GENERIC2 : 0x5;
      const u32 after = c.state == 0 ? 0x5 : 0x5 | r::GC10_CP_INT_GENERIC2;
      b.gpu->regs().poke(cpc, before);
      for (u32 me : {1u, 2u})
        for (u32 p = 0; p < 4; p++) b.gpu->regs().poke(pipe_reg(me, p), before);
      kiq.me = c.me;
      kiq.pipe = c.pipe;
      EXPECT_EQ(orv::gfx_v10_0_kiq_irq_funcs.set(a, nullptr, 0, c.state), 0);
      EXPECT_EQ(b.gpu->regs().peek(cpc), after);
      for (u32 me : {1u, 2u})
        for (u32 p = 0; p < 4; p++)
          EXPECT_EQ(b.gpu->regs().peek(pipe_reg(me, p)), me == c.me && p == c.pipe ? after : before) << me << "." << p;
    }
    kiq.me = saved_me;
    kiq.pipe = saved_pipe;
    EXPECT_EQ(orv::gfx_v10_0_kiq_irq_funcs.set(a, nullptr, 0, 1), 0);
  });
}

// Soft reset: the busy bits pick the blocks (graphics pipeline: CP and
// GFX; else CP busy: CP; the chip's RLC-busy bit adds the RLC); the RLC is
// stopped and GRBM_SOFT_RESET pulsed with the mask, its value logged.
// Nothing busy: nothing touched, nothing logged.
TEST(Gfx10Reset, soft_reset_mask_from_the_busy_bits_of_the_chip) {
  using g910::u32;
  struct Case {
    u32 chip, status, status2, mask;
  } cases[] = {
      {orv::CHIP_ZIZA10, 0x20000000, 0, 0x1},
      {orv::CHIP_ZIZA10, 0x30004000, 0, 0x10001},
      {orv::CHIP_ZIZA10, 0x00010000, 1u << 24, 0x10005},
      {orv::CHIP_ZIZA10, 0, 1u << 26, 0},
      {orv::CHIP_ROROZE_ZARUZOR, 0, 1u << 26, 0x4},
      {orv::CHIP_ROROZE_ZARUZOR, 0x80000000, 1u << 24, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chip << " " << std::hex << c.status << " " << c.status2);
    zt::Board b(zt::BoardConfig{.device = 0x731F});
    b.run([&] {
      orv::zeduve_device* a = zt::Board::adev();
      ASSERT_NE(a, nullptr) << b.machine->board();
      namespace r = orv::regs;
      auto at = [&](r::gc10_reg g) { return 4 * (a->reg_offset[orv::GC_HWIP][0][g.seg] + g.off); };
      std::vector<u32> writes;
      b.gpu->regs().on_write(at(r::gc10_GRBM_SOFT_RESET), [&](uint32_t, uint32_t v, uint32_t) { writes.push_back(v); });
      b.gpu->regs().poke(at(r::gc10_GRBM_SOFT_RESET), 0x100);
      b.gpu->regs().poke(at(r::gc10_GRBM_STATUS), c.status);
      b.gpu->regs().poke(at(r::gc10_GRBM_STATUS2), c.status2);
      b.gpu->regs().poke(at(r::gc10_RLC_CNTL), r::GC10_RLC_CNTL_F32_ENABLE);
      const u32 saved_chip = a->asic_type;
      a->asic_type = c.chip;
      EXPECT_EQ(orv::gfx_v10_0_soft_reset(a), 0);
      a->asic_type = saved_chip;
      b.gpu->regs().on_write(at(r::gc10_GRBM_SOFT_RESET), [](uint32_t, uint32_t, uint32_t) {});
      b.gpu->regs().poke(at(r::gc10_GRBM_STATUS), 0);
      b.gpu->regs().poke(at(r::gc10_GRBM_STATUS2), 0);
      EXPECT_EQ(writes, (c.mask ? std::vector<u32>{0x100 | c.mask, 0x100} : std::vector<u32>{}));
      EXPECT_EQ(b.gpu->regs().peek(at(r::gc10_RLC_CNTL)), c.mask ? 0u : r::GC10_RLC_CNTL_F32_ENABLE);
    });
    char line[64];
    snprintf(line, sizeof line, "zeduve: GRBM_SOFT_RESET=0x%08X", 0x100 | c.mask);
    EXPECT_EQ(b.lines_with(line).size(), c.mask ? 1u : 0u) << b.machine->board();
    EXPECT_EQ(b.lines_with("GRBM_SOFT_RESET=").size(), c.mask ? 1u : 0u);
  }
}

// GFX9 soft reset: the mask from the status words; nothing busy leaves
// the RLC running and logs nothing.
TEST(Gfx9Reset, soft_reset_pulses_the_mask_or_leaves_the_rlc_running) {
  using g910::u32;
  struct Case {
    u32 status, status2, mask;
  } cases[] = {{0x20000000, 0, 0x1}, {0x00004000, 1u << 24, 0x10005}, {0, 0, 0}, {0x80000000, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.status << " " << c.status2);
    zt::Board b;
    b.run([&] {
      orv::zeduve_device* a = zt::Board::adev();
      ASSERT_NE(a, nullptr) << b.machine->board();
      namespace r = orv::regs;
      auto at = [&](r::gc9_reg g) { return 4 * orv::gc9_addr(a, g); };
      const u32 rlc_cntl = at(r::gc9_RLC_CNTL);
      std::vector<u32> writes;
      b.gpu->regs().on_write(at(r::gc9_GRBM_SOFT_RESET), [&](uint32_t, uint32_t v, uint32_t) { writes.push_back(v); });
      b.gpu->regs().poke(at(r::gc9_GRBM_SOFT_RESET), 0);
      b.gpu->regs().poke(at(r::gc9_GRBM_STATUS), c.status);
      b.gpu->regs().poke(at(r::gc9_GRBM_STATUS2), c.status2);
      b.gpu->regs().poke(rlc_cntl, 1);
      const orv::zeduve_rlc_funcs* saved = a->gfx.rlc.funcs;
      a->gfx.rlc.funcs = &orv::gfx_v9_0_rlc_funcs;
      EXPECT_EQ(orv::gfx_v9_0_soft_reset(a), 0);
      a->gfx.rlc.funcs = saved;
      b.gpu->regs().on_write(at(r::gc9_GRBM_SOFT_RESET), [](uint32_t, uint32_t, uint32_t) {});
      EXPECT_EQ(writes, (c.mask ? std::vector<u32>{c.mask, 0} : std::vector<u32>{}));
      EXPECT_EQ(b.gpu->regs().peek(rlc_cntl) & 1, c.mask ? 0u : 1u);
    });
    char line[64];
    snprintf(line, sizeof line, "zeduve: GRBM_SOFT_RESET=0x%08X", c.mask);
    EXPECT_EQ(b.lines_with("GRBM_SOFT_RESET=").size(), c.mask ? 1u : 0u) << b.machine->board();
    EXPECT_EQ(b.lines_with(line).size(), c.mask ? 1u : 0u);
  }
}

// Hardware fini during a GPU reset stops the RLC, except on a board whose
// memory is the CPU's, where the RLC keeps running through the reset.
TEST(Gfx9Reset, hardware_fini_in_a_reset_stops_the_rlc_unless_the_memory_is_the_cpus) {
  using g910::u32;
  for (const bool cpu : {false, true}) {
    SCOPED_TRACE(cpu);
    zt::Board b;
    b.run([&] {
      orv::zeduve_device* a = zt::Board::adev();
      ASSERT_NE(a, nullptr) << b.machine->board();
      namespace r = orv::regs;
      const u32 rlc_cntl = 4 * orv::gc9_addr(a, r::gc9_RLC_CNTL);
      b.gpu->regs().poke(rlc_cntl, 1);
      const orv::zeduve_rlc_funcs* saved = a->gfx.rlc.funcs;
      const bool saved_cpu = a->gmc.xgmi.connected_to_cpu;
      a->gfx.rlc.funcs = &orv::gfx_v9_0_rlc_funcs;
      a->gmc.xgmi.connected_to_cpu = cpu;
      a->in_gpu_reset = 1;
      EXPECT_EQ(orv::gfx_v9_0_hw_fini(a), 0);
      a->in_gpu_reset = 0;
      a->gmc.xgmi.connected_to_cpu = saved_cpu;
      a->gfx.rlc.funcs = saved;
      EXPECT_EQ(b.gpu->regs().peek(rlc_cntl) & 1, cpu ? 1u : 0u);
    });
  }
}

// GFX10 operations: the bank-select word (0xFFFFFFFF: all), the wave
// dumps (record type 2, 16 registers; bulk reads auto-increment from 0x200
// and 0x400; SIMDs other than 0 warn on the data and scalar dumps) and the
// performance-monitor clock bit.
TEST(Gfx10Ops, bank_select_wave_dumps_and_perfmon_clock) {
  using g910::u32;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    namespace r = orv::regs;
    auto at = [&](r::gc10_reg g) { return 4 * (a->reg_offset[orv::GC_HWIP][0][g.seg] + g.off); };
    const orv::zeduve_gfx_funcs& f = orv::gfx_v10_0_gfx_funcs;
    const u32 all = 0xFFFFFFFF;
    struct Select {
      u32 se, sh, inst, word;
    } selects[] = {{all, all, all, 0xE0000000}, {1, 0, all, 0x40010000}, {2, 1, 5, 0x00020105},
                   {all, 3, 0, 0x80000300}, {0x1FF, 0x1FF, 0x1FF, 0x00FFFFFF}};
    for (const Select& s : selects) {
      f.select_se_sh(a, s.se, s.sh, s.inst);
      EXPECT_EQ(b.gpu->regs().peek(at(r::gc10_GRBM_GFX_INDEX)), s.word) << std::hex << s.se << " " << s.sh << " " << s.inst;
    }
    f.select_se_sh(a, all, all, all);
    const u32 index = at(r::gc10_SQ_IND_INDEX);
    b.gpu->regs().on_read(at(r::gc10_SQ_IND_DATA), [&](uint32_t, uint32_t) { return b.gpu->regs().peek(index); });
    const u32 order[] = {0x102, 0x108, 0x109, 0x27E, 0x27F, 0x117, 0x118, 0x10A,
                         0x105, 0x106, 0x103, 0x107, 0x11C, 0x10D, 0x27C, 0x101};
    for (u32 simd : {0u, 0u, 2u}) {
      u32 dst[20] = {};
      int n = 1;
      f.read_wave_data(a, simd, 3, dst, &n);
      ASSERT_EQ(n, 18) << simd;
      EXPECT_EQ(dst[1], 2u);
      for (u32 i = 0; i < 16; i++) EXPECT_EQ(dst[2 + i], 3 | order[i] << 16) << i;
    }
    u32 sgpr[2] = {}, vgpr[1] = {};
    f.read_wave_sgprs(a, 1, 3, 4, 2, sgpr);
    for (u32 v : sgpr) EXPECT_EQ(v, 3 | 0x204u << 16 | 0x800u);
    f.read_wave_sgprs(a, 0, 3, 4, 2, sgpr);
    f.read_wave_sgprs(a, 0, 3, 4, 2, sgpr);
    f.read_wave_vgprs(a, 1, 2, 5, 1, 1, vgpr);
    EXPECT_EQ(vgpr[0], 2 | 5u << 5 | 0x401u << 16 | 0x800u);
    b.gpu->regs().on_read(at(r::gc10_SQ_IND_DATA), [](uint32_t, uint32_t v) { return v; });
    // The performance-monitor clock: bit 0 follows, the rest kept.
    const u32 perfmon = at(r::gc10_RLC_PERFMON_CLK_CNTL);
    for (bool on : {true, false}) {
      b.gpu->regs().poke(perfmon, on ? 0x10 : 0x11);
      f.update_perfmon_mgcg(a, on);
      EXPECT_EQ(b.gpu->regs().peek(perfmon), on ? 0x11u : 0x10u);
    }
  });
  EXPECT_EQ(b.lines_with("WARNING: at drivers/gpu/drm/dov/zeduve/gfx_v10_0").size(), 2u) << b.machine->board();
}

// The RLC reset slot of both generations: bit 2 of GRBM_SOFT_RESET set with
// the register's other bits kept, held 50 microseconds, cleared, and 50 more
// before the slot returns.
TEST(Gfx9And10Rlc, reset_pulses_the_rlc_bit_for_50_microseconds_keeping_the_rest) {
  using g910::u32;
  for (const uint16_t device : {uint16_t{0x687F}, uint16_t{0x731F}}) {
    SCOPED_TRACE(testing::Message() << std::hex << device);
    zt::Board b(zt::BoardConfig{.device = device});
    b.run([&] {
      orv::zeduve_device* a = zt::Board::adev();
      ASSERT_NE(a, nullptr) << b.machine->board();
      namespace r = orv::regs;
      const bool gfx10 = device == 0x731F;
      const u32 at = gfx10 ? 4 * (a->reg_offset[orv::GC_HWIP][0][r::gc10_GRBM_SOFT_RESET.seg] + r::gc10_GRBM_SOFT_RESET.off)
                           : 4 * orv::gc9_addr(a, r::gc9_GRBM_SOFT_RESET);
      // The GFX10 board's RLC table is the live block's; the GFX9 board's
      // graphics block is a test block, so its table is called itself.
      const orv::zeduve_rlc_funcs* f = gfx10 ? a->gfx.rlc.funcs : &orv::gfx_v9_0_rlc_funcs;
      ASSERT_TRUE(f && f->reset);
      struct Write {
        u32 value;
        uint64_t ns;
      };
      std::vector<Write> writes;
      const sim::RegisterFile::WriteHook before = b.gpu->regs().write_hook(at);
      b.gpu->regs().on_write(at, [&](uint32_t o, uint32_t v, uint32_t old) {
        writes.push_back({v, b.machine->now_ns()});
        if (before) before(o, v, old);
      });
      b.gpu->regs().poke(at, 0x10001);
      const uint64_t t0 = b.machine->now_ns();
      f->reset(a);
      const uint64_t t1 = b.machine->now_ns();
      b.gpu->regs().on_write(at, before ? before : sim::RegisterFile::WriteHook([](uint32_t, uint32_t, uint32_t) {}));
      ASSERT_EQ(writes.size(), 2u);
      EXPECT_EQ(writes[0].value, 0x10005u);
      EXPECT_EQ(writes[1].value, 0x10001u);
      EXPECT_GE(writes[1].ns - writes[0].ns, 50'000u);
      EXPECT_GE(t1 - writes[1].ns, 50'000u);
      EXPECT_GE(writes[0].ns, t0);
      EXPECT_EQ(b.gpu->regs().peek(at), 0x10001u);
    });
  }
}

// The GFX 9.4.2 debug traps: under the queue-select lock every VMID from
// the first to the one before the end is selected and its trap control set
// to 8; VMID 0 is selected again afterwards, also when the range is empty.
TEST(Gfx9Debug, trap_config_writes_8_under_each_vmid_of_the_range_then_selects_vmid_0) {
  using g910::u32;
  zt::Board b(zt::BoardConfig{.device = 0x7408});   // Derareriz, the GFX 9.4.2 chip
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    namespace r = orv::regs;
    const u32 cntl = 4 * orv::gc9_addr(a, r::gc9_GRBM_GFX_CNTL);
    const u32 trap = 4 * orv::gc9_addr(a, r::gc9_SPI_GDBG_PER_VMID_CNTL);
    std::vector<std::pair<u32, u32>> writes;   // {VMID selected, value}
    b.gpu->regs().on_write(trap, [&](uint32_t, uint32_t v, uint32_t) {
      writes.push_back({(b.gpu->regs().peek(cntl) >> 4) & 0xF, v});
    });
    struct Case {
      u32 first, end;
      std::vector<std::pair<u32, u32>> want;
    } const cases[] = {{3, 6, {{3, 8}, {4, 8}, {5, 8}}}, {8, 9, {{8, 8}}}, {5, 5, {}}};
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.first << ".." << c.end);
      writes.clear();
      b.gpu->regs().poke(cntl, 0x7F);
      orv::gfx_v9_4_2_debug_trap_config_init(a, c.first, c.end);
      EXPECT_EQ(writes, c.want);
      EXPECT_EQ(b.gpu->regs().peek(cntl), 0u);
      EXPECT_TRUE(orv::mutex_trylock(&a->srbm_mutex)) << "the lock is released";
      orv::mutex_unlock(&a->srbm_mutex);
    }
    b.gpu->regs().on_write(trap, [](uint32_t, uint32_t, uint32_t) {});
  });
}

// The GFX10 clock-gating report through the graphics block's slot: six
// reads through the KIQ, each state bit OR-ed into the caller's word, which
// keeps the bits it had.
TEST(Gfx10Gating, reported_clock_gating_follows_the_registers_and_keeps_the_callers_bits) {
  using g910::u32;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    namespace r = orv::regs;
    auto at = [&](r::gc10_reg g) { return 4 * (a->reg_offset[orv::GC_HWIP][0][g.seg] + g.off); };
    const orv::zeduve_ip_block* gfx = nullptr;
    for (int i = 0; i < a->num_ip_blocks; i++)
      if (a->ip_blocks[i].version->type == orv::DOV_IP_BLOCK_TYPE_GFX) gfx = &a->ip_blocks[i];
    ASSERT_TRUE(gfx && gfx->version->funcs->get_clockgating_state);
    struct Case {
      u32 override_, cgcg, mem_slp, cp_slp, cgcg_3d, start, want;
    } const cases[] = {
        // Overrides set, nothing on: the caller's bits alone.
        {0x104, 0, 0, 0, 0, 0x400, 0x400},
        {0x104, 0, 0, 0, 0, 0, 0},
        // Each override bit clear gives its gating.
        {0x004, 0, 0, 0, 0, 0, 0x80000000},
        {0x100, 0, 0, 0, 0, 0, 0x1},
        // Coarse grain and its light sleep, each on its own.
        {0x104, 1, 0, 0, 0, 0, 0x4},
        {0x104, 2, 0, 0, 0, 0, 0x8},
        // Memory light sleep of the RLC and of the CP.
        {0x104, 0, 1, 0, 0, 0, 0x82},
        {0x104, 0, 0, 1, 0, 0, 0x42},
        // 3D coarse grain and its light sleep.
        {0x104, 0, 0, 0, 1, 0, 0x100000},
        {0x104, 0, 0, 0, 2, 0, 0x200000},
        // Everything on.
        {0, 3, 1, 1, 3, 0x10, 0x803000DF},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << c.override_ << " " << c.cgcg << " " << c.mem_slp << " " << c.cp_slp
                                      << " " << c.cgcg_3d);
      b.gpu->regs().poke(at(r::gc10_RLC_CGTT_MGCG_OVERRIDE), c.override_);
      b.gpu->regs().poke(at(r::gc10_RLC_CGCG_CGLS_CTRL), c.cgcg);
      b.gpu->regs().poke(at(r::gc10_RLC_MEM_SLP_CNTL), c.mem_slp);
      b.gpu->regs().poke(at(r::gc10_CP_MEM_SLP_CNTL), c.cp_slp);
      b.gpu->regs().poke(at(r::gc10_RLC_CGCG_CGLS_CTRL_3D), c.cgcg_3d);
      u32 flags = c.start;
      gfx->version->funcs->get_clockgating_state(a, &flags);
      EXPECT_EQ(flags, c.want);
    }
  });
}

// A query-status request for the graphics and a compute queue through the
// GFX10 KIQ table: the command processor writes the 64-bit fence value to
// the address the packet names, and the packet carries the target's
// doorbell and, for the graphics queue only, engine select 4.
TEST(Gfx10Queues, kiq_query_status_fences_the_queue_with_its_doorbell_and_engine) {
  using g910::u32;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    orv::zeduve_kiq& kiq = a->gfx.kiq;
    ASSERT_EQ(kiq.pmf, &orv::gfx_v10_0_kiq_pm4_funcs);
    ASSERT_EQ(kiq.pmf->query_status_size, 7u);
    u32 slot = 0;
    ASSERT_EQ(orv::zeduve_device_wb_alloc(a, &slot), 0);
    const orv::u64 addr = a->wb.gpu_addr + 4ull * slot;
    struct Case {
      orv::zeduve_ring* target;
      orv::u64 seq;
    } const cases[] = {{&a->gfx.gfx_ring[0], 0x1122334455667788ull}, {&a->gfx.compute_ring[0], 0x00000001FFFFFFFEull}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.target->name);
      a->wb.wb[slot] = 0;
      a->wb.wb[slot + 1] = 0;
      const bool gfx = c.target->funcs->type == orv::ZEDUVE_RING_TYPE_GFX;
      orv::spin_lock(&kiq.ring_lock);
      ASSERT_EQ(orv::zeduve_ring_alloc(&kiq.ring, kiq.pmf->query_status_size), 0);
      const orv::u64 start = kiq.ring.wptr;
      kiq.pmf->kiq_query_status(&kiq.ring, c.target, addr, c.seq);
      std::vector<u32> words;
      for (orv::u64 w = start; w < kiq.ring.wptr; w++) words.push_back(u32(kiq.ring.ring[w & kiq.ring.buf_mask]));
      orv::zeduve_ring_commit(&kiq.ring);
      orv::spin_unlock(&kiq.ring_lock);
      const u32 dw2 = (c.target->doorbell_index << 2 & 0x0FFFFFFC) | (gfx ? 0x08000000u : 0u);
      EXPECT_EQ(words, (std::vector<u32>{0xC005A400, 0x80000000, dw2, u32(addr), u32(addr >> 32), u32(c.seq),
                                         u32(c.seq >> 32)}));
      orv::msleep(2);
      EXPECT_EQ(a->wb.wb[slot], u32(c.seq));
      EXPECT_EQ(a->wb.wb[slot + 1], u32(c.seq >> 32));
    }
    orv::zeduve_device_wb_free(a, slot);
    EXPECT_EQ(b.gpu->gc10()->kiq()->error(), "");
  });
}
