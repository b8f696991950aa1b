// ABM through the DMUB firmware (the set-up registers, the fractional-PWM,
// level and configuration commands with their panel masks), the firmware
// hardware lock and the outbox-1 enable, on the DMCUB model.
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_abm.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_hw_lock_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_outbox.h"
#include "tests/dc/dce_dmub_rig.h"

namespace dcedmubabm {

namespace rd = orv::regs::dce11_dmcu;
using dcedmub::le16;
using dcedmub::le32;
using orv::u32;
using orv::u8;

// Checks the ABM object, the hardware lock and the outbox enable by the registers they write and
// the firmware commands they send. Driver calls run inside machine.run_program, and fresh() then
// hands over the commands sent since it was last called, so a test can count and decode exactly
// its own. The commands are compared as raw bytes: type in byte 0, subtype in byte 1, payload
// length in the low six bits of byte 3, payload from byte 4. Each fixture ends its SetUp with
// fresh() so that commands from setting up do not count.
class DceDmubAbm : public dcedmub::DceDmubTest {
 protected:
  // The ABM object keeps pointers to these three records instead of copies, so they must outlive
  // it. As fixture members they are still there when TearDown frees it.
  orv::dce_abm_registers aregs = dceclk::abm_regs();
  orv::dce_abm_shift ashift = dceclk::abm_shift();
  orv::dce_abm_mask amask = dceclk::abm_mask();
  orv::abm* a = nullptr;
  // Storage for the links that core.links points to, large enough for the longest case of the
  // level test.
  orv::dc_link links[4]{};

