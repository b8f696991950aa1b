// Link settings for a stream, timing validation, FEC, the eDP panel mode,
// MST in the sink, the source data, externally driven training, the eDP
// intermediate-link-rate check and the encoder's HPD.
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "tests/dc/dp_train_rig.h"

namespace dptrain {
namespace {

// The tables below give link settings as lane count first and rate second, so {L2, HBR} means two
// lanes at HBR. Fields left out of a row are zero, which here means no spread and no rate-set
// index.
constexpr auto L1 = orv::LANE_COUNT_ONE, L2 = orv::LANE_COUNT_TWO, L4 = orv::LANE_COUNT_FOUR;
// After 8b/10b coding one lane carries 1,296,000 kbps at RBR, 2,160,000 at HBR, 4,320,000 at HBR2
// and 6,480,000 at HBR3. The expected settings in the tables follow from these figures times the
// lane count, compared with the stream's own bandwidth.
constexpr auto RBR = orv::LINK_RATE_LOW, HBR = orv::LINK_RATE_HIGH, HBR2 = orv::LINK_RATE_HIGH2,
               HBR3 = orv::LINK_RATE_HIGH3;

// Adds one stream, bound to the rig's link, to the shared training rig. Tests fill in the link's
// capabilities or the simulated sink's registers by hand, call a driver function through run or
// on_board, and then look at the returned settings, the sink's register trace or the recorded
// encoder calls. The stream starts as plain DisplayPort at 3,564,000 kbps, a load that needs four
// lanes at RBR but only two at HBR.
class DpTrainSettings : public TrainRig {
 protected:
  std::unique_ptr<orv::dc_stream_state> stream = std::make_unique<orv::dc_stream_state>();
  void SetUp() override {
    TrainRig::SetUp();
    stream->link = &link;
    stream->signal = orv::SIGNAL_TYPE_DISPLAY_PORT;
    set_pixel_clock(1485000);  // 3,564,000 kbps
  }
  // The clock is in units of 100 Hz and the format is fixed at 24 bits per pixel, so the load in
  // kbps is pix_100hz / 10 * 24. For 1485000 that is 148,500 kHz * 24 = 3,564,000.
  void set_pixel_clock(u32 pix_100hz) {
    stream->timing.pix_clk_100hz = pix_100hz;
    stream->timing.display_color_depth = orv::COLOR_DEPTH_888;
    stream->timing.pixel_encoding = orv::PIXEL_ENCODING_RGB;
  }
  // Sets the sink's revision and its rate table together. The count is the length of the list, and
  // slots after it keep what they held, which lets a test plant stale entries there. The list must
  // fit the array in dpcd_caps, since the loop has no bound of its own.
  void edp_table(u8 rev, std::initializer_list<orv::dc_link_rate> rates) {
    link.dpcd_caps.dpcd_rev = rev;
    u32 n = 0;
    for (orv::dc_link_rate r : rates) link.dpcd_caps.edp_supported_link_rates[n++] = r;
    link.dpcd_caps.edp_supported_link_rates_count = n;
  }
};

// For each rate, lowest first, the lane counts are tried in rising order, and the first pair that
// carries the stream wins. At 3,564,000 kbps RBR gives 1,296,000, 2,592,000 and 5,184,000 on one,
// two and four lanes, so the answer is four lanes at RBR and not two at HBR. A preferred setting
// skips the search only when both its lanes and its rate are known.
TEST_F(DpTrainSettings, stream_settings_search_lanes_before_rates) {
  struct Case {
    const char* name;
    orv::dc_link_settings preferred, verified;
    orv::signal_type signal;
    u32 pix_100hz;
    orv::dc_link_settings want;
  };
  // With a two-lane cap RBR ends at 2,592,000 kbps, so the search moves on to HBR and stops at
  // 4,320,000. A clock of 540000 is exactly the 1,296,000 of one RBR lane, and 540010 is 24 kbps
  // more and needs a second lane. The row past HBR3 asks for 26,000,016 kbps, above the 25,920,000
  // of four HBR3 lanes. A stream too large for the link still returns true, with the verified cap
  // as the answer.
  const Case cases[] = {
      {"preferred", {L2, HBR3}, {L4, HBR2}, orv::SIGNAL_TYPE_DISPLAY_PORT, 1485000, {L2, HBR3}},
      {"preferred without rate", {L2, orv::LINK_RATE_UNKNOWN}, {L4, HBR2}, orv::SIGNAL_TYPE_DISPLAY_PORT, 1485000,
       {L4, RBR}},
      {"preferred without lanes", {orv::LANE_COUNT_UNKNOWN, HBR}, {L4, HBR2}, orv::SIGNAL_TYPE_DISPLAY_PORT, 1485000,
       {L4, RBR}},
      {"MST takes the verified cap", {}, {L4, HBR2}, orv::SIGNAL_TYPE_DISPLAY_PORT_MST, 1485000, {L4, HBR2}},
      {"two lanes: next rate", {}, {L2, HBR2}, orv::SIGNAL_TYPE_DISPLAY_PORT, 1485000, {L2, HBR}},
      {"exact fit", {}, {L4, HBR2}, orv::SIGNAL_TYPE_DISPLAY_PORT, 540000, {L1, RBR}},
      {"one over", {}, {L4, HBR2}, orv::SIGNAL_TYPE_DISPLAY_PORT, 540010, {L2, RBR}},
      {"too much: verified", {}, {L2, HBR}, orv::SIGNAL_TYPE_DISPLAY_PORT, 5940000, {L2, HBR}},
      // Found at the verified rate itself: the search's spread, not the cap's.
      {"at the verified rate", {}, {L1, HBR, orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ}, orv::SIGNAL_TYPE_DISPLAY_PORT,
       833340, {L1, HBR}},
      // A verified rate above HBR3 (the capability as reported) with a stream
      // between the two: the search stops past HBR3.
      {"past HBR3", {}, {L4, orv::dc_link_rate(0x1F)}, orv::SIGNAL_TYPE_DISPLAY_PORT, 10833340,
       {L4, orv::dc_link_rate(0x1F)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Preferred and verified settings are both rewritten for each row, since the link lives
    // through the whole loop and a preferred setting from an earlier row would cut the next search
    // short.
    link.preferred_link_setting = c.preferred;
    link.verified_link_cap = c.verified;
    stream->signal = c.signal;
    set_pixel_clock(c.pix_100hz);
    orv::dc_link_settings got{};
    bool ok = false;
    run([&] { ok = orv::decide_link_settings(stream.get(), &got); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(got.lane_count, c.want.lane_count);
    EXPECT_EQ(got.link_rate, c.want.link_rate);
    // The spread tells a searched result from a copied cap. In the row at the verified rate the
    // lanes and rate equal the cap's, and only the absent downspread shows that the search
    // produced them.
    EXPECT_EQ(got.link_spread, c.want.link_spread);
    // A rate-table index belongs to the eDP path, so plain DisplayPort and MST results must leave
    // this flag clear.
    EXPECT_FALSE(got.use_link_rate_set);
  }
}

// The eDP choice walks the sink's own rate table, trying the lane counts up to the verified one at
// each entry before going to the next. The result carries the entry's index in link_rate_set along
// with the rate, because such a rate is later programmed by its index. Below revision 1.3, or with
// an empty table, the verified cap is returned with no index.
TEST_F(DpTrainSettings, edp_settings_walk_the_rate_table) {
  // Connector id 20 is the eDP one in these tests, and 19 is plain DisplayPort.
  use_connector(20);
  struct Case {
    const char* name;
    u8 rev;
    std::initializer_list<orv::dc_link_rate> table;
    orv::dc_link_settings verified;
    bool found;
    orv::dc_link_settings want;
  };
  // R8 is rate code 8, in steps of 0.27 Gbps: 2.16 Gbps raw, or 1,728,000 kbps of payload per
  // lane. It lies between RBR and HBR. R12 lies between HBR and HBR2.
  const auto R8 = orv::LINK_RATE_RATE_2, R12 = orv::LINK_RATE_RBR2;
  // The load is 3,564,000 kbps throughout. At R8 two lanes give 3,456,000, just too little, so the
  // first row needs four lanes, and the two-lane row moves to index 1, where HBR gives 4,320,000.
  // One lane gives at most 2,160,000 in the exhausted table, so nothing is found. A table that
  // holds only HBR2 fails against a cap of HBR, even though four lanes of it would carry the
  // stream.
  const Case cases[] = {
      {"first rate, four lanes", 0x13, {R8, HBR, R12, HBR2}, {L4, HBR2}, true, {L4, R8, {}, true, 0}},
      {"two lanes: second rate", 0x13, {R8, HBR, R12, HBR2}, {L2, HBR2}, true, {L2, HBR, {}, true, 1}},
      {"below 1.3: verified", 0x12, {R8, HBR}, {L2, HBR2}, true, {L2, HBR2, {}, false, 0}},
      {"no table: verified", 0x14, {}, {L1, HBR3}, true, {L1, HBR3, {}, false, 0}},
      {"table exhausted", 0x13, {R8, HBR}, {L1, HBR3}, false, {}},
      {"rate above verified", 0x13, {HBR2}, {L4, HBR}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edp_table(c.rev, c.table);
    // Entries past the count are not the sink's: they must not be used.
    for (u32 i = u32(c.table.size()); i < orv::DC_MAX_SUPPORTED_EDP_LINK_RATES; ++i)
      link.dpcd_caps.edp_supported_link_rates[i] = HBR3;
    // The planted HBR3 entries give the exhausted-table row its force: its cap is one lane at
    // HBR3, and 6,480,000 kbps would carry the stream. Reading past the count would therefore turn
    // the expected false into true.
    link.verified_link_cap = c.verified;
    orv::dc_link_settings got{};
    // Seeded with the opposite of the wanted answer, so a call that never ran cannot pass by
    // accident.
    bool ok = !c.found;
    run([&] { ok = orv::decide_edp_link_settings(&link, &got, 3564000); });
    EXPECT_EQ(ok, c.found);
    // On failure only the return value is part of the contract tested here; the contents of got
    // are not looked at.
    if (!c.found) continue;
    EXPECT_EQ(got.lane_count, c.want.lane_count);
    EXPECT_EQ(got.link_rate, c.want.link_rate);
    EXPECT_EQ(got.use_link_rate_set, c.want.use_link_rate_set);
    EXPECT_EQ(got.link_rate_set, c.want.link_rate_set);
  }
  // An exact fit on one lane of the first rate.
  edp_table(0x13, {R8, HBR});
  // The cap leaves four lanes and HBR2 free, so only the bandwidth comparison picks the result.
  // One lane at R8 gives exactly 1,728,000 kbps, which shows that an equal bandwidth counts as
  // enough.
  link.verified_link_cap = {L4, HBR2};
  orv::dc_link_settings exact{};
  run([&] { EXPECT_TRUE(orv::decide_edp_link_settings(&link, &exact, 1728000)); });
  EXPECT_EQ(exact.lane_count, L1);
  EXPECT_EQ(exact.link_rate, R8);

  // Nothing in the table carries the stream: the verified capability.
  edp_table(0x13, {R8, HBR});
  // One lane at HBR3 is the cap, while the table ends at HBR with 2,160,000 kbps, too little for
  // the stream's 3,564,000. The table walk fails and decide_link_settings has to fall back.
  link.verified_link_cap = {L1, HBR3};
  orv::dc_link_settings got{};
  const std::string log = on_board([&] { (void)orv::decide_link_settings(stream.get(), &got); });
  // HBR3 also shows that the table path was taken. The ordinary DisplayPort search would have
  // stopped earlier, at HBR2, where one lane already carries 4,320,000 kbps.
  EXPECT_EQ(got.link_rate, HBR3);
  EXPECT_FALSE(got.use_link_rate_set);
  // The fallback leaves a trace in the log, so a stream that the sink's table cannot carry is not
  // passed over silently.
  EXPECT_NE(log.find("decide_link_settings():"), std::string::npos) << log;
}

// Three rules decide whether a mode is accepted: the 640x480 fail-safe mode passes without regard
// to bandwidth, 4:2:0 needs the sink's support or the virtual connector, and other modes must fit
// the verified link cap. Each row is built so that a single rule settles it.
TEST_F(DpTrainSettings, timing_validation) {
  struct Case {
    const char* name;
    u32 h, v, pix_100hz;
    orv::dc_pixel_encoding encoding;
    u8 dprx_feature;
    bool virtual_connector;
    orv::dc_link_settings cap;
    bool want;
  };
  // A cap with no lanes and no rate has no bandwidth, so rows that use it can be accepted only as
  // the fail-safe mode.
  const orv::dc_link_settings none{};
  // The fail-safe clock is matched in whole kHz: 251750 to 251759 all come to 25,175 kHz, while
  // 251749 and 251760 fall on its neighbours. In the bandwidth rows 540000 at 24 bits equals one
  // RBR lane's 1,296,000 kbps and passes, and 540010 does not. The 4:2:0 rows have four lanes at
  // HBR2, far more than they need, so only the encoding can reject them.
  const Case cases[] = {
      {"fail-safe low end", 640, 480, 251750, orv::PIXEL_ENCODING_RGB, 0, false, none, true},
      {"fail-safe high end", 640, 480, 251759, orv::PIXEL_ENCODING_RGB, 0, false, none, true},
      {"fail-safe clock past", 640, 480, 251760, orv::PIXEL_ENCODING_RGB, 0, false, none, false},
      {"fail-safe clock below", 640, 480, 251749, orv::PIXEL_ENCODING_RGB, 0, false, none, false},
      {"not 640 wide", 800, 480, 251750, orv::PIXEL_ENCODING_RGB, 0, false, none, false},
      {"not 480 high", 640, 400, 251750, orv::PIXEL_ENCODING_RGB, 0, false, none, false},
      {"bandwidth exact", 1920, 1080, 540000, orv::PIXEL_ENCODING_RGB, 0, false, {L1, RBR}, true},
      {"bandwidth over", 1920, 1080, 540010, orv::PIXEL_ENCODING_RGB, 0, false, {L1, RBR}, false},
      {"4:2:0 without VSC colorimetry", 1920, 1080, 540000, orv::PIXEL_ENCODING_YCBCR420, 0, false, {L4, HBR2}, false},
      {"4:2:0 with VSC colorimetry", 1920, 1080, 540000, orv::PIXEL_ENCODING_YCBCR420, 0x08, false, {L4, HBR2}, true},
      {"4:2:0 on the virtual connector", 1920, 1080, 540000, orv::PIXEL_ENCODING_YCBCR420, 0, true, {L4, HBR2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orv::dc_crtc_timing t{};
    t.h_addressable = c.h;
    t.v_addressable = c.v;
    t.pix_clk_100hz = c.pix_100hz;
    t.pixel_encoding = c.encoding;
    t.display_color_depth = orv::COLOR_DEPTH_888;
    // Bit 3 of this byte (0x08) is what lets a 4:2:0 mode through on a real connector.
    link.dpcd_caps.dprx_feature = c.dprx_feature;
    // Id 100 makes the link's connector the virtual one, for which the 4:2:0 check does not ask
    // for the sink's feature bit. Id 19 is DisplayPort.
    link.link_id = orv::dal_graphics_object_id_init(c.virtual_connector ? 100 : 19, 0, orv::OBJECT_TYPE_CONNECTOR);
    link.verified_link_cap = c.cap;
    bool ok = !c.want;
    run([&] { ok = orv::dp_validate_mode_timing(&link, &t); });
    EXPECT_EQ(ok, c.want);
  }
}

// Starts with both conditions for FEC met, an encoder that supports it and a sink whose fec_cap
// has bit 0 set. Tests then move link.fec_state through not ready, ready and enabled with the two
// helpers, and check the sink's register 0x120 and the encoder calls in g_tx.
class DpTrainFec : public TrainRig {
 protected:
  void SetUp() override {
    TrainRig::SetUp();
    enc.features.fec_supported = true;
    link.dpcd_caps.fec_cap = 0x01;
  }
  orv::dc_status ready(bool on) {
    // Starts as an error, so DC_OK can come only from the driver.
    orv::dc_status s = orv::DC_ERROR_UNEXPECTED;
    run([&] { s = orv::dp_set_fec_ready(&link, on); });
    return s;
  }
  void enable(bool on) {
    run([&] { orv::dp_set_fec_enable(&link, on); });
  }
};

// The state moves one step at a time: not ready, ready, enabled and back again. A request that
// does not fit the current state is ignored without touching the sink or the encoder, so callers
// may repeat or misplace a call.
TEST_F(DpTrainFec, ready_and_enable_follow_the_state) {
  // Enabling before ready and disabling before enabled do nothing.
  enable(true);
  EXPECT_TRUE(g_tx.empty());
  // Taking ready away from a link that is not ready succeeds and costs no AUX traffic, as the
  // empty trace shows.
  EXPECT_EQ(ready(false), orv::DC_OK);
  EXPECT_TRUE(sink.trace.empty());

  EXPECT_EQ(ready(true), orv::DC_OK);
  // Ready involves the sink, through a write to 0x120. Enabling and disabling concern only the
  // encoder and add no write there, so the later check finds just 0x01 and 0x00.
  EXPECT_EQ(writes_of(0x120), std::vector<u8>{0x01});
  EXPECT_EQ(link.fec_state, orv::dc_link_fec_ready);
  enable(false);  // not enabled yet
  enable(true);
  EXPECT_EQ(link.fec_state, orv::dc_link_fec_enabled);
  enable(false);
  EXPECT_EQ(link.fec_state, orv::dc_link_fec_ready);
  EXPECT_EQ(ready(false), orv::DC_OK);
  EXPECT_EQ(writes_of(0x120), (std::vector<u8>{0x01, 0x00}));
  EXPECT_EQ(link.fec_state, orv::dc_link_fec_not_ready);
  // Four calls remain although the test made seven requests: the early enable, the early
  // ready(false) and the disable before enabling must not reach the encoder.
  const std::vector<std::pair<TxCall::Kind, u32>> want = {
      {TxCall::kFecReady, 1}, {TxCall::kFecEnable, 1}, {TxCall::kFecEnable, 0}, {TxCall::kFecReady, 0}};
  std::vector<std::pair<TxCall::Kind, u32>> got;
  for (const TxCall& c : g_tx) got.push_back({c.kind, c.value});
  EXPECT_EQ(got, want);
  // The enable must come at least 7 microseconds after ready by the recorded times, so the driver
  // has to wait between the two. Removing that delay leaves the order of calls right but fails
  // here.
  EXPECT_GE(g_tx[1].time_us - g_tx[0].time_us, 7u);
}

// Covers a sink that lacks FEC, which counts as success with nothing done, and a sink that refuses
// the write, which must leave both the link state and the encoder at not ready.
TEST_F(DpTrainFec, fec_needs_sink_encoder_and_a_good_write) {
  // A sink without FEC: nothing changes, OK.
  link.dpcd_caps.fec_cap = 0x02;
  EXPECT_EQ(ready(true), orv::DC_OK);
  enable(true);
  EXPECT_TRUE(sink.trace.empty());
  EXPECT_TRUE(g_tx.empty());
  EXPECT_EQ(link.fec_state, orv::dc_link_fec_not_ready);
  // A refused write: the encoder is told FEC is not ready.
  link.dpcd_caps.fec_cap = 0x01;
  // Refuses every kind of access to 0x120 and nothing else, so other AUX traffic still goes
  // through.
  sink.refuse = [](u8 request, u32 address) { return address == 0x120; };
  // The state is set to ready by hand so that the drop to not ready can be seen. From the
  // not-ready state left by the first half, the check after the call would hold even if the driver
  // did nothing.
  link.fec_state = orv::dc_link_fec_ready;
  orv::dc_status s = orv::DC_OK;
  const std::string log = on_board([&] { s = orv::dp_set_fec_ready(&link, true); });
  EXPECT_NE(s, orv::DC_OK);
  EXPECT_EQ(link.fec_state, orv::dc_link_fec_not_ready);
  // An assertion and not an expectation, because the lines after it index g_tx[0]. The single
  // entry also shows that the encoder was never told ready before the write failed.
  ASSERT_EQ(g_tx.size(), 1u);
  EXPECT_EQ(g_tx[0].kind, TxCall::kFecReady);
  EXPECT_EQ(g_tx[0].value, 0u);
  EXPECT_NE(log.find("dpcd write failed to set fec_ready"), std::string::npos) << log;
  sink.refuse = nullptr;
}

// First checks how the panel mode is chosen from connector, bridge identity and sink capability,
// then how a chosen mode is written to register 0x10A of the sink.
TEST_F(DpTrainSettings, panel_mode_choice_and_programming) {
  struct Case {
    const char* name;
    orv::u32 connector;
    orv::u32 oui;
    const char* branch;
    bool panel_mode_edp, internal;
    orv::dp_panel_mode want;
  };
  // The special mode needs an eDP connector and a matching pair of OUI and name. The OUI of one
  // bridge with the name of the other falls through to the ordinary rule, where panel_mode_edp
  // gives the eDP mode. That rule covers eDP connectors and internal DisplayPort panels, so an
  // external display stays at the default even when it reports the capability.
  const Case cases[] = {
      {"eDP", 20, 0, "", true, false, orv::DP_PANEL_MODE_EDP},
      {"eDP without ASSR", 20, 0, "", false, false, orv::DP_PANEL_MODE_DEFAULT},
      {"internal DP", 19, 0, "", true, true, orv::DP_PANEL_MODE_EDP},
      {"external DP", 19, 0, "", true, false, orv::DP_PANEL_MODE_DEFAULT},
      {"bridge A on eDP", 20, 0x0022B9, "oruzaT", false, false, orv::DP_PANEL_MODE_SPECIAL},
      {"bridge B on eDP", 20, 0x00001A, "luzevA", false, false, orv::DP_PANEL_MODE_SPECIAL},
      {"bridge A named B", 20, 0x0022B9, "luzevA", true, false, orv::DP_PANEL_MODE_EDP},
      {"bridge A on DP", 19, 0x0022B9, "oruzaT", false, false, orv::DP_PANEL_MODE_DEFAULT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_connector(c.connector);
    link.dpcd_caps.branch_dev_id = c.oui;
    // The name is copied without its terminator, since the field is compared as plain bytes. An
    // empty name copies nothing, so the next line clears the six bytes, or a name from an earlier
    // row would stay.
    memcpy(link.dpcd_caps.branch_dev_name, c.branch, strlen(c.branch));
    if (!*c.branch) memset(link.dpcd_caps.branch_dev_name, 0, 6);
    link.dpcd_caps.panel_mode_edp = c.panel_mode_edp;
    link.is_internal_display = c.internal;
    orv::dp_panel_mode got = orv::DP_PANEL_MODE_DEFAULT;
    run([&] { got = orv::dp_get_panel_mode(&link); });
    EXPECT_EQ(got, c.want);
  }

  struct SetCase {
    orv::dp_panel_mode mode;
    u8 before;
    std::vector<u8> writes;
    int reads;
    const char* line;
  };
  // Link index 3 appears in the expected log text, so the lines below also prove that the right
  // link is reported.
  link.link_index = 3;
  link.dpcd_caps.panel_mode_edp = true;
  // Enabling is a read-modify-write of bit 0: 0x02 becomes 0x03 and the other bit survives. When
  // the bit is already set, one read is enough and no write follows. The default mode neither
  // reads nor writes, so a bit set earlier stays in the sink.
  const SetCase sets[] = {
      {orv::DP_PANEL_MODE_EDP, 0x02, {0x03}, 1, "Link: 3 eDP panel mode supported: 1 eDP panel mode enabled: 1 \n"},
      {orv::DP_PANEL_MODE_SPECIAL, 0x01, {}, 1, "eDP panel mode enabled: 1 \n"},
      {orv::DP_PANEL_MODE_DEFAULT, 0x01, {}, 0, "Link: 3 eDP panel mode supported: 1 eDP panel mode enabled: 0 \n"},
  };
  for (const SetCase& c : sets) {
    SCOPED_TRACE(int(c.mode));
    // Clearing the trace for each row keeps the read and write counts to a single call.
    sink.trace.clear();
    sink.dpcd[0x10A] = c.before;
    const std::string log = on_board([&] { orv::dp_set_panel_mode(&link, c.mode); });
    EXPECT_EQ(writes_of(0x10A), c.writes);
    EXPECT_EQ(reads_at(0x10A), c.reads);
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
  }
}

// Both halves check that the driver respects what is already in the sink: the MST bit is changed
// without disturbing its neighbours, and the source OUI is written only when it differs.
TEST_F(DpTrainSettings, mst_bit_and_source_data) {
  // Bits 1 and 2 are set beforehand and bit 0 is clear. Enabling must give 0x07 and disabling must
  // return to 0x06, so only bit 0 may change.
  sink.dpcd[0x111] = 0x06;
  run([&] { orv::dp_enable_mst_on_sink(&link, true); });
  run([&] { orv::dp_enable_mst_on_sink(&link, false); });
  EXPECT_EQ(writes_of(0x111), (std::vector<u8>{0x07, 0x06}));

  struct Case {
    const char* name;
    orv::dce_version version;
    std::vector<u8> oui_before;
    bool oui_written;
    std::vector<u8> hblank;
  };
  // Three zero bytes differ from the source OUI and cause a write; 00 00 1A already matches and is
  // left alone. The blanking period goes out for DCN 2.0 but not for DCN 1.0 or the older DCE
  // version.
  const Case cases[] = {
      {"DCE, no OUI yet", orv::DCE_VERSION_11_0, {0, 0, 0}, true, {}},
      {"OUI already set", orv::DCE_VERSION_11_0, {0x00, 0x00, 0x1A}, false, {}},
      {"DCN 2.0 adds the blanking period", orv::DCN_VERSION_2_0, {0x00, 0x00, 0x1A}, false, {80}},
      {"DCN 1.0 does not", orv::DCN_VERSION_1_0, {0x00, 0x00, 0x1A}, false, {}},
  };
  // Chosen so that its two bytes differ: 0x7312 must appear as 0x12, 0x73 in the burst at 0x303,
  // low byte first.
  ctx.asic_id.chip_id = 0x7312;
  dc->caps.min_horizontal_blanking_period = 80;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.trace.clear();
    sink.load(0x300, c.oui_before);
    ctx.dce_version = c.version;
    run([&] { orv::dpcd_set_source_specific_data(&link); });
    // Collects whole bursts and not single bytes, so the OUI has to go out as one three-byte
    // write.
    const auto oui = bursts_at(0x300);
    EXPECT_EQ(oui.size(), c.oui_written ? 1u : 0u);
    if (c.oui_written) EXPECT_EQ(oui[0], (std::vector<u8>{0x00, 0x00, 0x1A}));
    // The nine bytes are sent on each call, even when the OUI was already right. The chip id comes
    // first, the display engine version sits in byte 6 and the rest are zero.
    EXPECT_EQ(bursts_at(0x303),
              (std::vector<std::vector<u8>>{{0x12, 0x73, 0, 0, 0, 0, u8(c.version), 0, 0}}));
    EXPECT_EQ(writes_of(0x340), c.hblank);
  }
  dc->caps.min_horizontal_blanking_period = 0;
  sink.trace.clear();
  run([&] { orv::dpcd_set_source_specific_data(&link); });
  EXPECT_TRUE(writes_of(0x340).empty());
}

// Walks through training driven from outside: begin takes the link over, attempt trains it with
// the caller's overrides, and end gives it back, with or without switching the transmitter off.
TEST_F(DpTrainSettings, synchronous_training_owns_the_link) {
  // Both a preferred setting and a preferred override are planted so that begin has something to
  // clear. Left in place, they could compete with the settings the caller passes to each attempt.
  link.preferred_link_setting = {L2, HBR};
  bool yes = true;
  link.preferred_training_settings.fec_enable = &yes;
  run([&] { EXPECT_TRUE(orv::dc_link_dp_sync_lt_begin(&link)); });
  EXPECT_TRUE(link.sync_lt_in_progress);
  EXPECT_EQ(link.preferred_link_setting.lane_count, orv::LANE_COUNT_UNKNOWN);
  // The override is a pointer to the caller's variable, so begin must drop the pointer itself;
  // changing the value behind it would alter the caller's data.
  EXPECT_EQ(link.preferred_training_settings.fec_enable, nullptr);

  // Alternate scrambler reset forced on; FEC off when not overridden.
  enc.features.fec_supported = true;
  link.dpcd_caps.fec_cap = 0x01;
  // FEC starts out ready and the overrides say nothing about it. The attempt must therefore
  // withdraw it, which shows as 0x00 written to 0x120 and the state going back to not ready.
  link.fec_state = orv::dc_link_fec_ready;
  orv::dc_link_training_overrides ov{};
  // Forces the scrambler reset choice regardless of what the panel mode rules would give for this
  // link. It is checked through the 0x01 written to 0x10A.
  ov.alternate_scrambler_reset = &yes;
  sink.trace.clear();
  orv::link_training_result r = orv::LINK_TRAINING_ABORT;
  // An attempt takes exactly the settings it is given; the search for a fitting rate is not
  // involved.
  const orv::dc_link_settings s = kHbr2x4;
  run([&] { r = orv::dc_link_dp_sync_lt_attempt(&link, &s, &ov); });
  EXPECT_EQ(r, orv::LINK_TRAINING_SUCCESS);
  EXPECT_EQ(writes_of(0x10A), std::vector<u8>{0x01});
  EXPECT_EQ(writes_of(0x120), std::vector<u8>{0x00});
  EXPECT_EQ(link.fec_state, orv::dc_link_fec_not_ready);
  EXPECT_TRUE(writes_of(0x600).empty());  // the receiver's power is left alone
  // The receiver stays in training mode: no exit, no video pattern.
  const auto patterns = bursts_at(0x102);
  // One pattern write for clock recovery and one for equalisation. A third would be the exit from
  // training, which this path must leave to its caller.
  ASSERT_EQ(patterns.size(), 2u);
  // 0x22 is training pattern 2 with bit 5, scrambling disabled. The sink is thus still in
  // equalisation, since leaving training would have written a pattern of zero.
  EXPECT_EQ(patterns.back()[0], 0x22);
  // The transmitter side must agree with the sink: if it changed to video while the receiver still
  // expected a training pattern, the two would be out of step.
  for (const TxCall& c : tx_of(TxCall::kPattern)) EXPECT_NE(c.value, u32(orv::DP_TEST_PATTERN_VIDEO_MODE));
  const auto enables = tx_of(TxCall::kEnableDp);
  ASSERT_EQ(enables.size(), 1u);
  EXPECT_EQ(enables[0].value, 8u);  // the pool's DP clock source

  // Drops the attempt's encoder calls so that the next checks see only what end does.
  g_tx.clear();
  // With false the link stays up: only the in-progress flag is cleared, and the encoder gets no
  // call.
  run([&] { EXPECT_TRUE(orv::dc_link_dp_sync_lt_end(&link, false)); });
  EXPECT_TRUE(g_tx.empty());
  EXPECT_FALSE(link.sync_lt_in_progress);
  // The first end cleared the flag, so it is set again by hand to make the second end start from a
  // session in progress. With true, the output is disabled exactly once.
  link.sync_lt_in_progress = true;
  run([&] { EXPECT_TRUE(orv::dc_link_dp_sync_lt_end(&link, true)); });
  EXPECT_EQ(tx_of(TxCall::kDisable).size(), 1u);
  EXPECT_FALSE(link.sync_lt_in_progress);
}

// An override may turn a single-stream link into an MST branch and back between attempts. Besides
// the sink's MST bit, the link type, the sinks' signal and the ownership of the sinks all have to
// follow.
TEST_F(DpTrainSettings, synchronous_training_switches_mst) {
  orv::dc_sink* remote = nullptr;
  orv::dc_sink* local = nullptr;
  run([&] {
    const orv::dc_sink_init_data mst = {.sink_signal = orv::SIGNAL_TYPE_DISPLAY_PORT_MST, .link = &link};
    const orv::dc_sink_init_data sst = {.sink_signal = orv::SIGNAL_TYPE_DISPLAY_PORT, .link = &link};
    remote = orv::dc_sink_create(&mst);
    local = orv::dc_sink_create(&sst);
  });
  ASSERT_NE(remote, nullptr);
  // The table entry takes over the reference from dc_sink_create, and link.local_sink does the
  // same for the other sink. Each sink thus starts with one reference.
  link.remote_sinks[0] = remote;
  link.local_sink = local;
  link.type = orv::dc_connection_single;
  bool on = true;
  orv::dc_link_training_overrides ov{};
  // The override points at the local flag, so changing the flag further down changes what the
  // second attempt sees without refilling the structure.
  ov.mst_enable = &on;
  const orv::dc_link_settings s = kHbr2x4;
  run([&] { (void)orv::dc_link_dp_sync_lt_attempt(&link, &s, &ov); });
  // Switching MST on keeps the local sink object and only changes its signal; the remote sink is
  // not involved yet.
  EXPECT_EQ(link.type, orv::dc_connection_mst_branch);
  EXPECT_EQ(local->sink_signal, orv::SIGNAL_TYPE_DISPLAY_PORT_MST);
  EXPECT_EQ(writes_of(0x111), std::vector<u8>{0x01});

  // Back to single stream: the remote sink becomes the local one, with a
  // reference of the link's; the old local sink's reference is dropped.
  on = false;
  // The local sink now has two references. The attempt gives up the link's one and leaves the
  // test's, without which the object could be gone before its count is read.
  run([&] { orv::dc_sink_retain(local); });  // keep it to look at
  run([&] { (void)orv::dc_link_dp_sync_lt_attempt(&link, &s, &ov); });
  EXPECT_EQ(link.type, orv::dc_connection_single);
  EXPECT_EQ(link.local_sink, remote);
  EXPECT_EQ(remote->sink_signal, orv::SIGNAL_TYPE_DISPLAY_PORT);
  // One reference belongs to the remote table and one to link.local_sink. If the link only copied
  // the pointer, releasing the table's reference would leave it pointing at a freed sink.
  EXPECT_EQ(int(remote->refcount.refs), 2);
  EXPECT_EQ(int(local->refcount.refs), 1);
  // The trace was not cleared between the attempts, so it shows both writes: the MST bit set, then
  // cleared.
  EXPECT_EQ(writes_of(0x111), (std::vector<u8>{0x01, 0x00}));
  // Gives back the test's reference to the old local sink, its last, and the table's reference to
  // the remote one. The remote sink lives on with the single reference held by link.local_sink.
  run([&] {
    orv::dc_sink_release(local);
    orv::dc_sink_release(remote);  // the remote table's reference
  });
  // The table's reference has just been released, so the entry must not stay behind, or a later
  // walk over the table could release it a second time.
  link.remote_sinks[0] = nullptr;
}

// Compares what the firmware left in the sink's registers with the driver's own best choice from
// the rate table, and asks for a new training when they differ. The option must be on and the
// table must not be empty.
TEST_F(DpTrainSettings, edp_link_rate_optimisation_check) {
  use_connector(20);
  struct Case {
    const char* name;
    bool option;
    u32 table;
    u8 bw_set, rate_set, lane_count_set;
    bool want;
    const char* line;
  };
  // For this timing the best choice is index 0 with four lanes. A non-zero bandwidth byte means a
  // standard rate was used, so optimisation is needed at once. With that byte zero, both index and
  // lane count must match: 0x84 is four lanes with the enhanced-framing bit, which must not count
  // as lanes, and 0x82 is two lanes.
  const Case cases[] = {
      {"option off", false, 4, 0x0A, 0, 0x84, false, nullptr},
      {"no table", true, 0, 0x0A, 0, 0x84, false, nullptr},
      {"BIOS used a standard rate", true, 4, 0x0A, 0, 0x84, true, "eDP ILR: Optimization required, VBIOS used link_bw_set\n"},
      {"optimal", true, 4, 0, 0, 0x84, false, "eDP ILR: No optimization required, VBIOS set optimal link_rate_set\n"},
      {"wrong lanes", true, 4, 0, 0, 0x82, true, "eDP ILR: Optimization required, VBIOS link_rate_set not optimal\n"},
      {"wrong index", true, 4, 0, 1, 0x84, true, "VBIOS link_rate_set not optimal\n"},
      {"index at the count", true, 4, 0, 4, 0x84, true, "VBIOS link_rate_set not optimal\n"},
      {"index past the table", true, 4, 0, 9, 0x84, true, "VBIOS link_rate_set not optimal\n"},
  };
  orv::dc_crtc_timing t{};
  t.pix_clk_100hz = 1485000;
  t.display_color_depth = orv::COLOR_DEPTH_888;
  t.pixel_encoding = orv::PIXEL_ENCODING_RGB;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dc->debug.optimize_edp_link_rate = c.option;
    edp_table(0x13, {orv::LINK_RATE_RATE_2, HBR, orv::LINK_RATE_RBR2, HBR2});
    // This slot repeats the rate of index 0. A check that compared rates without first comparing
    // the index with the count would call index 4 optimal.
    link.dpcd_caps.edp_supported_link_rates[4] = orv::LINK_RATE_RATE_2;  // not the sink's: past the count
    // Replaces the count set by edp_table but keeps the entries, so in the row without a table
    // only the count says that there is none.
    link.dpcd_caps.edp_supported_link_rates_count = c.table;
    link.verified_link_cap = {L4, HBR2};
    sink.dpcd[0x100] = c.bw_set;
    sink.dpcd[0x115] = c.rate_set;
    sink.dpcd[0x101] = c.lane_count_set;
    bool got = !c.want;
    const std::string log = on_board([&] { got = orv::is_edp_ilr_optimization_required(&link, &t); });
    EXPECT_EQ(got, c.want);
    // Rows that end before any decision is logged have no text to look for.
    if (c.line) EXPECT_NE(log.find(c.line), std::string::npos) << log;
  }
  // A null link is answered with false and is not dereferenced.
  EXPECT_FALSE(orv::is_edp_ilr_optimization_required(nullptr, &t));
}

// Each call is handed to the encoder as it comes, with no tracking of the current state: two
// disables in a row are counted as two. With no encoder both calls return without effect, so the
// counters stay as they were.
TEST_F(DpTrainSettings, hpd_goes_to_the_encoder) {
  run([&] {
    orv::dc_link_dp_enable_hpd(&link);
    orv::dc_link_dp_disable_hpd(&link);
    orv::dc_link_dp_disable_hpd(&link);
  });
  EXPECT_EQ(g_hpd_enables, 1);
  EXPECT_EQ(g_hpd_disables, 2);
  link.link_enc = nullptr;
  run([&] {
    orv::dc_link_dp_enable_hpd(&link);
    orv::dc_link_dp_disable_hpd(&link);
  });
  EXPECT_EQ(g_hpd_enables, 1);
  EXPECT_EQ(g_hpd_disables, 2);
}

}  // namespace
}  // namespace dptrain
