// eDP panel power and backlight sequencing: the minimum off time before a
// power-on, the commands sent to the video BIOS (and the DMUB's LVTMA
// command first where the command tables run there), the shortcuts when
// the panel already is as asked, the hot-plug wait, and the backlight's
// extra waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hwseq_edp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/gpio_service_interface.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/panel_cntl.h"
#include "include/kernel/timer.h"
#include "tests/dc/dce_clksrc_rig.h"
#include "tests/support/call_ref.h"

namespace dceedp {

using orv::u32;
using orv::u64;

// A panel whose power and backlight state the test sets.
struct FakePanel {
  // Must stay the first member: of() casts a panel_cntl pointer straight back to FakePanel, which
  // works only while base is at offset zero.
  orv::panel_cntl base{};
  // Commands recorded by the fake BIOS do not change these flags. A test sets them before each
  // call to choose between a sent command and the shortcut.
  bool powered = false;
  bool backlight = false;
  static FakePanel* of(orv::panel_cntl* p) { return reinterpret_cast<FakePanel*>(p); }
};
// Only the two state queries are filled in. The power and backlight sequencing can ask nothing
// else of this panel, as a call through one of the null entries would crash the test.
constexpr orv::panel_cntl_funcs kFakePanelFuncs = {
    .destroy = nullptr,
    .hw_init = nullptr,
    .is_panel_backlight_on = [](orv::panel_cntl* p) { return FakePanel::of(p)->backlight; },
    .is_panel_powered_on = [](orv::panel_cntl* p) { return FakePanel::of(p)->powered; },
    .store_backlight_level = nullptr,
    .driver_set_backlight = nullptr,
    .get_current_backlight = nullptr,
};

// One recorded BIOS call. Both kinds go into the same list, so its order shows which came first;
// cntl is filled only for "tx" and inst is meaningful only for "lvtma".
struct Sent {
  std::string what;   // "tx" or "lvtma"
  u32 action;
  orv::bios_transmitter_control cntl;
  u32 inst;
};

// The DCE 11 hot-plug pin with its delayed-sense status (the GPIO
// service's layout).
constexpr u32 kHpdOffset = 0x488D, kHpdMask = 0x4000000, kHpdStatus = 0x1898 + 8 * 4, kHpdSense = 0x10;

// Wires a link, encoder, sink and fake panel to a fake BIOS whose callbacks append to sent. A test
// sets the panel state and time stamps, runs one sequencing function, then checks the commands,
// the log text and the virtual time taken.
class DcePanelEdp : public dceclk::DceBlockTest {
 protected:
  dceclk::FakeBios bios;
  orv::dc dc{};
  orv::link_encoder enc{};
  orv::dc_sink sink{};
  FakePanel panel;
  orv::dc_link link{};
  std::vector<Sent> sent;
  orv::bios_parser_result tx_result = orv::BP_RESULT_OK;
  bool hpd_known = true;
  int hpd_lookups = 0;
  // The BIOS callbacks are plain function pointers and cannot capture the fixture, so they reach
  // it through this pointer. It is set in SetUp before a callback can run and cleared in TearDown.
  static inline DcePanelEdp* self = nullptr;
  // Only its address is used, as a non-null dmub_srv. There is no service behind it, so code that
  // looked inside would read a lone int.
  int dmub_dummy = 0;

