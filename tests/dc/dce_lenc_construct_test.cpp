// DCE link encoder: the pools' creators (register set of a transmitter,
// AUX and HPD records, the DCE 6 table), the construct's preferred engine
// and capability query, the maximum link, stream validation, and the
// register layout (field positions as the hardware gives them, no two
// registers of a generation at one address).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/dc/dce_lenc_rig.h"

namespace dcelenc_construct {

using namespace dcelenc;

// Drives the pools' creators, and in places the construct functions directly, against a board
// whose BIOS answers come from fb. A test changes init, fb or dcobj first and builds afterwards,
// because ids, records and capability flags are settled while the encoder is constructed. The
// checks then read the finished encoder through le, or through a local one where the construct is
// called directly.
class DceLinkEncConstruct : public DceLinkEncRig {};

// --- creators and construct -----------------------------------------------------------------

TEST_F(DceLinkEncConstruct, transmitter_picks_register_set_and_preferred_engine) {
  // set is the index of the register set the encoder must end up with, and warns says whether the
  // captured output must hold a warning. A transmitter that is not recognised still yields an
  // encoder: it falls back to set 0 and gets no preferred engine.
  struct Case {
    orv::transmitter t;
    u32 set;
    orv::engine_id engine;
    bool warns;
  };
  // The raw values 6 to 8 are unknown while UNIPHY_G takes set 6, so G's enum value is not 6 and
  // the set index cannot be a plain cast of the transmitter.
  const Case cases[] = {
      {orv::TRANSMITTER_UNIPHY_A, 0, orv::ENGINE_ID_DIGA, false},
      {orv::TRANSMITTER_UNIPHY_C, 2, orv::ENGINE_ID_DIGC, false},
      {orv::TRANSMITTER_UNIPHY_F, 5, orv::ENGINE_ID_DIGF, false},
      {orv::TRANSMITTER_UNIPHY_G, 6, orv::ENGINE_ID_DIGG, false},
      {static_cast<orv::transmitter>(6), 0, orv::ENGINE_ID_UNKNOWN, true},
      {static_cast<orv::transmitter>(7), 0, orv::ENGINE_ID_UNKNOWN, true},
      {static_cast<orv::transmitter>(8), 0, orv::ENGINE_ID_UNKNOWN, true},
  };
  // These two generations pass through different construct functions, the DCE 11 one and the DCE 6
  // one, and both must give the same mapping.
  for (orv::dce_version v : {orv::DCE_VERSION_11_0, orv::DCE_VERSION_6_0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "dce " << int(v) << " transmitter " << int(c.t));
      init.transmitter = c.t;
      // board runs the lambda and hands back the text it logged. le is assigned inside by
      // reference, so the new encoder is still there for the checks after the capture ends.
      const std::string out = board([&] { le = create_for(v, &init); });
      ASSERT_NE(le, nullptr);
      auto* enc110 = orv::TO_DCE110_LINK_ENC(le);
      EXPECT_EQ(le->preferred_engine, c.engine);
      // Compares pointers, not contents: the encoder must refer to the pool's own record. The next
      // check reads one address through it, so a record filled from another layout or set fails
      // even when the pointer is right.
      EXPECT_EQ(enc110->link_regs, orv::dce_link_enc_regs(v, c.set));
      EXPECT_EQ(enc110->link_regs->DIG_BE_CNTL, rl::dig_reg(dcelenc::layout_of(v), c.set, rl::DIG_BE_CNTL));
      // The construct warns; the register-set choice warns once per run.
      EXPECT_EQ(out.find("WARNING: at") != std::string::npos, c.warns) << out;
      // The encoder has to go before the next case assigns le, or the pointer to it would be lost.
      destroy();
      EXPECT_EQ(le, nullptr);
    }
  }
}

// Checks what the construct carries over from init and from the pool. Ids and feature limits are
// compared by value, the AUX record by pointer, and the HPD record through the address it holds.
TEST_F(DceLinkEncConstruct, fills_ids_features_and_records) {
  build(orv::DCE_VERSION_11_2);
  auto* enc110 = orv::TO_DCE110_LINK_ENC(le);
  EXPECT_EQ(le->ctx, &ctx);
  EXPECT_EQ(le->id.id, 30u);
  EXPECT_EQ(le->connector.id, 19u);
  EXPECT_EQ(le->hpd_source, orv::HPD_SOURCEID4);
  EXPECT_EQ(le->transmitter, orv::TRANSMITTER_UNIPHY_B);
  // The comparison is exact, so an extra signal bit fails the test just as an absent one does.
  EXPECT_EQ(le->output_signals, 0xEFu);
  const orv::encoder_feature_support* pool = orv::dce_link_enc_features(orv::DCE_VERSION_11_2);
  EXPECT_EQ(le->features.max_hdmi_pixel_clock, pool->max_hdmi_pixel_clock);
  EXPECT_EQ(le->features.max_hdmi_deep_color, pool->max_hdmi_deep_color);
  EXPECT_EQ(le->features.hdmi_ycbcr420_supported, pool->hdmi_ycbcr420_supported);
  EXPECT_EQ(enc110->aux_regs, orv::dce_link_enc_aux_regs(2));
  EXPECT_EQ(enc110->aux_regs->AUX_CONTROL, ra::aux_reg(2, 0));
  EXPECT_EQ(enc110->hpd_regs->DC_HPD_CONTROL, rl::hpd_control(rl::layout::dce11, 3));
  EXPECT_EQ(le->funcs->enable_dp_output, orv::dce110_link_encoder_enable_dp_output);
  // These three slots of the table are empty for this generation, so code that calls through funcs
  // has to test them first.
  EXPECT_EQ(le->funcs->read_state, nullptr);
  EXPECT_EQ(le->funcs->get_dig_mode, nullptr);
  EXPECT_EQ(le->funcs->fec_set_enable, nullptr);
}

