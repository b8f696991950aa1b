// Panel control on the DCE 11 register layout: the PWM-to-level and
// level-to-PWM conversions at their boundaries, the backlight takeover from
// the video BIOS in its three cases, the power-sequencer status bits, and
// the bounded wait for the group update.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dce/dce_panel_cntl.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_panel_cntl.h"
#include "tests/dc/dce_clksrc_rig.h"

namespace dcepanel {

namespace rp = orv::regs::dce11_panel_cntl;
using orv::u32;

// Holds one panel control object for instance 0, built before each test and destroyed after it.
// Driver functions are called through machine.run_program or on_board, while poke and peek set and
// read the simulated registers from the test body.
class DcePanelCntl : public dceclk::DceBlockTest {
 protected:
  orv::panel_cntl* panel = nullptr;

  void SetUp() override {
    DceBlockTest::SetUp();
    machine.run_program([&] {
      const orv::panel_cntl_init_data init{.ctx = &ctx, .inst = 0};
      panel = orv::dce_panel_cntl_create(&init);
    });
    ASSERT_NE(panel, nullptr);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when the assertion in SetUp failed, so the pointer is checked
    // first. destroy takes the address of the pointer and clears it, which the next line relies
    // on.
    if (panel) machine.run_program([&] { panel->funcs->destroy(&panel); });
    EXPECT_EQ(panel, nullptr);
  }
  // Packs the bit count into the upper half and the period into the lower: period(8, 0xFF) writes
  // 0x000800FF.
  void period(u32 bitcnt, u32 per) { poke(rp::mmBL_PWM_PERIOD_CNTL, bitcnt << 16 | per); }
};

TEST_F(DcePanelCntl, create_fills_the_table_context_and_instance_and_stores_nothing) {
  EXPECT_EQ(panel->funcs, &orv::dce_panel_cntl_funcs);
  EXPECT_EQ(panel->ctx, &ctx);
  // A zero BL_PWM_CNTL in the stored copy stands for nothing stored. The hw_init test below
  // depends on this to choose between restoring and reading the BIOS values.
  EXPECT_EQ(panel->stored_backlight_registers.BL_PWM_CNTL, 0u);
  orv::panel_cntl* second = nullptr;
  machine.run_program([&] {
    const orv::panel_cntl_init_data init{.ctx = &ctx, .inst = 1};
    second = orv::dce_panel_cntl_create(&init);
  });
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->inst, 1u);
  machine.run_program([&] { second->funcs->destroy(&second); });
  EXPECT_EQ(second, nullptr);
}

// The level is the duty's integer bits, plus its fraction if enabled, over the period, scaled so
// that 0x10000 is full. Duty 0x0180 with 8 bits and period 255 is 1/255 without fractions, giving
// 257, and 1.5/255 with them, giving 385.5 and so 386.
TEST_F(DcePanelCntl, current_backlight_is_the_duty_over_the_period_rounded) {
  struct Case {
    u32 bitcnt, period, duty;
    bool frac;
    u32 want;
  };
  // In the first row 0x8000 * 65536 / 65535 is just over 32768.5 and rounds up to 0x8001. The
  // divisor is the period, not a power of two, which is why half duty does not read back as
  // exactly 0x8000.
  const Case cases[] = {
      {0, 0xFFFF, 0x8000, false, 0x8001},   // a bit count of 0 counts as 16
      {8, 0xFF, 0xFF00, false, 0x10000},    // full duty: one above 0xFFFF, not clamped
      {0, 0x0000, 0x8000, false, 0x8001},   // a zero period counts as 0xFFFF
      {8, 0x1FF, 0xFF00, false, 0x10000},   // period bits above the bit count are dropped
      {8, 0xFF, 0x0180, false, 257},        // without fractions only the 8 integer bits count
      {8, 0xFF, 0x0180, true, 386},         // with fractions all 16 bits count
      {4, 0xF, 0x8000, false, 0x8889},      // 8/15 of full scale
      {0, 0xFFFF, 0x0000, false, 0},
  };
  for (const Case& c : cases) {
    period(c.bitcnt, c.period);
    poke(rp::mmBL_PWM_CNTL, (c.frac ? rp::BL_PWM_FRACTIONAL_EN.mask : 0) | c.duty);
    u32 got = 0;
    machine.run_program([&] { got = panel->funcs->get_current_backlight(panel); });
    EXPECT_EQ(got, c.want) << "bitcnt " << c.bitcnt << " period " << c.period << " duty " << c.duty;
  }
}

