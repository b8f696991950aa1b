// Stream enable and disable on a link: bandwidth arithmetic, timing checks
// against dongles, the FEC decision, the MST table merge and payload
// programming, and the order of the enable and disable sequences.
#include <gtest/gtest.h>

#include "sim/fixtures/edid.h"
#include "tests/dc/dc_link_stream_rig.h"

namespace dclinkstream {
namespace {

using namespace orv;

class DcLinkStreamTest : public LinkStreamRig {};

// The expected rates are lanes x lane rate x 8/10 for the channel coding: 4 x 5.4 Gbit/s gives
// 17280000 kbps and one 1.62 Gbit/s lane gives 1296000. FEC takes a further 3%: 17280000 x 0.97 =
// 16761600.
TEST_F(DcLinkStreamTest, LinkBandwidthTakesFecOverheadOnlyWhenFecIsUsed) {
  struct Case {
    const char* name;
    dc_lane_count lanes;
    dc_link_rate rate;
    bool fec_capable;
    bool debug_disable_fec;
    signal_type connector;
    bool force_edp_fec;
    u32 kbps;
  } cases[] = {
      {"hbr2 x4", LANE_COUNT_FOUR, LINK_RATE_HIGH2, false, false, SIGNAL_TYPE_DISPLAY_PORT, false, 17280000},
      {"hbr2 x4 fec", LANE_COUNT_FOUR, LINK_RATE_HIGH2, true, false, SIGNAL_TYPE_DISPLAY_PORT, false, 16761600},
      {"fec off by debug", LANE_COUNT_FOUR, LINK_RATE_HIGH2, true, true, SIGNAL_TYPE_DISPLAY_PORT, false, 17280000},
      {"edp without force", LANE_COUNT_FOUR, LINK_RATE_HIGH2, true, false, SIGNAL_TYPE_EDP, false, 17280000},
      {"edp forced", LANE_COUNT_FOUR, LINK_RATE_HIGH2, true, false, SIGNAL_TYPE_EDP, true, 16761600},
      {"hdmi connector", LANE_COUNT_FOUR, LINK_RATE_HIGH2, true, false, SIGNAL_TYPE_HDMI_TYPE_A, false, 17280000},
      {"rbr x1", LANE_COUNT_ONE, LINK_RATE_LOW, false, false, SIGNAL_TYPE_DISPLAY_PORT, false, 1296000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One flag drives both the encoder and the receiver side, so in the rows that are capable yet
    // get the full rate, the debug switch or the connector is the cause.
    enc.features.fec_supported = c.fec_capable;
    link.dpcd_caps.fec_cap = c.fec_capable ? 1 : 0;
    // Both debug switches are written in each round, as the dc is shared by all rows and a value
    // left over would decide the next one.
    dc->debug.disable_fec = c.debug_disable_fec;
    dc->debug.force_enable_edp_fec = c.force_edp_fec;
    link.connector_signal = c.connector;
    const dc_link_settings s = {c.lanes, c.rate, LINK_SPREAD_DISABLED, false, 0};
    EXPECT_EQ(dc_link_bandwidth_kbps(&link, &s), c.kbps);
  }
}

// Two questions are asked here. Whether FEC is supported depends on encoder, receiver and
// environment; whether it should be enabled also takes in the panel patch. The first check shows
// that everything allows FEC before single conditions are taken away.
TEST_F(DcLinkStreamTest, FecIsRefusedByPanelPatchFpgaOrMissingReceiverBit) {
  make_fec_capable();
  EXPECT_TRUE(dc_link_should_enable_fec(&link));

  link.dpcd_caps.fec_cap = 0x02;  // another bit than FEC capable
  EXPECT_FALSE(dc_link_is_fec_supported(&link));
  link.dpcd_caps.fec_cap = 0x01;

  // Put back to 0 straight after the check, or the later expectations would fail for this reason
  // instead of their own.
  ctx.dce_environment = DCE_ENV_FPGA_MAXIMUS;
  EXPECT_FALSE(dc_link_is_fec_supported(&link));
  ctx.dce_environment = 0;

  dc_sink local{};
  local.edid_caps.panel_patch.disable_fec = 1;
  link.local_sink = &local;
  EXPECT_FALSE(dc_link_should_enable_fec(&link));
  // The patched sink is still attached, so the link type is the only change that can turn the
  // answer round.
  link.type = dc_connection_mst_branch;  // the patch is the SST panel's
  EXPECT_TRUE(dc_link_should_enable_fec(&link));
  // The sink is a local of this test while the link outlives the body, so the pointer is dropped
  // before the sink goes.
  link.local_sink = nullptr;
}

// The base is 148500 kHz x 3 components x bits per component: at 8 bits 148500 x 24 = 3564000.
// 4:2:0 halves this and 4:2:2 takes two thirds, so 10 bit 4:2:2 is 148500 x 30 x 2/3 = 2970000. Y
// only takes one third and is not halved again for 4:2:0: 3564000 / 3 = 1188000.
TEST_F(DcLinkStreamTest, TimingBandwidthByDepthAndEncoding) {
  struct Case {
    const char* name;
    dc_color_depth depth;
    dc_pixel_encoding encoding;
    bool y_only;
    u32 kbps;
  } cases[] = {
      {"rgb 8", COLOR_DEPTH_888, PIXEL_ENCODING_RGB, false, 3564000},
      {"420 8", COLOR_DEPTH_888, PIXEL_ENCODING_YCBCR420, false, 1782000},
      {"422 10", COLOR_DEPTH_101010, PIXEL_ENCODING_YCBCR422, false, 2970000},
      {"444 12", COLOR_DEPTH_121212, PIXEL_ENCODING_YCBCR444, false, 5346000},
      {"rgb 6", COLOR_DEPTH_666, PIXEL_ENCODING_RGB, false, 2673000},
      {"rgb 14", COLOR_DEPTH_141414, PIXEL_ENCODING_RGB, false, 6237000},
      {"rgb 16", COLOR_DEPTH_161616, PIXEL_ENCODING_RGB, false, 7128000},
      {"y only", COLOR_DEPTH_888, PIXEL_ENCODING_YCBCR420, true, 1188000},
      {"undefined depth counts as 8", COLOR_DEPTH_UNDEFINED, PIXEL_ENCODING_RGB, false, 3564000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, so each row starts from the rig's 1080p60 mode and only depth, encoding and the Y
    // flag differ.
    dc_crtc_timing t = stream.timing;
    t.display_color_depth = c.depth;
    t.pixel_encoding = c.encoding;
    t.flags.Y_ONLY = c.y_only;
    u32 kbps = 0;
    run([&] { kbps = dc_bandwidth_in_kbps_from_timing(&t); });
    EXPECT_EQ(kbps, c.kbps);
  }
}

TEST_F(DcLinkStreamTest, ModeTimingAgainstDongles) {
  struct Case {
    const char* name;
    u32 passive_max_khz;
    display_dongle_type dongle;
    bool ext_valid;
    bool pass_422;
    u32 max_bpc;
    u32 conv_max_khz;
    u32 pix_100hz;
    dc_pixel_encoding encoding;
    dc_color_depth depth;
    dc_status expected;
  } cases[] = {
      {"passive 420 fits", 165000, DISPLAY_DONGLE_NONE, false, false, 0, 0, 2970000, PIXEL_ENCODING_YCBCR420,
       COLOR_DEPTH_888, DC_OK},
      {"passive rgb too fast", 165000, DISPLAY_DONGLE_NONE, false, false, 0, 0, 2970000, PIXEL_ENCODING_RGB,
       COLOR_DEPTH_888, DC_EXCEED_DONGLE_CAP},
      {"passive at its limit", 165000, DISPLAY_DONGLE_NONE, false, false, 0, 0, 1650000, PIXEL_ENCODING_RGB,
       COLOR_DEPTH_888, DC_OK},
      {"passive 10 bit scaled", 165000, DISPLAY_DONGLE_NONE, false, false, 0, 0, 1485000, PIXEL_ENCODING_RGB,
       COLOR_DEPTH_101010, DC_EXCEED_DONGLE_CAP},
      {"passive 422 12 bit", 165000, DISPLAY_DONGLE_NONE, false, false, 0, 0, 2000000, PIXEL_ENCODING_YCBCR422,
       COLOR_DEPTH_121212, DC_EXCEED_DONGLE_CAP},
      {"passive 422 8 bit", 165000, DISPLAY_DONGLE_NONE, false, false, 0, 0, 2000000, PIXEL_ENCODING_YCBCR422,
       COLOR_DEPTH_888, DC_OK},
      {"vga converter rgb", 0, DISPLAY_DONGLE_DP_VGA_CONVERTER, false, false, 0, 0, 1485000, PIXEL_ENCODING_RGB,
       COLOR_DEPTH_888, DC_OK},
      {"dvi converter yuv", 0, DISPLAY_DONGLE_DP_DVI_CONVERTER, false, false, 0, 0, 1485000,
       PIXEL_ENCODING_YCBCR444, COLOR_DEPTH_888, DC_EXCEED_DONGLE_CAP},
      {"dvi dongle yuv", 0, DISPLAY_DONGLE_DP_DVI_DONGLE, false, false, 0, 0, 1485000, PIXEL_ENCODING_YCBCR444,
       COLOR_DEPTH_888, DC_EXCEED_DONGLE_CAP},
      {"hdmi conv no ext caps", 0, DISPLAY_DONGLE_DP_HDMI_CONVERTER, false, false, 0, 0, 1485000,
       PIXEL_ENCODING_YCBCR422, COLOR_DEPTH_121212, DC_OK},
      {"hdmi conv 444", 0, DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, false, 8, 300000, 1485000,
       PIXEL_ENCODING_YCBCR444, COLOR_DEPTH_888, DC_OK},
      {"hdmi conv 422 no pass", 0, DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, false, 8, 300000, 1485000,
       PIXEL_ENCODING_YCBCR422, COLOR_DEPTH_888, DC_EXCEED_DONGLE_CAP},
      {"hdmi conv 422 pass", 0, DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, true, 8, 300000, 1485000,
       PIXEL_ENCODING_YCBCR422, COLOR_DEPTH_888, DC_OK},
      {"hdmi conv 420 no pass", 0, DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, true, 8, 300000, 1485000,
       PIXEL_ENCODING_YCBCR420, COLOR_DEPTH_888, DC_EXCEED_DONGLE_CAP},
      {"hdmi conv 10 bit at 8", 0, DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, false, 8, 300000, 1485000,
       PIXEL_ENCODING_RGB, COLOR_DEPTH_101010, DC_EXCEED_DONGLE_CAP},
      {"hdmi conv 10 bit at 10", 0, DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, false, 10, 300000, 1485000,
       PIXEL_ENCODING_RGB, COLOR_DEPTH_101010, DC_OK},
      {"hdmi conv 12 bit at 10", 0, DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, false, 10, 300000, 1485000,
       PIXEL_ENCODING_RGB, COLOR_DEPTH_121212, DC_EXCEED_DONGLE_CAP},
      {"hdmi conv 12 bit at 12", 0, DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, false, 12, 300000, 1485000,
       PIXEL_ENCODING_RGB, COLOR_DEPTH_121212, DC_OK},
      {"hdmi conv 16 bit", 0, DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, false, 16, 300000, 1485000,
       PIXEL_ENCODING_RGB, COLOR_DEPTH_161616, DC_EXCEED_DONGLE_CAP},
      {"hdmi conv too fast", 0, DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, false, 8, 148000, 1485000,
       PIXEL_ENCODING_RGB, COLOR_DEPTH_888, DC_EXCEED_DONGLE_CAP},
      {"hdmi conv at limit", 0, DISPLAY_DONGLE_DP_HDMI_CONVERTER, true, false, 8, 148500, 1485000,
       PIXEL_ENCODING_RGB, COLOR_DEPTH_888, DC_OK},
  };
  set_signal(SIGNAL_TYPE_HDMI_TYPE_A);  // no DP bandwidth check
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Zero means no passive limit: the converter rows run at 148500 kHz with 0 here and can still
    // be accepted.
    link.dongle_max_pix_clk = c.passive_max_khz;
    link.dpcd_caps.dongle_type = c.dongle;
    // Cleared before the fields are filled, so a capability with no column in the table stays off.
    // The 4:2:0 row relies on this: it grants 4:2:2 pass-through only and must be refused.
    link.dpcd_caps.dongle_caps = {};
    // While this is false the converter's limits are not applied: the row without extended caps
    // passes 12 bit 4:2:2 although its maximum depth and clock are both 0.
    link.dpcd_caps.dongle_caps.extended_caps_valid = c.ext_valid;
    link.dpcd_caps.dongle_caps.is_dp_hdmi_ycbcr422_pass_through = c.pass_422;
    link.dpcd_caps.dongle_caps.dp_hdmi_max_bpc = c.max_bpc;
    link.dpcd_caps.dongle_caps.dp_hdmi_max_pixel_clk_in_khz = c.conv_max_khz;
    dc_crtc_timing t = stream.timing;
    t.pix_clk_100hz = c.pix_100hz;
    t.pixel_encoding = c.encoding;
    t.display_color_depth = c.depth;
    // Limits are inclusive: 148500 kHz passes a converter limit of 148500 and fails one of 148000.
    // 16 bit is refused even where the converter reports 16 bits per component.
    EXPECT_EQ(dc_link_validate_mode_timing(&stream, &link, &t), c.expected);
  }
}

TEST_F(DcLinkStreamTest, VirtualRemoteSinkAcceptsAnyTimingAndDpChecksBandwidth) {
  link.dongle_max_pix_clk = 1000;  // would refuse everything
  dc_sink remote{};
  remote.sink_signal = SIGNAL_TYPE_VIRTUAL;
  // The timing does not change between the two halves of this test. The virtual sink in the first
  // remote slot is what lets it past the passive limit.
  link.remote_sinks[0] = &remote;
  EXPECT_EQ(dc_link_validate_mode_timing(&stream, &link, &stream.timing), DC_OK);
  link.remote_sinks[0] = nullptr;
  // With the passive limit gone, bandwidth is the one thing left that can refuse the mode, so the
  // status below identifies that check.
  link.dongle_max_pix_clk = 0;

  // One RBR lane carries 1.296 Gbit/s: too little for 1080p60.
  link.verified_link_cap = {LANE_COUNT_ONE, LINK_RATE_LOW, LINK_SPREAD_DISABLED, false, 0};
  // The bandwidth comparison belongs to DisplayPort signals; the dongle test above selects HDMI to
  // stay clear of it. Here 3564000 kbps is asked of 1296000.
  set_signal(SIGNAL_TYPE_DISPLAY_PORT);
  // Starts as DC_OK, so the refusal must come from the call.
  dc_status s = DC_OK;
  run([&] { s = dc_link_validate_mode_timing(&stream, &link, &stream.timing); });
  EXPECT_EQ(s, DC_NO_DP_LINK_BANDWIDTH);
}

// The proposed table carries only VCP ids and slot counts, no encoders. The merge looks each id up
// in the link's present table: a known id keeps its encoder and takes the new slot count, and an
// unknown id gets the encoder passed in.
TEST_F(DcLinkStreamTest, MstMergeKeepsEncoderOfKnownVcpAndGivesNewOnesTheStreamEncoder) {
  stream_encoder other{};
  link.mst_stream_alloc_table.stream_count = 1;
  // Id 3 starts with 10 slots on the other encoder. The proposal gives it 12, so the merged entry
  // must combine the old encoder with the new count.
  link.mst_stream_alloc_table.stream_allocations[0] = {&other, 3, 10};
  dp_mst_stream_allocation_table proposed{};
  proposed.stream_count = 2;
  proposed.stream_allocations[0] = {3, 12};
  proposed.stream_allocations[1] = {5, 7};
  run([&] { update_mst_stream_alloc_table(&link, &senc, &proposed); });
  // A reference to the live table, so the checks after the second and third merge see their
  // results without fetching it again.
  const link_mst_stream_allocation_table& t = link.mst_stream_alloc_table;
  EXPECT_EQ(t.stream_count, 2);
  EXPECT_EQ(t.stream_allocations[0].stream_enc, &other);
  EXPECT_EQ(t.stream_allocations[0].slot_count, 12);
  EXPECT_EQ(t.stream_allocations[1].stream_enc, &senc);
  EXPECT_EQ(t.stream_allocations[1].vcp_id, 5);
  EXPECT_EQ(t.stream_allocations[1].slot_count, 7);
  // Entries past the new count are cleared.
  EXPECT_EQ(t.stream_allocations[2].stream_enc, nullptr);

  // Removing the first stream leaves the second with its own encoder.
  proposed.stream_count = 1;
  proposed.stream_allocations[0] = {5, 7};
  // The other encoder is passed on purpose. Id 5 moves from entry 1 to entry 0 and must still keep
  // senc, which shows that the match goes by id and not by position.
  run([&] { update_mst_stream_alloc_table(&link, &other, &proposed); });
  EXPECT_EQ(t.stream_count, 1);
  EXPECT_EQ(t.stream_allocations[0].stream_enc, &senc);
  // Entry 1 held id 5 before this merge, so the zero proves that the old copy was wiped.
  EXPECT_EQ(t.stream_allocations[1].vcp_id, 0);

  // A count beyond the table is cut to it.
  proposed.stream_count = 200;
  // The cut protects the link's fixed array: without it, 200 entries would be written into room
  // for MAX_CONTROLLER_NUM.
  run([&] { update_mst_stream_alloc_table(&link, &senc, &proposed); });
  EXPECT_EQ(t.stream_count, static_cast<int>(MAX_CONTROLLER_NUM));
}

// Allocation turns the stream's bandwidth into time slots on the current link, sends the size to
// the stream encoder and the table to the link encoder. A link with no current settings has no
// slot capacity to divide by and has to be refused first.
TEST_F(DcLinkStreamTest, MstPayloadProgramsTimeSlotsAndRefusesAnIdleLink) {
  set_signal(SIGNAL_TYPE_DISPLAY_PORT_MST);
  // Four HBR2 lanes are worth 2560 PBN, spread over 64 time slots: the 40 PBN per slot used below.
  link.cur_link_settings = {LANE_COUNT_FOUR, LINK_RATE_HIGH2, LINK_SPREAD_DISABLED, false, 0};
  // Preset to an error, so DC_OK can only come from the call.
  dc_status s = DC_ERROR_UNEXPECTED;
  std::string board = on_board([&] { s = dc_link_allocate_mst_payload(&pipe); });
  EXPECT_EQ(s, DC_OK);
  // The text is matched exactly as printed, with its missing spaces. The failed table update is
  // only reported: the status is still DC_OK and the encoder gets its table.
  EXPECT_NE(board.find("Failed to updateMST allocation table forpipe idx:0"), std::string::npos);
  // The size recorded in g_vcp is 31.32 fixed point, so dividing its raw value by 2^32 =
  // 4294967296 gives slots.
  EXPECT_TRUE(called("alloc_table"));
  // 3564000 kbps x 64384 / 432000000 = 531.16 PBN over 40 PBN per slot.
  EXPECT_NEAR(static_cast<double>(g_vcp.value) / 4294967296.0, 13.279, 0.001);

  // Zero lanes at rate zero stand for an idle link.
  link.cur_link_settings = {};
  g_calls.clear();
  run([&] { s = dc_link_allocate_mst_payload(&pipe); });
  EXPECT_EQ(s, DC_UNSUPPORTED_VALUE);
  // The refusal must come before the encoder is touched, so no VCP size may be in the log.
  EXPECT_FALSE(called("vcp"));
}

// DPCD 0x107 holds the spread setting in bit 4 and the ignore-MSA flag in bit 7. The register is
// read, changed in bit 7 only and written back only if it differs: 0x10 becomes 0x90 and goes back
// to 0x10 with the spread bit kept.
TEST_F(DcLinkStreamTest, StreamFeaturesWriteIgnoreMsaOnlyWhenItChanges) {
  struct Case {
    const char* name;
    u8 before;
    bool ignore;
    int writes;
    u8 after;
  } cases[] = {
      {"set", 0x10, true, 1, 0x90},
      {"already set", 0x90, true, 0, 0x90},
      {"clear", 0x90, false, 1, 0x10},
      {"already clear", 0x10, false, 0, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.dpcd[0x107] = c.before;
    // Dropped for each row, or writes from earlier rows would be counted again.
    sink.trace.clear();
    stream.ignore_msa_timing_param = c.ignore;
    run([&] { enable_stream_features(&pipe); });
    int writes = 0;
    // Counts native writes to this address only; the read that comes before them is not a write.
    // Each comparison adds 0 or 1.
    for (const auto& t : sink.trace) writes += t.request == sim::DpSink::kNativeWrite && t.address == 0x107;
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(sink.dpcd[0x107], c.after);
  }
}

// The same training failure is handled in two ways. A single stream goes on through stream enable,
// unblank and audio, while MST stops after its output was switched on. The link is left inactive
// on the single stream path even though the picture is enabled.
TEST_F(DcLinkStreamTest, FailedTrainingContinuesOnSstAndStopsOnMst) {
  // The training in this tree reports every link as untrained.
  std::string board = on_board([&] { core_link_enable_stream(&state, &pipe); });
  EXPECT_NE(board.find("enabling link 0 failed: 15"), std::string::npos);
  EXPECT_TRUE(link.link_status.link_active == false);
  EXPECT_EQ(attrs(), std::vector<std::string>{"dp_attr"});
  // These checks pin one chain: attributes, output, video pattern, stream enable, unblank, audio.
  // Each name is compared with its neighbour, so a step that moves breaks the pair it belongs to.
  EXPECT_LT(pos("dp_attr"), pos("dp_on"));
  EXPECT_LT(pos("dp_on"), pos("video_pattern"));
  EXPECT_LT(pos("video_pattern"), pos("enable_stream"));
  EXPECT_LT(pos("enable_stream"), pos("unblank"));
  EXPECT_LT(pos("unblank"), pos("audio_on"));

  set_signal(SIGNAL_TYPE_DISPLAY_PORT_MST);
  // Cleared by hand, because this test calls the core function directly to capture the printed
  // text and so bypasses enable(). Calls left from the single stream run would otherwise make the
  // absence checks fail.
  g_calls.clear();
  board = on_board([&] { core_link_enable_stream(&state, &pipe); });
  EXPECT_NE(board.find("enabling link 0 failed: 15"), std::string::npos);
  EXPECT_TRUE(called("dp_mst_on"));
  EXPECT_FALSE(called("enable_stream"));
  EXPECT_FALSE(called("unblank"));
}

// Four reasons to stop, each tried from a state that would otherwise go further. With DPMS off the
// stream attributes are still programmed and only the output stays down.
TEST_F(DcLinkStreamTest, EnableStopsEarlyForDpmsOffFastBootSeamlessAndVirtual) {
  stream.dpms_off = true;
  enable();
  EXPECT_TRUE(called("dp_attr"));
  EXPECT_FALSE(called("dp_on"));
  stream.dpms_off = false;

  set_signal(SIGNAL_TYPE_EDP);
  stream.apply_edp_fast_boot_optimization = true;
  // Set so that the enable can be seen to clear it: the fast boot path takes the stream as already
  // lit, turns DPMS off back to false and uses up its own flag.
  stream.dpms_off = true;
  enable();
  EXPECT_FALSE(stream.dpms_off);
  EXPECT_FALSE(stream.apply_edp_fast_boot_optimization);
  EXPECT_FALSE(called("dp_on"));

  set_signal(SIGNAL_TYPE_DISPLAY_PORT);
  stream.apply_seamless_boot_optimization = true;
  stream.dpms_off = true;
  pipe.stream_res.audio = reinterpret_cast<audio*>(&tg);  // only its presence is read
  enable();
  EXPECT_FALSE(stream.dpms_off);
  // The seamless path leaves the output alone but still starts audio when the pipe has an audio
  // resource.
  EXPECT_TRUE(called("audio_on"));
  EXPECT_FALSE(called("dp_on"));
  pipe.stream_res.audio = nullptr;
  // Reset by the test, as the flag would otherwise steer the enables that follow.
  stream.apply_seamless_boot_optimization = false;

  set_signal(SIGNAL_TYPE_VIRTUAL);
  enable();
  // The log was emptied inside enable(), so an empty list means that a virtual stream touched no
  // hardware slot.
  EXPECT_TRUE(g_calls.empty());
  disable();
  EXPECT_TRUE(g_calls.empty());
  // Under this environment value the same virtual stream does reach the sequencer and marks its
  // link active.
  ctx.dce_environment = 2;
  enable();
  EXPECT_TRUE(called("enable_stream"));
  EXPECT_TRUE(link.link_status.link_active);
}

// Follows one HDMI stream up and down. On the way up it is unmuted last, after the output and
// stream are running; on the way down it is muted first, then audio, picture, output and stream
// are stopped in that order.
TEST_F(DcLinkStreamTest, HdmiEnableAndDisable) {
  set_signal(SIGNAL_TYPE_HDMI_TYPE_A);
  link.connector_signal = SIGNAL_TYPE_HDMI_TYPE_A;
  // HDMI carries 4:2:2 of up to 12 bits in the space of 8 bit pixels. The clock therefore stays at
  // 148500 kHz and is not raised by 12/8 to 222750, and the encoder is told 8 bit depth.
  stream.timing.pixel_encoding = PIXEL_ENCODING_YCBCR422;
  stream.timing.display_color_depth = COLOR_DEPTH_121212;
  enable();
  EXPECT_EQ(stream.phy_pix_clk, 148500u);
  EXPECT_EQ(g_tmds_clk, 148500u);
  EXPECT_EQ(g_tmds_depth, COLOR_DEPTH_888);
  EXPECT_TRUE(link.link_status.link_active);
  EXPECT_LT(pos("hdmi_attr"), pos("tmds_on"));
  EXPECT_LT(pos("tmds_on"), pos("enable_stream"));
  EXPECT_EQ(g_calls.back(), "avmute_off");

  disable();
  EXPECT_EQ(g_calls.front(), "avmute_on");
  EXPECT_LT(pos("audio_off"), pos("blank"));
  EXPECT_LT(pos("blank"), pos("output_off"));
  EXPECT_LT(pos("output_off"), pos("disable_stream"));
  EXPECT_FALSE(link.link_status.link_active);

  dc_sink patched{};
  patched.edid_caps.panel_patch.skip_avmute = 1;
  stream.sink = &patched;
  disable();
  EXPECT_FALSE(called("avmute_on"));
  // The sink is a local, and the stream is a fixture member that outlives it.
  stream.sink = nullptr;
}

// Each round disables the stream twice, first on a single connection and then on an MST branch, to
// show that only the branch asks for a new table. With one stream left the output stays up; with
// none left it is switched off.
TEST_F(DcLinkStreamTest, MstLinkStaysActiveUntilItsLastStreamGoes) {
  set_signal(SIGNAL_TYPE_DISPLAY_PORT_MST);
  struct Case {
    const char* name;
    int streams_left;
    bool active_after;
  } cases[] = {{"second-last", 1, true}, {"last", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.link_status.link_active = true;
    // Written straight into the link's table as the number of streams left. The link's fate is
    // decided from this count.
    link.mst_stream_alloc_table.stream_count = c.streams_left;
    // A size other than 0, so the zero found at the end must have been written by the disable.
    g_vcp = dc_fixpt_from_int(3);
    // Only an MST branch asks the display manager for a new table.
    link.type = dc_connection_single;
    g_calls.clear();
    std::string board = on_board([&] { core_link_disable_stream(&pipe); });
    EXPECT_EQ(board.find("Failed to updateMST"), std::string::npos);
    link.type = dc_connection_mst_branch;
    // Set again because the first disable may have brought the link down; the check after the
    // second one needs a known start.
    link.link_status.link_active = true;
    g_calls.clear();
    board = on_board([&] { core_link_disable_stream(&pipe); });
    EXPECT_NE(board.find("Failed to updateMST allocation table forpipe idx:0"), std::string::npos);
    EXPECT_EQ(link.link_status.link_active, c.active_after);
    EXPECT_EQ(called("output_off"), !c.active_after);
    // The payload goes after the blank: VCP size 0, then the encoder's table.
    EXPECT_LT(pos("blank"), pos("vcp"));
    EXPECT_LT(pos("vcp"), pos("alloc_table"));
    EXPECT_EQ(g_vcp.value, 0);
  }
}

}  // namespace
}  // namespace dclinkstream

namespace dclinkstream {
namespace {

using namespace orv;

// Adds an external HDMI chip on the first line's I2C bus, so the bytes sent to a retimer or
// redriver can be compared.
class DcLinkStreamSignals : public LinkStreamRig {
 protected:
  sim::RegisterSlave chip;

  void SetUp() override {
    LinkStreamRig::SetUp();
    // Lets the simulated chip take a write to any register, so the sequences are not cut short by
    // a refused byte.
    for (bool& w : chip.writable) w = true;
    // 0x5D is the 7 bit address; shifted left by one it is the 0xBA seen in the trace.
    lines[0].bus.attach(0x5D, &chip);  // the default retimer
  }

  // The external chip's I2C writes (retimer at 0xBA, redriver at 0xF0 and
  // up), without the SCDC traffic of the sink.
  std::vector<std::vector<u8>> chip_writes() const {
    std::vector<std::vector<u8>> out;
    // Masking the lowest bit folds the read and write forms of an address together, so both 0xA8
    // and 0xA9 count as SCDC. Transfers that read anything back are left out as well.
    for (const auto& t : model.i2c_trace)
      if ((t.addr8 & 0xFE) != 0xA8 && !t.read_len) out.push_back(t.written);
    return out;
  }
};

// The stream's signal alone selects the path: the connector signal stays DisplayPort in all four
// rows. Each row must give exactly one attribute call and its own output call before the stream is
// enabled.
TEST_F(DcLinkStreamSignals, EachSignalGetsItsAttributesAndOutput) {
  struct Case {
    const char* name;
    signal_type signal;
    const char* attr;
    const char* output;
  } cases[] = {
      {"dvi single", SIGNAL_TYPE_DVI_SINGLE_LINK, "dvi_attr", "tmds_on"},
      {"dvi dual", SIGNAL_TYPE_DVI_DUAL_LINK, "dvi_attr", "tmds_on"},
      {"hdmi", SIGNAL_TYPE_HDMI_TYPE_A, "hdmi_attr", "tmds_on"},
      {"lvds", SIGNAL_TYPE_LVDS, "lvds_attr", "lvds_on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_signal(c.signal);
    // Zeroed so that the 148500 kHz checked below is worked out again in each row and not left
    // from the one before.
    stream.phy_pix_clk = 0;
    // Stale DisplayPort settings are planted here. Enabling another kind of signal has to clear
    // them, which shows as an unknown lane count.
    link.cur_link_settings = {LANE_COUNT_FOUR, LINK_RATE_HIGH2, LINK_SPREAD_DISABLED, false, 0};
    enable();
    EXPECT_EQ(attrs(), std::vector<std::string>{c.attr});
    EXPECT_TRUE(called(c.output));
    EXPECT_LT(pos(c.output), pos("enable_stream"));
    EXPECT_EQ(stream.phy_pix_clk, 148500u);
    EXPECT_EQ(link.cur_link_settings.lane_count, LANE_COUNT_UNKNOWN);
    EXPECT_TRUE(link.link_status.link_active);
    EXPECT_EQ(called("avmute_off"), c.signal == SIGNAL_TYPE_HDMI_TYPE_A);
  }
}

// The stream's mode picks the chip settings. VGA needs both 640 wide and 480 high, so 640x400 and
// 720x480 do not count. The fast setting starts above 340 MHz: 3400000 x 100 Hz is exactly 340 MHz
// and is not over, 3400010 is.
TEST_F(DcLinkStreamSignals, ExternalHdmiChipGetsTheModeOfTheStream) {
  struct Case {
    const char* name;
    u16 chip_caps;
    u32 h, v, pix_100hz;
    bool vga, over_340;
  } cases[] = {
      {"retimer vga", LINK_CHIP_CAPS_HDMI_RETIMER, 640, 480, 252000, true, false},
      {"retimer 640 wide only", LINK_CHIP_CAPS_HDMI_RETIMER, 640, 400, 252000, false, false},
      {"retimer 480 high only", LINK_CHIP_CAPS_HDMI_RETIMER, 720, 480, 270000, false, false},
      {"retimer at 340", LINK_CHIP_CAPS_HDMI_RETIMER, 3840, 2160, 3400000, false, false},
      {"retimer above 340", LINK_CHIP_CAPS_HDMI_RETIMER, 3840, 2160, 3400010, false, true},
      {"redriver at 340", LINK_CHIP_CAPS_HDMI_REDRIVER, 3840, 2160, 3400000, false, false},
      {"redriver above 340", LINK_CHIP_CAPS_HDMI_REDRIVER, 3840, 2160, 5940000, false, true},
  };
  set_signal(SIGNAL_TYPE_HDMI_TYPE_A);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.chip_caps = c.chip_caps;
    stream.timing.h_addressable = c.h;
    stream.timing.v_addressable = c.v;
    stream.timing.pix_clk_100hz = c.pix_100hz;
    stream.phy_pix_clk = 0;
    const bool retimer = c.chip_caps == LINK_CHIP_CAPS_HDMI_RETIMER;
    // Calls the chip's writer directly with known flags and returns the bytes, which serve as the
    // reference. Only the choice of flags by enable and disable is tested here, not the register
    // values themselves.
    auto direct = [&](bool vga, bool over) {
      model.i2c_trace.clear();
      run([&] {
        if (retimer)
          write_i2c_default_retimer_setting(&pipe, vga, over);
        else
          write_i2c_redriver_setting(&pipe, over);
      });
      return chip_writes();
    };
    const auto want_on = direct(c.vga, c.over_340);
    // Disable goes back to the plain setting whatever the mode was, so its reference has both
    // flags off.
    const auto want_off = direct(false, false);
    // Stops the test here if nothing was recorded, since two empty lists would compare equal below
    // and prove nothing.
    ASSERT_FALSE(want_on.empty());

    model.i2c_trace.clear();
    enable();
    EXPECT_EQ(chip_writes(), want_on);
    // Without this the enable's writes would still be in the trace and disable could not match its
    // own reference.
    model.i2c_trace.clear();
    disable();
    EXPECT_EQ(chip_writes(), want_off);
  }
}

// The sink's TMDS configuration says what it descrambles: it asks for
// scrambling only where the engine's stream encoders have a scrambler (DCE
// 11.0 on); the earlier engines send plain TMDS at 1/10, whatever the
// timing asks, and a sink told to descramble them would show noise.
TEST_F(DcLinkStreamSignals, ScdcAsksForScramblingOnlyWhereTheEncoderScrambles) {
  // Gives the line the EDID of an HDMI TV to be read as the sink's.
  lines[0].eeprom.data = sim::fixtures::edid_hdmi_tv();
  struct Case {
    const char* name;
    dce_version version;
    u32 pix_100hz;
    bool low_rate_scrambling;
    u8 tmds_config;
  } cases[] = {
      {"DCE 6.0, 297 MHz, the sink asks for scrambling", DCE_VERSION_6_0, 2970000, true, 0},
      {"DCE 8.0, 297 MHz, the sink asks for scrambling", DCE_VERSION_8_0, 2970000, true, 0},
      {"DCE 10.0, 297 MHz, the sink asks for scrambling", DCE_VERSION_10_0, 2970000, true, 0},
      {"DCE 11.0, 297 MHz, the sink asks for scrambling", DCE_VERSION_11_0, 2970000, true, 1},
      {"DCE 11.0, 297 MHz, plain", DCE_VERSION_11_0, 2970000, false, 0},
      {"DCE 11.2, 594 MHz", DCE_VERSION_11_2, 5940000, false, 3},
      {"DCN 1.0, 297 MHz, the sink asks for scrambling", DCN_VERSION_1_0, 2970000, true, 1},
  };
  // SCDC register 0x20 holds scrambling enable in bit 0 and the 1/40 clock ratio in bit 1. 297 MHz
  // with scrambling asked for gives 1. 594 MHz is above 340 MHz and gives 3, even though the low
  // rate flag is off in that row.
  set_signal(SIGNAL_TYPE_HDMI_TYPE_A);
  stream.timing.h_addressable = 3840;
  stream.timing.v_addressable = 2160;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx.dce_version = c.version;
    stream.timing.pix_clk_100hz = c.pix_100hz;
    stream.timing.flags.LTE_340MCSC_SCRAMBLE = c.low_rate_scrambling;
    stream.phy_pix_clk = 0;
    // Neither 0 nor any expected value, so even the rows that expect 0 prove that the register was
    // written.
    lines[0].scdc.regs[0x20] = 0x55;   // no write leaves this
    enable();
    EXPECT_EQ(lines[0].scdc.regs[0x20], c.tmds_config);
    disable();
    // Disable must take the sink back to plain TMDS, or it would go on descrambling whatever
    // signal comes next.
    EXPECT_EQ(lines[0].scdc.regs[0x20], 0);
  }
}

}  // namespace
}  // namespace dclinkstream

namespace dclinkstream {
namespace {

using namespace orv;

// At namespace scope because the clock manager's slot is a captureless lambda. Both values are
// reset in each round of the test.
int g_clock_updates = 0;
bool g_lowered = false;
constexpr clk_mgr_funcs kClk = {.update_clocks = [](clk_mgr*, dc_state*, bool safe_to_lower) {
  ++g_clock_updates;
  // Accumulates with or, so a single call that allows lowering is remembered even if later calls
  // do not.
  g_lowered |= safe_to_lower;
}};

class DcLinkStreamClocks : public LinkStreamRig {};

// Enabling DisplayPort asks the clock manager for one update, with lowering not allowed. If any
// stream in the state is marked for seamless boot, the update is skipped, even though the stream
// being enabled is a different one.
TEST_F(DcLinkStreamClocks, DpEnableRaisesClocksForTheSymbolClockUnlessAStreamBootsSeamlessly) {
  clk_mgr mgr{};
  mgr.funcs = &kClk;
  state.clk_mgr = &mgr;
  // Never enabled itself. It only sits in the state's stream list, where its seamless boot flag is
  // looked at.
  dc_stream_state booting{};
  // Trained at HBR2 whatever the mode needs, so the symbol clock is HBR2's.
  link.preferred_link_setting = {LANE_COUNT_FOUR, LINK_RATE_HIGH2, LINK_SPREAD_DISABLED, false, 0};
  struct Case {
    const char* name;
    bool seamless_other;
    int updates;
  } cases[] = {{"plain", false, 1}, {"another stream boots seamlessly", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_clock_updates = 0;
    g_lowered = false;
    booting.apply_seamless_boot_optimization = c.seamless_other;
    state.streams[0] = &stream;
    state.streams[1] = &booting;
    // The list holds both streams in both rows, so the flag is the only difference between them.
    state.stream_count = 2;
    enable();
    EXPECT_EQ(g_clock_updates, c.updates);
    EXPECT_FALSE(g_lowered);
    // Expected in both rows: the symbol clock is still worked out for the pipe when the clock
    // update is skipped.
    EXPECT_EQ(pipe.stream_res.pix_clk_params.requested_sym_clk, 540000u);  // HBR2: 20 x 27 MHz
  }
  // The state is a fixture member and outlives this body, so the pointers to the local stream and
  // clock manager are removed before those are destroyed.
  state.streams[0] = state.streams[1] = nullptr;
  state.stream_count = 0;
  state.clk_mgr = nullptr;
  link.preferred_link_setting = {};
}

}  // namespace
}  // namespace dclinkstream