// The last two checks show that start-up and LVDS enable remain the DCE 11 functions. A change to
// either of those therefore changes DCE 6 as well, while a change to the DCE 11 functions for the
// first three slots does not reach it through this table.
TEST_F(DceLinkEncConstruct, dce6_table_differs_in_the_three_dp_slots) {
  build(orv::DCE_VERSION_6_0);
  EXPECT_EQ(le->funcs->enable_dp_output, orv::dce60_link_encoder_enable_dp_output);
  EXPECT_EQ(le->funcs->enable_dp_mst_output, orv::dce60_link_encoder_enable_dp_mst_output);
  EXPECT_EQ(le->funcs->dp_set_phy_pattern, orv::dce60_link_encoder_dp_set_phy_pattern);
  EXPECT_EQ(le->funcs->hw_init, orv::dce110_link_encoder_hw_init);
  EXPECT_EQ(le->funcs->enable_lvds_output, orv::dce110_link_encoder_enable_lvds_output);
}

// Channel and hot-plug line come from the BIOS connector table: one past
// the records gives none, and the operations that need them are skipped.
TEST_F(DceLinkEncConstruct, channel_or_hpd_line_past_the_records_gives_no_record) {
  // Both ids have to change before build, because the records are looked up from them during
  // creation.
  init.channel = orv::CHANNEL_ID_UNKNOWN;
  init.hpd_source = orv::HPD_SOURCEID_UNKNOWN;
  build();
  auto* enc110 = orv::TO_DCE110_LINK_ENC(le);
  EXPECT_EQ(enc110->aux_regs, nullptr);
  EXPECT_EQ(enc110->hpd_regs, nullptr);
  // These operations would reach for the AUX or HPD record. Running them with null records shows
  // that the pointers are tested before an address is read through them.
  run([&] {
    le->funcs->hw_init(le);
    le->funcs->enable_hpd(le);
    le->funcs->disable_hpd(le);
  });
  // The BIOS initialise request does not need the records, so hw_init still sends it. enable_hpd
  // and disable_hpd send no request, which keeps the count at one.
  ASSERT_EQ(fb.tx.size(), 1u);
  for (u32 ch = 0; ch < ra::AUX_CHANNEL_COUNT; ++ch) EXPECT_FALSE(touched(ra::aux_reg(ch, 0)));
  // Register sets run from 0 to 6, so 7 is the first index without a record, and the lookup
  // answers null for it.
  EXPECT_EQ(orv::dce_link_enc_regs(orv::DCE_VERSION_11_0, 7), nullptr);
}