  void SetUp() override {
    DceBlockTest::SetUp();
    self = this;
    bios.funcs.transmitter_control = [](orv::dc_bios*, orv::bios_transmitter_control* c) {
      self->sent.push_back({"tx", c->action, *c, 0});
      return self->tx_result;
    };
    bios.funcs.enable_lvtma_control = [](orv::dc_bios*, orv::u8 action, orv::u8 inst) {
      self->sent.push_back({"lvtma", action, {}, inst});
      return orv::BP_RESULT_OK;
    };
    bios.funcs.get_hpd_info = [](orv::dc_bios*, orv::graphics_object_id, orv::bios_hpd_info* info) {
      ++self->hpd_lookups;
      info->hpd_int_gpio_uid = 5;
      // hpd_known selects between a found record and BP_RESULT_NORECORD, which is how a connector
      // without a hot-plug line is played. The lookup is counted in both cases.
      return self->hpd_known ? orv::BP_RESULT_OK : orv::BP_RESULT_NORECORD;
    };
    bios.funcs.get_gpio_pin_info = [](orv::dc_bios*, u32, orv::bios_gpio_pin_info* pin) {
      *pin = {};
      pin->offset = kHpdOffset;
      pin->mask = kHpdMask;
      return orv::BP_RESULT_OK;
    };
    ctx.dc_bios = &bios.base;
    ctx.dc = &dc;
    dc.ctx = &ctx;
    // Both the connector id and the object type have to say eDP connector, or the sequencing
    // functions return early.
    enc.connector = orv::dal_graphics_object_id_init(orv::CONNECTOR_ID_EDP, 1, orv::OBJECT_TYPE_CONNECTOR);
    enc.transmitter = orv::TRANSMITTER_UNIPHY_B;
    enc.hpd_source = orv::HPD_SOURCEID5;
    panel.base.funcs = &kFakePanelFuncs;
    panel.base.ctx = &ctx;
    // Nonzero on purpose of the LVTMA check: a command that carried a default instance of 0 would
    // be noticed.
    panel.base.inst = 1;
    link.ctx = &ctx;
    link.dc = &dc;
    link.link_enc = &enc;
    link.panel_cntl = &panel.base;
    link.local_sink = &sink;
    link.link_id = enc.connector;
  }
  void TearDown() override { self = nullptr; }

