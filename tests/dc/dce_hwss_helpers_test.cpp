// The sequencer object's helpers on a live register file: blender modes,
// the pipe lock with its trigger work-around, the pixel-rate source
// switch, the front-end clock, and the per-generation creation.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_hwseq.h"
#include "include/kernel/slab.h"
#include "tests/dc/dce_hwss_rig.h"

namespace dcehwss {
namespace {

namespace rh = orv::regs::dce_hwseq;

// Tests set it before a call and expect it afterwards, which shows that a helper reads the
// register and changes only its own fields.
constexpr u32 kOtherBit = 0x80000000u;  // a bit no helper owns

u32 field(u32 v, rh::field f) { return (v & f.mask) >> f.shift; }

// Each test picks a generation's tables, pokes starting values into the registers, runs one helper
// and compares the values read back. Starting values are mostly the opposite of the expected ones,
// so a field that was never written shows up.
class DceHwssHelpers : public HwssRig {
 protected:
  // Both tables have to change together: one gives the register addresses, the other the fields
  // that exist in them, and a helper decides what to write from the pair.
  void use(const dce_hwseq_registers* r, const dce_hwseq_mask* m) {
    hws.regs = r;
    hws.masks = m;
  }
};

// Any mode other than 1 and 2 is handled as the current pipe, so 7 gives the same fields as 0.
// Feedthrough is set only in that mode, and only on a blender with another one below it, which
// excludes blender 0 and the underlay. Alpha mode 2 goes with the current pipe, and the multiplied
// field is 1 only for blending.
TEST_F(DceHwssHelpers, blender_modes_write_the_fields_the_generation_has) {
  struct Case {
    const char* what;
    const dce_hwseq_registers* regs;
    const dce_hwseq_mask* mask;
    u32 blender, mode;
    u32 blend, feedthrough, alpha, multiplied;
  } cases[] = {
      {"other pipe", &kDce112HwseqRegs, &kDce112HwseqMask, 2, 1, 1, 0, 0, 0},
      {"blending", &kDce112HwseqRegs, &kDce112HwseqMask, 2, 2, 2, 0, 0, 1},
      {"current pipe feeds through", &kDce112HwseqRegs, &kDce112HwseqMask, 2, 0, 0, 1, 2, 0},
      {"unknown mode counts as current", &kDce112HwseqRegs, &kDce112HwseqMask, 2, 7, 0, 1, 2, 0},
      {"blender 0 has nothing below", &kDce112HwseqRegs, &kDce112HwseqMask, 0, 0, 0, 0, 2, 0},
      {"underlay has nothing below", &kDce110HwseqRegs, &kDceHwseqMask, DCE_HWSEQ_UNDERLAY_BLENDER, 0, 0, 0, 2, 0},
      {"underlay blending", &kDce110HwseqRegs, &kDceHwseqMask, DCE_HWSEQ_UNDERLAY_BLENDER, 2, 2, 0, 0, 1},
      {"DCE 8 has the alpha fields", &kDce80HwseqRegs, &kDce80HwseqMask, 1, 0, 0, 1, 2, 0},
  };
  for (const Case& c : cases) {
    use(c.regs, c.mask);
    const u32 reg =
        c.blender == DCE_HWSEQ_UNDERLAY_BLENDER ? c.regs->BLNDV_CONTROL : c.regs->BLND_CONTROL[c.blender];
    // Start from the opposite of every expected field value.
    poke(reg, kOtherBit | rh::BLND_MODE.mask | (c.feedthrough ? 0 : rh::BLND_FEEDTHROUGH_EN.mask) |
                  (c.alpha ? 0 : rh::BLND_ALPHA_MODE.mask) | (c.multiplied ? 0 : rh::BLND_MULTIPLIED_MODE.mask));
    run([&] { dce_set_blender_mode(&hws, c.blender, c.mode); });
    const u32 v = peek(reg);
    EXPECT_EQ(field(v, rh::BLND_MODE), c.blend) << c.what;
    EXPECT_EQ(field(v, rh::BLND_FEEDTHROUGH_EN), c.feedthrough) << c.what;
    EXPECT_EQ(field(v, rh::BLND_ALPHA_MODE), c.alpha) << c.what;
    EXPECT_EQ(field(v, rh::BLND_MULTIPLIED_MODE), c.multiplied) << c.what;
    EXPECT_EQ(v & kOtherBit, kOtherBit) << c.what;
  }
}

TEST_F(DceHwssHelpers, dce6_blenders_only_get_their_blend_mode) {
  use(&kDce60HwseqRegs, &kDce60HwseqMask);
  const u32 reg = kDce60HwseqRegs.BLND_CONTROL[1];
  // Both bits start set. On a generation that has the feedthrough field, blending would clear it;
  // here the field must survive because the mask table lacks it.
  poke(reg, rh::BLND_FEEDTHROUGH_EN.mask | rh::BLND_MULTIPLIED_MODE.mask);
  run([&] { dce_set_blender_mode(&hws, 1, BLND_MODE_BLENDING); });
  EXPECT_EQ(peek(reg), rh::BLND_FEEDTHROUGH_EN.mask | rh::BLND_MULTIPLIED_MODE.mask | (2u << rh::BLND_MODE.shift));
  // No underlay blender on DCE 6, and no seventh blender anywhere.
  clear_log();
  run([&] {
    dce_set_blender_mode(&hws, DCE_HWSEQ_UNDERLAY_BLENDER, BLND_MODE_BLENDING);
    dce_set_blender_mode(&hws, 7, BLND_MODE_BLENDING);
  });
  EXPECT_TRUE(cgs.writes.empty());
}

// The four lock fields sit at bits 0, 8, 16 and 24. A generation with all of them takes two
// writes, DCE 8 with only the lower two takes one. Locking a blanked pipe is skipped, but
// unlocking it is not, so a pipe blanked while locked can still be released. With the work-around,
// an unlock also writes the horizontal blank register back with the value it already holds; the
// write itself is the trigger.
TEST_F(DceHwssHelpers, pipe_lock_sets_every_lock_the_generation_has) {
  struct Case {
    const char* what;
    const dce_hwseq_registers* regs;
    const dce_hwseq_mask* mask;
    bool lock, blanked, trigger;
    int lock_writes;
    u32 locks;  // lock fields after the call
    bool hblank_rewritten;
  } cases[] = {
      {"lock", &kDce112HwseqRegs, &kDce112HwseqMask, true, false, false, 2, 0x01010101u, false},
      {"lock of a blanked pipe", &kDce112HwseqRegs, &kDce112HwseqMask, true, true, false, 0, 0, false},
      {"unlock of a blanked pipe", &kDce112HwseqRegs, &kDce112HwseqMask, false, true, false, 2, 0, false},
      {"DCE 8 has no blender lock", &kDce80HwseqRegs, &kDce80HwseqMask, true, false, false, 1, 0x00000101u, false},
      {"unlock triggers the update", &kDce110HwseqRegs, &kDceHwseqMask, false, false, true, 2, 0, true},
      {"lock never triggers", &kDce110HwseqRegs, &kDceHwseqMask, true, false, true, 2, 0x01010101u, false},
      {"unlock without the work-around", &kDce110HwseqRegs, &kDceHwseqMask, false, false, false, 2, 0, false},
  };
  constexpr u32 kLocks = 0x01010101u;
  for (const Case& c : cases) {
    use(c.regs, c.mask);
    hws.wa.blender_crtc_trigger = c.trigger;
    const u32 reg = c.regs->BLND_V_UPDATE_LOCK[1];
    const u32 hblank = c.regs->CRTC_H_BLANK_START_END[1];
    // Locking starts from open locks and unlocking from closed ones, so the expected value can't
    // be there already.
    poke(reg, kOtherBit | (c.lock ? 0 : kLocks));
    poke(hblank, 0x00C80030u);
    tg[1].blanked = c.blanked;
    pipe_ctx* p = place(next.get(), 1, 0, SIGNAL_TYPE_HDMI_TYPE_A);
    // The pokes and the pipe setup are done by now; clearing here leaves only the helper's own
    // writes to be counted.
    clear_log();
    run([&] { dce_pipe_control_lock(d, p, c.lock); });
    EXPECT_EQ(int(writes_to(reg).size()), c.lock_writes) << c.what;
    if (c.lock_writes) EXPECT_EQ(peek(reg), kOtherBit | c.locks) << c.what;
    EXPECT_EQ(writes_to(hblank), c.hblank_rewritten ? std::vector<u32>{0x00C80030u} : std::vector<u32>{}) << c.what;
    EXPECT_EQ(peek(hblank), 0x00C80030u) << c.what;
  }
}

// DisplayPort only turns the DTO on, 0x2 to 0x12, and keeps the rest; dp_clk_src forces this path
// even with a PLL id. A plain PLL turns the DTO off, selects its source, 0x13 to 0x01 for PLL1,
// and sets the PLL source bit, 0x05 to 0x15. A PHY PLL turns the DTO off and writes its number to
// the PHYPLL register with that bit clear, 0x10 to 0x02 for PLL2.
TEST_F(DceHwssHelpers, pixel_rate_source_follows_the_clock_source_kind) {
  struct Case {
    const char* what;
    const dce_hwseq_registers* regs;
    const dce_hwseq_mask* mask;
    u32 id;
    bool dp_clk;
    u32 rate_before, phy_before;
    u32 rate_after, phy_after;
  } cases[] = {
      // PIXEL_RATE_CNTL: source in bits 0-1, DTO enable bit 4.  PHYPLL:
      // source in bits 0-2, PLL source bit 4.
      {"DP DTO", &kDce112HwseqRegs, &kDce112HwseqMask, CLOCK_SOURCE_ID_DP_DTO, false, 0x2, 0x15, 0x12, 0x15},
      {"DP clock source", &kDce112HwseqRegs, &kDce112HwseqMask, CLOCK_SOURCE_ID_PLL0, true, 0x2, 0x15, 0x12, 0x15},
      {"PLL1", &kDce112HwseqRegs, &kDce112HwseqMask, CLOCK_SOURCE_ID_PLL1, false, 0x13, 0x05, 0x01, 0x15},
      {"PLL2", &kDce112HwseqRegs, &kDce112HwseqMask, CLOCK_SOURCE_ID_PLL2, false, 0x10, 0x00, 0x02, 0x10},
      {"PLL0 without PHY-PLL control", &kDce110HwseqRegs, &kDceHwseqMask, CLOCK_SOURCE_ID_PLL0, false, 0x13, 0, 0x00,
       0},
      {"PHY PLL0", &kDce112HwseqRegs, &kDce112HwseqMask, CLOCK_SOURCE_COMBO_PHY_PLL0, false, 0x11, 0x17, 0x01, 0x00},
      {"PHY PLL2", &kDce112HwseqRegs, &kDce112HwseqMask, CLOCK_SOURCE_COMBO_PHY_PLL0 + 2, false, 0x10, 0x10, 0x00,
       0x02},
  };
  for (const Case& c : cases) {
    use(c.regs, c.mask);
    const u32 rate = c.regs->PIXEL_RATE_CNTL[1];
    const u32 phy = rh::phypll_pixel_rate_cntl(1);
    poke(rate, c.rate_before);
    poke(phy, c.phy_before);
    clock_source cs{};
    cs.id = c.id;
    cs.dp_clk_src = c.dp_clk;
    clear_log();
    run([&] { dce_crtc_switch_to_clk_src(&hws, &cs, 1); });
    EXPECT_EQ(peek(rate), c.rate_after) << c.what;
    EXPECT_EQ(peek(phy), c.phy_after) << c.what;
    // A zero address in the table means that the generation lacks the register, and the helper
    // must then skip it.
    if (!c.regs->PHYPLL_PIXEL_RATE_CNTL[1]) EXPECT_TRUE(writes_to(phy).empty()) << c.what;
  }
}

// Ids 4 to 7 fit none of the known kinds. The message must carry both the id and the controller
// instance, and neither register may be half switched.
TEST_F(DceHwssHelpers, an_unknown_clock_source_is_reported_and_changes_nothing) {
  for (u32 id = 4; id <= 7; ++id) {
    clock_source cs{};
    cs.id = id;
    clear_log();
    const std::string board = on_board([&] { dce_crtc_switch_to_clk_src(&hws, &cs, 2); });
    EXPECT_NE(board.find("Unknown clock source. clk_src id: " + n(id) + ", TG_inst: 2"), std::string::npos) << board;
    EXPECT_TRUE(cgs.writes.empty()) << id;
  }
}

TEST_F(DceHwssHelpers, front_end_clock_toggles_its_enable_bit) {
  const u32 reg = kDce112HwseqRegs.DCFE_CLOCK_CONTROL[4];
  poke(reg, kOtherBit);
  run([&] { dce_enable_fe_clock(&hws, 4, true); });
  EXPECT_EQ(peek(reg), kOtherBit | rh::DCFE_CLOCK_ENABLE.mask);
  run([&] { dce_enable_fe_clock(&hws, 4, false); });
  EXPECT_EQ(peek(reg), kOtherBit);
  clear_log();
  // The pipe count itself is the first index past the table, so the call must end before it looks
  // up a register.
  run([&] { dce_enable_fe_clock(&hws, DCE_HWSEQ_MAX_PIPES, true); });
  EXPECT_TRUE(cgs.writes.empty());
}

// The two-pipe table covers revisions 0x61 up to and including 0xFE; the cases test the values on
// both sides of each border. The trigger work-around is set for either table, whereas the other
// generations below must leave it at 0.
TEST_F(DceHwssHelpers, dce110_picks_its_table_by_revision_and_sets_the_trigger) {
  struct Case {
    u32 rev;
    const dce_hwseq_registers* want;
  } cases[] = {{0x00, &kDce110HwseqRegs},
               {0x60, &kDce110HwseqRegs},
               {0x61, &kDce110HwseqRegs2Pipes},
               {0xFE, &kDce110HwseqRegs2Pipes},
               {0xFF, &kDce110HwseqRegs}};
  for (const Case& c : cases) {
    ctx.asic_id.hw_internal_rev = c.rev;
    run([&] {
      dce_hwseq* h = dce110_hwseq_create(&ctx);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->regs, c.want) << c.rev;
      EXPECT_EQ(h->wa.blender_crtc_trigger, 1) << c.rev;
      EXPECT_EQ(h->ctx, &ctx);
      // The creator allocates the object and passes ownership to the caller, which must release it
      // with kfree().
      kfree(h);
    });
  }
  // Absent pipes have address 0 in the table: the third blender exists only in the full one.
  EXPECT_EQ(kDce110HwseqRegs2Pipes.BLND_CONTROL[2], 0u);
  EXPECT_NE(kDce110HwseqRegs.BLND_CONTROL[2], 0u);