TEST_F(DceLinkEncConstruct, capability_word_refines_hbr_and_6g_flags) {
  // pool_flags are the features the caller hands in, result and cap_bits the BIOS answer, and
  // want_flags the merged outcome. In the first row the pool offers HBR2, HBR3 and 6 Gbit/s, but
  // the word enables just the two HBR rates, so the 6 Gbit/s bit is cleared.
  struct Case {
    orv::bios_parser_result result;
    u32 cap_bits;
    u32 pool_flags;
    bool hdmi20_off;
    u32 want_flags;
    bool message;
  };
  using orv::BIOS_ENCODER_CAP_DP_HBR2_CAP;
  using orv::BIOS_ENCODER_CAP_DP_HBR2_EN;
  using orv::BIOS_ENCODER_CAP_DP_HBR3_EN;
  using orv::BIOS_ENCODER_CAP_DP_IS_USB_C;
  using orv::BIOS_ENCODER_CAP_HDMI_6GB_EN;
  constexpr u32 HBR2 = orv::ENCODER_FEATURE_HBR2, HBR3 = orv::ENCODER_FEATURE_HBR3,
                G6 = orv::ENCODER_FEATURE_HDMI_6GB, C2 = orv::ENCODER_FEATURE_CAP2,
                C3 = orv::ENCODER_FEATURE_CAP3, USBC = orv::ENCODER_FEATURE_DP_IS_USB_C;
  const Case cases[] = {
      // The capability word's enable bits replace bits 0, 1 and 4.
      {orv::BP_RESULT_OK, BIOS_ENCODER_CAP_DP_HBR2_EN | BIOS_ENCODER_CAP_DP_HBR3_EN, HBR2 | HBR3 | G6, false,
       HBR2 | HBR3, false},
      {orv::BP_RESULT_OK, BIOS_ENCODER_CAP_HDMI_6GB_EN, HBR2 | HBR3, false, G6, false},
      {orv::BP_RESULT_OK, BIOS_ENCODER_CAP_DP_HBR2_CAP, HBR2, false, 0, false},
      // Bits 2, 3 and 5 are the pool's, whatever the word says.
      {orv::BP_RESULT_OK, BIOS_ENCODER_CAP_DP_IS_USB_C, C2 | C3 | USBC, false, C2 | C3 | USBC, false},
      {orv::BP_RESULT_OK, 0, C2 | USBC, false, C2 | USBC, false},
      // No record: silently the pool's flags, plus the 6 Gbit/s bit.
      {orv::BP_RESULT_NORECORD, BIOS_ENCODER_CAP_DP_HBR3_EN, HBR2, false, HBR2 | G6, false},
      // Another failure: the same, with the warning.
      {orv::BP_RESULT_FAILURE, BIOS_ENCODER_CAP_DP_HBR3_EN, HBR2, false, HBR2 | G6, true},
      {orv::BP_RESULT_BADINPUT, 0, 0, false, G6, true},
      // HDMI 2.0 switched off clears the 6 Gbit/s bit in every case.
      {orv::BP_RESULT_OK, BIOS_ENCODER_CAP_HDMI_6GB_EN | BIOS_ENCODER_CAP_DP_HBR2_EN, 0, true, HBR2, false},
      {orv::BP_RESULT_NORECORD, 0, HBR2, true, HBR2, false},
  };
  for (orv::dce_version v : {orv::DCE_VERSION_11_0, orv::DCE_VERSION_6_0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "dce " << int(v) << " result " << int(c.result) << " bits "
                                        << c.cap_bits << " pool " << c.pool_flags);
      // The bits are filled in even when the result reports a failure. NORECORD together with the
      // HBR3 enable bit must give HBR2 and 6 Gbit/s, without HBR3, which shows that the word is
      // ignored unless the result is OK.
      fb.cap_result = c.result;
      fb.cap_bits = c.cap_bits;
      // Written on each turn so that no earlier row's switch remains. It has to win over both
      // sources of the 6 Gbit/s bit: without a record the fallback would add that bit to HBR2, yet
      // the last row expects HBR2 alone.
      dcobj.debug.hdmi20_disable = c.hdmi20_off;
      orv::encoder_feature_support feat{};
      feat.flags = c.pool_flags;
      // The encoder lives on the stack and the three record pointers passed below are null, so the
      // construct may store them but must not read through them. Calling it directly lets a row
      // choose the pool flags, which otherwise come from the generation's own feature table.
      orv::dce110_link_encoder enc110{};
      const std::string out = board([&] {
        if (v == orv::DCE_VERSION_6_0)
          orv::dce60_link_encoder_construct(&enc110, &init, &feat, nullptr, nullptr, nullptr);
        else
          orv::dce110_link_encoder_construct(&enc110, &init, &feat, nullptr, nullptr, nullptr);
      });
      EXPECT_EQ(enc110.base.features.flags, c.want_flags);
      // The message carries the name of the function that logged it, so the DCE 6 construct must
      // not report under the DCE 11 name.
      const std::string name = v == orv::DCE_VERSION_6_0 ? "dce60_link_encoder_construct" : "dce110_link_encoder_construct";
      const std::string msg = "[drm] " + name + ": Failed to get encoder_cap_info from VBIOS with error code " +
                              std::to_string(int(c.result)) + "!\n";
      EXPECT_EQ(out.find(msg) != std::string::npos, c.message) << out;
      // When no message is due, even a fragment of it counts as a failure. A message with another
      // error code or another function name is caught too.
      if (!c.message) EXPECT_EQ(out.find("encoder_cap_info"), std::string::npos) << out;
    }
  }
}

// A BIOS without the capability query: the pool's flags and the 6 Gbit/s
// bit, without a message.
TEST_F(DceLinkEncConstruct, bios_without_capability_query) {
  // The function pointer itself is null here, unlike in the rows above where the query exists and
  // reports a failure, so the construct has to test it before the call.
  fb.funcs.get_encoder_cap_info = nullptr;
  orv::encoder_feature_support feat{};
  feat.flags = orv::ENCODER_FEATURE_HBR2;
  orv::dce110_link_encoder enc110{};
  const std::string out = board([&] {
    orv::dce110_link_encoder_construct(&enc110, &init, &feat, nullptr, nullptr, nullptr);
  });
  EXPECT_EQ(enc110.base.features.flags, u32(orv::ENCODER_FEATURE_HBR2 | orv::ENCODER_FEATURE_HDMI_6GB));
  EXPECT_EQ(out.find("encoder_cap_info"), std::string::npos) << out;
}

