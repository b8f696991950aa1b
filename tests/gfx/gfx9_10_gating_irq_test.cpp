// The GFX9 end-of-pipe enables of the first MEC's pipes, one register per
// pipe, and the GFX10 coarse-grain and 3D clock gating: each has its own
// control register and its own override bits.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/gfx_v10_0.h"
#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc10.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc9.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace gfx9_10_gating_irq_test {

using orv::u32;

constexpr u32 kEopBit = 1u << 26;

// Gating flags: coarse grain and its light sleep, the same pair for 3D.
constexpr u32 kCgcg = 0x4, kCgls = 0x8, k3dCgcg = 0x100000, k3dCgls = 0x200000;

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