  void SetUp() override {
    DceDmubTest::SetUp();
    machine.run_program([&] { a = orv::dmub_abm_create(&ctx, &aregs, &ashift, &amask); });
    ASSERT_NE(a, nullptr);
    // Throws away what creation and the base set-up sent.
    fresh();
  }
  void TearDown() override {
    // Freeing takes the address of the pointer and clears it. It happens before the base TearDown,
    // while the context the object refers to still stands.
    machine.run_program([&] { orv::dmub_abm_free(&a); });
    EXPECT_EQ(a, nullptr);
    DceDmubTest::TearDown();
  }
};

TEST_F(DceDmubAbm, create_fills_the_dmub_table_and_the_records) {
  EXPECT_EQ(a->funcs, &orv::dmub_abm_funcs);
  EXPECT_EQ(a->ctx, &ctx);
  EXPECT_FALSE(a->dmcu_is_running);
  EXPECT_EQ(a->regs, &aregs);
  EXPECT_EQ(a->abm_shift, &ashift);
  EXPECT_EQ(a->abm_mask, &amask);
  const orv::abm_funcs& f = *a->funcs;
  EXPECT_TRUE(f.abm_init && f.set_abm_level && f.get_current_backlight && f.get_target_backlight &&
              f.init_abm_config);
  // These slots are null in the DMUB table, so code that handles either kind of ABM object must
  // test them before calling.
  EXPECT_FALSE(f.set_abm_immediate_disable || f.set_pipe || f.set_backlight_level_pwm);
}

TEST_F(DceDmubAbm, init_programs_the_set_up_registers_and_the_levels) {
  // Presetting bits shows which registers are replaced whole and which keep the bits outside the
  // programmed fields.
  poke(rd::mmDC_ABM1_HG_MISC_CTRL, 0xFFFFFFFF);
  poke(rd::mmDC_ABM1_IPCSC_COEFF_SEL, 0xFFFFFFFF);
  poke(rd::mmDC_ABM1_HGLS_REG_READ_PROGRESS, 0xFFFFFFFF);
  poke(rd::mmBL1_PWM_CURRENT_ABM_LEVEL, 0xFFFE0000);
  poke(rd::mmDC_ABM1_LS_MIN_MAX_PIXEL_VALUE_THRES, 0xF000F000);
  machine.run_program([&] { a->funcs->abm_init(a, 0x12345); });
  // The order counts: both sample rate registers get 3 first and 1 afterwards, which the final
  // value alone would not reveal.
  EXPECT_EQ(writes_to(rd::mmDC_ABM1_HG_SAMPLE_RATE), (std::vector<u32>{3, 1}));
  EXPECT_EQ(writes_to(rd::mmDC_ABM1_LS_SAMPLE_RATE), (std::vector<u32>{3, 1}));
  EXPECT_EQ(writes_to(rd::mmBL1_PWM_BL_UPDATE_SAMPLE_RATE), (std::vector<u32>{1}));
  // The preset was all ones, so a result of 0x100 means no old bit outside the programmed value
  // survived.
  EXPECT_EQ(peek(rd::mmDC_ABM1_HG_MISC_CTRL), 0x100u);
  EXPECT_EQ(peek(rd::mmDC_ABM1_IPCSC_COEFF_SEL), 0x20402u);
  // The level takes the low 17 bits and the upper 15 stay as preset, which gives 0xFFFF2345.
  EXPECT_EQ(peek(rd::mmBL1_PWM_CURRENT_ABM_LEVEL), 0xFFFE0000u | 0x12345u);
  EXPECT_EQ(peek(rd::mmBL1_PWM_TARGET_ABM_LEVEL), 0x12345u);
  EXPECT_EQ(peek(rd::mmBL1_PWM_USER_LEVEL), 0x12345u);
  // Just the top four bits of each half were preset, and they survive. The upper field receives
  // 1000, or 0x3E8, so the register reads 0xF3E8F000.
  EXPECT_EQ(peek(rd::mmDC_ABM1_LS_MIN_MAX_PIXEL_VALUE_THRES), 0xF000F000u | (1000u << 16));
  // Bits 8, 16 and 24 are set, one for each of the three missed-frame clear fields, and the rest
  // of the all-ones preset is gone.
  EXPECT_EQ(peek(rd::mmDC_ABM1_HGLS_REG_READ_PROGRESS), 0x1010100u);
}

// The panel mask has one low bit per eDP id: 2 ids give 0x03 and 3 give 0x07. From 8 ids on it
// stays at 0xFF, as the command has one byte for it; the count of 40 checks that limit.
TEST_F(DceDmubAbm, init_sends_the_fractional_pwm_to_every_edp_panel) {
  struct Case {
    u32 edps;
    bool disabled;
    u32 want_value;
    u8 want_mask;
  } cases[] = {
      {0, false, 1, 0x00},   // no eDP id: mask 0, still sent
      {1, false, 1, 0x01}, {2, true, 0, 0x03}, {3, false, 1, 0x07}, {8, false, 1, 0xFF}, {40, false, 1, 0xFF},
  };
  for (const Case& c : cases) {
    ctx.dc_edp_id_count = c.edps;
    core.config.disable_fractional_pwm = c.disabled;
    machine.run_program([&] { a->funcs->abm_init(a, 0); });
    const auto cmds = fresh();
    // An assertion, not an expectation, because the lines below index cmds[0].
    ASSERT_EQ(cmds.size(), 1u) << c.edps;
    EXPECT_EQ(cmds[0][0], 0x42);
    EXPECT_EQ(cmds[0][1], 5);
    EXPECT_EQ(cmds[0][3] & 0x3F, 8);
    // The value says that fractional PWM is enabled, so it is the inverse of the disable option.
    EXPECT_EQ(le32(cmds[0], 4), c.want_value) << c.edps;
    EXPECT_EQ(cmds[0][8], 1);
    EXPECT_EQ(cmds[0][9], c.want_mask) << c.edps;
  }
}

// A bit's position is the link's rank among the eDP links, not its index in core.links: an active
// eDP at index 2 behind DisplayPort and HDMI sets bit 0 and gives 1.
TEST_F(DceDmubAbm, level_mask_marks_the_active_ones_of_the_first_two_edp_links) {
  using S = orv::signal_type;
  struct Link {
    S signal;
    bool active;
  };
  struct Case {
    const char* what;
    std::vector<Link> links;
    u8 want;
  } cases[] = {
      {"no links", {}, 0},
      {"no active eDP", {{orv::SIGNAL_TYPE_EDP, false}}, 0},
      {"second of two active", {{orv::SIGNAL_TYPE_EDP, false}, {orv::SIGNAL_TYPE_EDP, true}}, 2},
      {"both active", {{orv::SIGNAL_TYPE_EDP, true}, {orv::SIGNAL_TYPE_EDP, true}}, 3},
      {"links past the count are not read", {{orv::SIGNAL_TYPE_DISPLAY_PORT, true}}, 0},
      {"other links do not count",
       {{orv::SIGNAL_TYPE_DISPLAY_PORT, true}, {orv::SIGNAL_TYPE_HDMI_TYPE_A, true}, {orv::SIGNAL_TYPE_EDP, true}},
       1},
      {"a third eDP is left out",
       {{orv::SIGNAL_TYPE_EDP, false}, {orv::SIGNAL_TYPE_EDP, false}, {orv::SIGNAL_TYPE_EDP, true}},
       0},
  };
  for (const Case& c : cases) {
    // Pointers beyond the count remain from earlier cases. When the single DisplayPort case runs,
    // core.links[1] still leads to an active eDP link, so reading past the count would give a
    // nonzero mask. The order of the cases matters for that.
    core.link_count = static_cast<u8>(c.links.size());
    for (size_t i = 0; i < c.links.size(); ++i) {
      // Clears what an earlier case left in this slot.
      links[i] = orv::dc_link{};
      links[i].connector_signal = c.links[i].signal;
      links[i].link_status.link_active = c.links[i].active;
      core.links[i] = &links[i];
    }
    bool ok = false;
    machine.run_program([&] { ok = a->funcs->set_abm_level(a, 0x10203); });
    EXPECT_TRUE(ok);
    const auto cmds = fresh();
    ASSERT_EQ(cmds.size(), 1u) << c.what;
    EXPECT_EQ(cmds[0][1], 3);
    EXPECT_EQ(cmds[0][3] & 0x3F, 8);
    // The level goes out as the full 32-bit value passed in, here 0x10203.
    EXPECT_EQ(le32(cmds[0], 4), 0x10203u);
    EXPECT_EQ(cmds[0][8], 1);
    EXPECT_EQ(cmds[0][9], c.want) << c.what;
  }
}

TEST_F(DceDmubAbm, a_generation_without_the_registers_leaves_them_alone_and_still_sends_the_pwm_setting) {
  // Zero addresses mark registers this generation does not have, and the block has to skip both
  // reading and writing them.
  const orv::dce_abm_registers none{};
  orv::abm* bare = nullptr;
  // The fixture's own set-up may have touched registers, so both logs start empty for the check
  // below.
  cgs.writes.clear();
  cgs.reads.clear();
  // Starting at 1 makes the expected 0 proof that the getters returned it.
  u32 cur = 1, tgt = 1;
  machine.run_program([&] {
    bare = orv::dmub_abm_create(&ctx, &none, &ashift, &amask);
    bare->funcs->abm_init(bare, 0x1000);
    cur = bare->funcs->get_current_backlight(bare);
    tgt = bare->funcs->get_target_backlight(bare);
    orv::dmub_abm_free(&bare);
  });
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_TRUE(cgs.reads.empty());
  EXPECT_EQ(cur, 0u);
  EXPECT_EQ(tgt, 0u);
  // The one command is the fractional-PWM setting from abm_init, sent although no register could
  // be programmed.
  EXPECT_EQ(fresh().size(), 1u);
}

// The presets have bits above the 17-bit level field, and they come back unchanged: the getters
// return the register without masking it.
TEST_F(DceDmubAbm, backlights_are_the_whole_level_registers) {
  poke(rd::mmBL1_PWM_CURRENT_ABM_LEVEL, 0xCAFE1234);
  poke(rd::mmBL1_PWM_TARGET_ABM_LEVEL, 0xBEEF5678);
  u32 cur = 0, tgt = 0;
  machine.run_program([&] {
    cur = a->funcs->get_current_backlight(a);
    tgt = a->funcs->get_target_backlight(a);
  });
  EXPECT_EQ(cur, 0xCAFE1234u);
  EXPECT_EQ(tgt, 0xBEEF5678u);
}

TEST_F(DceDmubAbm, a_configuration_goes_through_the_scratch_window) {
  std::vector<char> table(248);
  // The 248 bytes are all different, since 7 is odd and there are fewer than 256 of them, so a
  // shifted or repeated copy would not compare equal.
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(i * 7 + 1);
  bool ok = false;
  machine.run_program([&] { ok = a->funcs->init_abm_config(a, table.data(), 248, 1); });
  EXPECT_TRUE(ok);
  const orv::dmub_fb& win = rig.srv.scratch_mem_fb;
  ASSERT_NE(win.cpu_addr, nullptr);
  EXPECT_EQ(std::memcmp(win.cpu_addr, table.data(), table.size()), 0);
  const auto cmds = fresh();
  ASSERT_EQ(cmds.size(), 1u);
  const auto& c = cmds[0];
  EXPECT_EQ(c[0], 0x42);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[3] & 0x3F, 14);
  // The command carries the window's GPU address, low half in bytes 4 to 7 and high half in bytes
  // 8 to 11, and not the table itself.
  EXPECT_EQ(le32(c, 4) | uint64_t(le32(c, 8)) << 32, win.gpu_addr);
  EXPECT_EQ(le16(c, 12), 248u);
  EXPECT_EQ(c[14], 1);
  EXPECT_EQ(c[15], 2);
}