  struct Gen {
    dce_hwseq* (*create)(dc_context*);
    const dce_hwseq_registers* regs;
    const dce_hwseq_mask* mask;
  } gens[] = {{dce60_hwseq_create, &kDce60HwseqRegs, &kDce60HwseqMask},
              {dce80_hwseq_create, &kDce80HwseqRegs, &kDce80HwseqMask},
              {dce100_hwseq_create, &kDce100HwseqRegs, &kDceHwseqMask},
              {dce112_hwseq_create, &kDce112HwseqRegs, &kDce112HwseqMask},
              {dce120_hwseq_create, &kDce120HwseqRegs, &kDce112HwseqMask}};
  for (const Gen& g : gens) {
    run([&] {
      dce_hwseq* h = g.create(&ctx);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->regs, g.regs);
      EXPECT_EQ(h->masks, g.mask);
      EXPECT_EQ(h->wa.blender_crtc_trigger, 0);
      kfree(h);
    });
  }
}

// Instances 0 and 5 are the ends of the valid range, 6 and -1 the first values outside it. An
// instance out of range must produce no write at all.
TEST_F(DceHwssHelpers, pipe_lock_reaches_every_controller_and_no_other) {
  struct Case {
    int inst;
    bool writes;
  } cases[] = {{0, true}, {5, true}, {6, false}, {-1, false}};
  for (const Case& c : cases) {
    pipe_ctx* p = place(next.get(), 0, 0, SIGNAL_TYPE_HDMI_TYPE_A);
    // A generator of its own lets the instance be any number without disturbing those of the rig.
    // It needs the function table because the lock first asks whether the pipe is blanked.
    FakeTg t;
    t.base.funcs = &kTgFuncs;
    t.base.inst = c.inst;
    p->stream_res.tg = &t.base;
    clear_log();
    run([&] { dce_pipe_control_lock(d, p, true); });
    EXPECT_EQ(!cgs.writes.empty(), c.writes) << c.inst;
    if (c.writes) EXPECT_EQ(peek(kDce112HwseqRegs.BLND_V_UPDATE_LOCK[c.inst]), 0x01010101u) << c.inst;
  }
  clear_log();
  clock_source cs{};
  cs.id = CLOCK_SOURCE_ID_PLL0;
  run([&] { dce_crtc_switch_to_clk_src(&hws, &cs, DCE_HWSEQ_MAX_PIPES); });
  EXPECT_TRUE(cgs.writes.empty()) << "no seventh controller";
}

}  // namespace
}  // namespace dcehwss