// The duty is level times masked period, shifted right by the bit count, plus the highest bit
// shifted out. With 8 bits, period 0xFF and level 0x8000 the product is 0x7F8000, so the duty is
// 0x7F80.
TEST_F(DcePanelCntl, new_level_becomes_the_rounded_duty_under_the_group_lock) {
  struct Case {
    u32 bitcnt, period, level, want_duty;
  };
  const Case cases[] = {
      {0, 0xFFFF, 0x10000, 0xFFFF}, {8, 0xFF, 0x10000, 0xFF00}, {0, 0xFFFF, 0x8000, 0x8000},
      {8, 0xFF, 0x8000, 0x7F80},    {0, 0xFFFF, 0, 0},
      {0, 0xFFFF, 0x20000, 0xFFFF},  // above full scale: held at full scale, not wrapped
      {8, 0x1FF, 0x10000, 0xFF00},   // period bits above the bit count are dropped
      {4, 0xF, 0x1, 0x1},            // 15 >> 4 is 0; the first dropped bit rounds it up
      {4, 0xF, 0x10, 0xF},           // 0xF0 >> 4, the first dropped bit clear
      {4, 0xF, 0x1112, 0x1001},      // 0x1000E >> 4 rounded up
  };
  for (const Case& c : cases) {
    period(c.bitcnt, c.period);
    // Starts from a stale duty with the enable bit set. The new duty must replace all sixteen low
    // bits while the enable bit survives.
    poke(rp::mmBL_PWM_CNTL, rp::BL_PWM_EN.mask | 0x1234);
    poke(rp::mmBL_PWM_GRP1_REG_LOCK, 0);
    // Drops the writes recorded for the previous case, since the lock check below expects exactly
    // two entries.
    cgs.writes.clear();
    machine.run_program([&] { panel->funcs->driver_set_backlight(panel, c.level); });
    EXPECT_EQ(peek(rp::mmBL_PWM_CNTL), rp::BL_PWM_EN.mask | (c.want_duty & 0xFFFF))
        << "bitcnt " << c.bitcnt << " period " << c.period << " level " << c.level;
    const std::vector<u32> lock = writes_to(rp::mmBL_PWM_GRP1_REG_LOCK);
    ASSERT_EQ(lock.size(), 2u);
    // Both writes keep the ignore-master-lock bit set, and only the group lock bit changes between
    // them. Dropping that bit on the unlock would fail here.
    EXPECT_EQ(lock[0], rp::BL_PWM_GRP1_IGNORE_MASTER_LOCK_EN.mask | rp::BL_PWM_GRP1_REG_LOCK.mask);
    EXPECT_EQ(lock[1], rp::BL_PWM_GRP1_IGNORE_MASTER_LOCK_EN.mask);
    // The duty goes in while the group is locked.
    size_t duty_at = 0, unlock_at = 0;
    // Later matches overwrite earlier ones, so unlock_at ends on the second of the two lock
    // writes.
    for (size_t i = 0; i < cgs.writes.size(); ++i) {
      if (cgs.writes[i].first == rp::mmBL_PWM_CNTL) duty_at = i;
      if (cgs.writes[i].first == rp::mmBL_PWM_GRP1_REG_LOCK) unlock_at = i;
    }
    EXPECT_LT(duty_at, unlock_at);
  }
}

