// The steps of DP link training taken one at a time: training settings and
// overrides, the link-settings bytes, lane status and adjust requests,
// fallback, drive settings and the status line.
#include <gtest/gtest.h>

#include "tests/dc/dp_train_rig.h"

namespace dptrain {
namespace {

// Uses the rig as it is. Most tests build a link_training_settings by hand and call one step
// directly, so a step is checked without a full training run around it.
class DpTrainSteps : public TrainRig {};

// The step taken depends on the way training failed. Clock recovery and link quality failures
// lower the rate first; at RBR they cut the lanes and go back to the initial rate. Equalisation
// failures halve the lanes first and lower the rate only on a single lane. The return value says
// whether there is something left to try.
TEST_F(DpTrainSteps, fallback_lowers_rate_first_then_lanes) {
  using R = orv::link_training_result;
  struct Case {
    const char* name;
    orv::dc_link_settings initial, current;
    R result;
    bool lowered;
    orv::dc_lane_count lanes;
    orv::dc_link_rate rate;
  };
  constexpr auto L1 = orv::LANE_COUNT_ONE, L2 = orv::LANE_COUNT_TWO, L4 = orv::LANE_COUNT_FOUR;
  constexpr auto RBR = orv::LINK_RATE_LOW, HBR = orv::LINK_RATE_HIGH, HBR2 = orv::LINK_RATE_HIGH2,
                 HBR3 = orv::LINK_RATE_HIGH3;
  // With lane 1 failing at RBR only lane 0 is usable, so the next try is one lane at the initial
  // HBR3; with lanes 2 and 3 failing it is two lanes. If lane 0 fails there is no narrower link to
  // use, and the call returns false, yet it has already put the initial rate back into the current
  // settings. Clock recovery lost during equalisation lowers only the rate, and RBR ends it. Link
  // loss and success change nothing.
  const Case cases[] = {
      {"CR lane1 HBR3", {L4, HBR3}, {L4, HBR3}, orv::LINK_TRAINING_CR_FAIL_LANE1, true, L4, HBR2},
      {"CR lane1 HBR2", {L4, HBR3}, {L4, HBR2}, orv::LINK_TRAINING_CR_FAIL_LANE1, true, L4, HBR},
      {"CR lane1 HBR", {L4, HBR3}, {L4, HBR}, orv::LINK_TRAINING_CR_FAIL_LANE1, true, L4, RBR},
      {"CR lane1 RBR x4", {L4, HBR3}, {L4, RBR}, orv::LINK_TRAINING_CR_FAIL_LANE1, true, L1, HBR3},
      {"CR lane1 RBR x1", {L4, HBR3}, {L1, RBR}, orv::LINK_TRAINING_CR_FAIL_LANE1, false, L1, RBR},
      {"CR lane0 RBR x4 ends", {L4, HBR3}, {L4, RBR}, orv::LINK_TRAINING_CR_FAIL_LANE0, false, L4, HBR3},
      {"CR lane23 RBR x4", {L4, HBR2}, {L4, RBR}, orv::LINK_TRAINING_CR_FAIL_LANE23, true, L2, HBR2},
      {"LQA RBR x4", {L4, HBR}, {L4, RBR}, orv::LINK_TRAINING_LQA_FAIL, true, L2, HBR},
      {"LQA RBR x2", {L4, HBR}, {L2, RBR}, orv::LINK_TRAINING_LQA_FAIL, true, L1, HBR},
      {"LQA HBR", {L4, HBR}, {L2, HBR}, orv::LINK_TRAINING_LQA_FAIL, true, L2, RBR},
      {"EQ x4", {L4, HBR2}, {L4, HBR2}, orv::LINK_TRAINING_EQ_FAIL_EQ, true, L2, HBR2},
      {"EQ x2", {L4, HBR2}, {L2, HBR2}, orv::LINK_TRAINING_EQ_FAIL_EQ, true, L1, HBR2},
      {"EQ x1 HBR2", {L4, HBR2}, {L1, HBR2}, orv::LINK_TRAINING_EQ_FAIL_EQ, true, L1, HBR},
      {"EQ x1 RBR", {L4, HBR2}, {L1, RBR}, orv::LINK_TRAINING_EQ_FAIL_EQ, false, L1, RBR},
      {"CR in EQ HBR", {L4, HBR2}, {L4, HBR}, orv::LINK_TRAINING_EQ_FAIL_CR, true, L4, RBR},
      {"CR in EQ RBR", {L4, HBR2}, {L4, RBR}, orv::LINK_TRAINING_EQ_FAIL_CR, false, L4, RBR},
      {"link loss", {L4, HBR2}, {L4, HBR2}, orv::LINK_TRAINING_LINK_LOSS, false, L4, HBR2},
      {"success", {L4, HBR2}, {L4, HBR2}, orv::LINK_TRAINING_SUCCESS, false, L4, HBR2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The current settings are both input and output, so the function works on a copy and the
    // table stays constant.
    orv::dc_link_settings cur = c.current;
    EXPECT_EQ(orv::dp_decide_fallback_link_setting(c.initial, &cur, c.result), c.lowered);
    EXPECT_EQ(cur.lane_count, c.lanes);
    EXPECT_EQ(cur.link_rate, c.rate);
  }
}

// One common drive level is computed for the whole link: the largest swing and the largest
// pre-emphasis that any active lane asks for, with pre-emphasis then limited by the swing. The two
// levels together may not exceed 3, so swing 1 allows pre-emphasis up to 2, swing 2 up to 1 and
// swing 3 none.
TEST_F(DpTrainSteps, adjust_request_takes_the_largest_levels_within_the_swing_limit) {
  struct Case {
    const char* name;
    u32 offset;
    orv::dc_lane_count lanes;
    std::vector<u8> status;  // six bytes from the lane-status block
    orv::dc_voltage_swing swing;
    orv::dc_pre_emphasis pre;
    u8 lane3;
  };
  // Each request nibble holds the swing in its low two bits and pre-emphasis in its high two. In
  // the first row the upper nibble of 0x62 asks lane 1 for swing 2 with pre-emphasis 1, and that
  // of 0xC0 asks lane 3 for pre-emphasis 3. The maxima are 2 and 3, and swing 2 brings the 3 down
  // to 1. With two lanes the 0x33 in the last byte belongs to lanes 2 and 3 and must not count.
  const Case cases[] = {
      // Requests 0x206/0x207: lane 0 swing 1, lane 1 swing 2 pre 1, lane 3 pre 3.
      {"largest over lanes", 0, orv::LANE_COUNT_FOUR, {0x77, 0x75, 0x01, 0x00, 0x62, 0xC0}, orv::VOLTAGE_SWING_LEVEL2,
       orv::PRE_EMPHASIS_LEVEL1, 0x7},
      {"pre-emphasis capped at swing 1", 0, orv::LANE_COUNT_ONE, {0x01, 0, 0, 0, 0x0D, 0}, orv::VOLTAGE_SWING_LEVEL1,
       orv::PRE_EMPHASIS_LEVEL2, 0},
      {"swing 0 allows pre 3", 0, orv::LANE_COUNT_ONE, {0x01, 0, 0, 0, 0x0C, 0}, orv::VOLTAGE_SWING_LEVEL0,
       orv::PRE_EMPHASIS_LEVEL3, 0},
      {"swing 3 allows none", 0, orv::LANE_COUNT_ONE, {0x01, 0, 0, 0, 0x0F, 0}, orv::VOLTAGE_SWING_LEVEL3,
       orv::PRE_EMPHASIS_DISABLED, 0},
      {"swing 2 allows pre 1", 0, orv::LANE_COUNT_ONE, {0x01, 0, 0, 0, 0x0E, 0}, orv::VOLTAGE_SWING_LEVEL2,
       orv::PRE_EMPHASIS_LEVEL1, 0},
      {"lanes past the count ignored", 0, orv::LANE_COUNT_TWO, {0x11, 0x77, 0x01, 0x00, 0x11, 0x33},
       orv::VOLTAGE_SWING_LEVEL1, orv::PRE_EMPHASIS_DISABLED, 0},
      // A repeater's block has its requests one byte earlier.
      {"repeater 1", 1, orv::LANE_COUNT_ONE, {0x07, 0x00, 0x01, 0x06, 0x00, 0x00}, orv::VOLTAGE_SWING_LEVEL2,
       orv::PRE_EMPHASIS_LEVEL1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sink's own block starts at 0x202, while repeater blocks start at 0xF0030 and lie 0x50
    // apart, so repeater 1 is at 0xF0030 and repeater 2 would be at 0xF0080.
    const u32 base = c.offset ? 0xF0030 + 0x50 * (c.offset - 1) : 0x202;
    sink.load(base, c.status);
    orv::link_training_settings lt{};
    lt.link_settings = {c.lanes, orv::LINK_RATE_HIGH, orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ, false, 0};
    orv::link_training_settings req{};
    // Status starts at zero because lanes past the count are not filled in. The two-lane row has
    // 0x77 in the byte for lanes 2 and 3 and still expects 0 for lane 3.
    u8 st[4] = {}, align = 0;
    run([&] { (void)orv::dp_get_lane_status_and_adjust(&link, &lt, st, &align, &req, c.offset); });
    EXPECT_EQ(st[0], c.status[0] & 0xF);
    EXPECT_EQ(st[3], c.lane3);
    // The alignment byte is the third in both layouts; only the requests move between sink and
    // repeater.
    EXPECT_EQ(align, c.status[2]);
    // The whole array is checked, including lanes that are not in use, since the common level is
    // meant to be stored in each entry.
    for (const orv::dc_lane_settings& l : req.lane_settings) {
      EXPECT_EQ(l.VOLTAGE_SWING, c.swing);
      EXPECT_EQ(l.PRE_EMPHASIS, c.pre);
    }
    // The request is a complete settings record, so it takes over lanes, rate and spread from the
    // settings in use. Later steps can then read the lane count from it.
    EXPECT_EQ(req.link_settings.lane_count, c.lanes);
    EXPECT_EQ(req.link_settings.link_rate, orv::LINK_RATE_HIGH);
    EXPECT_EQ(req.link_settings.link_spread, orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ);
  }
}

// A lane byte has the swing in bits 0 and 1 and pre-emphasis in bits 3 and 4. Bit 2 is added when
// the swing is at its maximum and bit 5 when pre-emphasis is, telling the receiver that there is
// no more to ask for.
TEST_F(DpTrainSteps, lane_bytes_mark_the_maximum_levels) {
  struct Case {
    orv::dc_voltage_swing swing;
    orv::dc_pre_emphasis pre;
    u8 want;
  };
  // Swing 2 with pre-emphasis 1 is 2 + 8 = 0x0A. Swing 3 is 3 + 4 = 0x07, with the maximum bit.
  // Pre-emphasis 3 is 0x18 + 0x20 = 0x38. Swing 1 with pre-emphasis 2 gives 0x11 and no maximum
  // bit, although no higher pre-emphasis is allowed at that swing: the bits mark level 3, not the
  // joint limit.
  const Case cases[] = {{orv::VOLTAGE_SWING_LEVEL0, orv::PRE_EMPHASIS_DISABLED, 0x00},
                        {orv::VOLTAGE_SWING_LEVEL2, orv::PRE_EMPHASIS_LEVEL1, 0x0A},
                        {orv::VOLTAGE_SWING_LEVEL3, orv::PRE_EMPHASIS_DISABLED, 0x07},
                        {orv::VOLTAGE_SWING_LEVEL0, orv::PRE_EMPHASIS_LEVEL3, 0x38},
                        {orv::VOLTAGE_SWING_LEVEL1, orv::PRE_EMPHASIS_LEVEL2, 0x11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.want));
    sink.trace.clear();
    orv::link_training_settings lt{};
    lt.link_settings.lane_count = orv::LANE_COUNT_TWO;
    for (auto& l : lt.lane_settings) l = {c.swing, c.pre, orv::POST_CURSOR2_DISABLED};
    run([&] {
      // The last argument selects the receiver: 2 is the second repeater, whose pattern register
      // is at 0xF0060, and 0 in the next call is the sink itself.
      orv::dpcd_set_pattern_and_lane_settings(&link, &lt, orv::DP_TRAINING_PATTERN_SEQUENCE_4, 2);
      orv::dpcd_set_lane_settings(&link, &lt, 0);
    });
    // Pattern and lane levels must arrive in one burst, so that the receiver never sees the new
    // pattern with old levels. Pattern 4 is sent as 0x07 without the scrambling-disabled bit, and
    // two lanes give two lane bytes.
    EXPECT_EQ(bursts_at(0xF0060), (std::vector<std::vector<u8>>{{0x07, c.want, c.want}}));
    EXPECT_EQ(bursts_at(0x103), (std::vector<std::vector<u8>>{{c.want, c.want}}));
    // The link also remembers the level last set, so that code outside training can find it.
    EXPECT_EQ(link.cur_lane_setting.VOLTAGE_SWING, c.swing);
    EXPECT_EQ(link.cur_lane_setting.PRE_EMPHASIS, c.pre);
  }
}

// Checks the registers written before the first pattern: downspread at 0x107, lane count at 0x101,
// and the rate either as a code at 0x100 or as a table index at 0x115.
TEST_F(DpTrainSteps, link_settings_bytes) {
  struct Case {
    const char* name;
    u8 rev, max_ln_count;
    orv::display_endpoint_type ep;
    orv::dc_dp_training_pattern eq;
    bool rate_set, edp, framing;
    u8 lane_count_set;
    std::vector<u8> bw, rate_index;
    int table_reads;
  };
  // The lane byte is the count 4, plus 0x80 for enhanced framing, plus 0x20 for the post-training
  // adjust grant. The grant needs bit 5 in the sink's max_ln_count, a PHY endpoint and a pattern
  // other than 4, so 0xA4 drops to 0x84 when one of these is missing. The framing bit follows the
  // training settings, as the rows with a max_ln_count of 0x04 show. From revision 1.4 a rate
  // index replaces the code: 0x00 goes to 0x100 and the index to 0x115.
  const Case cases[] = {
      {"grant", 0x12, 0xA4, orv::DISPLAY_ENDPOINT_PHY, orv::DP_TRAINING_PATTERN_SEQUENCE_2, false, false, true, 0xA4,
       {0x0A}, {}, 0},
      {"no grant with TPS4", 0x12, 0xA4, orv::DISPLAY_ENDPOINT_PHY, orv::DP_TRAINING_PATTERN_SEQUENCE_4, false, false,
       true, 0x84, {0x0A}, {}, 0},
      {"no grant off a PHY", 0x12, 0xA4, orv::DISPLAY_ENDPOINT_USB4_DPIA, orv::DP_TRAINING_PATTERN_SEQUENCE_3, false,
       false, true, 0x84, {0x0A}, {}, 0},
      {"plain framing", 0x12, 0x04, orv::DISPLAY_ENDPOINT_PHY, orv::DP_TRAINING_PATTERN_SEQUENCE_2, false, false,
       false, 0x04, {0x0A}, {}, 0},
      {"rate set below 1.4 uses the rate", 0x13, 0x04, orv::DISPLAY_ENDPOINT_PHY, orv::DP_TRAINING_PATTERN_SEQUENCE_2,
       true, true, true, 0x84, {0x0A}, {}, 0},
      {"rate set on eDP rereads the table", 0x14, 0x04, orv::DISPLAY_ENDPOINT_PHY,
       orv::DP_TRAINING_PATTERN_SEQUENCE_2, true, true, true, 0x84, {0x00}, {0x03}, 1},
      {"rate set on DP", 0x14, 0x04, orv::DISPLAY_ENDPOINT_PHY, orv::DP_TRAINING_PATTERN_SEQUENCE_2, true, false, true,
       0x84, {0x00}, {0x03}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_connector(c.edp ? 20 : 19);
    sink.trace.clear();
    link.dpcd_caps.dpcd_rev = c.rev;
    link.dpcd_caps.max_ln_count = c.max_ln_count;
    link.ep_type = c.ep;
    orv::link_training_settings lt{};
    // Index 3 is present in each row, but it may reach the sink only when the rate-set flag is on
    // and the revision allows it. The other rows must show no write to 0x115.
    lt.link_settings = {orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH, orv::LINK_SPREAD_DISABLED, c.rate_set, 3};
    lt.pattern_for_eq = c.eq;
    lt.enhanced_framing = c.framing;
    run([&] { (void)orv::dpcd_set_link_settings(&link, &lt); });
    EXPECT_EQ(writes_of(0x107), std::vector<u8>{0x00});
    EXPECT_EQ(writes_of(0x101), std::vector<u8>{c.lane_count_set});
    EXPECT_EQ(writes_of(0x100), c.bw);
    EXPECT_EQ(writes_of(0x115), c.rate_index);
    // On eDP the rate table at 0x010 is read again before the index is written, while plain
    // DisplayPort skips that read.
    EXPECT_EQ(reads_at(0x010), c.table_reads);
  }
}

// Follows one settings record from the driver's defaults, through the caller's overrides, to an
// adjust request from the sink. It runs with spread allowed and with spread switched off by the
// link, because that switch must win at both stages.
TEST_F(DpTrainSteps, training_settings_from_link_and_overrides) {
  // Decided: the requested settings, spread unless the link turns it off,
  // TPS1 for clock recovery, enhanced framing and FEC ready.
  for (bool ss_off : {false, true}) {
    SCOPED_TRACE(ss_off);
    link.dp_ss_off = ss_off;
    orv::link_training_settings lt{};
    // The request says no spread, yet the decided settings have 0.5% unless dp_ss_off is set. The
    // spread comes from the link and not from the request, whereas lanes, rate and rate index are
    // copied from it.
    const orv::dc_link_settings s = {orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH, orv::LINK_SPREAD_DISABLED, true, 5};
    link.lttpr_mode = orv::LTTPR_MODE_TRANSPARENT;
    run([&] { orv::dp_decide_training_settings(&link, &s, &lt); });
    EXPECT_EQ(lt.link_settings.lane_count, orv::LANE_COUNT_TWO);
    EXPECT_EQ(lt.link_settings.link_rate, orv::LINK_RATE_HIGH);
    EXPECT_TRUE(lt.link_settings.use_link_rate_set);
    EXPECT_EQ(lt.link_settings.link_rate_set, 5);
    EXPECT_EQ(lt.link_settings.link_spread, ss_off ? orv::LINK_SPREAD_DISABLED : orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ);
    EXPECT_EQ(lt.lttpr_mode, orv::LTTPR_MODE_TRANSPARENT);
    EXPECT_EQ(lt.pattern_for_cr, orv::DP_TRAINING_PATTERN_SEQUENCE_1);
    EXPECT_TRUE(lt.enhanced_framing);
    EXPECT_TRUE(lt.should_set_fec_ready);

    // Overridden: forced levels on every lane, times, patterns, framing,
    // FEC and spread (which the link's own switch still wins over).
    orv::dc_voltage_swing vs = orv::VOLTAGE_SWING_LEVEL2;
    orv::dc_post_cursor2 pc = orv::POST_CURSOR2_LEVEL1;
    orv::u16 cr_time = 777, eq_time = 888;
    u32 cr_pattern = orv::DP_TRAINING_PATTERN_SEQUENCE_2, eq_pattern = orv::DP_TRAINING_PATTERN_SEQUENCE_3;
    orv::dc_link_spread spread = orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ;
    bool no = false;
    orv::dc_link_training_overrides ov{};
    ov.voltage_swing = &vs;
    ov.post_cursor2 = &pc;
    ov.cr_pattern_time = &cr_time;
    ov.eq_pattern_time = &eq_time;
    ov.pattern_for_cr = &cr_pattern;
    ov.pattern_for_eq = &eq_pattern;
    ov.downspread = &spread;
    ov.enhanced_framing = &no;
    ov.fec_enable = &no;
    // Spread is turned off here so that the 0.5% seen after the call can come only from the
    // override and is not left over from the decided settings.
    lt.link_settings.link_spread = orv::LINK_SPREAD_DISABLED;
    // Plants a level on one lane. As pre-emphasis has no override, this value must be gone
    // afterwards and all lanes must agree on disabled.
    lt.lane_settings[1].PRE_EMPHASIS = orv::PRE_EMPHASIS_LEVEL2;
    run([&] { orv::dp_override_training_settings(&link, &ov, &lt); });
    for (const orv::dc_lane_settings& l : lt.lane_settings) {
      EXPECT_EQ(l.VOLTAGE_SWING, orv::VOLTAGE_SWING_LEVEL2);
      EXPECT_EQ(l.PRE_EMPHASIS, orv::PRE_EMPHASIS_DISABLED);
      EXPECT_EQ(l.POST_CURSOR2, orv::POST_CURSOR2_LEVEL1);
    }
    // The record keeps the pointers themselves, and dp_update_drive_settings uses them later to
    // tell forced levels from free ones. The variables behind them must therefore live as long as
    // the record is in use.
    EXPECT_EQ(lt.voltage_swing, &vs);
    EXPECT_EQ(lt.pre_emphasis, nullptr);
    EXPECT_EQ(lt.cr_pattern_time, 777);
    EXPECT_EQ(lt.eq_pattern_time, 888);
    EXPECT_EQ(lt.pattern_for_cr, orv::DP_TRAINING_PATTERN_SEQUENCE_2);
    EXPECT_EQ(lt.pattern_for_eq, orv::DP_TRAINING_PATTERN_SEQUENCE_3);
    EXPECT_FALSE(lt.enhanced_framing);
    EXPECT_FALSE(lt.should_set_fec_ready);
    EXPECT_EQ(lt.link_settings.link_spread, ss_off ? orv::LINK_SPREAD_DISABLED : orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ);

    // A forced level is kept when the sink asks for another.
    orv::link_training_settings req{};
    for (auto& l : req.lane_settings) l = {orv::VOLTAGE_SWING_LEVEL1, orv::PRE_EMPHASIS_LEVEL1, orv::POST_CURSOR2_LEVEL2};
    // Only pre-emphasis follows the sink's request, since it was not overridden. Swing and
    // post-cursor stay at their forced levels even though the request differs in both.
    orv::dp_update_drive_settings(&lt, &req);
    for (const orv::dc_lane_settings& l : lt.lane_settings) {
      EXPECT_EQ(l.VOLTAGE_SWING, orv::VOLTAGE_SWING_LEVEL2);
      EXPECT_EQ(l.PRE_EMPHASIS, orv::PRE_EMPHASIS_LEVEL1);
      EXPECT_EQ(l.POST_CURSOR2, orv::POST_CURSOR2_LEVEL1);
    }
  }
  // A rate that is not 8b/10b leaves the record empty.
  orv::link_training_settings lt{};
  // Set beforehand so that the check below shows the record being cleared and not merely left
  // alone.
  lt.enhanced_framing = true;
  // Rate code 0x20 lies above HBR3's 0x1E and outside the 8b/10b rates, so the default settings
  // for that coding must not be applied. Zero lanes then mark the record as unusable.
  const orv::dc_link_settings odd = {orv::LANE_COUNT_FOUR, orv::dc_link_rate(0x20), orv::LINK_SPREAD_DISABLED, false, 0};
  run([&] { orv::dp_decide_training_settings(&link, &odd, &lt); });
  EXPECT_EQ(lt.link_settings.lane_count, orv::LANE_COUNT_UNKNOWN);
  EXPECT_FALSE(lt.enhanced_framing);
  EXPECT_EQ(lt.cr_pattern_time, 0);
}

// The status line is put together from rate name, lane count, result name, the levels of lane 0
// and the spread. Log readers may depend on its wording, so it is compared as text.
TEST_F(DpTrainSteps, status_line_and_result_names) {
  struct Case {
    orv::link_training_result result;
    orv::dc_link_spread spread;
    const char* line;
  };
  // The last row gives a result and a spread that have no name of their own. They must print as
  // Unknown and Disabled and not break the line.
  const Case cases[] = {
      {orv::LINK_TRAINING_SUCCESS, orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ, "HBR2x4 pass VS=2, PE=1, DS=0.5% 30KHz"},
      {orv::LINK_TRAINING_CR_FAIL_LANE23, orv::LINK_SPREAD_05_DOWNSPREAD_33KHZ,
       "HBR2x4 CR failed lane23 VS=2, PE=1, DS=0.5% 33KHz"},
      {orv::LINK_TRAINING_LINK_LOSS, orv::LINK_SPREAD_DISABLED, "HBR2x4 Link loss VS=2, PE=1, DS=Disabled"},
      {orv::LINK_TRAINING_ABORT, orv::dc_link_spread(0x12), "HBR2x4 Unknown VS=2, PE=1, DS=Disabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    orv::link_training_settings lt{};
    lt.link_settings = {orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH2, c.spread, false, 0};
    lt.lane_settings[0] = {orv::VOLTAGE_SWING_LEVEL2, orv::PRE_EMPHASIS_LEVEL1, orv::POST_CURSOR2_DISABLED};
    const std::string log = on_board([&] { orv::dp_print_training_status(&link, &lt, c.result); });
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
  }
  // The position in this list is the numeric value of the result, so the loop also pins the order
  // of the enum. Inserting a result in the middle shifts the names after it.
  const char* names[] = {"pass", "CR failed lane0", "CR failed lane1", "CR failed lane23", "CR failed in EQ",
                         "EQ failed", "LQA failed", "Link loss", "Unknown"};
  for (u32 i = 0; i < 9; ++i)
    EXPECT_STREQ(orv::dp_link_training_result_name(orv::link_training_result(i)), names[i]);
}

// A drive change has to reach both ends of the cable: the transmitter gets the new levels and the
// sink is told about them in the lane bytes.
TEST_F(DpTrainSteps, drive_settings_reach_transmitter_and_receiver) {
  orv::link_training_settings lt{};
  lt.link_settings = {orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH, orv::LINK_SPREAD_DISABLED, false, 0};
  for (auto& l : lt.lane_settings) l = {orv::VOLTAGE_SWING_LEVEL1, orv::PRE_EMPHASIS_LEVEL1, orv::POST_CURSOR2_DISABLED};
  run([&] { orv::dc_link_dp_set_drive_settings(&link, &lt); });
  // One encoder call covers all lanes; it is not repeated for each of them.
  const auto lanes = tx_of(TxCall::kLanes);
  ASSERT_EQ(lanes.size(), 1u);
  EXPECT_EQ(lanes[0].lane0.VOLTAGE_SWING, orv::VOLTAGE_SWING_LEVEL1);
  // Swing 1 plus pre-emphasis 1 in bits 3 and 4 is 1 + 8 = 0x09, once for each of the two lanes.
  EXPECT_EQ(bursts_at(0x103), (std::vector<std::vector<u8>>{{0x09, 0x09}}));
  // The pattern register stays untouched, so levels can be changed in the middle of a training
  // phase without restarting the pattern.
  EXPECT_EQ(bursts_at(0x102).size(), 0u);
}

// Checks how link repeaters are put into transparent mode (0x55) or non-transparent mode (0xAA)
// through register 0xF0003.
TEST_F(DpTrainSteps, lttpr_mode_configuration) {
  struct Case {
    const char* name;
    orv::lttpr_mode mode;
    orv::dc_link_rate rate;
    std::vector<u8> writes;
    int interval_reads;
  };
  // With 8b/10b rates the non-transparent mode is reached in two steps, 0x55 first and then 0xAA,
  // after which the repeater's AUX read interval is fetched. With another coding 0xAA is written
  // directly and the interval is not read. Without repeaters nothing is sent.
  const Case cases[] = {
      {"transparent", orv::LTTPR_MODE_TRANSPARENT, orv::LINK_RATE_HIGH, {0x55}, 0},
      {"non-transparent", orv::LTTPR_MODE_NON_TRANSPARENT, orv::LINK_RATE_HIGH, {0x55, 0xAA}, 1},
      {"non-transparent, other coding", orv::LTTPR_MODE_NON_TRANSPARENT, orv::dc_link_rate(0x20), {0xAA}, 0},
      {"no LTTPR", orv::LTTPR_MODE_NON_LTTPR, orv::LINK_RATE_HIGH, {}, 0},
  };
  // In the repeater count register 0x80 stands for one repeater, so a single interval read at
  // 0xF0020 is expected.
  link.dpcd_caps.lttpr_caps.phy_repeater_cnt = 0x80;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.trace.clear();
    orv::link_training_settings lt{};
    lt.lttpr_mode = c.mode;
    lt.link_settings.link_rate = c.rate;
    run([&] { (void)orv::dpcd_configure_lttpr_mode(&link, &lt); });
    EXPECT_EQ(writes_of(0xF0003), c.writes);
    EXPECT_EQ(reads_at(0xF0020), c.interval_reads);
  }
  // A refused mode write is not recorded.
  sink.refuse = [](u8 request, u32 address) { return request == sim::DpSink::kNativeWrite && address == 0xF0003; };
  // The cached mode starts as transparent. If the refused 0xAA were recorded anyway, the driver
  // would go on to train the repeaters one by one while they were still in transparent mode.
  link.dpcd_caps.lttpr_caps.mode = 0x55;
  orv::link_training_settings lt{};
  lt.lttpr_mode = orv::LTTPR_MODE_NON_TRANSPARENT;
  lt.link_settings.link_rate = orv::LINK_RATE_HIGH;
  run([&] { (void)orv::dpcd_configure_lttpr_mode(&link, &lt); });
  EXPECT_EQ(link.dpcd_caps.lttpr_caps.mode, 0x55);
  sink.refuse = nullptr;
}

TEST_F(DpTrainSteps, lane_status_predicates) {
  // In each status nibble bit 0 is clock recovery, bit 1 equalisation and bit 2 symbol lock. Lane
  // 3 lacks symbol lock, so the check fails for four lanes and passes for two, where that lane is
  // not in use.
  const u8 done[4] = {0x7, 0x7, 0x7, 0x3};
  EXPECT_TRUE(orv::dp_is_cr_done(orv::LANE_COUNT_FOUR, done));
  EXPECT_TRUE(orv::dp_is_ch_eq_done(orv::LANE_COUNT_FOUR, done));
  EXPECT_FALSE(orv::dp_is_symbol_locked(orv::LANE_COUNT_FOUR, done));
  EXPECT_TRUE(orv::dp_is_symbol_locked(orv::LANE_COUNT_TWO, done));
  // Only bit 0 means aligned. 0x80 has another bit set and must not be taken for it.
  EXPECT_TRUE(orv::dp_is_interlane_aligned(0x81));
  EXPECT_FALSE(orv::dp_is_interlane_aligned(0x80));
  // Zero means 400 microseconds, and 1 to 4 mean that many times 4,000. A code beyond 4 falls back
  // to 400 and is not multiplied.
  const u32 intervals[][2] = {{0, 400}, {1, 4000}, {2, 8000}, {3, 12000}, {4, 16000}, {5, 400}};
  for (const auto& i : intervals) EXPECT_EQ(orv::dp_repeater_aux_rd_interval_us(u8(i[0])), i[1]);
  orv::link_training_settings lt{};
  lt.link_settings.lane_count = orv::LANE_COUNT_TWO;
  // A maximum swing on an unused lane must not count, or a two-lane link would give up raising its
  // swing too early. One active lane at the maximum is enough, as the change to lane 1 below
  // shows.
  lt.lane_settings[2].VOLTAGE_SWING = orv::VOLTAGE_SWING_LEVEL3;  // past the lane count
  EXPECT_FALSE(orv::dp_is_max_vs_reached(&lt));
  lt.lane_settings[1].VOLTAGE_SWING = orv::VOLTAGE_SWING_LEVEL3;
  EXPECT_TRUE(orv::dp_is_max_vs_reached(&lt));
}

}  // namespace
}  // namespace dptrain
