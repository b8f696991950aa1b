// The link's small services: the hot-plug state and debounce filter, resume,
// the hot-plug enable forwarding, the link capability and preferred
// settings, the drive settings by link table, the eDP T12 wait and the
// hot-plug pin look-up.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "tests/dc/dc_link_obj_rig.h"

namespace dclinkobj {
namespace {

// The low bits hold the connect delay and the bits from 20 up the disconnect delay, both in steps
// of 10 ms: 50 | 10 << 20 is 0x00A00032. On the same scale, the 8 expected for DisplayPort below
// means 80 ms connect and no disconnect delay.
constexpr u32 kHdmiFilter = 50 | 10u << 20;  // 500 ms connect, 100 ms disconnect

// The sense bit is flipped between reads of one link, so a state remembered from creation would
// fail at least one round.
TEST_F(DcLinkObjTest, DcLinkObj_hpd_state_reads_the_pin_and_frees_it_again) {
  g_board.conns = {Conn{.id = 12, .hpd_line = 2}};
  dc_link* link = create(0);
  ASSERT_NE(link, nullptr);
  for (bool high : {true, false, true}) {
    set_hpd_sense(2, high);
    // Starts as the wrong answer, so the check also fails if the lambda was not run.
    bool state = !high;
    run([&] { state = dc_link_get_hpd_state(link); });
    EXPECT_EQ(state, high);
  }
  // The pin is free after the reads: the filter can still be programmed
  // through a second handle of it.
  poke(rg::mmDC_HPD1_TOGGLE_FILT_CNTL + 16, kFilterSentinel);
  run([&] { dc_link_enable_hpd_filter(link, true); });
  EXPECT_EQ(hpd_filter(2), kHdmiFilter);
  destroy(link);
}

// With hpd_line -1 the BIOS fake answers BP_RESULT_NORECORD, so the link has no pin to read. Both
// values of hpd_status are tried, because a constant answer would pass with just one.
TEST_F(DcLinkObjTest, DcLinkObj_hpd_state_without_a_pin_is_the_stored_status) {
  g_board.conns = {Conn{.id = 19, .hpd_line = -1}};
  dc_link* link = create(0);
  ASSERT_NE(link, nullptr);
  // Precondition of the loop: with a pin, the state would come from the sense register instead of
  // hpd_status.
  ASSERT_EQ(link->hpd_gpio, nullptr);
  for (bool status : {true, false}) {
    link->hpd_status = status;
    bool state = !status;
    run([&] { state = dc_link_get_hpd_state(link); });
    EXPECT_EQ(state, status);
  }
  destroy(link);
}

// The steps build on each other: the disable flag and the register value left by one step are the
// starting point of the next.
TEST_F(DcLinkObjTest, DcLinkObj_filter_switch_and_resume) {
  g_board.conns = {Conn{.id = 12, .hpd_line = 1}};
  dc_link* link = create(0);
  ASSERT_NE(link, nullptr);
  // Creation has already programmed the filter, so the 0 seen after switching it off is a real
  // change.
  ASSERT_EQ(hpd_filter(1), kHdmiFilter);

  // Off: both delays 0 and the flag set; resume then leaves the pin alone.
  run([&] { dc_link_enable_hpd_filter(link, false); });
  EXPECT_TRUE(link->is_hpd_filter_disabled);
  EXPECT_EQ(hpd_filter(1), 0u);
  // A resume that ignored the flag would bring 0x00A00032 back here.
  run([&] { core_link_resume(link); });
  EXPECT_EQ(hpd_filter(1), 0u);

  // On again: the signal's delays, and resume reprograms them.
  run([&] { dc_link_enable_hpd_filter(link, true); });
  EXPECT_FALSE(link->is_hpd_filter_disabled);
  EXPECT_EQ(hpd_filter(1), kHdmiFilter);
  // Stands for a register that lost its setting. The sentinel differs from both 0 and the HDMI
  // value, so just a fresh write by resume can satisfy the next check.
  poke(rg::mmDC_HPD1_TOGGLE_FILT_CNTL + 8, kFilterSentinel);
  run([&] { core_link_resume(link); });
  EXPECT_EQ(hpd_filter(1), kHdmiFilter);

  // A virtual signal is never reprogrammed on resume.
  link->connector_signal = SIGNAL_TYPE_VIRTUAL;
  poke(rg::mmDC_HPD1_TOGGLE_FILT_CNTL + 8, kFilterSentinel);
  // The filter is enabled at this point, so it is the signal alone that keeps resume away from the
  // register.
  run([&] { core_link_resume(link); });
  EXPECT_EQ(hpd_filter(1), kFilterSentinel);
  link->connector_signal = SIGNAL_TYPE_HDMI_TYPE_A;
  destroy(link);
}

// One link is reused and its signal overwritten per case. DVI and HDMI share one filter value,
// DisplayPort and MST another; for the remaining signals the call returns false and must not
// write.
TEST_F(DcLinkObjTest, DcLinkObj_filter_program_result_by_signal) {
  g_board.conns = {Conn{.id = 19, .hpd_line = 0}};
  dc_link* link = create(0);
  ASSERT_NE(link, nullptr);
  struct {
    signal_type signal;
    bool programmed;
    // Expected register value; the sentinel means untouched, which a check for 0 could not tell
    // from a cleared filter.
    u32 filter;
  } cases[] = {
      {SIGNAL_TYPE_DVI_SINGLE_LINK, true, kHdmiFilter}, {SIGNAL_TYPE_DVI_DUAL_LINK, true, kHdmiFilter},
      {SIGNAL_TYPE_HDMI_TYPE_A, true, kHdmiFilter},     {SIGNAL_TYPE_DISPLAY_PORT, true, 8},
      {SIGNAL_TYPE_DISPLAY_PORT_MST, true, 8},          {SIGNAL_TYPE_EDP, false, kFilterSentinel},
      {SIGNAL_TYPE_LVDS, false, kFilterSentinel},       {SIGNAL_TYPE_VIRTUAL, false, kFilterSentinel},
      {SIGNAL_TYPE_RGB, false, kFilterSentinel},
  };
  for (const auto& c : cases) {
    link->connector_signal = c.signal;
    // Set again in each round, or the value written for one DVI case would satisfy the next even
    // if nothing was programmed.
    poke(rg::mmDC_HPD1_TOGGLE_FILT_CNTL, kFilterSentinel);
    bool ok = !c.programmed;
    run([&] { ok = program_hpd_filter(link); });
    EXPECT_EQ(ok, c.programmed) << c.signal;
    EXPECT_EQ(hpd_filter(0), c.filter) << c.signal;
  }
  // Without a hot-plug record there is no pin to program.
  link->connector_signal = SIGNAL_TYPE_DISPLAY_PORT;
  // The link was built with a pin, so a false result now shows that the call looks the pin up in
  // the BIOS again and does not rely on what creation found.
  g_board.conns[0].hpd_line = -1;
  bool ok = true;
  run([&] { ok = program_hpd_filter(link); });
  EXPECT_FALSE(ok);
  // The record comes back so that the link is destroyed on the same board it was built on.
  g_board.conns[0].hpd_line = 0;
  destroy(link);
}

TEST_F(DcLinkObjTest, DcLinkObj_hpd_pin_query_failure_warns_unless_no_record) {
  // A pin record that the parser cannot read is a broken table (one-shot
  // warning); a missing record is a board without the pin.
  struct {
    bios_parser_result result;
    bool warns;
  } cases[] = {{BP_RESULT_NORECORD, false}, {BP_RESULT_BADBIOSTABLE, true}};
  for (const auto& c : cases) {
    g_board.conns = {Conn{.id = 12, .hpd_line = 3, .pin_result = c.result}};
    // A non-null marker, so the null check below proves that get_hpd_gpio returned null and not
    // that the variable was left alone.
    gpio* pin = reinterpret_cast<gpio*>(1);
    const std::string board = on_board([&] {
      pin = get_hpd_gpio(&bios, dal_graphics_object_id_init(12, 1, OBJECT_TYPE_CONNECTOR), ctx.gpio_service);
    });
    EXPECT_EQ(pin, nullptr);
    EXPECT_EQ(board.find("WARNING: at") != std::string::npos, c.warns) << board;
  }
  // A link on such a connector is built without a pin and interrupt source.
  dc_link* link = create(0);
  // The board still holds the connector of the last case, so this link meets the
  // BP_RESULT_BADBIOSTABLE answer.
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->hpd_gpio, nullptr);
  EXPECT_EQ(u32(link->irq_source_hpd), 0u);
  // The encoder fake records its init data even before deciding to fail, and SetUp empties the
  // list, so entry 0 belongs to this link.
  EXPECT_EQ(u32(g_pool.enc_inits[0].hpd_source), 7u);
  destroy(link);
}

TEST_F(DcLinkObjTest, DcLinkObj_hpd_pin_needs_both_parser_queries) {
  g_board.conns = {Conn{.id = 12, .hpd_line = 3}};
  const graphics_object_id id = dal_graphics_object_id_init(12, 1, OBJECT_TYPE_CONNECTOR);
  // Copies of the constant table, each about to lose one query, so that either missing hook is
  // tested with the other still present.
  dc_vbios_funcs no_hpd = kLinkBiosFuncs, no_pin = kLinkBiosFuncs;
  no_hpd.get_hpd_info = nullptr;
  no_pin.get_gpio_pin_info = nullptr;
  for (const dc_vbios_funcs* f : {&no_hpd, &no_pin}) {
    bios.funcs = f;
    gpio* pin = reinterpret_cast<gpio*>(1);
    run([&] { pin = get_hpd_gpio(&bios, id, ctx.gpio_service); });
    EXPECT_EQ(pin, nullptr);
  }
  // The full table must be back before the good call below, and bios must not keep pointing at
  // these local copies after the test.
  bios.funcs = &kLinkBiosFuncs;
  gpio* pin = nullptr;
  run([&] {
    EXPECT_EQ(get_hpd_gpio(&bios, id, nullptr), nullptr);
    EXPECT_EQ(get_hpd_gpio(nullptr, id, ctx.gpio_service), nullptr);
    // The control for the null results above: same connector, with parser, queries and service all
    // present.
    pin = get_hpd_gpio(&bios, id, ctx.gpio_service);
  });
  ASSERT_NE(pin, nullptr);
  // The caller owns the handle that get_hpd_gpio returns and has to give it back.
  run([&] { dal_gpio_destroy_irq(&pin); });
}

TEST_F(DcLinkObjTest, DcLinkObj_hpd_enable_and_disable_reach_the_encoder) {
  g_board.conns = {Conn{.id = 19}};
  dc_link* link = create(0);
  ASSERT_NE(link, nullptr);
  // Two enables against one disable: unequal counts tell the two hooks apart and show that a
  // repeated enable is forwarded too.
  run([&] {
    dc_link_enable_hpd(link);
    dc_link_enable_hpd(link);
    dc_link_disable_hpd(link);
  });
  EXPECT_EQ(g_pool.hpd_enables, 2);
  EXPECT_EQ(g_pool.hpd_disables, 1);
  destroy(link);
}

// The choice is all or nothing: four lanes with an unknown rate give the whole verified setting,
// not four lanes at the verified rate.
TEST_F(DcLinkObjTest, DcLinkObj_link_cap_is_preferred_only_when_lanes_and_rate_are_set) {
  dc_link l{};
  l.verified_link_cap = {.lane_count = LANE_COUNT_TWO, .link_rate = LINK_RATE_HIGH};
  struct {
    dc_lane_count lanes;
    dc_link_rate rate;
    bool preferred;
  } cases[] = {
      {LANE_COUNT_FOUR, LINK_RATE_HIGH2, true},
      {LANE_COUNT_FOUR, LINK_RATE_UNKNOWN, false},
      {LANE_COUNT_UNKNOWN, LINK_RATE_HIGH2, false},
      {LANE_COUNT_UNKNOWN, LINK_RATE_UNKNOWN, false},
  };
  for (const auto& c : cases) {
    l.preferred_link_setting = {.lane_count = c.lanes, .link_rate = c.rate};
    // Addresses are compared, so the result must point into the link itself; a caller sees later
    // changes of the setting through it.
    EXPECT_EQ(dc_link_get_link_cap(&l), c.preferred ? &l.preferred_link_setting : &l.verified_link_cap)
        << c.lanes << " " << c.rate;
  }
  EXPECT_EQ(dc_link_get_status(&l), &l.link_status);
}

TEST_F(DcLinkObjTest, DcLinkObj_preferred_training_settings_copy_or_clear) {
  dc_link l{};
  bool fec = true;
  u16 cr_time = 400;
  dc_link_training_overrides overrides{};
  overrides.fec_enable = &fec;
  overrides.cr_pattern_time = &cr_time;
  dc_link_settings forced = {.lane_count = LANE_COUNT_ONE, .link_rate = LINK_RATE_LOW};

  // Stored without a retrain (no Display Core state to retrain in).
  run([&] { dc_link_set_preferred_training_settings(dc.get(), &forced, &overrides, &l, true); });
  // The overrides are pointers and the link keeps them as they are, not the values behind them.
  // Whoever sets them must keep fec and cr_time alive until the overrides are cleared or replaced.
  EXPECT_EQ(l.preferred_training_settings.fec_enable, &fec);
  EXPECT_EQ(l.preferred_training_settings.cr_pattern_time, &cr_time);
  EXPECT_EQ(l.preferred_link_setting.lane_count, LANE_COUNT_ONE);
  EXPECT_EQ(l.preferred_link_setting.link_rate, LINK_RATE_LOW);

  // None of either: the overrides are cleared and lanes and rate unknown.
  run([&] { dc_link_set_preferred_training_settings(dc.get(), nullptr, nullptr, &l, false); });
  EXPECT_EQ(l.preferred_training_settings.fec_enable, nullptr);
  EXPECT_EQ(l.preferred_training_settings.cr_pattern_time, nullptr);
  // With both fields unknown, dc_link_get_link_cap goes back to verified_link_cap.
  EXPECT_EQ(l.preferred_link_setting.lane_count, LANE_COUNT_UNKNOWN);
  EXPECT_EQ(l.preferred_link_setting.link_rate, LINK_RATE_UNKNOWN);
}

TEST_F(DcLinkObjTest, DcLinkObj_preferred_link_settings_are_stored_for_any_link) {
  // The settings are kept whatever follows: a non-DP link, a DP link behind
  // a passive dongle, a DP link whose stream is off, a DP link with a live
  // stream in the current state.
  g_board.conns = {Conn{.id = 19}};
  dc_link* link = create(0);
  ASSERT_NE(link, nullptr);
  auto state = std::make_unique<dc_state>();
  auto stream = std::make_unique<dc_stream_state>();
  stream->link = link;
  stream->ctx = &ctx;
  // The stream sits on pipe 2 with the pipes before it empty, so looking at the first pipe alone
  // would not find it.
  state->res_ctx.pipe_ctx[2].stream = stream.get();
  dc->current_state = state.get();
  struct {
    signal_type signal;
    u32 dongle_khz;
    bool dpms_off;
  } cases[] = {{SIGNAL_TYPE_HDMI_TYPE_A, 0, false},
               {SIGNAL_TYPE_DISPLAY_PORT, 165000, false},
               {SIGNAL_TYPE_DISPLAY_PORT, 0, true},
               {SIGNAL_TYPE_DISPLAY_PORT, 0, false}};
  u8 lanes = 1;
  for (const auto& c : cases) {
    link->connector_signal = c.signal;
    link->dongle_max_pix_clk = c.dongle_khz;
    stream->dpms_off = c.dpms_off;
    dc_link_settings s = {.lane_count = dc_lane_count(lanes), .link_rate = LINK_RATE_HIGH2};
    run([&] { dc_link_set_preferred_link_settings(dc.get(), &s, link); });
    EXPECT_EQ(link->preferred_link_setting.lane_count, dc_lane_count(lanes));
    EXPECT_EQ(link->preferred_link_setting.link_rate, LINK_RATE_HIGH2);
    // Lanes run 1, 2, 4, 1 over the cases, so each round stores a count different from the
    // previous one and a call that stored nothing is noticed.
    lanes = lanes == 4 ? 1 : u8(lanes * 2);
  }
  // The test owns the state and frees it on return, while the fixture's dc lives on into TearDown.
  dc->current_state = nullptr;
  link->connector_signal = SIGNAL_TYPE_DISPLAY_PORT;
  destroy(link);
}

// Link b is in the array but beyond link_count, so the search has to stop at the count; stopping
// at the first null entry would find b.
TEST_F(DcLinkObjTest, DcLinkObj_drive_settings_only_for_a_link_of_the_table) {
  g_board.conns = {Conn{.id = 19, .ddc_line = 0, .hpd_line = 0}, Conn{.id = 19, .enum_id = 2, .ddc_line = 1,
                                                                      .hpd_line = 1}};
  dc_link* a = create(0);
  dc_link* b = create(1);
  ASSERT_TRUE(a && b);
  dc->links[0] = a;
  dc->links[1] = b;
  dc->link_count = 1;  // b sits past the table's end
  link_training_settings lt{};

  run([&] { dc_link_set_drive_settings(dc.get(), &lt, a); });
  EXPECT_EQ(g_pool.lane_settings, 1);
  const std::string board = on_board([&] { dc_link_set_drive_settings(dc.get(), &lt, b); });
  // Still 1: the call for b warned and did not reach its encoder.
  EXPECT_EQ(g_pool.lane_settings, 1);
  EXPECT_NE(board.find("WARNING: at"), std::string::npos) << board;

  // The table just borrows the links, so its entries go before the links are destroyed.
  dc->links[0] = dc->links[1] = nullptr;
  dc->link_count = 0;
  destroy(a);
  destroy(b);
}

// A global, because the sequencer hook is a plain function pointer and cannot carry a capture.
int g_t12_waits = 0;
void fake_wait_for_t12(dc_link*) { g_t12_waits++; }

TEST_F(DcLinkObjTest, DcLinkObj_t12_wait_only_on_edp_with_the_sequencer_step) {
  dc_link l{};
  // The zeroed link needs its dc, since the sequencer table is reached through it.
  l.dc = dc.get();
  struct {
    signal_type signal;
    bool has_step;
    bool waits;
  } cases[] = {{SIGNAL_TYPE_EDP, true, true},
               {SIGNAL_TYPE_EDP, false, false},
               {SIGNAL_TYPE_DISPLAY_PORT, true, false},
               {SIGNAL_TYPE_LVDS, true, false}};
  for (const auto& c : cases) {
    g_t12_waits = 0;
    l.connector_signal = c.signal;
    dc->hwss.edp_wait_for_T12 = c.has_step ? fake_wait_for_t12 : nullptr;
    // The result tells whether a wait took place: false both for other signals and for eDP without
    // the hook, which must not be called through a null pointer.
    EXPECT_EQ(dc_link_wait_for_t12(&l), c.waits) << c.signal;
    EXPECT_EQ(g_t12_waits, c.waits ? 1 : 0) << c.signal;
  }
  dc->hwss.edp_wait_for_T12 = nullptr;
}

}  // namespace
}  // namespace dclinkobj