TEST_F(DcePanelCntl, an_update_that_stays_pending_ends_the_wait_after_ten_thousand_polls) {
  period(0, 0xFFFF);
  // The pending flag shares a register with the lock bit and nothing in the simulation clears it,
  // so the driver's poll can end only by running out of tries.
  poke(rp::mmBL_PWM_GRP1_REG_LOCK, rp::BL_PWM_GRP1_REG_UPDATE_PENDING.mask);
  const std::string board = on_board([&] { panel->funcs->driver_set_backlight(panel, 0x8000); });
  EXPECT_NE(board.find("REG_WAIT timeout 1us * 10000 tries - dce_driver_set_backlight line:"), std::string::npos)
      << board;
  // The timeout does not undo the update: 0xFFFF * 0x8000 shifted right by 16 is 0x7FFF, rounded
  // up to 0x8000, and that duty is in the register.
  EXPECT_EQ(peek(rp::mmBL_PWM_CNTL) & 0xFFFF, 0x8000u);

  // A cleared pending bit ends the wait at once.
  poke(rp::mmBL_PWM_GRP1_REG_LOCK, 0);
  // Without this the thousands of polls from the timed-out call would be counted below.
  cgs.reads.clear();
  const std::string quiet = on_board([&] { panel->funcs->driver_set_backlight(panel, 0x8000); });
  EXPECT_EQ(quiet.find("REG_WAIT"), std::string::npos) << quiet;
  int pending_reads = 0;
  for (u32 r : cgs.reads) pending_reads += r == rp::mmBL_PWM_GRP1_REG_LOCK;
  EXPECT_EQ(pending_reads, 3);   // two read-modify-writes and one poll
}