  // Both the service pointer and the debug option are needed before the LVTMA command is sent.
  void use_dmub_tables() {
    ctx.dmub_srv = reinterpret_cast<orv::dc_dmub_srv*>(&dmub_dummy);
    dc.debug.dmub_command_table = true;
  }
  // Runs fn on an OS thread; returns the board and the virtual ms it took.
  std::string timed(orvtest::CallRef<void()> fn, u64* took_ms) {
    // Both stamps are taken on the thread that runs fn, so starting the thread is not counted. The
    // division drops the fraction: 300.9 ms is reported as 300, which the lower bounds in the
    // tests must allow for.
    u64 t0 = 0, t1 = 0;
    const std::string board = on_board([&] {
      t0 = static_cast<u64>(orv::ktime_get_raw_ns());
      fn();
      t1 = static_cast<u64>(orv::ktime_get_raw_ns());
    });
    *took_ms = (t1 - t0) / 1000000;
    return board;
  }
  // Sets the power-off time stamp ms_ago (plus half a millisecond) before now.
  void powered_off_ago(u64 ms_ago) {
    machine.run_program([&] {
      // The extra half millisecond keeps the age away from a whole-millisecond edge. A stamp 200.5
      // ms old counts as 200 even if a few microseconds pass before the driver reads the clock, so
      // the remaining wait is a steady 500 - 200 = 300.
      link.edp_power_timestamps.edp_poweroff = static_cast<u64>(orv::ktime_get_raw_ns()) - ms_ago * 1000000 - 500000;
    });
  }
};

// The minimum off time is 500 ms plus the sink's extra T12, less the time since power-off. Without
// a power-off stamp the whole time is waited, because nothing is known about how long the panel
// has been off.
TEST_F(DcePanelEdp, power_on_waits_out_the_rest_of_the_minimum_off_time) {
  struct Case {
    const char* what;
    u64 off_ago_ms;   // 0: never powered off
    u32 extra_t12;
    u64 wait_ms;      // 0: no wait
  };
  // With 40 ms extra the limit is 540: 200 ms after power-off leaves 340 to wait, and 541 ms is
  // just past the limit, so there is no wait.
  const Case cases[] = {
      {"200 ms after power-off", 200, 0, 300},
      {"600 ms after power-off", 600, 0, 0},
      {"first power-on", 0, 0, 500},
      {"first power-on, extra T12", 0, 40, 540},
      {"200 ms after, extra T12", 200, 40, 340},
      {"just past T12 with extra", 541, 40, 0},
  };
  for (const Case& c : cases) {
    sent.clear();
    sink.edid_caps.panel_patch.extra_t12_ms = c.extra_t12;
    // A zero stamp means never. Clearing both also removes the power-on stamp of the previous
    // case, which the last check of the loop would otherwise find.
    link.edp_power_timestamps = {};
    if (c.off_ago_ms) powered_off_ago(c.off_ago_ms);
    panel.powered = false;
    u64 took = 0;
    const std::string board = timed([&] { orv::dce110_edp_power_control(&link, true); }, &took);
    if (c.wait_ms) {
      const std::string n = std::to_string(c.wait_ms);
      EXPECT_NE(board.find("dce110_edp_power_control: remaining_min_edp_poweroff_time_ms=" + n + ": begin wait.\n"),
                std::string::npos)
          << c.what << board;
      EXPECT_NE(board.find("remaining_min_edp_poweroff_time_ms=" + n + ": end wait.\n"), std::string::npos) << c.what;
      EXPECT_NE(board.find("dce110_edp_power_control: wait " + n + " ms to power on eDP.\n"), std::string::npos)
          << c.what;
      EXPECT_GE(took, c.wait_ms) << c.what;
      // A sleep may overshoot but not fall short, so the upper bound has 25 ms of slack and the
      // lower bound has none.
      EXPECT_LT(took, c.wait_ms + 25) << c.what;
    } else {
      EXPECT_NE(board.find("remaining_min_edp_poweroff_time_ms=0: no wait required.\n"), std::string::npos)
          << c.what << board;
      EXPECT_EQ(board.find("begin wait"), std::string::npos) << c.what;
      EXPECT_LT(took, 5u) << c.what;
    }
    EXPECT_NE(board.find("dce110_edp_power_control: BEGIN: Panel Power action: On\n"), std::string::npos) << c.what;
    EXPECT_NE(board.find("dce110_edp_power_control: END: Panel Power action: On bp_result=0\n"), std::string::npos)
        << c.what;
    ASSERT_EQ(sent.size(), 1u) << c.what;
    // Action 12 powers the panel on and 13 powers it off. The backlight uses 3 for on and 2 for
    // off.
    EXPECT_EQ(sent[0].action, 12u) << c.what;
    EXPECT_NE(link.edp_power_timestamps.edp_poweron, 0u) << c.what;
  }
}

TEST_F(DcePanelEdp, power_commands_carry_the_encoder_and_stamp_the_time_after_the_command) {
  for (bool up : {true, false}) {
    sent.clear();
    link.edp_power_timestamps = {};
    // One second is beyond the 500 ms minimum, so the power-on half of the loop does not wait.
    powered_off_ago(1000);
    const u64 before_off = link.edp_power_timestamps.edp_poweroff;
    // The panel has to be in the opposite state, or the call is skipped and nothing is sent.
    panel.powered = !up;
    u64 before = 0;
    machine.run_program([&] {
      before = static_cast<u64>(orv::ktime_get_raw_ns());
      orv::dce110_edp_power_control(&link, up);
    });
    ASSERT_EQ(sent.size(), 1u);
    const orv::bios_transmitter_control& c = sent[0].cntl;
    EXPECT_EQ(c.action, up ? 12u : 13u);
    EXPECT_EQ(c.transmitter, static_cast<u32>(orv::TRANSMITTER_UNIPHY_B));
    EXPECT_EQ(c.lanes_number, 4u);
    // Power commands leave the signal at 0, unlike backlight commands, which name the eDP signal.
    EXPECT_EQ(c.signal, 0u);
    EXPECT_EQ(c.hpd_sel, static_cast<u32>(orv::HPD_SOURCEID5));
    EXPECT_EQ(c.connector_obj_id.id, orv::CONNECTOR_ID_EDP);
    EXPECT_EQ(c.connector_obj_id.type, static_cast<u32>(orv::OBJECT_TYPE_CONNECTOR));
    EXPECT_EQ(c.coherent, 0);
    const u64 stamped = up ? link.edp_power_timestamps.edp_poweron : link.edp_power_timestamps.edp_poweroff;
    // For power-off the stamp was already nonzero from powered_off_ago, so only a comparison with
    // the clock shows that it was written again.
    EXPECT_GT(stamped, before);
    // Each direction writes its own stamp only. If power-on touched the power-off stamp, the off
    // time measured from it would be wrong.
    if (up) EXPECT_EQ(link.edp_power_timestamps.edp_poweroff, before_off);
    else EXPECT_EQ(link.edp_power_timestamps.edp_poweron, 0u);
  }
}

TEST_F(DcePanelEdp, the_state_the_panel_is_in_is_skipped_without_a_command) {
  for (bool up : {true, false}) {
    sent.clear();
    // The same state as the one asked for, which is what triggers the skip.
    panel.powered = up;
    const std::string board = on_board([&] { orv::dce110_edp_power_control(&link, up); });
    EXPECT_NE(board.find(std::string("dce110_edp_power_control: Skipping Panel Power action: ") + (up ? "On" : "Off") +
                         "\n"),
              std::string::npos)
        << board;
    EXPECT_TRUE(sent.empty());
  }
  // Without a panel control object nothing is sent either.
  link.panel_cntl = nullptr;
  machine.run_program([&] { orv::dce110_edp_power_control(&link, true); });
  EXPECT_TRUE(sent.empty());
}

// A command that fails is reported as an error but still sets the power-off stamp, so a later
// power-on measures its off time from the attempt.
TEST_F(DcePanelEdp, a_failed_power_command_is_logged_and_still_stamped) {
  tx_result = orv::BP_RESULT_FAILURE;
  panel.powered = true;
  const std::string board = on_board([&] { orv::dce110_edp_power_control(&link, false); });
  EXPECT_NE(board.find("dce110_edp_power_control: Panel Power bp_result: 5\n"), std::string::npos) << board;
  EXPECT_NE(board.find("*ERROR*"), std::string::npos) << board;
  EXPECT_NE(link.edp_power_timestamps.edp_poweroff, 0u);

  // Without a video BIOS the command fails the same way.
  ctx.dc_bios = nullptr;
  // The first half has already set the stamp. Without this reset the last check would pass whether
  // or not the second call wrote it.
  link.edp_power_timestamps.edp_poweroff = 0;
  const std::string none = on_board([&] { orv::dce110_edp_power_control(&link, false); });
  EXPECT_NE(none.find("dce110_edp_power_control: Panel Power bp_result: 5\n"), std::string::npos) << none;
  EXPECT_NE(link.edp_power_timestamps.edp_poweroff, 0u);
}

// The LVTMA command is sent in addition to the transmitter command, ahead of it and with the same
// action number. Either condition alone, the service or the option, leaves only the transmitter
// command.
TEST_F(DcePanelEdp, dmub_command_tables_get_the_lvtma_command_first_with_the_panel_instance) {
  struct Case {
    bool dmub, option;
    bool want_lvtma;
  };
  const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const Case& c : cases) {
    ctx.dmub_srv = c.dmub ? reinterpret_cast<orv::dc_dmub_srv*>(&dmub_dummy) : nullptr;
    dc.debug.dmub_command_table = c.option;
    // Each step first puts the fake panel in the state opposite to the request, so the
    // already-done shortcut does not swallow the command.
    struct Step {
      std::function<void()> run;
      u32 action;
    };
    const Step steps[] = {
        {[&] { panel.powered = true; orv::dce110_edp_power_control(&link, false); }, 13},
        {[&] { panel.powered = false; orv::dce110_edp_power_control(&link, true); }, 12},
        {[&] { panel.backlight = false; orv::dce110_edp_backlight_control(&link, true); }, 3},
        {[&] { panel.backlight = true; orv::dce110_edp_backlight_control(&link, false); }, 2},
    };
    for (const Step& s : steps) {
      sent.clear();
      // Set before every step because the power-off step stamps the current time, and the power-on
      // after it would then wait. It is 1 and not 0 because 0 counts as never powered off and
      // costs the full 500 ms.
      link.edp_power_timestamps.edp_poweroff = 1;   // long ago
      machine.run_program(s.run);
      ASSERT_EQ(sent.size(), c.want_lvtma ? 2u : 1u) << s.action;
      if (c.want_lvtma) {
        EXPECT_EQ(sent[0].what, "lvtma");
        EXPECT_EQ(sent[0].action, s.action);
        // Matches panel.base.inst from SetUp, so the instance comes from the panel control object.
        EXPECT_EQ(sent[0].inst, 1u);
      }
      EXPECT_EQ(sent.back().what, "tx");
      EXPECT_EQ(sent.back().action, s.action);
    }
  }
  // A BIOS parser without the LVTMA command sends the transmitter command alone.
  use_dmub_tables();
  // The parser's table may leave this entry null, so the driver has to test the pointer before
  // calling it, even with both DMUB conditions met.
  bios.funcs.enable_lvtma_control = nullptr;
  sent.clear();
  panel.backlight = false;
  machine.run_program([&] { orv::dce110_edp_backlight_control(&link, true); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].what, "tx");
}