TEST_F(DceLinkEncConstruct, max_link_cap_follows_the_hbr_flags) {
  struct Case {
    u32 cap_bits;
    orv::dc_link_rate rate;
  };
  // The highest flag decides. HBR3 gives HIGH3 even when HBR2 is not set, and with neither flag
  // the answer is HIGH, the floor of this query.
  const Case cases[] = {
      {orv::BIOS_ENCODER_CAP_DP_HBR2_EN | orv::BIOS_ENCODER_CAP_DP_HBR3_EN, orv::LINK_RATE_HIGH3},
      {orv::BIOS_ENCODER_CAP_DP_HBR3_EN, orv::LINK_RATE_HIGH3},
      {orv::BIOS_ENCODER_CAP_DP_HBR2_EN, orv::LINK_RATE_HIGH2},
      {0, orv::LINK_RATE_HIGH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cap_bits);
    // The capability word is read during construction, so it must be in place before build, and
    // each row needs a newly built encoder.
    fb.cap_bits = c.cap_bits;
    build();
    orv::dc_link_settings s{};
    // Both fields start with values the query must clear. If they survived, the caller would hold
    // an old explicit rate beside the new link_rate.
    s.use_link_rate_set = true;
    s.link_rate_set = 3;
    le->funcs->get_max_link_cap(le, &s);
    EXPECT_EQ(s.link_rate, c.rate);
    EXPECT_EQ(s.lane_count, orv::LANE_COUNT_FOUR);
    EXPECT_EQ(s.link_spread, orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ);
    EXPECT_FALSE(s.use_link_rate_set);
    EXPECT_EQ(s.link_rate_set, 0);
  }
}

// What the pools read of an encoder through the layer table.
TEST_F(DceLinkEncConstruct, facts_for_the_pools) {
  build();
  EXPECT_EQ(orv::dce_link_enc_object_id(le), orv::dal_graphics_object_id_to_uint(init.encoder));
  // Spells out the packing: object id from bit 0, enum number from bit 8, type from bit 12. The
  // check above compares with the packing function itself, so a change inside that function would
  // show up here and not there.
  EXPECT_EQ(orv::dce_link_enc_object_id(le), 30u | 1u << 8 | u32(orv::OBJECT_TYPE_ENCODER) << 12);
  EXPECT_EQ(orv::dce_link_enc_preferred_engine(le), orv::ENGINE_ID_DIGB);
  EXPECT_EQ(orv::dce_link_enc_transmitter(le), u32(orv::TRANSMITTER_UNIPHY_B));
  // No encoder: no id, no engine, and a transmitter past every PHY source.
  EXPECT_EQ(orv::dce_link_enc_object_id(nullptr), 0u);
  // The lookups take a null encoder and answer with a value that cannot be mistaken for a real
  // one, so a caller need not test the pointer first.
  EXPECT_EQ(orv::dce_link_enc_preferred_engine(nullptr), orv::ENGINE_ID_UNKNOWN);
  EXPECT_GT(orv::dce_link_enc_transmitter(nullptr), 9u);
}

// --- stream validation --------------------------------------------------------------------------

class DceLinkEncValidate : public DceLinkEncRig {
 protected:
  // The fixture owns both objects. stream->link is a plain pointer to dlink, set in SetUp, so a
  // test that replaces dlink has to set the link again.
  std::unique_ptr<orv::dc_stream_state> stream = std::make_unique<orv::dc_stream_state>();
  std::unique_ptr<orv::dc_link> dlink = std::make_unique<orv::dc_link>();

  void SetUp() override {
    DceLinkEncRig::SetUp();
    fb.cap_bits = 0;   // no 6 Gbit/s rates unless a case sets the flag
    build();
    // The limits are written after build, because the construct fills features and would overwrite
    // them. Validation reads them at the time of the call, so a test can change them again without
    // building a new encoder.
    le->features.max_hdmi_deep_color = orv::COLOR_DEPTH_121212;
    le->features.max_hdmi_pixel_clock = 600000;
    le->features.hdmi_ycbcr420_supported = false;
    stream->link = dlink.get();
  }
  bool valid() { return le->funcs->validate_output_with_stream(le, stream.get()); }
};