// hw_init prefers a stored copy, then a running BIOS PWM, which it also stores, and otherwise
// programs defaults. In each case it enables the PWM, releases the group lock and returns the
// level now in effect.
TEST_F(DcePanelCntl, hw_init_restores_stores_or_defaults_the_pwm_and_takes_the_backlight) {
  struct Case {
    const char* what;
    bool stored;
    u32 duty;
    u32 want_cntl, want_cntl2, want_period, want_ref_div;
    bool want_stored_after;
  };
  const u32 bios_cntl = 0x00004000, bios_cntl2 = 0x11, bios_period = 0x00080100, bios_div = 0x123;
  // A BIOS duty of 0 or 1 counts as not running, 2 as running. The default period 0x000C0FA0 means
  // 12 bits and period 0xFA0; duty 0xFA00 carries 0xFA0 in its top 12 bits, so the default is full
  // brightness.
  const Case cases[] = {
      {"stored copy", true, 0x4000, 0xC000ABCD, 0x22, 0x00040010, 0x456, true},
      {"BIOS PWM running", false, 0x4000, 0x80000000 | bios_cntl, bios_cntl2, bios_period, bios_div, true},
      {"BIOS duty 2", false, 2, 0x80000002, bios_cntl2, bios_period, bios_div, true},
      {"BIOS duty 1", false, 1, 0x8000FA00u, bios_cntl2, 0x000C0FA0u, bios_div, false},
      {"BIOS duty 0", false, 0, 0x8000FA00u, bios_cntl2, 0x000C0FA0u, bios_div, false},
  };
  for (const Case& c : cases) {
    panel->stored_backlight_registers = {};
    // These values differ from the BIOS ones poked below in every register, so a restore cannot be
    // mistaken for registers left as they were.
    if (c.stored) panel->stored_backlight_registers = {0x4000ABCD, 0x22, 0x00040010, 0x456};
    poke(rp::mmBL_PWM_CNTL, c.duty == 0x4000 ? bios_cntl : c.duty);
    poke(rp::mmBL_PWM_CNTL2, bios_cntl2);
    poke(rp::mmBL_PWM_PERIOD_CNTL, bios_period);
    // The divider sits in the upper half. The 0x7 below it belongs to other bits and must come
    // through the divider update unchanged.
    poke(rp::mmLVTMA_PWRSEQ_REF_DIV, bios_div << 16 | 0x7);
    // The lock starts out held, with an unrelated bit 0 set beside it. hw_init must clear the
    // first and keep the second.
    poke(rp::mmBL_PWM_GRP1_REG_LOCK, rp::BL_PWM_GRP1_REG_LOCK.mask | 0x1);
    poke(rp::mmBIOS_SCRATCH_2, 0x5);
    u32 level = 0, current = 0;
    machine.run_program([&] {
      level = panel->funcs->hw_init(panel);
      current = panel->funcs->get_current_backlight(panel);
    });
    EXPECT_EQ(peek(rp::mmBL_PWM_CNTL), c.want_cntl) << c.what;
    EXPECT_EQ(peek(rp::mmBL_PWM_CNTL2), c.want_cntl2) << c.what;
    EXPECT_EQ(peek(rp::mmBL_PWM_PERIOD_CNTL), c.want_period) << c.what;
    EXPECT_EQ(peek(rp::mmLVTMA_PWRSEQ_REF_DIV), c.want_ref_div << 16 | 0x7) << c.what;
    // Bit 29 is added to the scratch register and the 0x5 already there is kept, so this has to be
    // a read-modify-write.
    EXPECT_EQ(peek(rp::mmBIOS_SCRATCH_2), 0x20000005u) << c.what;
    EXPECT_EQ(peek(rp::mmBL_PWM_GRP1_REG_LOCK), 0x1u) << c.what;
    EXPECT_EQ(level, current) << c.what;
    const orv::panel_cntl_backlight_registers& st = panel->stored_backlight_registers;
    // Defaults are not stored, so the copy stays empty after those two cases.
    EXPECT_EQ(st.BL_PWM_CNTL != 0, c.want_stored_after) << c.what;
    if (!c.stored && c.want_stored_after) {
      // The stored value is the duty as found, without bit 31, so the copy is taken before hw_init
      // enables the PWM.
      EXPECT_EQ(st.BL_PWM_CNTL, c.duty == 0x4000 ? bios_cntl : c.duty) << c.what;
      EXPECT_EQ(st.BL_PWM_CNTL2, bios_cntl2) << c.what;
      EXPECT_EQ(st.BL_PWM_PERIOD_CNTL, bios_period) << c.what;
      EXPECT_EQ(st.LVTMA_PWRSEQ_REF_DIV_BL_PWM_REF_DIV, bios_div) << c.what;
    }
  }
}

TEST_F(DcePanelCntl, store_copies_the_three_pwm_registers_and_the_divider_field) {
  poke(rp::mmBL_PWM_CNTL, 0x80001234);
  poke(rp::mmBL_PWM_CNTL2, 0x55);
  poke(rp::mmBL_PWM_PERIOD_CNTL, 0x000C0FA0);
  // With all bits set, a copy of the whole register would give 0xFFFFFFFF. Only the 12-bit divider
  // field, shifted down, may be stored.
  poke(rp::mmLVTMA_PWRSEQ_REF_DIV, 0xFFFFFFFF);
  machine.run_program([&] { panel->funcs->store_backlight_level(panel); });
  const orv::panel_cntl_backlight_registers& st = panel->stored_backlight_registers;
  EXPECT_EQ(st.BL_PWM_CNTL, 0x80001234u);
  EXPECT_EQ(st.BL_PWM_CNTL2, 0x55u);
  EXPECT_EQ(st.BL_PWM_PERIOD_CNTL, 0x000C0FA0u);
  EXPECT_EQ(st.LVTMA_PWRSEQ_REF_DIV_BL_PWM_REF_DIV, 0xFFFu);
}