TEST_F(DcePanelEdp, a_link_that_is_not_edp_is_left_alone_by_every_operation) {
  struct Op {
    const char* name;
    void (*run)(orv::dc_link*);
  };
  const Op ops[] = {
      {"dce110_edp_power_control", [](orv::dc_link* l) { orv::dce110_edp_power_control(l, true); }},
      {"dce110_edp_wait_for_hpd_ready", [](orv::dc_link* l) { orv::dce110_edp_wait_for_hpd_ready(l, true); }},
      {"dce110_edp_backlight_control", [](orv::dc_link* l) { orv::dce110_edp_backlight_control(l, true); }},
      {"dce110_edp_wait_for_T12", [](orv::dc_link* l) { orv::dce110_edp_wait_for_T12(l); }},
  };
  // The first object has the wrong connector id, the second the right id but the wrong object
  // type. A check of just one of the two would let one of them through.
  const orv::graphics_object_id others[] = {
      orv::dal_graphics_object_id_init(orv::CONNECTOR_ID_LVDS, 1, orv::OBJECT_TYPE_CONNECTOR),
      orv::dal_graphics_object_id_init(orv::CONNECTOR_ID_EDP, 1, orv::OBJECT_TYPE_CONNECTOR + 1),
  };
  link.edp_power_timestamps.edp_poweroff = 1;
  for (const orv::graphics_object_id& other : others) {
    // Only the encoder's connector changes while link.link_id still says eDP, so the functions
    // must judge by the encoder.
    enc.connector = other;
    for (const Op& op : ops) {
      sent.clear();
      hpd_lookups = 0;
      u64 took = 0;
      const std::string board = timed([&] { op.run(&link); }, &took);
      // The refusal is logged under the name of the function that was called, and otherwise has no
      // effect: no command, no hot-plug lookup and no wait.
      EXPECT_NE(board.find(std::string(op.name) + "():"), std::string::npos) << op.name << board;
      EXPECT_TRUE(sent.empty()) << op.name;
      EXPECT_EQ(hpd_lookups, 0) << op.name;
      EXPECT_LT(took, 5u) << op.name;
    }
  }
  // No link encoder at all.
  link.link_enc = nullptr;
  for (const Op& op : ops) {
    const std::string board = on_board([&] { op.run(&link); });
    EXPECT_NE(board.find(std::string(op.name) + "():"), std::string::npos) << op.name;
  }
}