TEST_F(DceLinkEncValidate, hdmi_limits) {
  struct Case {
    u32 khz;
    orv::dc_color_depth depth;
    orv::dc_pixel_encoding enc;
    bool six_g, ycbcr420, hdmi20_off;
    bool ok;
  };
  using orv::COLOR_DEPTH_888;
  using orv::PIXEL_ENCODING_RGB;
  using orv::PIXEL_ENCODING_YCBCR420;
  // Without the 6 Gbit/s flag the clock must stay below 300000 kHz: 299999 passes and 300000
  // fails. With it the encoder's own maximum applies and is inclusive, so 600000 passes and 600001
  // fails. The floor of 25000 is inclusive too. YCbCr 4:2:0 needs the support flag and HDMI 2.0
  // not switched off, while RGB at 148500 passes even with it off.
  const Case cases[] = {
      {299999, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, false, false, false, true},
      {300000, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, false, false, false, false},
      {300000, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, true, false, false, true},
      {600000, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, true, false, false, true},
      {600001, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, true, false, false, false},
      {25000, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, false, false, false, true},
      {24999, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, false, false, false, false},
      {0, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, false, false, false, false},
      {148500, orv::COLOR_DEPTH_666, PIXEL_ENCODING_RGB, false, false, false, false},
      {148500, orv::COLOR_DEPTH_UNDEFINED, PIXEL_ENCODING_RGB, false, false, false, false},
      {148500, orv::COLOR_DEPTH_121212, PIXEL_ENCODING_RGB, false, false, false, true},
      {148500, orv::COLOR_DEPTH_141414, PIXEL_ENCODING_RGB, false, false, false, false},
      {148500, COLOR_DEPTH_888, PIXEL_ENCODING_YCBCR420, false, false, false, false},
      {148500, COLOR_DEPTH_888, PIXEL_ENCODING_YCBCR420, false, true, false, true},
      {148500, COLOR_DEPTH_888, PIXEL_ENCODING_YCBCR420, false, true, true, false},
      {148500, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.khz << " depth " << int(c.depth) << " enc " << int(c.enc) << " 6g "
                                      << c.six_g << " 420 " << c.ycbcr420 << " off " << c.hdmi20_off);
    stream->signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
    dlink->connector_signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
    // The timing takes its clock in units of 100 Hz and the PHY clock is in kHz, hence the factor
    // of ten: 148500 kHz becomes 1485000. Both describe the same rate here.
    stream->timing = timing(c.khz * 10, c.depth, c.enc);
    stream->phy_pix_clk = c.khz;
    // Replaces the whole flag word, so nothing from an earlier row or from the construct remains.
    le->features.flags = c.six_g ? orv::ENCODER_FEATURE_HDMI_6GB : 0;
    le->features.hdmi_ycbcr420_supported = c.ycbcr420;
    dcobj.debug.hdmi20_disable = c.hdmi20_off;
    EXPECT_EQ(valid(), c.ok);
  }
}

TEST_F(DceLinkEncValidate, dvi_limits_by_link_and_connector) {
  // The clock and the HDMI limit differ in unit: a limit of 140000 kHz corresponds to a clock of
  // 1400000, which passes, while 1400010, one kHz more, fails. signal is what the stream carries
  // and connector what the link reports; both take part in choosing the limit.
  struct Case {
    orv::signal_type signal, connector;
    u32 clk_100hz;
    orv::dc_color_depth depth;
    orv::dc_pixel_encoding enc;
    u32 max_hdmi_khz;
    bool ok;
  };
  constexpr auto SL = orv::SIGNAL_TYPE_DVI_SINGLE_LINK, DL = orv::SIGNAL_TYPE_DVI_DUAL_LINK,
                 HDMI = orv::SIGNAL_TYPE_HDMI_TYPE_A, DP = orv::SIGNAL_TYPE_DISPLAY_PORT;
  using orv::COLOR_DEPTH_101010;
  using orv::COLOR_DEPTH_121212;
  using orv::COLOR_DEPTH_161616;
  using orv::COLOR_DEPTH_666;
  using orv::COLOR_DEPTH_888;
  using orv::PIXEL_ENCODING_RGB;
  // The limits are inclusive: 1650000 is 165 MHz, 3300000 is 330 MHz and 250000 is the 25 MHz
  // floor. The failing neighbours are a single 100 Hz unit away, so a comparison in truncated kHz
  // would let 1650001 through as 165000.
  const Case cases[] = {
      {SL, SL, 1650000, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 600000, true},
      {SL, SL, 1650001, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 600000, false},
      {DL, DL, 3300000, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 600000, true},
      {DL, DL, 3300001, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 600000, false},
      {SL, SL, 250000, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 600000, true},
      {SL, SL, 249999, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 600000, false},
      {SL, SL, 1485000, COLOR_DEPTH_888, orv::PIXEL_ENCODING_YCBCR444, 600000, false},
      // Depths: 6 and 8 bits everywhere, 10 and 16 on dual link only.
      {SL, SL, 1485000, COLOR_DEPTH_666, PIXEL_ENCODING_RGB, 600000, true},
      {SL, SL, 1485000, COLOR_DEPTH_101010, PIXEL_ENCODING_RGB, 600000, false},
      {DL, DL, 1485000, COLOR_DEPTH_101010, PIXEL_ENCODING_RGB, 600000, true},
      {DL, DL, 1485000, COLOR_DEPTH_161616, PIXEL_ENCODING_RGB, 600000, true},
      {SL, SL, 1485000, COLOR_DEPTH_161616, PIXEL_ENCODING_RGB, 600000, false},
      {SL, SL, 1485000, COLOR_DEPTH_121212, PIXEL_ENCODING_RGB, 600000, false},
      {DL, DL, 1485000, COLOR_DEPTH_121212, PIXEL_ENCODING_RGB, 600000, false},
      {DL, DL, 1485000, orv::COLOR_DEPTH_UNDEFINED, PIXEL_ENCODING_RGB, 600000, false},
      // On an HDMI connector the HDMI limit applies, but never above 165 MHz.
      {SL, HDMI, 1400000, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 140000, true},
      {SL, HDMI, 1400010, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 140000, false},
      {SL, HDMI, 1650001, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 600000, false},
      {DL, HDMI, 1650001, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 600000, false},
      // Another connector: the HDMI limit without the 165 MHz cap.
      {DL, DP, 2000000, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 300000, true},
      {SL, DP, 2000000, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 300000, true},
      {SL, DP, 3000010, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 300000, false},
      // A dual-link connector keeps the dual-link limit for a single-link signal.
      {SL, DL, 1650001, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 600000, false},
      {SL, DL, 1650000, COLOR_DEPTH_888, PIXEL_ENCODING_RGB, 600000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "signal " << c.signal << " connector " << c.connector << " clk "
                                      << c.clk_100hz << " depth " << int(c.depth));
    stream->signal = c.signal;
    dlink->connector_signal = c.connector;
    // The rate reaches the DVI check through the timing alone. phy_pix_clk, which the HDMI test
    // sets, is not written here.
    stream->timing = timing(c.clk_100hz, c.depth, c.enc);
    le->features.max_hdmi_pixel_clock = c.max_hdmi_khz;
    EXPECT_EQ(valid(), c.ok);
  }
}