// Tests the limit from both sides: one byte more than the window is refused, the exact size is
// accepted.
TEST_F(DceDmubAbm, a_configuration_larger_than_the_scratch_window_is_refused) {
  const u32 size = rig.srv.scratch_mem_fb.size;
  std::vector<char> table(size + 1, 0x5A);
  // A snapshot of the window, to show that a refused table is not copied in part.
  std::vector<uint8_t> before(static_cast<const uint8_t*>(rig.srv.scratch_mem_fb.cpu_addr),
                              static_cast<const uint8_t*>(rig.srv.scratch_mem_fb.cpu_addr) + size);
  bool ok = true;
  const std::string board = on_board([&] { ok = a->funcs->init_abm_config(a, table.data(), size + 1, 0); });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(fresh().empty());
  EXPECT_EQ(std::memcmp(rig.srv.scratch_mem_fb.cpu_addr, before.data(), size), 0);
  EXPECT_NE(board.find("*ERROR*"), std::string::npos) << board;
  // Without a DMUB service there is no window.
  ctx.dmub_srv = nullptr;
  const std::string none = on_board([&] { ok = a->funcs->init_abm_config(a, table.data(), 16, 0); });
  // Put back at once, because the last part of this test needs the service again.
  ctx.dmub_srv = handle;
  EXPECT_FALSE(ok);
  EXPECT_NE(none.find("*ERROR*"), std::string::npos) << none;
  EXPECT_TRUE(fresh().empty());
  // Exactly the window's size fits.
  machine.run_program([&] { ok = a->funcs->init_abm_config(a, table.data(), size, 0); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(fresh().size(), 1u);
}

class DceDmubLock : public dcedmub::DceDmubTest {
 protected:
  void SetUp() override {
    DceDmubTest::SetUp();
    fresh();
  }
};

// Bytes 8 to 15 hold the four instances, the flags, lock, should_release and a zero. Releasing {1,
// 2, 0, 0} therefore gives 1, 2, 0, 0, the flags, 0, 1, 0: exactly one of the two request bytes is
// set.
TEST_F(DceDmubLock, lock_requests_carry_the_instances_and_flags_and_release_sets_should_release) {
  struct Case {
    bool lock;
    u8 flags;
    orv::dmub_hw_lock_inst_flags inst;
  } cases[] = {
      {true, orv::DMUB_HW_LOCK_PIPE, {1, 2, 0, 0}},
      {false, orv::DMUB_HW_LOCK_PIPE, {1, 2, 0, 0}},
      {true, orv::DMUB_HW_LOCK_CURSOR | orv::DMUB_HW_LOCK_TRIPLE_BUFFER, {5, 4, 3, 2}},
      {false, 0xF4, {0xFF, 0x80, 0x7F, 0x01}},   // bits the driver does not name pass through
  };
  for (const Case& c : cases) {
    machine.run_program([&] { orv::dmub_hw_lock_mgr_cmd(handle, c.lock, c.flags, &c.inst); });
    const auto cmds = fresh();
    ASSERT_EQ(cmds.size(), 1u);
    const auto& m = cmds[0];
    EXPECT_EQ(m[0], 0x45);
    EXPECT_EQ(m[1], 0);
    // The length leaves out the 4-byte header: 12 covers bytes 4 to 15, which is why the check for
    // zeros starts at 16.
    EXPECT_EQ(m[3] & 0x3F, 12);
    EXPECT_EQ(le32(m, 4), 0u);
    EXPECT_EQ((std::vector<uint8_t>(m.begin() + 8, m.begin() + 16)),
              (std::vector<uint8_t>{c.inst.otg_inst, c.inst.opp_inst, c.inst.dig_inst, c.inst.reserved, c.flags,
                                    u8(c.lock ? 1 : 0), u8(c.lock ? 0 : 1), 0}));
    for (size_t i = 16; i < 64; ++i) EXPECT_EQ(m[i], 0) << i;
  }
}

// Even an eDP link with PSR enabled does not need the firmware lock, and a null link is answered
// with false instead of being read.
TEST_F(DceDmubLock, no_link_requires_the_firmware_lock) {
  orv::dc_link edp{};
  edp.connector_signal = orv::SIGNAL_TYPE_EDP;
  edp.psr_settings.psr_feature_enabled = true;
  EXPECT_FALSE(orv::dmub_hw_lock_mgr_is_required(&edp));
  EXPECT_FALSE(orv::dmub_hw_lock_mgr_is_required(nullptr));
}

TEST_F(DceDmubLock, outbox1_enable_is_one_command_with_enable_set) {
  machine.run_program([&] { orv::dmub_enable_outbox1_notify(&core); });
  const auto cmds = fresh();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0][0], 0x47);
  EXPECT_EQ(cmds[0][1], 0);
  EXPECT_EQ(cmds[0][3] & 0x3F, 4);
  EXPECT_EQ(le32(cmds[0], 4), 1u);
  // The payload is the single word at byte 4, so bytes 8 to 63 have to be zero.
  for (size_t i = 8; i < 64; ++i) EXPECT_EQ(cmds[0][i], 0) << i;
}

}  // namespace dcedmubabm