// The shortcut trusts the panel's PWM state, which says nothing about a backlight driven over AUX.
// Capability bits 0x01, 0x02 and 0x10 therefore force the command even if the state seems to
// match, while 0x0C does not.
TEST_F(DcePanelEdp, backlight_is_switched_unless_the_pwm_already_shows_it) {
  struct Case {
    const char* what;
    orv::u8 ext_caps;
    bool has_panel, backlight_on, enable;
    bool want_command;
  };
  const Case cases[] = {
      {"already on", 0, true, true, true, false},
      {"already off", 0, true, false, false, false},
      {"off to on", 0, true, false, true, true},
      {"on to off", 0, true, true, false, true},
      {"AUX SDR backlight, already on", 0x01, true, true, true, true},
      {"AUX HDR backlight, already off", 0x02, true, false, false, true},
      {"panel type bit, already on", 0x10, true, true, true, true},
      {"other capability bits keep the shortcut", 0x0C, true, true, true, false},
      {"no panel control", 0, false, true, true, true},
  };
  for (const Case& c : cases) {
    sent.clear();
    link.dpcd_sink_ext_caps = c.ext_caps;
    // Here a null panel control means the state cannot be checked, so the command is sent anyway.
    // Power control does the reverse and sends nothing.
    link.panel_cntl = c.has_panel ? &panel.base : nullptr;
    panel.backlight = c.backlight_on;
    const std::string board = on_board([&] { orv::dce110_edp_backlight_control(&link, c.enable); });
    if (!c.want_command) {
      EXPECT_NE(board.find("dce110_edp_backlight_control: panel already powered up/off. Do nothing.\n"),
                std::string::npos)
          << c.what << board;
      EXPECT_TRUE(sent.empty()) << c.what;
      continue;
    }
    EXPECT_NE(board.find(std::string("dce110_edp_backlight_control: backlight action: ") + (c.enable ? "On" : "Off") +
                         "\n"),
              std::string::npos)
        << c.what << board;
    ASSERT_EQ(sent.size(), 1u) << c.what;
    EXPECT_EQ(sent[0].action, c.enable ? 3u : 2u) << c.what;
    EXPECT_EQ(sent[0].cntl.signal, static_cast<u32>(orv::SIGNAL_TYPE_EDP)) << c.what;
    EXPECT_EQ(sent[0].cntl.lanes_number, 4u) << c.what;
    EXPECT_EQ(sent[0].cntl.transmitter, static_cast<u32>(orv::TRANSMITTER_UNIPHY_B)) << c.what;
    EXPECT_EQ(sent[0].cntl.hpd_sel, static_cast<u32>(orv::HPD_SOURCEID5)) << c.what;
  }
}