TEST_F(DceLinkEncValidate, dp_embedded_virtual_and_other_signals) {
  struct Case {
    orv::signal_type signal;
    orv::dc_pixel_encoding enc;
    bool ok;
  };
  // The timing is the same in all rows, so signal and pixel encoding decide. DisplayPort refuses
  // 4:2:0, eDP and LVDS take RGB but not the YCbCr form tried with them, and a virtual signal
  // accepts even 4:2:0. The last two signal types are refused although RGB is the most widely
  // accepted encoding.
  const Case cases[] = {
      {orv::SIGNAL_TYPE_DISPLAY_PORT, orv::PIXEL_ENCODING_YCBCR444, true},
      {orv::SIGNAL_TYPE_DISPLAY_PORT, orv::PIXEL_ENCODING_YCBCR420, false},
      {orv::SIGNAL_TYPE_DISPLAY_PORT_MST, orv::PIXEL_ENCODING_YCBCR422, true},
      {orv::SIGNAL_TYPE_DISPLAY_PORT_MST, orv::PIXEL_ENCODING_YCBCR420, false},
      {orv::SIGNAL_TYPE_EDP, orv::PIXEL_ENCODING_RGB, true},
      {orv::SIGNAL_TYPE_EDP, orv::PIXEL_ENCODING_YCBCR444, false},
      {orv::SIGNAL_TYPE_LVDS, orv::PIXEL_ENCODING_RGB, true},
      {orv::SIGNAL_TYPE_LVDS, orv::PIXEL_ENCODING_YCBCR422, false},
      {orv::SIGNAL_TYPE_VIRTUAL, orv::PIXEL_ENCODING_YCBCR420, true},
      {orv::SIGNAL_TYPE_NONE, orv::PIXEL_ENCODING_RGB, false},
      {orv::SIGNAL_TYPE_RGB, orv::PIXEL_ENCODING_RGB, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "signal " << c.signal << " enc " << int(c.enc));
    stream->signal = c.signal;
    stream->timing = timing(1485000, orv::COLOR_DEPTH_888, c.enc);
    EXPECT_EQ(valid(), c.ok);
  }
}

// --- register layout ----------------------------------------------------------------------------

