// DCN 3.1 panel control against the DMCUB model: the commands it sends,
// what it keeps of the replies, and a context without a DMUB service or
// a firmware that never answers.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_panel_cntl.h"
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_resource.h"
#include "include/kernel/slab.h"
#include "tests/dc/dmub_rig.h"

namespace dcn31panel {

using dmubrig::Rig;

// Fixture that puts a panel control object and, once start() is called, a DMUB service on one
// context. Operations become firmware commands, which the tests read back from the model's list,
// while the replies show up in return values and in the stored registers.
class Dcn31PanelCntl : public dmubrig::DmubMachineTest {
 protected:
  orv::dc_context ctx{};
  orv::dc dc{};
  orv::dc_dmub_srv* handle = nullptr;
  orv::panel_cntl* pc = nullptr;
  Rig rig{7};   // the DCN 3.1 service

  void SetUp() override {
    DmubMachineTest::SetUp();
    dc.ctx = &ctx;
    ctx.dc = &dc;
    // As the pool creates it for an eDP link (its `panel_cntl_create`
    // slot): allocated with nothing stored, then constructed.
    machine.run_program([&] {
      const orv::panel_cntl_init_data init{.ctx = &ctx, .inst = 1};
      pc = orv::dcn31_panel_cntl_create(&init);
      // Inside a lambda a failed ASSERT leaves only the lambda; the test is still marked as
      // failed.
      ASSERT_NE(pc, nullptr);
    });
  }
  // A started service on the context.
  void start() {
    // The order matters: the firmware is started and has finished loading before the service is
    // built on it, and the context gets the service last. Until then ctx.dmub_srv is null, which
    // is the case the test without a service relies on.
    machine.run_program([&] {
      ASSERT_EQ(rig.start(sim::fixtures::DmubFw{}, 0x010B0000), orv::DMUB_STATUS_OK);
      ASSERT_EQ(orv::dmub_srv_wait_for_auto_load(&rig.srv, 1000), orv::DMUB_STATUS_OK);
      handle = orv::dc_dmub_srv_create(&dc, &rig.srv);
      ASSERT_NE(handle, nullptr);
      ctx.dmub_srv = handle;
    });
  }
  void TearDown() override {
    // The panel goes before the service it may talk to. Tests that never call start() pass a null
    // handle here.
    machine.run_program([&] {
      pc->funcs->destroy(&pc);
      orv::dc_dmub_srv_destroy(&handle);
    });
    EXPECT_EQ(pc, nullptr);
  }
  // Needs at least one command sent, as back() on an empty list is undefined. The reference points
  // into the model's list, so take it again after a further command.
  const std::vector<uint8_t>& last_command() const { return rig.model->commands().back(); }
  static uint32_t u32_at(const std::vector<uint8_t>& c, size_t off) { return dmubrig::le32(c.data() + off); }
  orv::panel_cntl_backlight_registers stored() const { return pc->stored_backlight_registers; }
};

TEST_F(Dcn31PanelCntl, table_has_no_driver_side_backlight) {
  EXPECT_EQ(pc->ctx, &ctx);
  EXPECT_EQ(pc->inst, 1u);
  const orv::panel_cntl_funcs* f = pc->funcs;
  EXPECT_EQ(f->destroy, orv::dcn31_panel_cntl_destroy);
  EXPECT_EQ(f->hw_init, orv::dcn31_panel_cntl_hw_init);
  EXPECT_EQ(f->is_panel_backlight_on, orv::dcn31_is_backlight_on);
  EXPECT_EQ(f->is_panel_powered_on, orv::dcn31_is_panel_powered);
  EXPECT_EQ(f->store_backlight_level, orv::dcn31_store_backlight_level);
  // The slot is empty, so a caller has to test it before calling.
  EXPECT_EQ(f->driver_set_backlight, nullptr);
  EXPECT_EQ(f->get_current_backlight, orv::dcn31_get_current_backlight);
}

TEST_F(Dcn31PanelCntl, destroy_of_nothing_does_nothing) {
  machine.run_program([&] {
    pc->funcs->destroy(nullptr);
    orv::panel_cntl* none = nullptr;
    pc->funcs->destroy(&none);
    EXPECT_EQ(none, nullptr);
  });
}

TEST_F(Dcn31PanelCntl, without_a_dmub_service_every_operation_answers_zero_or_false) {
  // Nonzero values in member order, so that both a store of zeros and a swap of two registers
  // would be noticed.
  pc->stored_backlight_registers = {1, 2, 3, 4};
  machine.run_program([&] {
    EXPECT_EQ(pc->funcs->hw_init(pc), 0u);
    EXPECT_FALSE(pc->funcs->is_panel_backlight_on(pc));
    EXPECT_FALSE(pc->funcs->is_panel_powered_on(pc));
    EXPECT_EQ(pc->funcs->get_current_backlight(pc), 0u);
    pc->funcs->store_backlight_level(pc);
  });
  EXPECT_EQ(stored().BL_PWM_CNTL, 1u);
  EXPECT_EQ(stored().BL_PWM_CNTL2, 2u);
  EXPECT_EQ(stored().BL_PWM_PERIOD_CNTL, 3u);
  EXPECT_EQ(stored().LVTMA_PWRSEQ_REF_DIV_BL_PWM_REF_DIV, 4u);
}

TEST_F(Dcn31PanelCntl, hw_init_sends_the_stored_registers_and_keeps_the_reply) {
  start();
  rig.model->set_backlight(0x1234);
  rig.model->set_panel_pwm(0xA1, 0xB2, 0xC3);
  // A value the reply has to replace: this register is not reported by the firmware and ends up 0
  // after every answered hardware init.
  pc->stored_backlight_registers.BL_PWM_CNTL2 = 0x99;
  // The first after construction sends zeros; the firmware then holds them.
  uint32_t level = 0;
  machine.run_program([&] { level = pc->funcs->hw_init(pc); });
  EXPECT_EQ(level, 0x1234u);
  {
    const std::vector<uint8_t>& c = last_command();
    ASSERT_EQ(c.size(), 64u);
    EXPECT_EQ(c[0], 0x4A);
    EXPECT_EQ(c[1], 0);    // hardware init
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(c[3], 21);   // payload bytes
    // The panel instance from SetUp; the three stored registers follow at 12, 16 and 20.
    EXPECT_EQ(u32_at(c, 4), 1u);
    EXPECT_EQ(u32_at(c, 12), 0u);
    EXPECT_EQ(u32_at(c, 16), 0u);
    EXPECT_EQ(u32_at(c, 20), 0u);
    // The 4 header bytes and 21 payload bytes end at 25, and the rest of the 64-byte command has
    // to be zero.
    for (size_t i = 25; i < 64; ++i) EXPECT_EQ(c[i], 0) << i;
  }
  EXPECT_EQ(stored().BL_PWM_CNTL2, 0u);
  // Later the firmware reports other values; a query stores them, and the
  // next hardware init (after suspend) sends them back.
  rig.model->set_panel_pwm(0x11, 0x22, 0x33);
  machine.run_program([&] { pc->funcs->store_backlight_level(pc); });
  EXPECT_EQ(last_command()[1], 1);
  EXPECT_EQ(stored().BL_PWM_CNTL, 0x11u);
  EXPECT_EQ(stored().BL_PWM_PERIOD_CNTL, 0x22u);
  EXPECT_EQ(stored().LVTMA_PWRSEQ_REF_DIV_BL_PWM_REF_DIV, 0x33u);
  // Set again to show that the second init clears it too, not only the first after construction.
  pc->stored_backlight_registers.BL_PWM_CNTL2 = 0x77;
  machine.run_program([&] { level = pc->funcs->hw_init(pc); });
  const std::vector<uint8_t>& c = last_command();
  EXPECT_EQ(u32_at(c, 12), 0x11u);
  EXPECT_EQ(u32_at(c, 16), 0x22u);
  EXPECT_EQ(u32_at(c, 20), 0x33u);
  EXPECT_EQ(stored().BL_PWM_CNTL2, 0u);
}

TEST_F(Dcn31PanelCntl, queries_read_the_status_flags_and_the_level) {
  start();
  rig.model->set_backlight(0xBEEF);
  struct {
    uint8_t flags;
    bool backlight_on, powered;
  } cases[] = {{0x0, false, false}, {0x1, true, false}, {0x2, false, true}, {0x3, true, true}, {0xFC, false, false}};
  for (const auto& c : cases) {
    rig.model->set_panel_status(c.flags);
    machine.run_program([&] {
      EXPECT_EQ(pc->funcs->is_panel_backlight_on(pc), c.backlight_on) << int(c.flags);
      EXPECT_EQ(pc->funcs->is_panel_powered_on(pc), c.powered) << int(c.flags);
    });
  }
  uint32_t level = 0;
  machine.run_program([&] { level = pc->funcs->get_current_backlight(pc); });
  EXPECT_EQ(level, 0xBEEFu);
  const std::vector<uint8_t>& q = last_command();
  EXPECT_EQ(q[0], 0x4A);
  EXPECT_EQ(q[1], 1);
  EXPECT_EQ(q[3], 21);
  EXPECT_EQ(u32_at(q, 4), 1u);
  for (size_t i = 8; i < 64; ++i) EXPECT_EQ(q[i], 0) << i;   // a query sends nothing else
}

TEST_F(Dcn31PanelCntl, a_firmware_that_never_answers_leaves_the_stored_registers) {
  start();
  // One answered init first, so what follows is a firmware that stops answering and not one that
  // never ran.
  machine.run_program([&] { pc->funcs->hw_init(pc); });
  pc->stored_backlight_registers = {5, 6, 7, 8};
  rig.model->set_backlight(0x4444);
  rig.model->faults().inbox_stalled = true;
  // Each result starts at the opposite of the failure answer, so zero and false have to come from
  // the calls.
  uint32_t level = 1, current = 1;
  bool on = true, powered = true;
  const std::string board = on_board([&] {
    level = pc->funcs->hw_init(pc);
    pc->funcs->store_backlight_level(pc);
    on = pc->funcs->is_panel_backlight_on(pc);
    powered = pc->funcs->is_panel_powered_on(pc);
    current = pc->funcs->get_current_backlight(pc);
  });
  EXPECT_EQ(level, 0u);
  EXPECT_EQ(current, 0u);
  EXPECT_FALSE(on);
  EXPECT_FALSE(powered);
  EXPECT_EQ(stored().BL_PWM_CNTL, 5u);
  // An answered init would have set this to 0; 6 shows that nothing is stored without a reply.
  EXPECT_EQ(stored().BL_PWM_CNTL2, 6u);
  EXPECT_EQ(stored().BL_PWM_PERIOD_CNTL, 7u);
  EXPECT_EQ(stored().LVTMA_PWRSEQ_REF_DIV_BL_PWM_REF_DIV, 8u);
  EXPECT_NE(board.find("No reply for DMUB command: status="), std::string::npos) << board;
}

}  // namespace dcn31panel