// With LVTMA_BLON_OVRD set, LVTMA_BLON alone decides, even against the target state. With it
// clear, LVTMA_BLON is ignored and the target state decides.
TEST_F(DcePanelCntl, backlight_on_follows_the_override_else_the_target_state) {
  struct Case {
    bool blon, ovrd, target, want;
  };
  const Case cases[] = {
      {false, false, false, false}, {true, false, false, false}, {false, false, true, true},
      {true, true, false, true},    {false, true, true, false},  {true, true, true, true},
  };
  for (const Case& c : cases) {
    poke(rp::mmLVTMA_PWRSEQ_CNTL, (c.blon ? rp::LVTMA_BLON.mask : 0) | (c.ovrd ? rp::LVTMA_BLON_OVRD.mask : 0) |
                                      (c.target ? rp::LVTMA_PWRSEQ_TARGET_STATE.mask : 0));
    // Starts as the opposite of the expected answer, so a call that never ran cannot pass.
    bool got = !c.want;
    machine.run_program([&] { got = panel->funcs->is_panel_backlight_on(panel); });
    EXPECT_EQ(got, c.want) << c.blon << c.ovrd << c.target;
  }
}

// The read-back state is enough by itself. Otherwise LVTMA_DIGON counts only together with its
// override bit, and either one alone means off.
TEST_F(DcePanelCntl, powered_on_by_the_state_register_or_by_both_digon_bits) {
  struct Case {
    bool state, digon, digon_ovrd, target_in_cntl, want;
  };
  const Case cases[] = {
      {false, false, false, false, false}, {true, false, false, false, true}, {false, true, false, false, false},
      {false, false, true, false, false},  {false, true, true, false, true},
      {false, false, false, true, false},  // the control register's target state is not the read-back
  };
  for (const Case& c : cases) {
    poke(rp::mmLVTMA_PWRSEQ_STATE, c.state ? rp::LVTMA_PWRSEQ_TARGET_STATE_R.mask : 0);
    poke(rp::mmLVTMA_PWRSEQ_CNTL, (c.digon ? rp::LVTMA_DIGON.mask : 0) | (c.digon_ovrd ? rp::LVTMA_DIGON_OVRD.mask : 0) |
                                      (c.target_in_cntl ? rp::LVTMA_PWRSEQ_TARGET_STATE.mask : 0));
    bool got = !c.want;
    machine.run_program([&] { got = panel->funcs->is_panel_powered_on(panel); });
    EXPECT_EQ(got, c.want) << c.state << c.digon << c.digon_ovrd << c.target_in_cntl;
  }
}

// An empty register table must make each operation return before touching hardware: hw_init
// reports level 0 and both status queries report false. The starting values of level, on and
// powered are the opposite, so the results must come from the calls.
TEST_F(DcePanelCntl, a_generation_without_the_registers_leaves_them_alone) {
  const orv::dce_panel_cntl_registers none{};
  orv::panel_cntl* bare = nullptr;
  cgs.writes.clear();
  cgs.reads.clear();
  u32 level = 1;
  bool on = true, powered = true;
  machine.run_program([&] {
    const orv::panel_cntl_init_data init{.ctx = &ctx, .inst = 0};
    // Shifts and masks are the regular DCE 11 ones, so the register table is the only difference
    // from the panel the fixture builds.
    bare = orv::dce_panel_cntl_create_with(&init, &none, &orv::dce11_panel_cntl_shift, &orv::dce11_panel_cntl_mask);
    level = bare->funcs->hw_init(bare);
    bare->funcs->driver_set_backlight(bare, 0x8000);
    on = bare->funcs->is_panel_backlight_on(bare);
    powered = bare->funcs->is_panel_powered_on(bare);
    bare->funcs->destroy(&bare);
  });
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_TRUE(cgs.reads.empty());
  EXPECT_EQ(level, 0u);
  EXPECT_FALSE(on);
  EXPECT_FALSE(powered);
}

}  // namespace dcepanel