// Field positions as the hardware description gives them (bits low-high).
TEST(DceLinkEncRegs, field_positions_as_given) {
  // lo and hi are bit numbers and both belong to the field, so a one-bit field has lo equal to hi.
  struct Pin {
    rl::field f;
    u32 lo, hi;
    const char* what;
  };
  const Pin pins[] = {
      {rl::DIG_FE_SOURCE_SELECT, 8, 14, "front-end source select"},
      {rl::DIG_MODE, 16, 18, "DIG mode"},
      {rl::DIG_HPD_SELECT, 28, 30, "DIG HPD select"},
      {rl::DIG_ENABLE, 0, 0, "DIG enable"},
      {rl::DP_UDI_LANES, 0, 1, "lane count"},
      {rl::DPHY_ATEST_SEL_LANE0, 0, 0, "lane 0 test symbols"},
      {rl::DPHY_ATEST_SEL_LANE3, 3, 3, "lane 3 test symbols"},
      {rl::DPHY_BYPASS, 16, 16, "PHY bypass"},
      {rl::DPHY_PRBS_EN, 0, 0, "PRBS enable"},
      {rl::DPHY_PRBS_SEL, 4, 5, "PRBS select"},
      {rl::DPHY_SCRAMBLER_ADVANCE, 4, 4, "scrambler advance"},
      {rl::DPHY_SCRAMBLER_BS_COUNT, 8, 17, "BS count"},
      {rl::DPHY_SYM_LOW, 0, 9, "symbol 0"},
      {rl::DPHY_SYM_MID, 10, 19, "symbol 1"},
      {rl::DPHY_SYM_HIGH, 20, 29, "symbol 2"},
      {rl::DP_LINK_TRAINING_COMPLETE, 4, 4, "training complete"},
      {rl::DP_IDLE_BS_INTERVAL, 0, 17, "idle BS interval"},
      {rl::DP_VBID_DISABLE, 24, 24, "VB-ID disable"},
      {rl::DP_VID_ENHANCED_FRAME_MODE, 28, 28, "enhanced framing"},
      {rl::DP_MSE_SAT_SRC0, 0, 2, "SAT source 0"},
      {rl::DP_MSE_SAT_SLOT_COUNT0, 8, 13, "SAT slots 0"},
      {rl::DP_MSE_SAT_SRC1, 16, 18, "SAT source 1"},
      {rl::DP_MSE_SAT_SLOT_COUNT1, 24, 29, "SAT slots 1"},
      {rl::DP_MSE_SAT_UPDATE_REQ, 0, 1, "SAT update"},
      {rl::DP_MSE_16_MTP_KEEPOUT, 8, 8, "SAT update pending"},
      {rl::DP_VID_STREAM_ENABLE, 0, 0, "video stream enable"},
      {rl::DPHY_RX_FAST_TRAINING_CAPABLE, 0, 0, "fast training"},
      {rl::DPHY_LOAD_BS_COUNT, 0, 9, "BS load count"},
      {rl::DP_DPHY_HBR2_PATTERN_CONTROL_SEL, 0, 2, "CP2520 pattern"},
      {rl::DP_SEC_GSP0_PRIORITY, 4, 4, "GSP0 priority"},
      {rl::DP_SEC_GSP0_LINE_NUM, 16, 31, "GSP0 line"},
      {rl::AUX_HPD_SEL, 20, 22, "AUX HPD select"},
      {rl::AUX_LS_READ_EN, 8, 8, "AUX read enable"},
      {rl::AUX_RX_RECEIVE_WINDOW, 8, 10, "AUX receive window"},
  };
  for (const Pin& p : pins) {
    SCOPED_TRACE(p.what);
    // Sets bits lo to hi. For lo 8 and hi 14 this is 0x8000 - 0x100 = 0x7F00. The 64-bit constants
    // matter for hi 31, where the first term is 0x100000000 and would not fit in 32 bits; with lo
    // 16 the result is 0xFFFF0000.
    const u32 want = u32((2ull << p.hi) - (1ull << p.lo));
    // The mask is kept in register position, not moved down to bit 0, so a value must be shifted
    // before it is masked.
    EXPECT_EQ(p.f.mask, want);
    EXPECT_EQ(p.f.shift, p.lo);
  }
}

// Every register of a generation's link-encoder sets, AUX channels and HPD
// lines has an address of its own; the absent ones are 0 exactly where the
// generation lacks them.
TEST(DceLinkEncRegs, no_two_registers_of_a_generation_share_an_address) {
  // The flags say which optional registers a generation has: scrambler control, BS/SR swap, HBR2
  // pattern control and the DMCU group. DCE 10, for example, has the swap register but no pattern
  // control.
  struct Gen {
    orv::dce_version v;
    bool scram, bs_sr, hbr2, dmcu;
  };
  const Gen gens[] = {
      {orv::DCE_VERSION_6_0, false, false, false, false}, {orv::DCE_VERSION_8_0, true, false, false, true},
      {orv::DCE_VERSION_10_0, true, true, false, true},   {orv::DCE_VERSION_11_0, true, true, true, true},
      {orv::DCE_VERSION_11_2, true, true, true, true},    {orv::DCE_VERSION_12_0, true, true, true, true},
  };
  // The first eleven words of the record are the DMCU roles. They are checked for presence as a
  // group and left out of the address comparison, so a member inserted before or among them would
  // move this boundary.
  constexpr u32 kDmcuRoles = 11;
  for (const Gen& g : gens) {
    SCOPED_TRACE(int(g.v));
    // Starts empty for each generation, because two generations may use one address for different
    // registers.
    std::map<u32, std::string> seen;
    // emplace keeps the first owner of an address and reports the clash, so the failure text can
    // name both registers. ASSERT_NE returns from this lambda alone, so after a zero address the
    // loops go on to the next register.
    auto add = [&](u32 a, const std::string& what) {
      ASSERT_NE(a, 0u) << what;
      const auto [it, fresh] = seen.emplace(a, what);
      EXPECT_TRUE(fresh) << what << " and " << it->second << " at " << std::hex << a;
    };
    for (u32 s = 0; s < rl::LINK_ENC_SETS; ++s) {
      const orv::dce110_link_enc_registers* r = orv::dce_link_enc_regs(g.v, s);
      ASSERT_NE(r, nullptr);
      // Reads the record as an array of words, so a register appended later is covered without a
      // change here. This needs a record made of u32 members and nothing else.
      const u32* words = reinterpret_cast<const u32*>(r);
      for (u32 i = 0; i < kDmcuRoles; ++i) EXPECT_EQ(words[i] != 0, g.dmcu) << "DMCU role " << i;
      EXPECT_EQ(r->DP_DPHY_SCRAM_CNTL != 0, g.scram);
      EXPECT_EQ(r->DP_DPHY_BS_SR_SWAP_CNTL != 0, g.bs_sr);
      EXPECT_EQ(r->DP_DPHY_HBR2_PATTERN_CONTROL != 0, g.hbr2);
      // A zero word means that the generation has no such register. It is skipped because add
      // treats address 0 as an error.
      for (u32 i = kDmcuRoles; i < sizeof(*r) / sizeof(u32); ++i)
        if (words[i]) add(words[i], "set " + std::to_string(s) + " role " + std::to_string(i));
    }
    // The AUX lookup takes no version, so the same channel addresses are compared with the encoder
    // and HPD addresses of each generation in turn.
    for (u32 ch = 0; ch < ra::AUX_CHANNEL_COUNT; ++ch) {
      const orv::dce110_link_enc_aux_registers* a = orv::dce_link_enc_aux_regs(ch);
      add(a->AUX_CONTROL, "AUX control " + std::to_string(ch));
      add(a->AUX_DPHY_RX_CONTROL0, "AUX RX 0 " + std::to_string(ch));
      add(a->AUX_DPHY_RX_CONTROL1, "AUX RX 1 " + std::to_string(ch));
    }
    for (u32 n = 0; n < rl::HPD_LINES; ++n)
      add(orv::dce_link_enc_hpd_regs(g.v, n)->DC_HPD_CONTROL, "HPD " + std::to_string(n));
    // The count itself is the first index past the end, and both lookups must answer null for it.
    EXPECT_EQ(orv::dce_link_enc_hpd_regs(g.v, rl::HPD_LINES), nullptr);
    EXPECT_EQ(orv::dce_link_enc_aux_regs(ra::AUX_CHANNEL_COUNT), nullptr);
  }
}

