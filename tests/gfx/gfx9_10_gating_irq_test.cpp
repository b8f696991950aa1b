// The GFX9 end-of-pipe enables of the first MEC's pipes, one register per
// pipe, and the GFX10 coarse-grain and 3D clock gating: each has its own
// control register and its own override bits.  Beside them the other
// gating steps of both generations (medium and fine grain, the chips'
// workarounds, power gating and GFXOFF), the fault enables and the fault
// dispatch to the schedulers.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gfx_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc10.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc9.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/workqueue.h"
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

// Rings of a scratch record with these (ME, pipe, queue) ids, their
// schedulers' time-out work recorded.
struct FaultRings {
  explicit FaultRings(orv::zeduve_device* d) : g(d->gfx) {
    const u32 ids[3][3] = {{1, 0, 0}, {1, 1, 2}, {2, 1, 2}};
    g.num_compute_rings = 3;
    g.num_gfx_rings = 2;
    for (u32 i = 0; i < 3; i++) {
      g.compute_ring[i].me = ids[i][0];
      g.compute_ring[i].pipe = ids[i][1];
      g.compute_ring[i].queue = ids[i][2];
    }
    g.gfx_ring[1].pipe = 1;
    for (orv::zeduve_ring* r : all()) {
      r->sched.timeout_wq = orv::system_wq;
      orv::INIT_DELAYED_WORK(&r->sched.work_tdr, record_tdr);
    }
  }
  std::vector<orv::zeduve_ring*> all() {
    return {&g.compute_ring[0], &g.compute_ring[1], &g.compute_ring[2], &g.gfx_ring[0], &g.gfx_ring[1]};
  }
  // Runs the handler on a vector and gives the rings whose time-out ran
  // (indexes into all()).
  std::vector<int> faulted(const orv::zeduve_irq_src_funcs& f, orv::zeduve_device* d, u32 me, u32 pipe, u32 queue) {
    orv::zeduve_iv_entry e{};
    e.ring_id = me << 2 | pipe | queue << 4;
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
  orv::zeduve_gfx& g;
};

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

// The fault enables: state 0 clears, 1 sets (bit 23 for register faults,
// 22 for instruction faults), any other state writes nothing.
TEST(Gfx10Interrupts, fault_enables_follow_states_0_and_1_only) {
  using g910::u32;
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    orv::zeduve_device* a = zt::Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    namespace r = orv::regs;
    const u32 at = 4 * (a->reg_offset[orv::GC_HWIP][0][r::gc10_CP_INT_CNTL_RING0.seg] + r::gc10_CP_INT_CNTL_RING0.off);
    struct Case {
      const orv::zeduve_irq_src_funcs* f;
      u32 bit;
    } kinds[] = {{&orv::gfx_v10_0_priv_reg_irq_funcs, 1u << 23}, {&orv::gfx_v10_0_priv_inst_irq_funcs, 1u << 22}};
    for (const Case& k : kinds) {
      for (u32 before : {0x5u, 0x5u | (3u << 22)}) {
        for (u32 state : {0u, 1u, 2u}) {
          b.gpu->regs().poke(at, before);
          EXPECT_EQ(k.f->set(a, nullptr, 0, state), 0);
          const u32 want = state == 0 ? before & ~k.bit : state == 1 ? before | k.bit : before;
          EXPECT_EQ(b.gpu->regs().peek(at), want) << std::hex << k.bit << " " << before << " " << state;
        }
      }
    }
  });
}

// A privileged fault faults the scheduler of the ring it names: graphics
// rings by pipe, compute rings (on either MEC) by ME, pipe and queue.
TEST(Gfx10Interrupts, a_privileged_fault_goes_to_the_scheduler_of_its_ring_only) {
  using g910::u32;
  struct Case {
    bool instruction;
    u32 me, pipe, queue;
    std::vector<int> rings;   // 0-2 compute, 3-4 graphics
  } const cases[] = {
      {false, 0, 0, 0, {3}}, {true, 0, 1, 0, {4}}, {false, 1, 1, 2, {1}}, {true, 2, 1, 2, {2}},
      {false, 1, 1, 0, {}},  {true, 1, 0, 2, {}},  {false, 2, 0, 0, {}},
  };
  zt::Board b(zt::BoardConfig{.device = 0x731F});
  b.run([&] {
    ASSERT_NE(zt::Board::adev(), nullptr) << b.machine->board();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.me << "." << c.pipe << "." << c.queue);
      gfx8_test::Scratch s(orv::CHIP_ZIZA10);
      g910::FaultRings rings(s.d);
      const orv::zeduve_irq_src_funcs& f =
          c.instruction ? orv::gfx_v10_0_priv_inst_irq_funcs : orv::gfx_v10_0_priv_reg_irq_funcs;
      EXPECT_EQ(rings.faulted(f, s.d, c.me, c.pipe, c.queue), c.rings);
    }
  });
  EXPECT_EQ(b.lines_with("*ERROR* Illegal register access in command stream").size(), 4u);
  EXPECT_EQ(b.lines_with("*ERROR* Illegal instruction in command stream").size(), 3u);
}
