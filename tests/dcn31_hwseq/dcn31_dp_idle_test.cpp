// DCN 3.1 sequencer against a DP sink on the AUX rig (receivers the BIOS
// left on at boot) and against the DMCUB model (the idle-state commands).
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_hwseq.h"
#include "tests/dc/dcn10_hwseq_init_rig.h"
#include "tests/dc/ddc_aux_rig.h"
#include "tests/dc/dce_dmub_rig.h"

namespace dcn31dp {
namespace {

using namespace orv;
using dcn10seq::Board;
using dcn10seq::Events;
using dcn10seq::only;

// Joins the AUX rig, which supplies a link with a modelled sink, to the sequencer board, which
// logs block calls as text. Link 1 is wired to link encoder 1 and front end B, so a blank shows up
// in the log as stream encoder 1.
class Dcn31InitDp : public ddcaux::DdcAuxTest {
 protected:
  std::vector<std::string> events;
  Board b;

  void SetUp() override {
    DdcAuxTest::SetUp();
    dcn10seq::g_events = &events;
    // Copied before attach() is handed the pool, so that num_ddc of the AUX rig can be carried
    // over into the board's own capabilities on the next lines.
    const resource_caps aux_caps = *pool.res_cap;
    b.attach(dc.get(), &pool, &ctx);
    b.caps.num_ddc = aux_caps.num_ddc;
    b.fake_private_slots();
    link.link_enc = &b.les[1].base;
    link.link_index = 1;
    link.connector_signal = SIGNAL_TYPE_DISPLAY_PORT;
    dc->links[1] = &link;
    b.les[1].fe = ENGINE_ID_DIGB;  // stream encoder 1
    dc->config.power_down_display_on_boot = true;
  }
  void TearDown() override {
    // The global log pointer refers to a member of this fixture and must be cleared before the
    // fixture goes away, or later events would be written to a dead vector.
    dcn10seq::g_events = nullptr;
    DdcAuxTest::TearDown();
  }
};

TEST_F(Dcn31InitDp, a_receiver_left_in_d0_is_blanked_and_powered_down_before_the_gating_plane) {
  // DPCD address 0x600 is the sink's power state register: 1 is D0, awake, and 2 is D3, powered
  // down.
  sink.dpcd[0x600] = 1;
  machine.run_program([&] { dcn31_init_hw(dc.get()); });
  EXPECT_EQ(only(events, "se"), Events{"se1:dp_blank"});
  EXPECT_EQ(sink.dpcd[0x600], 2);  // D3
  // Stream encoder and sequencer events share one log, so their positions in it give the order of
  // the calls.
  const auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  EXPECT_LT(at("se1:dp_blank"), at("hws:gating_plane:1"));
}

TEST_F(Dcn31InitDp, a_sleeping_receiver_or_an_unknown_front_end_is_left_alone) {
  sink.dpcd[0x600] = 2;
  machine.run_program([&] { dcn31_init_hw(dc.get()); });
  EXPECT_TRUE(only(events, "se").empty());
  EXPECT_EQ(sink.dpcd[0x600], 2);

  events.clear();
  sink.dpcd[0x600] = 1;
  // The receiver is awake this time, but no stream encoder can be matched to the link. Init must
  // then skip both the blank and the power-down, so 0x600 keeps 1.
  b.les[1].fe = ENGINE_ID_UNKNOWN;
  machine.run_program([&] { dcn31_init_hw(dc.get()); });
  EXPECT_TRUE(only(events, "se").empty());
  EXPECT_EQ(sink.dpcd[0x600], 1);
}

TEST_F(Dcn31InitDp, only_displayport_connectors_are_asked_for_their_power_state) {
  sink.dpcd[0x600] = 1;
  link.connector_signal = SIGNAL_TYPE_HDMI_TYPE_A;
  sink.trace.clear();
  machine.run_program([&] { dcn31_init_hw(dc.get()); });
  // An empty trace means no AUX traffic at all, so the power state was not even read.
  EXPECT_TRUE(sink.trace.empty());
  EXPECT_TRUE(only(events, "se").empty());
}

TEST_F(Dcn31InitDp, a_dp_link_without_an_encoder_blanks_nothing_but_powers_the_receiver_down) {
  sink.dpcd[0x600] = 1;
  // Unlike an unknown front end, a missing encoder skips only the blank: 0x600 still goes from 1
  // to 2.
  link.link_enc = nullptr;
  machine.run_program([&] { dcn31_init_hw(dc.get()); });
  EXPECT_TRUE(only(events, "se").empty());
  EXPECT_EQ(sink.dpcd[0x600], 2);
}

TEST_F(Dcn31InitDp, without_boot_power_down_the_sink_is_not_touched) {
  dc->config.power_down_display_on_boot = false;
  sink.dpcd[0x600] = 1;
  sink.trace.clear();
  machine.run_program([&] { dcn31_init_hw(dc.get()); });
  EXPECT_TRUE(sink.trace.empty());
  EXPECT_EQ(sink.dpcd[0x600], 1);
}

// --- idle state ---------------------------------------------------------------

using Cmd = std::vector<uint8_t>;

class Dcn31Idle : public dcedmub::DceDmubTest {
 protected:
  // Builds the expected 64-byte command: 0x48 in byte 0, the sub-type in byte 1 and zeros
  // elsewhere. Whole commands are compared, so a stray byte in the rest also fails the test.
  static Cmd idle(u8 sub) {
    Cmd c(64, 0);
    c[0] = 0x48;
    c[1] = sub;
    return c;
  }
};

TEST_F(Dcn31Idle, save_init_sends_sub_type_1_and_restore_only_when_the_firmware_asks) {
  machine.run_program([&] { dcn31_idle_state_save_init(&core); });
  EXPECT_EQ(fresh(), std::vector<Cmd>{idle(1)});

  machine.run_program([&] { dcn31_idle_state_restore(&core); });
  EXPECT_TRUE(fresh().empty());

  machine.run_program([&] {
    // The same restore call sent nothing before this write and sends sub-type 0 after it. The
    // firmware's wish is thus read from scratch register 0 at the time of the call, not remembered
    // from setup.
    rig.model->set_reg(dmubrig::h::scratch(0), 0x3 | 0x8);
    dcn31_idle_state_restore(&core);
  });
  EXPECT_EQ(fresh(), std::vector<Cmd>{idle(0)});
}

}  // namespace
}  // namespace dcn31dp