// The waits add up. The panel type bit 0x10 costs 100 ms when switching on and 150 ms when
// switching off, and the sink's own delay comes on top: 150 + 50 = 200 in the last row.
TEST_F(DcePanelEdp, backlight_waits_for_the_receiver_and_the_panel_type) {
  struct Case {
    const char* what;
    bool enable;
    orv::u8 ext_caps;
    u32 extra_t7, extra_bl_off;
    bool no_power_seq;
    u64 min_ms, max_ms;
    const char* skipped;   // the skip line expected, or null
  };
  const Case cases[] = {
      {"on, plain", true, 0, 0, 0, false, 0, 5, nullptr},
      {"on, extra T7", true, 0, 30, 0, false, 30, 45, nullptr},
      {"on, extra T7 skipped", true, 0, 30, 0, true, 0, 5, "edp_receiver_ready_T7 skipped\n"},
      {"on, panel type", true, 0x10, 0, 0, false, 100, 115, nullptr},
      {"off, plain", false, 0, 0, 0, false, 0, 5, nullptr},
      {"off, extra backlight-off delay", false, 0, 0, 50, false, 50, 65, nullptr},
      {"off, delay skipped", false, 0, 0, 50, true, 0, 5, "edp_receiver_ready_T9 skipped\n"},
      {"off, panel type", false, 0x10, 0, 0, false, 150, 165, nullptr},
      {"off, panel type and delay", false, 0x10, 0, 50, false, 200, 220, nullptr},
  };
  for (const Case& c : cases) {
    sent.clear();
    link.dpcd_sink_ext_caps = c.ext_caps;
    // Opposite to the request, so that the plain rows reach the waits and the command and do not
    // end in the shortcut.
    panel.backlight = !c.enable;
    sink.edid_caps.panel_patch.extra_t7_ms = c.extra_t7;
    sink.edid_caps.panel_patch.extra_delay_backlight_off = c.extra_bl_off;
    // Turning power sequencing off drops the T7 and T9 waits with a log line each, but the
    // backlight command itself is still sent.
    dc.config.edp_no_power_sequencing = c.no_power_seq;
    u64 took = 0;
    const std::string board = timed([&] { orv::dce110_edp_backlight_control(&link, c.enable); }, &took);
    EXPECT_GE(took, c.min_ms) << c.what;
    EXPECT_LT(took, c.max_ms) << c.what;
    if (c.skipped)
      EXPECT_NE(board.find(c.skipped), std::string::npos) << c.what << board;
    else
      EXPECT_EQ(board.find("skipped"), std::string::npos) << c.what << board;
    EXPECT_EQ(sent.size(), 1u) << c.what;
  }
}

