// DCN 3.01 panel control: the PWM-to-level conversion with its two
// roundings, the takeover of the backlight at hardware init in its three
// cases, the power-sequencer status bits and the table's empty setter.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_panel_cntl.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn301_panel_cntl.h"
#include "include/kernel/slab.h"
#include "tests/dc/dce_clksrc_rig.h"

namespace dcn301panel {

namespace rp = orv::regs::dcn301_panel_cntl;
using orv::u32;

class Dcn301PanelCntl : public dceclk::DceBlockTest {
 protected:
  orv::panel_cntl* panel = nullptr;

  void SetUp() override {
    DceBlockTest::SetUp();
    machine.run_program([&] {
      auto* p = static_cast<orv::dce_panel_cntl*>(orv::kzalloc(sizeof(orv::dce_panel_cntl), orv::GFP_KERNEL));
      ASSERT_NE(p, nullptr);
      const orv::panel_cntl_init_data init{.ctx = &ctx, .inst = 0};
      orv::dcn301_panel_cntl_construct(p, &init, &orv::dcn301_panel_cntl_regs[0], &orv::dcn301_panel_cntl_shift,
                                       &orv::dcn301_panel_cntl_mask);
      panel = &p->base;
    });
    ASSERT_NE(panel, nullptr);
  }
  void TearDown() override {
    if (panel) machine.run_program([&] { panel->funcs->destroy(&panel); });
    EXPECT_EQ(panel, nullptr);
  }
  void period(u32 bitcnt, u32 per) { poke(rp::mmBL_PWM_PERIOD_CNTL, bitcnt << 16 | per); }
  u32 level() {
    u32 got = 0;
    machine.run_program([&] { got = panel->funcs->get_current_backlight(panel); });
    return got;
  }
};

TEST_F(Dcn301PanelCntl, construct_fills_the_table_and_the_setter_slot_is_empty) {
  EXPECT_EQ(panel->funcs, &orv::dcn301_panel_cntl_funcs);
  EXPECT_EQ(panel->ctx, &ctx);
  EXPECT_EQ(panel->inst, 0u);
  EXPECT_EQ(panel->funcs->driver_set_backlight, nullptr);
  EXPECT_EQ(panel->funcs->hw_init, &orv::dcn301_panel_cntl_hw_init);
  EXPECT_EQ(panel->funcs->is_panel_backlight_on, &orv::dcn301_is_backlight_on);
  EXPECT_EQ(panel->funcs->is_panel_powered_on, &orv::dcn301_is_panel_powered);
  EXPECT_EQ(panel->funcs->store_backlight_level, &orv::dcn301_store_backlight_level);
  EXPECT_EQ(panel->stored_backlight_registers.BL_PWM_CNTL, 0u);
}

TEST_F(Dcn301PanelCntl, current_backlight_is_the_duty_over_the_period_rounded_twice) {
  struct Case {
    u32 bitcnt, period, duty;
    bool frac;
    u32 want;
  };
  const Case cases[] = {
      {16 & 0xF, 0xFFFF, 0x8000, false, 0x8000},  // bit count 0 counts as 16: half duty is 0x8000
      {0, 0x0000, 0x8000, false, 0x8000},         // a zero period divides by 0xFFFF
      {0, 0xFFFF, 0xFFFF, false, 0xFFFF},         // full duty
      {0, 0xFFFF, 0x0000, false, 0},
      {8, 0xFF, 0x80FF, false, 0x8000},           // only the top 8 duty bits count without fractions
      {8, 0x1FF, 0x8000, false, 0x8000},          // period bits above the bit count are dropped
      {8, 0xFF, 0x0180, true, 0x0180},            // with fractions all 16 bits count
      {4, 0xF, 0x7000, false, 0x7000},
      {1, 0x1, 0x8000, false, 0x8000},            // one-bit period
      {0, 0x3, 0x0001, true, 0x0001},             // r = 65535: 0 plus the second rounding bit
      {0, 0x3, 0x0002, true, 0x0002},             // r = 0x20001: no second rounding
  };
  for (const Case& c : cases) {
    period(c.bitcnt, c.period);
    poke(rp::mmBL_PWM_CNTL, (c.frac ? rp::BL_PWM_FRACTIONAL_EN.mask : 0) | c.duty);
    EXPECT_EQ(level(), c.want) << "bitcnt " << c.bitcnt << " period " << c.period << " duty " << c.duty;
  }
}

TEST_F(Dcn301PanelCntl, first_init_with_nothing_stored_writes_the_default_pwm_then_enables_and_unlocks) {
  poke(rp::mmBL_PWM_CNTL, 0x1);  // duty count 1: not programmed
  poke(rp::mmBL_PWM_CNTL2, 0x1234);
  poke(rp::mmBL_PWM_GRP1_REG_LOCK, rp::BL_PWM_GRP1_REG_LOCK.mask | 0x1);
  machine.run_program([&] { panel->funcs->hw_init(panel); });
  EXPECT_EQ(writes_to(rp::mmBL_PWM_CNTL).front(), 0xC000FA00u);
  EXPECT_EQ(writes_to(rp::mmBL_PWM_PERIOD_CNTL), std::vector<u32>{0x000C0FA0u});
  EXPECT_TRUE(writes_to(rp::mmBL_PWM_CNTL2).empty());
  EXPECT_TRUE(writes_to(rp::mmPWRSEQ_REF_DIV).empty());
  EXPECT_EQ(peek(rp::mmBL_PWM_CNTL) & rp::BL_PWM_EN.mask, rp::BL_PWM_EN.mask);
  EXPECT_EQ(peek(rp::mmBL_PWM_GRP1_REG_LOCK), 0x1u);  // only the lock bit cleared
  EXPECT_EQ(panel->stored_backlight_registers.BL_PWM_CNTL, 0u);
}

TEST_F(Dcn301PanelCntl, init_over_a_running_pwm_stores_it_and_a_later_init_restores_it) {
  poke(rp::mmBL_PWM_CNTL, 0x00008000);
  poke(rp::mmBL_PWM_CNTL2, 0x00AB0001);
  period(0, 0xFFFF);
  poke(rp::mmPWRSEQ_REF_DIV, 0x0123u << 16 | 0x55);
  u32 got = 0;
  machine.run_program([&] { got = panel->funcs->hw_init(panel); });
  EXPECT_EQ(got, 0x8000u);
  const orv::panel_cntl_backlight_registers& st = panel->stored_backlight_registers;
  EXPECT_EQ(st.BL_PWM_CNTL, 0x00008000u);  // saved before the enable bit went on
  EXPECT_EQ(st.BL_PWM_CNTL2, 0x00AB0001u);
  EXPECT_EQ(st.BL_PWM_PERIOD_CNTL, 0x0000FFFFu);
  EXPECT_EQ(st.LVTMA_PWRSEQ_REF_DIV_BL_PWM_REF_DIV, 0x123u);
  EXPECT_TRUE(writes_to(rp::mmBL_PWM_PERIOD_CNTL).empty());

  // Power loss: the registers come back cleared.
  poke(rp::mmBL_PWM_CNTL, 0);
  poke(rp::mmBL_PWM_CNTL2, 0);
  poke(rp::mmBL_PWM_PERIOD_CNTL, 0);
  poke(rp::mmPWRSEQ_REF_DIV, 0x55);
  cgs.writes.clear();
  machine.run_program([&] { got = panel->funcs->hw_init(panel); });
  EXPECT_EQ(writes_to(rp::mmBL_PWM_CNTL).front(), 0x00008000u);
  EXPECT_EQ(writes_to(rp::mmBL_PWM_CNTL2), std::vector<u32>{0x00AB0001u});
  EXPECT_EQ(writes_to(rp::mmBL_PWM_PERIOD_CNTL), std::vector<u32>{0x0000FFFFu});
  EXPECT_EQ(peek(rp::mmPWRSEQ_REF_DIV), 0x0123u << 16 | 0x55);
  EXPECT_EQ(peek(rp::mmBL_PWM_CNTL), 0x80008000u);
  EXPECT_EQ(got, 0x8000u);

  // A programmed PWM at a later init is saved anew, not overwritten.
  poke(rp::mmBL_PWM_CNTL, 0x00004000);
  cgs.writes.clear();
  machine.run_program([&] { panel->funcs->hw_init(panel); });
  EXPECT_EQ(panel->stored_backlight_registers.BL_PWM_CNTL, 0x00004000u);
  EXPECT_EQ(writes_to(rp::mmBL_PWM_CNTL).size(), 1u);  // only the enable update
}

TEST_F(Dcn301PanelCntl, store_reads_the_three_registers_whole_and_the_divider_field) {
  poke(rp::mmBL_PWM_CNTL, 0xDEADBEEF);
  poke(rp::mmBL_PWM_CNTL2, 0x01020304);
  poke(rp::mmBL_PWM_PERIOD_CNTL, 0x000A0BCD);
  poke(rp::mmPWRSEQ_REF_DIV, 0xFFFFFFFF);
  machine.run_program([&] { panel->funcs->store_backlight_level(panel); });
  const orv::panel_cntl_backlight_registers& st = panel->stored_backlight_registers;
  EXPECT_EQ(st.BL_PWM_CNTL, 0xDEADBEEFu);
  EXPECT_EQ(st.BL_PWM_CNTL2, 0x01020304u);
  EXPECT_EQ(st.BL_PWM_PERIOD_CNTL, 0x000A0BCDu);
  EXPECT_EQ(st.LVTMA_PWRSEQ_REF_DIV_BL_PWM_REF_DIV, 0xFFFu);
}

TEST_F(Dcn301PanelCntl, power_and_backlight_status_bits) {
  struct Case {
    u32 cntl, state;
    bool powered, blon;
  };
  const u32 digon = rp::PANEL_DIGON.mask, ovrd = rp::PANEL_DIGON_OVRD.mask, blon = rp::PANEL_BLON.mask;
  const Case cases[] = {
      {0, 1, true, false},              // target state on, whatever the power-on fields say
      {digon | ovrd, 0, true, false},   // both power-on fields
      {digon, 0, false, false},         // only one of them
      {ovrd, 0, false, false},
      {blon, 0, false, true},
      {blon | digon | ovrd, 1, true, true},
      {0, 0, false, false},
  };
  for (const Case& c : cases) {
    poke(rp::mmPWRSEQ_CNTL, c.cntl);
    poke(rp::mmPWRSEQ_STATE, c.state);
    bool powered = false, on = false;
    machine.run_program([&] {
      powered = panel->funcs->is_panel_powered_on(panel);
      on = panel->funcs->is_panel_backlight_on(panel);
    });
    EXPECT_EQ(powered, c.powered) << std::hex << c.cntl << " " << c.state;
    EXPECT_EQ(on, c.blon) << std::hex << c.cntl << " " << c.state;
  }
}

}  // namespace dcn301panel