// The video-stream and secondary-stream controls belong to the whole DIG
// block: the link side reaches them where the stream side has them.
TEST(DceLinkEncRegs, block_wide_registers_of_each_layout) {
  struct Case {
    orv::dce_version v;
    u32 set, vid_stream, sec, sec1, be_cntl;
  };
  // DP_SEC_CNTL lies 0x10 above the video-stream control in all rows, but the distance from
  // DIG_BE_CNTL to the latter is 0x3C on DCE 6 and 8 and 0xC on DCE 11 and 12. On DCE 11, sets 1
  // and 6 are 0x900 apart, which does not divide by five, so the sets are not evenly spaced.
  const Case cases[] = {
      {orv::DCE_VERSION_6_0, 0, 0x1C90, 0x1CA0, 0x1CA1, 0x1C54},
      {orv::DCE_VERSION_8_0, 1, 0x1F90, 0x1FA0, 0x1FA1, 0x1F54},
      {orv::DCE_VERSION_11_0, 1, 0x4B60, 0x4B70, 0x4B71, 0x4B54},
      {orv::DCE_VERSION_11_0, 6, 0x5460, 0x5470, 0x5471, 0x5454},
      {orv::DCE_VERSION_12_0, 2, 0x5260, 0x5270, 0x5271, 0x5254},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dce " << int(c.v) << " set " << c.set);
    const orv::dce110_link_enc_registers* r = orv::dce_link_enc_regs(c.v, c.set);
    EXPECT_EQ(r->DP_VID_STREAM_CNTL, c.vid_stream);
    EXPECT_EQ(r->DP_SEC_CNTL, c.sec);
    EXPECT_EQ(r->DP_SEC_CNTL1, c.sec1);
    EXPECT_EQ(r->DIG_BE_CNTL, c.be_cntl);
  }
  // Ties the DCE 6 address to the register header's own constant, which the literal in the first
  // row does not do.
  EXPECT_EQ(orv::dce_link_enc_regs(orv::DCE_VERSION_6_0, 0)->DP_SEC_CNTL, orv::regs::dce6::mmDP_SEC_CNTL);
}

TEST(DceLinkEncRegs, hpd_control_of_each_generation) {
  // Two dwords above each line's interrupt status, at the generation's stride.
  EXPECT_EQ(orv::dce_link_enc_hpd_regs(orv::DCE_VERSION_8_0, 2)->DC_HPD_CONTROL, 0x1809u + 6);
  EXPECT_EQ(orv::dce_link_enc_hpd_regs(orv::DCE_VERSION_6_4, 5)->DC_HPD_CONTROL, 0x1809u + 15);
  EXPECT_EQ(orv::dce_link_enc_hpd_regs(orv::DCE_VERSION_11_0, 1)->DC_HPD_CONTROL, 0x189Au + 8);
  EXPECT_EQ(orv::dce_link_enc_hpd_regs(orv::DCE_VERSION_12_0, 4)->DC_HPD_CONTROL, 0x4AC2u + 32);
}

}  // namespace dcelenc_construct