// Uses the same limit as power-on, 500 ms plus the extra T12, but a panel without a power-off
// stamp is not waited for here, whereas dce110_edp_power_control waits the full time. A panel that
// is on has no off time to wait out.
TEST_F(DcePanelEdp, t12_wait_sleeps_only_the_rest_of_the_off_time_of_a_panel_that_is_off) {
  struct Case {
    const char* what;
    bool has_panel, powered;
    u64 off_ago_ms;  // 0: never
    u32 extra_t12;
    u64 min_ms, max_ms;
  };
  // With 100 ms extra the limit is 600, so 200 ms after power-off leaves about 400. The bounds
  // start at 299 and 399 to allow for the half millisecond in the stamp and for rounding down.
  const Case cases[] = {
      {"200 ms after power-off", true, false, 200, 0, 299, 320},
      {"with extra T12", true, false, 200, 100, 399, 420},
      {"past T12", true, false, 700, 0, 0, 5},
      {"never powered off", true, false, 0, 0, 0, 5},
      {"panel on", true, true, 200, 0, 0, 5},
      {"no panel control", false, false, 200, 0, 0, 5},
  };
  for (const Case& c : cases) {
    link.panel_cntl = c.has_panel ? &panel.base : nullptr;
    panel.powered = c.powered;
    sink.edid_caps.panel_patch.extra_t12_ms = c.extra_t12;
    link.edp_power_timestamps = {};
    if (c.off_ago_ms) powered_off_ago(c.off_ago_ms);
    u64 took = 0;
    timed([&] { orv::dce110_edp_wait_for_T12(&link); }, &took);
    EXPECT_GE(took, c.min_ms) << c.what;
    EXPECT_LT(took, c.max_ms) << c.what;
  }
  // Without a local sink there is no extra T12.
  link.panel_cntl = &panel.base;
  // The extra T12 is read through the local sink, so a null pointer has to be tolerated and the
  // plain 500 ms limit used: 500 - 200 leaves 300.
  link.local_sink = nullptr;
  powered_off_ago(200);
  u64 took = 0;
  timed([&] { orv::dce110_edp_wait_for_T12(&link); }, &took);
  EXPECT_GE(took, 299u);
  EXPECT_LT(took, 320u);
}

// Adds a real GPIO service on top of the fake BIOS, so the hot-plug wait looks up its pin through
// the BIOS callbacks and reads the line from the simulated status register.
class DcePanelEdpHpd : public DcePanelEdp {
 protected:
  orv::gpio_service* service = nullptr;
  void SetUp() override {
    DcePanelEdp::SetUp();
    machine.run_program([&] { service = orv::dal_gpio_service_create(orv::DCE_VERSION_11_0, 0, &ctx); });
    ASSERT_NE(service, nullptr);
    ctx.gpio_service = service;
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the service goes first, while self still points to the
    // fixture for any BIOS callback.
    machine.run_program([&] { orv::dal_gpio_service_destroy(&service); });
    DcePanelEdp::TearDown();
  }
};

// On power-up the function looks up the pin, sleeps the sink's extra T3, then polls the line until
// it is high or 300 ms have passed. Power-down returns before the lookup.
TEST_F(DcePanelEdpHpd, waits_for_the_hot_plug_line_up_to_300_ms) {
  struct Case {
    const char* what;
    bool power_up, known, sensed;
    u32 extra_t3;
    u64 min_ms, max_ms;
    bool timed_out;
    int lookups;
  };
  const Case cases[] = {
      {"line already high", true, true, true, 0, 0, 5, false, 1},
      {"line high, extra T3", true, true, true, 60, 60, 75, false, 1},
      {"line never rises", true, true, false, 0, 300, 340, true, 1},
      {"power down", false, true, false, 0, 0, 5, false, 0},
      {"no hot-plug line", true, false, false, 0, 0, 5, false, 1},
  };
  for (const Case& c : cases) {
    hpd_known = c.known;
    hpd_lookups = 0;
    // Sets the line before the call and leaves it so throughout. A case with it low can therefore
    // end only through the timeout.
    poke(kHpdStatus, c.sensed ? kHpdSense : 0);
    sink.edid_caps.panel_patch.extra_t3_ms = c.extra_t3;
    u64 took = 0;
    const std::string board = timed([&] { orv::dce110_edp_wait_for_hpd_ready(&link, c.power_up); }, &took);
    EXPECT_GE(took, c.min_ms) << c.what;
    EXPECT_LT(took, c.max_ms) << c.what;
    // Compares two booleans, so the timeout line must be present in the one case that times out
    // and absent in the others.
    EXPECT_EQ(board.find("dce110_edp_wait_for_hpd_ready: wait timed out!\n") != std::string::npos, c.timed_out)
        << c.what << board;
    EXPECT_EQ(hpd_lookups, c.lookups) << c.what;
    // Without a BIOS record for the pin the function logs under its own name and returns at once;
    // it must not poll for the 300 ms.
    if (!c.known) EXPECT_NE(board.find("dce110_edp_wait_for_hpd_ready():"), std::string::npos) << c.what;
  }
  // Without a local sink there is no extra T3.
  link.local_sink = nullptr;
  hpd_known = true;
  poke(kHpdStatus, kHpdSense);
  u64 took = 0;
  timed([&] { orv::dce110_edp_wait_for_hpd_ready(&link, true); }, &took);
  EXPECT_LT(took, 5u);
}

}  // namespace dceedp
