// DCN 1.0 link encoder on the register file: the construct and its
// capability query, the PHY through the BIOS transmitter-control requests,
// the DIG mode, the DP link layer (lanes, lane drive, test patterns, MST
// allocation, PSR), front-end routing, hot-plug, the AUX set-up and stream
// validation.  Transmitter B (DIG 1, AUX 1, HPD line 1).
#include <gtest/gtest.h>

#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "include/kernel/slab.h"
#include "tests/dc/dcn_enc_rig.h"
#include "tests/dc/link_enc_test_util.h"
#include "tests/support/call_ref.h"

namespace dcnenc_link {

using namespace dcnenc;
using orv::u32;
using orv::u8;

// Instance index that picks the register block in rd(), wr(), aux() and the model calls. It has to
// agree with the transmitter and HPD source set in SetUp(), because the tests expect the value 1
// in both the transmitter and the hpd_sel field of the BIOS requests.
constexpr u32 kInst = 1;

// The encoder keeps pointers to the register records, the shifts and the masks, so these live as
// long as the fixture. A test changes init, feat or the BIOS answers and calls build() again. It
// can also edit a register record in place, which takes effect without a rebuild.
class DcnEncLink : public DcnEncTest {
 protected:
  orv::dcn10_link_enc_registers lregs{};
  orv::dcn10_link_enc_aux_registers aregs{};
  orv::dcn10_link_enc_hpd_registers hregs{};
  orv::dcn10_link_encoder enc10{};
  // Points into enc10 itself, so it stays valid when build() assigns a fresh value to the object
  // in place.
  orv::link_encoder* le = &enc10.base;
  orv::encoder_init_data init{};
  orv::encoder_feature_support feat{};

  void SetUp() override {
    // The base set-up runs first, then the three register records are filled, and build() comes
    // last because construct takes all of them together with init and feat.
    DcnEncTest::SetUp();
    orv::dcn10_link_enc_regs_init(&lregs, kSeg2, kInst);
    orv::dcn10_link_enc_aux_regs_init(&aregs, kSeg2, kInst);
    orv::dcn10_link_enc_hpd_regs_init(&hregs, kSeg2, kInst);
    init.ctx = &ctx;
    init.transmitter = orv::TRANSMITTER_UNIPHY_B;
    init.hpd_source = orv::HPD_SOURCEID2;
    init.connector = orv::dal_graphics_object_id_init(19, 2, orv::OBJECT_TYPE_CONNECTOR);   // DP
    init.encoder = orv::dal_graphics_object_id_init(33, 2, orv::OBJECT_TYPE_ENCODER);
    feat.flags = orv::ENCODER_FEATURE_CAP2;
    feat.max_hdmi_deep_color = orv::COLOR_DEPTH_121212;
    feat.max_hdmi_pixel_clock = 600000;
    // With the CAP2 flag from feat, these two bits make the default encoder end up with CAP2, HBR2
    // and HDMI_6GB, which the tests below take as their starting point.
    fb.cap_bits = orv::BIOS_ENCODER_CAP_DP_HBR2_EN | orv::BIOS_ENCODER_CAP_HDMI_6GB_EN;
    build();
  }
  void build() {
    // Clears whatever an earlier construct or a test left behind, such as edited features or a
    // nulled register pointer. The register records are not refilled here, so a register zeroed in
    // lregs stays absent after a rebuild.
    enc10 = {};
    machine.run_program([&] {
      orv::dcn10_link_encoder_construct(&enc10, &init, &feat, &lregs, &aregs, &hregs, &shift, &mask);
    });
  }
  u32 rd(u32 rel) const { return DcnEncTest::rd(rel, kInst); }
  // Presets the register behind the driver's back: the value does not show up in cgs.writes, so a
  // test can set up registers first and still assert that the driver wrote nothing.
  void wr(u32 rel, u32 v) { DcnEncTest::wr(rel, v, kInst); }
  static u32 reg(u32 rel) { return dig(rel, kInst); }
  // AUX registers are addressed by their own function, not by the DIG offsets that rd() takes.
  u32 aux(u32 rel) const { return peek(r::aux_reg(kSeg2, kInst, rel)); }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
  void enable_dig() { wr(r::DIG_DIG_BE_EN_CNTL, 1); }
  static orv::dc_link_settings link(orv::dc_lane_count lanes, orv::dc_link_rate rate) {
    return enctest::link(lanes, rate);
  }
  // The bytes and size matter for the 80-bit custom pattern and the panel mode for video mode; the
  // other patterns are run with the defaults.
  void pattern(orv::dp_test_pattern p, const u8* bytes = nullptr, u32 size = 0,
               orv::dp_panel_mode mode = orv::DP_PANEL_MODE_DEFAULT) {
    const orv::encoder_set_dp_phy_pattern_param param = enctest::pattern_param(p, bytes, size, mode);
    run([&] { le->funcs->dp_set_phy_pattern(le, &param); });
  }
  std::vector<u32> symbols() const {
    // The eight 10-bit symbols are spread over three registers as 3 + 3 + 2, at bits 0, 10 and 20.
    // All three have to be read to see the whole pattern.
    const u32 s0 = rd(r::DIG_DP_DPHY_SYM0), s1 = rd(r::DIG_DP_DPHY_SYM1), s2 = rd(r::DIG_DP_DPHY_SYM2);
    return enctest::unpack_symbols(s0, s1, s2);
  }
};

// --- construct ----------------------------------------------------------------------------------

TEST_F(DcnEncLink, construct_fills_the_object_and_maps_the_capability_word) {
  EXPECT_EQ(le->ctx, &ctx);
  EXPECT_EQ(le->id.id, 33u);
  EXPECT_EQ(le->connector.id, 19u);
  EXPECT_EQ(le->hpd_source, orv::HPD_SOURCEID2);
  EXPECT_EQ(le->transmitter, orv::TRANSMITTER_UNIPHY_B);
  EXPECT_EQ(le->output_signals, 0xEFu);
  EXPECT_EQ(le->preferred_engine, orv::ENGINE_ID_DIGB);
  EXPECT_EQ(le->features.max_hdmi_pixel_clock, 600000u);
  // CAP2 comes from the caller's feature set, while HBR2 and HDMI_6GB are added from the BIOS
  // capability word, so the result is a merge and not a plain copy of either.
  EXPECT_EQ(le->features.flags, orv::ENCODER_FEATURE_CAP2 | orv::ENCODER_FEATURE_HBR2 | orv::ENCODER_FEATURE_HDMI_6GB);
  EXPECT_EQ(enc10.link_regs, &lregs);
  EXPECT_EQ(enc10.aux_regs, &aregs);
  EXPECT_EQ(enc10.hpd_regs, &hregs);
  EXPECT_EQ(enc10.link_shift, &shift);
  EXPECT_EQ(enc10.link_mask, &mask);
  // These entries are left null in the function table, so a caller has to test them before calling
  // through it.
  EXPECT_EQ(le->funcs->read_state, nullptr);
  EXPECT_EQ(le->funcs->fec_set_enable, nullptr);
  EXPECT_EQ(le->funcs->is_in_alt_mode, nullptr);
  EXPECT_EQ(le->funcs->enable_lvds_output, nullptr);
  EXPECT_EQ(le->funcs->get_dig_mode, orv::dcn10_link_encoder_get_dig_mode);
  // An offset of zero means that the register does not exist on this generation. Later tests zero
  // an offset themselves to get the same effect.
  EXPECT_EQ(lregs.DIG_CLOCK_PATTERN, 0u);   // DCN 2.0 roles
  EXPECT_EQ(lregs.TMDS_CTL_BITS, 0u);
  EXPECT_EQ(lregs.PHY_USBC_CNTL, 0u);
  EXPECT_EQ(aregs.AUX_DPHY_TX_CONTROL, 0u);
  EXPECT_NE(aregs.AUX_DPHY_RX_CONTROL1, 0u);
  EXPECT_EQ(hregs.DC_HPD_CONTROL, r::hpd_control_reg(kSeg2, kInst));
}

TEST_F(DcnEncLink, capability_bits_each_set_their_flag_and_others_are_kept) {
  // HBR2_CAP is set without HBR2_EN, and the expected flags have no HBR2: the first bit alone does
  // not turn the rate on. The 6 Gb/s flag is missing as well, because a successful query without
  // that bit takes it away.
  fb.cap_bits = orv::BIOS_ENCODER_CAP_DP_HBR3_EN | orv::BIOS_ENCODER_CAP_DP_IS_USB_C | orv::BIOS_ENCODER_CAP_DP_HBR2_CAP;
  build();
  EXPECT_EQ(le->features.flags, orv::ENCODER_FEATURE_CAP2 | orv::ENCODER_FEATURE_HBR3 |
                                    orv::ENCODER_FEATURE_DP_IS_USB_C);
  // HBR2 mirrors a capability bit and so is dropped when the word is 0, while CAP3 is not derived
  // from the word and survives: HBR2 | CAP3 becomes CAP3.
  feat.flags = orv::ENCODER_FEATURE_HBR2 | orv::ENCODER_FEATURE_CAP3;   // cleared by a successful query
  fb.cap_bits = 0;
  build();
  EXPECT_EQ(le->features.flags, orv::ENCODER_FEATURE_CAP3);
}

TEST_F(DcnEncLink, failed_capability_query_warns_and_keeps_the_flags_with_6gb) {
  fb.cap_result = orv::BP_RESULT_NORECORD;
  // HBR2 is passed in by the caller here. It must outlive the failed query, and HDMI_6GB must be
  // added although no capability word was obtained.
  feat.flags = orv::ENCODER_FEATURE_HBR2;
  enc10 = {};
  // Construct is called by hand instead of through build() because its log output has to be
  // captured for the check below.
  const std::string board = on_board([&] {
    orv::dcn10_link_encoder_construct(&enc10, &init, &feat, &lregs, &aregs, &hregs, &shift, &mask);
  });
  EXPECT_NE(board.find("[drm] dcn10_link_encoder_construct: Failed to get encoder_cap_info from VBIOS with "
                       "error code " + std::to_string(int(orv::BP_RESULT_NORECORD)) + "!"),
            std::string::npos)
      << board;
  EXPECT_EQ(le->features.flags, orv::ENCODER_FEATURE_HBR2 | orv::ENCODER_FEATURE_HDMI_6GB);
}

TEST_F(DcnEncLink, without_a_bios_parser_the_flags_keep_6gb_and_the_phy_calls_fail) {
  // With a null BIOS parser construct must still finish with the same flags as after a failed
  // query. The PHY calls then have to report failure without sending a request or writing a
  // register.
  ctx.dc_bios = nullptr;
  feat.flags = orv::ENCODER_FEATURE_HBR3;
  build();
  EXPECT_EQ(le->features.flags, orv::ENCODER_FEATURE_HBR3 | orv::ENCODER_FEATURE_HDMI_6GB);
  const std::string board = on_board([&] { le->funcs->hw_init(le); });
  EXPECT_NE(board.find("dcn10_link_encoder_hw_init: Failed to execute VBIOS command table!"), std::string::npos)
      << board;
  EXPECT_TRUE(fb.tx.empty());
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(DcnEncLink, hdmi_2_0_off_clears_the_6gb_flag) {
  // The debug option wins over the capability word: the BIOS still reports 6 Gb/s support, yet the
  // flag must be gone after construct.
  dcobj.debug.hdmi20_disable = true;
  build();
  EXPECT_EQ(le->features.flags, orv::ENCODER_FEATURE_CAP2 | orv::ENCODER_FEATURE_HBR2);
  // A failed query would otherwise leave the 6 Gb/s flag on, so the option has to be applied after
  // that default and not just to the queried word.
  fb.cap_result = orv::BP_RESULT_FAILURE;   // also when the query fails
  build();
  EXPECT_EQ(le->features.flags & orv::ENCODER_FEATURE_HDMI_6GB, 0u);
}

TEST_F(DcnEncLink, preferred_engine_follows_the_transmitter) {
  // Transmitter B is missing from the rows because the construct test already covers it.
  const std::pair<orv::transmitter, orv::engine_id> rows[] = {
      {orv::TRANSMITTER_UNIPHY_A, orv::ENGINE_ID_DIGA}, {orv::TRANSMITTER_UNIPHY_C, orv::ENGINE_ID_DIGC},
      {orv::TRANSMITTER_UNIPHY_D, orv::ENGINE_ID_DIGD}, {orv::TRANSMITTER_UNIPHY_E, orv::ENGINE_ID_DIGE},
      {orv::TRANSMITTER_UNIPHY_F, orv::ENGINE_ID_DIGF}, {orv::TRANSMITTER_UNIPHY_G, orv::ENGINE_ID_DIGG}};
  for (const auto& [t, e] : rows) {
    init.transmitter = t;
    // The engine is chosen during construct, so each row needs a new build to take effect.
    build();
    EXPECT_EQ(le->preferred_engine, e) << int(t);
  }
  // Value 6 is none of the listed transmitters, G included, although engine G is number 6 in the
  // front-end select field. The mapping therefore can't be replaced by a cast from transmitter to
  // engine.
  EXPECT_EQ(orv::dcn10_link_encoder_engine_of(orv::transmitter(6)), orv::ENGINE_ID_UNKNOWN);
}

TEST_F(DcnEncLink, unknown_transmitter_warns_and_has_no_engine) {
  // An unknown transmitter is reported but does not stop construct: the object is still filled and
  // has no preferred engine.
  init.transmitter = orv::TRANSMITTER_UNKNOWN;
  enc10 = {};
  const std::string board = on_board([&] {
    orv::dcn10_link_encoder_construct(&enc10, &init, &feat, &lregs, &aregs, &hregs, &shift, &mask);
  });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  EXPECT_NE(board.find("dcn10_link_encoder"), std::string::npos) << board;
  EXPECT_EQ(le->preferred_engine, orv::ENGINE_ID_UNKNOWN);
}

TEST_F(DcnEncLink, destroy_frees_and_clears_the_pointer) {
  // Destroy frees the object, so it needs one from kzalloc; the fixture's enc10 is a member and
  // must not be handed to it. The zeroed memory matches the empty object that build() starts from.
  auto* heap = static_cast<orv::dcn10_link_encoder*>(orv::kzalloc(sizeof(orv::dcn10_link_encoder), orv::GFP_KERNEL));
  ASSERT_NE(heap, nullptr);
  run([&] { orv::dcn10_link_encoder_construct(heap, &init, &feat, &lregs, &aregs, &hregs, &shift, &mask); });
  // Destroy is given the address of a pointer to the embedded base. It releases the whole outer
  // object and nulls the caller's pointer, so the pointer can't be used again by mistake.
  orv::link_encoder* p = &heap->base;
  p->funcs->destroy(&p);
  EXPECT_EQ(p, nullptr);
  orv::link_encoder* none = nullptr;
  orv::dcn10_link_encoder_destroy(&none);   // an empty pointer is left alone
  // Here the argument itself is null, which is a separate check from a valid address that holds a
  // null pointer.
  orv::dcn10_link_encoder_destroy(nullptr);
}

// --- hardware initialisation -------------------------------------------------------------------

TEST_F(DcnEncLink, hw_init_initialises_the_transmitter_then_aux_and_hpd_select) {
  // Both AUX registers start with all bits set so that cleared fields become visible. A start
  // value of zero could not tell a cleared field from an untouched one.
  poke(r::aux_reg(kSeg2, kInst, r::AUX_AUX_CONTROL), 0xFFFFFFFFu);
  poke(r::aux_reg(kSeg2, kInst, r::AUX_AUX_DPHY_RX_CONTROL0), 0xFFFFFFFFu);
  run([&] { le->funcs->hw_init(le); });
  ASSERT_EQ(fb.tx.size(), 1u);
  const orv::bios_transmitter_control& c = fb.tx[0];
  EXPECT_EQ(c.action, u32(orv::TRANSMITTER_CONTROL_INIT));
  EXPECT_EQ(c.action, 7u);
  // The init request names no engine, even though the encoder has a preferred one; the TMDS and DP
  // enable requests name DIGB.
  EXPECT_EQ(c.engine_id, u32(orv::ENGINE_ID_UNKNOWN));
  EXPECT_EQ(c.transmitter, 1u);
  EXPECT_EQ(c.lanes_number, 4u);
  // The request numbers HPD lines from zero, so HPD_SOURCEID2 is sent as 1.
  EXPECT_EQ(c.hpd_sel, 1u);
  EXPECT_EQ(c.connector_obj_id.id, 19u);
  EXPECT_EQ(c.signal, u32(orv::SIGNAL_TYPE_NONE));
  EXPECT_EQ(c.pixel_clock, 0u);
  EXPECT_EQ(aux(r::AUX_AUX_CONTROL), (0xFFFFFFFFu & ~0x00700000u & ~0x100u) | 1u << 20);
  EXPECT_EQ(aux(r::AUX_AUX_DPHY_RX_CONTROL0), 0xFFFFFFFFu & ~0x700u);
  EXPECT_EQ(rd(r::DIG_DIG_BE_CNTL), 1u << 28);
}

TEST_F(DcnEncLink, hw_init_of_an_edp_connector_says_edp_and_lvds_adds_the_backlight_call) {
  // The signal in the request is derived from the connector id, so changing the connector is
  // enough; the eDP case sends EDP and the others send NONE.
  init.connector.id = orv::CONNECTOR_ID_EDP;
  build();
  run([&] { le->funcs->hw_init(le); });
  ASSERT_EQ(fb.tx.size(), 1u);
  EXPECT_EQ(fb.tx[0].signal, u32(orv::SIGNAL_TYPE_EDP));
  // Requests pile up in the record, so it is emptied before the second half counts its own.
  fb.tx.clear();
  init.connector.id = orv::CONNECTOR_ID_LVDS;
  build();
  run([&] { le->funcs->hw_init(le); });
  ASSERT_EQ(fb.tx.size(), 2u);
  EXPECT_EQ(fb.tx[0].signal, u32(orv::SIGNAL_TYPE_NONE));
  // LVDS gets a second request after the init one, with action 4 and the connector filled in. The
  // first request still carries no signal.
  EXPECT_EQ(fb.tx[1].action, 4u);
  EXPECT_EQ(fb.tx[1].lanes_number, 4u);
  EXPECT_EQ(fb.tx[1].connector_obj_id.id, orv::CONNECTOR_ID_LVDS);
}

TEST_F(DcnEncLink, failed_backlight_call_warns_and_init_goes_on) {
  init.connector.id = orv::CONNECTOR_ID_LVDS;
  build();
  // Just action 4 fails here, so the init request before it succeeds. The backlight failure is
  // worth a warning but must not stop the HPD select from being written.
  fb.fail_tx_action = 4;
  const std::string board = on_board([&] { le->funcs->hw_init(le); });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  EXPECT_EQ(rd(r::DIG_DIG_BE_CNTL), 1u << 28);
}

TEST_F(DcnEncLink, failed_init_logs_and_skips_aux_and_hpd) {
  // When the init request itself fails, the function returns before any register is written,
  // unlike the failed backlight call above.
  fb.fail_tx_action = 7;
  const std::string board = on_board([&] { le->funcs->hw_init(le); });
  EXPECT_NE(board.find("dcn10_link_encoder_hw_init: Failed to execute VBIOS command table!"), std::string::npos)
      << board;
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(DcnEncLink, aux_initialise_without_a_record_does_nothing) {
  // The function is called directly with its register record taken away, so that no other step of
  // the hardware init can add writes to the record being checked.
  enc10.aux_regs = nullptr;
  run([&] { orv::dcn10_aux_initialize(&enc10); });
  EXPECT_TRUE(cgs.writes.empty());
}

// --- setup and the PHY enables --------------------------------------------------------------------

TEST_F(DcnEncLink, setup_writes_the_dig_mode_of_each_signal) {
  // Several signals share a mode: DisplayPort and eDP both use 0, single and dual link DVI both
  // use 2. MST has its own code, 5.
  const std::pair<orv::signal_type, u32> rows[] = {
      {orv::SIGNAL_TYPE_DISPLAY_PORT, 0}, {orv::SIGNAL_TYPE_EDP, 0},      {orv::SIGNAL_TYPE_LVDS, 1},
      {orv::SIGNAL_TYPE_DVI_SINGLE_LINK, 2}, {orv::SIGNAL_TYPE_DVI_DUAL_LINK, 2}, {orv::SIGNAL_TYPE_HDMI_TYPE_A, 3},
      {orv::SIGNAL_TYPE_DISPLAY_PORT_MST, 5}};
  for (const auto& row : rows) {
    // Copied into plain locals because a lambda can't capture structured bindings before C++20.
    const orv::signal_type s = row.first;
    const u32 mode = row.second;
    // The mode field starts with all three bits set and its neighbours are filled too. For HDMI,
    // 0x70070100 has to become 0x70030100: the old mode is fully replaced while the HPD select and
    // the front-end bit are kept.
    wr(r::DIG_DIG_BE_CNTL, 0x70000100u | 7u << 16);
    run([&] { le->funcs->setup(le, s); });
    EXPECT_EQ(rd(r::DIG_DIG_BE_CNTL), 0x70000100u | mode << 16) << int(s);
    EXPECT_EQ(model.dig(kInst).be_mode, mode);
  }
}

TEST_F(DcnEncLink, setup_of_an_unlisted_signal_warns_and_writes_nothing) {
  // A signal with no DIG mode must leave the register as it was instead of falling back to some
  // default mode.
  const std::string board = on_board([&] { le->funcs->setup(le, orv::SIGNAL_TYPE_VIRTUAL); });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(DcnEncLink, tmds_enable_asks_the_bios_with_eight_lanes_for_dual_link) {
  run([&] { le->funcs->enable_tmds_output(le, 2, orv::COLOR_DEPTH_101010, orv::SIGNAL_TYPE_DVI_DUAL_LINK, 268500); });
  run([&] { le->funcs->enable_tmds_output(le, 1, orv::COLOR_DEPTH_888, orv::SIGNAL_TYPE_HDMI_TYPE_A, 594000); });
  ASSERT_EQ(fb.tx.size(), 2u);
  const orv::bios_transmitter_control& a = fb.tx[0];
  EXPECT_EQ(a.action, 1u);
  EXPECT_EQ(a.engine_id, u32(orv::ENGINE_ID_DIGB));
  EXPECT_EQ(a.transmitter, 1u);
  EXPECT_EQ(a.pll_id, 2u);
  EXPECT_EQ(a.signal, u32(orv::SIGNAL_TYPE_DVI_DUAL_LINK));
  // Dual link DVI needs twice the data channels, so it asks for eight lanes; the HDMI request
  // below stays at four even at 594 MHz.
  EXPECT_EQ(a.lanes_number, 8u);
  EXPECT_EQ(a.hpd_sel, 1u);
  EXPECT_EQ(a.pixel_clock, 268500u);
  EXPECT_EQ(a.color_depth, u32(orv::COLOR_DEPTH_101010));
  // The TMDS enable leaves the connector empty, in contrast to the init, disable and lane
  // requests, which send connector 19.
  EXPECT_EQ(a.connector_obj_id.id, 0u);
  EXPECT_EQ(fb.tx[1].lanes_number, 4u);
  EXPECT_EQ(fb.tx[1].signal, u32(orv::SIGNAL_TYPE_HDMI_TYPE_A));
  EXPECT_EQ(fb.tx[1].pixel_clock, 594000u);
  // TMDS is brought up by the BIOS request alone, whereas the DP enables below also program the
  // lane count in a register.
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(DcnEncLink, failed_tmds_enable_logs_its_name) {
  fb.fail_tx_action = 1;
  const std::string board = on_board(
      [&] { le->funcs->enable_tmds_output(le, 1, orv::COLOR_DEPTH_888, orv::SIGNAL_TYPE_HDMI_TYPE_A, 148500); });
  EXPECT_NE(board.find("dcn10_link_encoder_enable_tmds_output: Failed to execute VBIOS command table!"),
            std::string::npos)
      << board;
}

TEST_F(DcnEncLink, dp_enable_programs_lanes_and_asks_for_the_link_clock) {
  // The upper bits are preset so that leftovers would show. The register must read exactly 1
  // afterwards, which is the lane count minus one for two lanes.
  wr(r::DIG_DP_CONFIG, 0xFFFFFFF0u);
  const orv::dc_link_settings s = link(orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH2);
  run([&] { le->funcs->enable_dp_output(le, &s, 3); });
  EXPECT_EQ(rd(r::DIG_DP_CONFIG), 1u);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_SCRAM_CNTL), 1u << 4);
  EXPECT_EQ(model.dig(kInst).lane_count, 2u);
  ASSERT_EQ(fb.tx.size(), 1u);
  const orv::bios_transmitter_control& c = fb.tx[0];
  EXPECT_EQ(c.action, 1u);
  EXPECT_EQ(c.engine_id, u32(orv::ENGINE_ID_DIGB));
  EXPECT_EQ(c.signal, u32(orv::SIGNAL_TYPE_DISPLAY_PORT));
  EXPECT_EQ(c.lanes_number, 2u);
  EXPECT_EQ(c.pll_id, 3u);
  // The link rate code counts steps of 27000 kHz: 0x14 is 20, so HBR2 gives 540000 kHz. In the
  // same way HBR3 gives 810000 and HBR 270000.
  EXPECT_EQ(c.pixel_clock, 0x14u * 27000u);
  EXPECT_EQ(c.color_depth, 0u);
  EXPECT_EQ(c.hpd_sel, 1u);
}

TEST_F(DcnEncLink, mst_enable_uses_no_engine_and_the_mst_signal) {
  const orv::dc_link_settings s = link(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH3);
  // The request is recorded even though it is made to fail, so one run checks both its fields and
  // the error message. The lane count in DP_CONFIG is also set in spite of the failure.
  fb.fail_tx_action = 1;
  const std::string board = on_board([&] { le->funcs->enable_dp_mst_output(le, &s, 0); });
  EXPECT_EQ(rd(r::DIG_DP_CONFIG), 3u);
  ASSERT_EQ(fb.tx.size(), 1u);
  // An MST link can carry streams from several engines, so the request names none of them.
  EXPECT_EQ(fb.tx[0].engine_id, u32(orv::ENGINE_ID_UNKNOWN));
  EXPECT_EQ(fb.tx[0].signal, u32(orv::SIGNAL_TYPE_DISPLAY_PORT_MST));
  EXPECT_EQ(fb.tx[0].pixel_clock, 810000u);
  EXPECT_NE(board.find("dcn10_link_encoder_enable_dp_mst_output: Failed"), std::string::npos) << board;
}

TEST_F(DcnEncLink, failed_dp_enable_logs_its_name) {
  const orv::dc_link_settings s = link(orv::LANE_COUNT_ONE, orv::LINK_RATE_LOW);
  fb.fail_tx_action = 1;
  const std::string board = on_board([&] { le->funcs->enable_dp_output(le, &s, 0); });
  EXPECT_NE(board.find("dcn10_link_encoder_enable_dp_output: Failed"), std::string::npos) << board;
  // One lane is stored as 0, the lowest value of the minus-one encoding.
  EXPECT_EQ(rd(r::DIG_DP_CONFIG), 0u);
}

// --- disable ------------------------------------------------------------------------------------

TEST_F(DcnEncLink, disable_of_a_disabled_dig_does_nothing) {
  // The DIG enable bit is left clear. The training pattern gives the DP clean-up something to
  // change, so an empty write record shows that the function returned before reaching it.
  wr(r::DIG_DP_DPHY_TRAINING_PATTERN_SEL, 2);
  run([&] { le->funcs->disable_output(le, orv::SIGNAL_TYPE_DISPLAY_PORT); });
  EXPECT_TRUE(fb.tx.empty());
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(DcnEncLink, disable_of_dp_turns_off_the_phy_and_clears_training) {
  enable_dig();
  wr(r::DIG_DP_DPHY_TRAINING_PATTERN_SEL, 3);
  wr(r::DIG_DP_LINK_CNTL, 0x11);
  wr(r::DIG_DP_DPHY_INTERNAL_CTRL, 0x11);
  // eDP counts as a DP signal here and gets the same clean-up after the transmitter is switched
  // off.
  run([&] { le->funcs->disable_output(le, orv::SIGNAL_TYPE_EDP); });
  ASSERT_EQ(fb.tx.size(), 1u);
  EXPECT_EQ(fb.tx[0].action, 0u);
  EXPECT_EQ(fb.tx[0].transmitter, 1u);
  EXPECT_EQ(fb.tx[0].signal, u32(orv::SIGNAL_TYPE_EDP));
  EXPECT_EQ(fb.tx[0].hpd_sel, 1u);
  EXPECT_EQ(fb.tx[0].connector_obj_id.id, 19u);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_TRAINING_PATTERN_SEL), 0u);
  // Bit 4, the training-complete flag, is cleared and bit 0 is kept, so 0x11 becomes 0x01. The
  // panel mode below loses both of its bits and returns to the default.
  EXPECT_EQ(rd(r::DIG_DP_LINK_CNTL), 0x01u);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_INTERNAL_CTRL), 0u);
}

TEST_F(DcnEncLink, disable_of_hdmi_has_no_dp_clean_up_and_a_failure_stops) {
  enable_dig();
  wr(r::DIG_DP_DPHY_TRAINING_PATTERN_SEL, 3);
  run([&] { le->funcs->disable_output(le, orv::SIGNAL_TYPE_HDMI_TYPE_A); });
  EXPECT_EQ(fb.tx.size(), 1u);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_TRAINING_PATTERN_SEL), 3u);
  // Action 0 is the disable request. The DIG still counts as enabled after the first disable
  // because the test's BIOS just records the request, so the second call gets as far as the
  // failure.
  fb.fail_tx_action = 0;
  const std::string board = on_board([&] { le->funcs->disable_output(le, orv::SIGNAL_TYPE_DISPLAY_PORT_MST); });
  EXPECT_NE(board.find("dcn10_link_encoder_disable_output: Failed to execute VBIOS command table!"),
            std::string::npos)
      << board;
  // MST is a DP signal that would normally have its training pattern cleared. The value 3
  // therefore survives because of the failed request and not because of the signal type.
  EXPECT_EQ(rd(r::DIG_DP_DPHY_TRAINING_PATTERN_SEL), 3u);
}

// --- lane settings ------------------------------------------------------------------------------

class DcnEncLinkLanes : public DcnEncLink {
 protected:
  orv::link_training_settings lts{};
  void SetUp() override {
    DcnEncLink::SetUp();
    // All lanes start with swing 2, pre-emphasis 1 and post-cursor 1, so a test needs to change
    // just the lane it wants to stand out.
    for (auto& l : lts.lane_settings) {
      l.VOLTAGE_SWING = orv::dc_voltage_swing(2);
      l.PRE_EMPHASIS = orv::dc_pre_emphasis(1);
      l.POST_CURSOR2 = orv::dc_post_cursor2(1);
    }
  }
};

TEST_F(DcnEncLinkLanes, hbr2_lanes_carry_post_cursor2) {
  lts.link_settings = link(orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH2);
  run([&] { le->funcs->dp_set_lane_settings(le, &lts); });
  ASSERT_EQ(fb.tx.size(), 2u);
  // Each lane gets its own request. lane_select says which lane is meant, while lanes_number
  // repeats the width of the whole link.
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(fb.tx[i].action, 11u);
    EXPECT_EQ(fb.tx[i].lane_select, i);
    // Swing sits in the low bits, pre-emphasis from bit 3 and post-cursor from bit 6: 2 + (1 << 3)
    // + (1 << 6) = 0x4A.
    EXPECT_EQ(fb.tx[i].lane_settings, 0x4Au);
    EXPECT_EQ(fb.tx[i].lanes_number, 2u);
    EXPECT_EQ(fb.tx[i].transmitter, 1u);
    EXPECT_EQ(fb.tx[i].hpd_sel, 1u);
    EXPECT_EQ(fb.tx[i].connector_obj_id.id, 19u);
    EXPECT_EQ(fb.tx[i].pixel_clock, 540000u);
  }
}

TEST_F(DcnEncLinkLanes, other_rates_leave_post_cursor2_out_and_results_are_ignored) {
  lts.link_settings = link(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH);
  // Lane 3 gets different values so that a loop which reused the settings of lane 0 would be
  // caught: 3 + (3 << 3) = 0x1B against 0x0A for the others.
  lts.lane_settings[3].VOLTAGE_SWING = orv::dc_voltage_swing(3);
  lts.lane_settings[3].PRE_EMPHASIS = orv::dc_pre_emphasis(3);
  // Every lane request fails, and still all four are sent: one failed lane must not leave the
  // later ones without their drive settings.
  fb.fail_tx_action = 11;
  run([&] { le->funcs->dp_set_lane_settings(le, &lts); });
  ASSERT_EQ(fb.tx.size(), 4u);
  EXPECT_EQ(fb.tx[0].lane_settings, 0x0Au);
  EXPECT_EQ(fb.tx[3].lane_settings, 0x1Bu);
  EXPECT_EQ(fb.tx[3].lane_select, 3u);
  EXPECT_EQ(fb.tx[3].pixel_clock, 270000u);
}

TEST_F(DcnEncLinkLanes, no_lanes_no_calls_and_a_larger_count_drives_four) {
  lts.link_settings = link(orv::LANE_COUNT_UNKNOWN, orv::LINK_RATE_HIGH);
  run([&] { le->funcs->dp_set_lane_settings(le, &lts); });
  EXPECT_TRUE(fb.tx.empty());
  // A count above four must not run past the fourth lane. The loop is limited, but the request
  // still carries the count as given, so lanes_number is 8.
  lts.link_settings.lane_count = orv::dc_lane_count(8);
  run([&] { le->funcs->dp_set_lane_settings(le, &lts); });
  ASSERT_EQ(fb.tx.size(), 4u);
  EXPECT_EQ(fb.tx[3].lane_select, 3u);
  EXPECT_EQ(fb.tx[3].lanes_number, 8u);
}

TEST_F(DcnEncLinkLanes, no_settings_traces_and_does_nothing) {
  // With a null pointer the function logs its name and returns before it reads the settings.
  const std::string board = on_board([&] { le->funcs->dp_set_lane_settings(le, nullptr); });
  EXPECT_NE(board.find("dcn10_link_encoder_dp_set_lane_settings():"), std::string::npos) << board;
  EXPECT_TRUE(fb.tx.empty());
}

// --- PHY test patterns --------------------------------------------------------------------------

TEST_F(DcnEncLink, d102_fills_all_eight_symbols_and_ends_in_bypass) {
  // Bit 0 enables the PRBS generator and the bits from 4 select the sequence. D10.2 is a fixed
  // symbol, so the generator has to be turned off; the selection may stay, hence 0x31 becomes
  // 0x30.
  wr(r::DIG_DP_DPHY_PRBS_CNTL, 0x31);
  pattern(orv::DP_TEST_PATTERN_D102);
  EXPECT_EQ(symbols(), std::vector<u32>(8, 0x2AA));
  // Bit 16 is the bypass and the low four bits switch the lanes to the symbol registers. Both
  // parts are needed for the programmed symbols to be sent.
  EXPECT_EQ(rd(r::DIG_DP_DPHY_CNTL), 1u << 16 | 0xFu);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_PRBS_CNTL), 0x30u);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_SYM0), 0x2AAu | 0x2AAu << 10 | 0x2AAu << 20);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_SYM2), 0x2AAu | 0x2AAu << 10);
  // bypass off first, then on again
  const std::vector<u32> w = writes_to(reg(r::DIG_DP_DPHY_CNTL));
  // The final value can't show the order of the steps, so the recorded writes are checked: the
  // first one must have the bypass off while the pattern is being changed.
  ASSERT_GE(w.size(), 3u);
  EXPECT_EQ(w.front() & 1u << 16, 0u);
}

TEST_F(DcnEncLink, custom_80_bit_pattern_is_read_little_endian) {
  // Five bytes hold four symbols. Symbol 0 is 0x01 plus the low two bits of 0x04, giving 1; symbol
  // 1 is 0x04 >> 2 = 1; symbol 2 is 0x10 >> 4 = 1; symbol 3 is 0x40 >> 6 = 1. The next five bytes
  // repeat this.
  const u8 ones[10] = {0x01, 0x04, 0x10, 0x40, 0x00, 0x01, 0x04, 0x10, 0x40, 0x00};
  pattern(orv::DP_TEST_PATTERN_80BIT_CUSTOM, ones, 10);
  EXPECT_EQ(symbols(), std::vector<u32>(8, 1));
  EXPECT_EQ(rd(r::DIG_DP_DPHY_CNTL), 1u << 16 | 0xFu);
  // Symbol 0 is 0xAA with 0x02 as its upper bits, giving 0x2AA. The last byte supplies the upper
  // eight bits of symbol 7, so 0xFF << 2 = 0x3FC.
  const u8 mixed[10] = {0xAA, 0x02, 0, 0, 0, 0, 0, 0, 0, 0xFF};
  pattern(orv::DP_TEST_PATTERN_80BIT_CUSTOM, mixed, 10);
  EXPECT_EQ(symbols(), (std::vector<u32>{0x2AA, 0, 0, 0, 0, 0, 0, 0x3FC}));
}

TEST_F(DcnEncLink, short_or_absent_custom_pattern_reads_zeros) {
  // The array really holds ten set bytes, but the size passed is two. The 16 valid bits fill
  // symbol 0 with 0x3FF and the low six bits of symbol 1 with 0x3F; code that ignored the size
  // would read ones everywhere.
  const u8 two[10] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  pattern(orv::DP_TEST_PATTERN_80BIT_CUSTOM, two, 2);
  EXPECT_EQ(symbols(), (std::vector<u32>{0x3FF, 0x3F, 0, 0, 0, 0, 0, 0}));
  // A null pointer with a non-zero size counts as an empty pattern, so the size alone must not be
  // trusted before the bytes are read.
  pattern(orv::DP_TEST_PATTERN_80BIT_CUSTOM, nullptr, 10);
  EXPECT_EQ(symbols(), std::vector<u32>(8, 0));
  pattern(orv::DP_TEST_PATTERN_80BIT_CUSTOM, two, 40);   // only ten bytes are read
  EXPECT_EQ(symbols(), std::vector<u32>(8, 0x3FF));
}

TEST_F(DcnEncLink, prbs7_and_symbol_error_select_their_prbs) {
  // The lane bits left over from a symbol pattern have to be cleared, or the lanes would keep
  // sending the symbol registers instead of the PRBS output.
  wr(r::DIG_DP_DPHY_CNTL, 0xF);
  pattern(orv::DP_TEST_PATTERN_PRBS7);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_PRBS_CNTL), 1u);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_CNTL), 1u << 16);
  // The symbol error pattern also returns the panel mode to its default, so both mode bits are
  // preset and expected to be gone. Its PRBS selection is 1 at bit 4, where PRBS7 uses 0.
  wr(r::DIG_DP_DPHY_INTERNAL_CTRL, 0x11);
  pattern(orv::DP_TEST_PATTERN_SYMBOL_ERROR);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_PRBS_CNTL), 1u | 1u << 4);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_CNTL), 1u << 16);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_INTERNAL_CTRL), 0u);
}

TEST_F(DcnEncLink, training_patterns_select_zero_to_three_and_clear_complete) {
  const orv::dp_test_pattern codes[] = {orv::DP_TEST_PATTERN_TRAINING_PATTERN1, orv::DP_TEST_PATTERN_TRAINING_PATTERN2,
                                        orv::DP_TEST_PATTERN_TRAINING_PATTERN3, orv::DP_TEST_PATTERN_TRAINING_PATTERN4};
  for (u32 i = 0; i < 4; ++i) {
    // The presets are renewed for each pattern because the previous round clears them. Bypass,
    // PRBS and the training-complete bit must all go off, otherwise the training symbols would not
    // reach the link or the link would count as trained.
    wr(r::DIG_DP_DPHY_TRAINING_PATTERN_SEL, 0xFFFFFFFFu);
    wr(r::DIG_DP_LINK_CNTL, 0x10);
    wr(r::DIG_DP_DPHY_CNTL, 1u << 16);
    wr(r::DIG_DP_DPHY_PRBS_CNTL, 1);
    pattern(codes[i]);
    // The register counts from zero, so training pattern 1 is stored as 0 and pattern 4 as 3.
    EXPECT_EQ(rd(r::DIG_DP_DPHY_TRAINING_PATTERN_SEL), i);
    EXPECT_EQ(model.dig(kInst).training_pattern, i);
    EXPECT_EQ(rd(r::DIG_DP_LINK_CNTL), 0u);
    EXPECT_EQ(rd(r::DIG_DP_DPHY_CNTL), 0u);
    EXPECT_EQ(rd(r::DIG_DP_DPHY_PRBS_CNTL), 0u);
  }
}

TEST_F(DcnEncLink, cp2520_sets_dp_mode_framing_and_the_hbr2_pattern) {
  // The DIG starts in HDMI mode with the video stream on, and the pattern has to force DP mode and
  // stop the stream before it can be sent.
  wr(r::DIG_DIG_BE_CNTL, 3u << 16);
  wr(r::DIG_DP_VID_STREAM_CNTL, 1);
  wr(r::DIG_DP_DPHY_SCRAM_CNTL, 0x1FFu << 8 | 1u << 4);
  pattern(orv::DP_TEST_PATTERN_CP2520_3);
  EXPECT_EQ(rd(r::DIG_DIG_BE_CNTL), 0u);
  EXPECT_EQ(rd(r::DIG_DP_LINK_FRAMING_CNTL), 0xFCu | 1u << 24 | 1u << 28);
  // The field from bit 8 is cleared and bit 4 is set, the reverse of what video mode leaves in
  // this register.
  EXPECT_EQ(rd(r::DIG_DP_DPHY_SCRAM_CNTL), 1u << 4);
  // The three CP2520 variants differ in this selection. Running 3 first and then 1 and 2 shows
  // that the old value is replaced and not merged, since 3 | 1 would stay 3.
  EXPECT_EQ(rd(r::DIG_DP_DPHY_HBR2_PATTERN_CONTROL), 3u);
  EXPECT_EQ(rd(r::DIG_DP_LINK_CNTL), 0x10u);
  EXPECT_EQ(rd(r::DIG_DP_VID_STREAM_CNTL) & 1u, 0u);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_CNTL) & 1u << 16, 0u);
  pattern(orv::DP_TEST_PATTERN_CP2520_1);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_HBR2_PATTERN_CONTROL), 1u);
  pattern(orv::DP_TEST_PATTERN_CP2520_2);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_HBR2_PATTERN_CONTROL), 2u);
}

TEST_F(DcnEncLink, cp2520_without_the_pattern_register_warns_unless_pattern_two) {
  // The encoder reads its offsets through the pointer to lregs, so zeroing one after construct is
  // enough to make the register absent.
  lregs.DP_DPHY_HBR2_PATTERN_CONTROL = 0;
  std::string board = on_board([&] { pattern(orv::DP_TEST_PATTERN_CP2520_2); });
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
  EXPECT_EQ(rd(r::DIG_DP_DPHY_HBR2_PATTERN_CONTROL), 0u);
  // Pattern 2 needs no selection register: the link is still set up and marked as trained.
  // Variants 1 and 3 can't be selected without it; the warning is checked with variant 1.
  EXPECT_EQ(rd(r::DIG_DP_LINK_CNTL), 0x10u);
  board = on_board([&] { pattern(orv::DP_TEST_PATTERN_CP2520_1); });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
}

TEST_F(DcnEncLink, video_mode_sets_the_panel_mode_and_normal_framing) {
  wr(r::DIG_DP_DPHY_CNTL, 1u << 16);
  wr(r::DIG_DP_DPHY_PRBS_CNTL, 1);
  pattern(orv::DP_TEST_PATTERN_VIDEO_MODE, nullptr, 0, orv::DP_PANEL_MODE_EDP);
  // The panel mode uses two bits: eDP sets bit 0 alone, the special mode sets bits 0 and 4, and
  // the default clears both.
  EXPECT_EQ(rd(r::DIG_DP_DPHY_INTERNAL_CTRL), 1u);
  EXPECT_EQ(rd(r::DIG_DP_LINK_FRAMING_CNTL), 0x2000u | 1u << 28);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_SCRAM_CNTL), 0x1FFu << 8);
  EXPECT_EQ(rd(r::DIG_DP_LINK_CNTL), 0x10u);
  EXPECT_TRUE(model.dig(kInst).training_complete);
  // Test-pattern leftovers are removed as well: with the bypass or the PRBS generator still on,
  // the link would not carry video.
  EXPECT_EQ(rd(r::DIG_DP_DPHY_CNTL), 0u);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_PRBS_CNTL), 0u);
  pattern(orv::DP_TEST_PATTERN_VIDEO_MODE, nullptr, 0, orv::DP_PANEL_MODE_SPECIAL);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_INTERNAL_CTRL), 0x11u);
  lregs.DP_DPHY_INTERNAL_CTRL = 0;   // no such register: not written
  cgs.writes.clear();
  // The default mode would normally write 0, so the old value 0x11 shows that the write was
  // skipped. The record was emptied first because the two earlier calls did write this register.
  pattern(orv::DP_TEST_PATTERN_VIDEO_MODE, nullptr, 0, orv::DP_PANEL_MODE_DEFAULT);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_INTERNAL_CTRL), 0x11u);
  EXPECT_FALSE(wrote(reg(r::DIG_DP_DPHY_INTERNAL_CTRL)));
}

TEST_F(DcnEncLink, unknown_pattern_warns_and_programs_nothing) {
  // The pattern is rejected before bypass or PRBS is touched, so an unsupported request leaves the
  // link running as it was.
  const std::string board = on_board([&] { pattern(orv::dp_test_pattern(12)); });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  EXPECT_TRUE(cgs.writes.empty());
}

// --- MST, PSR -----------------------------------------------------------------------------------

TEST_F(DcnEncLink, mst_table_with_one_stream_fills_the_first_pair_only) {
  orv::stream_encoder se{};
  se.id = orv::ENGINE_ID_DIGD;
  orv::link_mst_stream_allocation_table t{};
  t.stream_count = 1;
  t.stream_allocations[0].stream_enc = &se;
  t.stream_allocations[0].slot_count = 20;
  t.stream_allocations[1].stream_enc = &se;   // beyond the count: ignored
  t.stream_allocations[1].slot_count = 9;
  // All ones are preset to show that unused entries are actively zeroed; old slots left in the
  // table would keep bandwidth assigned to a stream that is gone.
  wr(r::DIG_DP_MSE_SAT0, 0xFFFFFFFFu);
  wr(r::DIG_DP_MSE_SAT1, 0xFFFFFFFFu);
  run([&] { le->funcs->update_mst_stream_allocation_table(le, &t); });
  // Each half of the register holds a 3-bit source and a 6-bit slot count, which is what the mask
  // selects. DIGD is source 3 and has 20 slots, giving 0x1403.
  EXPECT_EQ(rd(r::DIG_DP_MSE_SAT0) & 0x3F073F07u, 3u | 20u << 8);
  EXPECT_EQ(rd(r::DIG_DP_MSE_SAT1) & 0x3F073F07u, 0u);
  // Two writes per register, one for each of its two entries.
  EXPECT_EQ(writes_to(reg(r::DIG_DP_MSE_SAT0)).size(), 2u);
  EXPECT_EQ(writes_to(reg(r::DIG_DP_MSE_SAT1)).size(), 2u);
  // The update is triggered once, after the table is filled, and the low two bits return to zero
  // when the hardware has taken the new table.
  EXPECT_EQ(writes_to(reg(r::DIG_DP_MSE_SAT_UPDATE)), std::vector<u32>{1u});
  EXPECT_EQ(rd(r::DIG_DP_MSE_SAT_UPDATE) & 3u, 0u);
}

TEST_F(DcnEncLink, mst_table_fills_four_streams_and_skips_empty_entries) {
  orv::stream_encoder a{}, b{};
  a.id = orv::ENGINE_ID_DIGA;
  b.id = orv::ENGINE_ID_DIGF;
  orv::link_mst_stream_allocation_table t{};
  t.stream_count = 4;
  t.stream_allocations[0] = {&b, 1, 10};
  t.stream_allocations[1] = {&a, 2, 11};
  // An entry without an encoder leaves its fields at zero, and its slot count of 12 is not used.
  // The entries behind it keep their position and do not move up.
  t.stream_allocations[2] = {nullptr, 3, 12};
  // 63 is the largest count that fits the 6-bit slot field.
  t.stream_allocations[3] = {&b, 4, 63};
  run([&] { le->funcs->update_mst_stream_allocation_table(le, &t); });
  EXPECT_EQ(rd(r::DIG_DP_MSE_SAT0), 5u | 10u << 8 | 0u << 16 | 11u << 24);
  EXPECT_EQ(rd(r::DIG_DP_MSE_SAT1), 5u << 16 | 63u << 24);
}

TEST_F(DcnEncLink, mst_table_of_more_than_four_streams_programs_the_first_four) {
  orv::stream_encoder a{};
  a.id = orv::ENGINE_ID_DIGB;
  orv::link_mst_stream_allocation_table t{};
  // The two registers hold four entries, so a count of six has to be cut off. SAT2 is preset to
  // prove that the extra streams do not spill into it.
  t.stream_count = 6;
  for (auto& e : t.stream_allocations) e = {&a, 1, 7};
  wr(r::DIG_DP_MSE_SAT2, 0xABCDu);
  run([&] { le->funcs->update_mst_stream_allocation_table(le, &t); });
  EXPECT_EQ(rd(r::DIG_DP_MSE_SAT0), 1u | 7u << 8 | 1u << 16 | 7u << 24);
  EXPECT_EQ(rd(r::DIG_DP_MSE_SAT1), 1u | 7u << 8 | 1u << 16 | 7u << 24);
  EXPECT_EQ(rd(r::DIG_DP_MSE_SAT2), 0xABCDu);
  EXPECT_FALSE(wrote(reg(r::DIG_DP_MSE_SAT2)));
}

TEST_F(DcnEncLink, mst_update_wait_ends_after_fifty_polls_without_a_message) {
  // The model never acknowledges the update, so the call has to end by its own poll limit. The
  // timeout is silent by design of the wait: neither a REG_WAIT message nor a warning may appear,
  // and the update field still reads busy.
  model.hold_dig_busy(kInst, true);
  orv::link_mst_stream_allocation_table t{};
  const std::string board = on_board([&] { le->funcs->update_mst_stream_allocation_table(le, &t); });
  EXPECT_EQ(board.find("REG_WAIT"), std::string::npos) << board;
  EXPECT_EQ(board.find("WARNING"), std::string::npos) << board;
  EXPECT_NE(rd(r::DIG_DP_MSE_SAT_UPDATE), 0u);
}

TEST_F(DcnEncLink, psr_fast_training_and_secondary_packet) {
  // The preset shows the difference between the two directions: enabling leaves this register
  // alone, while disabling puts the value 5 back.
  wr(r::DIG_DP_DPHY_BS_SR_SWAP_CNTL, 0x3FF);
  run([&] { le->funcs->psr_program_dp_dphy_fast_training(le, true); });
  EXPECT_EQ(rd(r::DIG_DP_DPHY_FAST_TRAINING), 1u);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_BS_SR_SWAP_CNTL), 0x3FFu);
  run([&] { le->funcs->psr_program_dp_dphy_fast_training(le, false); });
  EXPECT_EQ(rd(r::DIG_DP_DPHY_FAST_TRAINING), 0u);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_BS_SR_SWAP_CNTL), 5u);
  wr(r::DIG_DP_SEC_CNTL1, 0x0000000Fu);
  run([&] { le->funcs->psr_program_secondary_packet(le, 0x1234); });
  // The argument goes into the upper half, bit 4 is switched on, and the low four bits are kept:
  // 0x1234001F. Doing it in one write avoids a moment with the packet enabled for the old value.
  EXPECT_EQ(rd(r::DIG_DP_SEC_CNTL1), 0x1234u << 16 | 0x1Fu);
  EXPECT_EQ(writes_to(reg(r::DIG_DP_SEC_CNTL1)).size(), 1u);
}

// --- front end, HPD, state ----------------------------------------------------------------------

TEST_F(DcnEncLink, connect_and_disconnect_set_and_clear_the_engine_bit) {
  wr(r::DIG_DIG_BE_CNTL, 1u << 28 | 2u << 16);
  // Each engine has one bit in the front-end field, so connecting adds to those already there:
  // DIGC is bit 2 and DIGG is bit 6, together 0x44. The HPD select and the mode in the same
  // register must survive.
  run([&] { le->funcs->connect_dig_be_to_fe(le, orv::ENGINE_ID_DIGC, true); });
  run([&] { le->funcs->connect_dig_be_to_fe(le, orv::ENGINE_ID_DIGG, true); });
  EXPECT_EQ(rd(r::DIG_DIG_BE_CNTL), 1u << 28 | 2u << 16 | (0x44u << 8));
  EXPECT_EQ(model.dig(kInst).fe_select, 0x44u);
  run([&] { le->funcs->connect_dig_be_to_fe(le, orv::ENGINE_ID_DIGG, false); });
  EXPECT_EQ(rd(r::DIG_DIG_BE_CNTL), 1u << 28 | 2u << 16 | (0x04u << 8));
  // With DIGG removed one bit is left, so the front end can be named again.
  EXPECT_EQ(le->funcs->get_dig_frontend(le), orv::ENGINE_ID_DIGC);
  run([&] { le->funcs->connect_dig_be_to_fe(le, orv::ENGINE_ID_DIGA, true); });
  EXPECT_EQ(rd(r::DIG_DIG_BE_CNTL), 1u << 28 | 2u << 16 | (0x05u << 8));
  run([&] { le->funcs->connect_dig_be_to_fe(le, orv::ENGINE_ID_DIGC, false); });
  EXPECT_EQ(le->funcs->get_dig_frontend(le), orv::ENGINE_ID_DIGA);
  cgs.writes.clear();
  // An unknown engine has no bit to set, so nothing may be written.
  run([&] { le->funcs->connect_dig_be_to_fe(le, orv::ENGINE_ID_UNKNOWN, true); });
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(DcnEncLink, an_engine_above_six_warns_and_changes_nothing) {
  wr(r::DIG_DIG_BE_CNTL, 0x02u << 8);
  // The field has seven bits, for engines 0 to 6. A higher engine number would shift into the
  // neighbouring fields, so it is refused with a warning.
  const std::string board = on_board([&] { le->funcs->connect_dig_be_to_fe(le, orv::ENGINE_ID_DACA, true); });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  EXPECT_EQ(rd(r::DIG_DIG_BE_CNTL), 0x02u << 8);
}

TEST_F(DcnEncLink, dig_frontend_is_a_single_bit_or_none) {
  // More than one bit, as in 0x06 or 0x7F, means that several front ends are connected, and none
  // of them can be returned as the single one.
  const std::pair<u32, orv::engine_id> rows[] = {{0x00, orv::ENGINE_ID_UNKNOWN}, {0x01, orv::ENGINE_ID_DIGA},
                                                 {0x02, orv::ENGINE_ID_DIGB},    {0x06, orv::ENGINE_ID_UNKNOWN},
                                                 {0x20, orv::ENGINE_ID_DIGF},    {0x40, orv::ENGINE_ID_DIGG},
                                                 {0x7F, orv::ENGINE_ID_UNKNOWN}};
  for (const auto& [bits, e] : rows) {
    // The mode and HPD select fields are filled as well, so a missing mask would show up as a
    // wrong engine.
    wr(r::DIG_DIG_BE_CNTL, bits << 8 | 0x70070000u);
    orv::engine_id got{};
    run([&] { got = le->funcs->get_dig_frontend(le); });
    EXPECT_EQ(got, e) << bits;
  }
}

TEST_F(DcnEncLink, hpd_enable_and_disable_touch_only_the_enable_bit) {
  const u32 hpd = r::hpd_control_reg(kSeg2, kInst);
  // The enable is bit 28. The low bits hold other settings that must be the same after both calls.
  poke(hpd, 0x00000ABCu);
  run([&] { le->funcs->enable_hpd(le); });
  EXPECT_EQ(peek(hpd), 0x10000ABCu);
  run([&] { le->funcs->disable_hpd(le); });
  EXPECT_EQ(peek(hpd), 0x00000ABCu);
  EXPECT_EQ(peek(r::hpd_control_reg(kSeg2, 0)), 0u);
  enc10.hpd_regs = nullptr;
  cgs.writes.clear();
  run([&] { le->funcs->enable_hpd(le); });
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(DcnEncLink, dig_enabled_reads_the_enable_bit) {
  bool on = true;
  // All bits but bit 0 are set, so testing the whole register against zero would wrongly report an
  // enabled DIG. The flag starts as true for the same reason: an unchanged value must not pass.
  wr(r::DIG_DIG_BE_EN_CNTL, 0xFFFFFFFEu);
  run([&] { on = le->funcs->is_dig_enabled(le); });
  EXPECT_FALSE(on);
  model.set_dig_be_enabled(kInst, true);
  run([&] { on = le->funcs->is_dig_enabled(le); });
  EXPECT_TRUE(on);
}

TEST_F(DcnEncLink, dig_mode_translation_as_specified) {
  const std::pair<u32, orv::signal_type> rows[] = {
      {0, orv::SIGNAL_TYPE_NONE}, {1, orv::SIGNAL_TYPE_DISPLAY_PORT},       {2, orv::SIGNAL_TYPE_DVI_SINGLE_LINK},
      {3, orv::SIGNAL_TYPE_HDMI_TYPE_A}, {4, orv::SIGNAL_TYPE_NONE}, {5, orv::SIGNAL_TYPE_DISPLAY_PORT_MST},
      {6, orv::SIGNAL_TYPE_NONE},      {7, orv::SIGNAL_TYPE_NONE}};
  for (const auto& [code, s] : rows) {
    // The whole front-end field below the mode is set to ones, so the three mode bits have to be
    // extracted properly. Codes such as 4, 6 and 7 have no signal and give NONE.
    wr(r::DIG_DIG_BE_CNTL, code << 16 | 0x7F00u);
    orv::signal_type got{};
    run([&] { got = le->funcs->get_dig_mode(le); });
    EXPECT_EQ(got, s) << code;
  }
}

TEST_F(DcnEncLink, max_link_cap_follows_the_rate_flags) {
  orv::dc_link_settings s{};
  // Stale values are preset because the caller's struct may be reused; the function must clear the
  // explicit link rate set as well as fill in its own fields.
  s.use_link_rate_set = true;
  s.link_rate_set = 3;
  le->features.flags = 0;
  le->funcs->get_max_link_cap(le, &s);
  EXPECT_EQ(s.lane_count, orv::LANE_COUNT_FOUR);
  EXPECT_EQ(s.link_rate, orv::LINK_RATE_HIGH);
  EXPECT_EQ(s.link_spread, orv::LINK_SPREAD_05_DOWNSPREAD_30KHZ);
  EXPECT_FALSE(s.use_link_rate_set);
  EXPECT_EQ(s.link_rate_set, 0u);
  le->features.flags = orv::ENCODER_FEATURE_HBR2;
  le->funcs->get_max_link_cap(le, &s);
  EXPECT_EQ(s.link_rate, orv::LINK_RATE_HIGH2);
  le->features.flags = orv::ENCODER_FEATURE_HBR2 | orv::ENCODER_FEATURE_HBR3;
  le->funcs->get_max_link_cap(le, &s);
  EXPECT_EQ(s.link_rate, orv::LINK_RATE_HIGH3);
  // HBR3 is tested before HBR2 and does not depend on it, so the flag alone gives the highest
  // rate.
  le->features.flags = orv::ENCODER_FEATURE_HBR3;
  le->funcs->get_max_link_cap(le, &s);
  EXPECT_EQ(s.link_rate, orv::LINK_RATE_HIGH3);
}

// --- stream validation --------------------------------------------------------------------------

class DcnEncLinkValidate : public DcnEncLink {
 protected:
  // The stream refers to the sink and the link by plain pointers. The fixture owns all three, and
  // a test can detach either one by setting the pointer to null.
  std::unique_ptr<orv::dc_stream_state> stream = std::make_unique<orv::dc_stream_state>();
  std::unique_ptr<orv::dc_sink> sink = std::make_unique<orv::dc_sink>();
  std::unique_ptr<orv::dc_link> dlink = std::make_unique<orv::dc_link>();

  void SetUp() override {
    DcnEncLink::SetUp();
    stream->timing = timing_1080p();
    stream->sink = sink.get();
    stream->link = dlink.get();
    stream->phy_pix_clk = 148500;
  }
  bool valid() { return le->funcs->validate_output_with_stream(le, stream.get()); }
  // Takes kHz and sets both clocks; the timing counts in units of 100 Hz, hence the factor ten.
  // The connector follows the signal, so a test that wants another connector must set it after
  // this call.
  void hdmi(u32 khz) {
    stream->signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
    dlink->connector_signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;
    stream->phy_pix_clk = khz;
    stream->timing.pix_clk_100hz = khz * 10;
  }
  // Leaves phy_pix_clk at its set-up value of 148500. The DVI limits below still trip, which shows
  // that they are checked against the timing clock. The colour depth and the encoding are not
  // reset either.
  void dvi(orv::signal_type s, u32 khz) {
    stream->signal = s;
    dlink->connector_signal = s;
    stream->timing.pix_clk_100hz = khz * 10;
  }
};

TEST_F(DcnEncLinkValidate, dvi_single_and_dual_link_limits) {
  dvi(orv::SIGNAL_TYPE_DVI_SINGLE_LINK, 165000);
  EXPECT_TRUE(valid());
  dvi(orv::SIGNAL_TYPE_DVI_SINGLE_LINK, 165001);
  EXPECT_FALSE(valid());
  dvi(orv::SIGNAL_TYPE_DVI_DUAL_LINK, 330000);
  EXPECT_TRUE(valid());
  dvi(orv::SIGNAL_TYPE_DVI_DUAL_LINK, 330001);
  EXPECT_FALSE(valid());
  dvi(orv::SIGNAL_TYPE_DVI_DUAL_LINK, 25000);
  EXPECT_TRUE(valid());
  // This is 24999.9 kHz, one step of 100 Hz below the minimum, so the comparison must not round to
  // whole kHz.
  stream->timing.pix_clk_100hz = 249999;
  EXPECT_FALSE(valid());
}

TEST_F(DcnEncLinkValidate, dvi_encoding_and_depths) {
  dvi(orv::SIGNAL_TYPE_DVI_SINGLE_LINK, 148500);
  stream->timing.pixel_encoding = orv::PIXEL_ENCODING_YCBCR444;
  EXPECT_FALSE(valid());
  stream->timing.pixel_encoding = orv::PIXEL_ENCODING_RGB;
  stream->timing.display_color_depth = orv::COLOR_DEPTH_666;
  EXPECT_TRUE(valid());
  stream->timing.display_color_depth = orv::COLOR_DEPTH_101010;
  EXPECT_FALSE(valid());
  stream->timing.display_color_depth = orv::COLOR_DEPTH_161616;
  EXPECT_FALSE(valid());
  // The depth is still the 16-bit one from above, because dvi() does not reset it. Single link
  // refuses both 10 and 16 bits, while dual link takes them and refuses 12.
  dvi(orv::SIGNAL_TYPE_DVI_DUAL_LINK, 148500);
  EXPECT_TRUE(valid());
  stream->timing.display_color_depth = orv::COLOR_DEPTH_101010;
  EXPECT_TRUE(valid());
  stream->timing.display_color_depth = orv::COLOR_DEPTH_121212;
  EXPECT_FALSE(valid());
  stream->timing.display_color_depth = orv::COLOR_DEPTH_UNDEFINED;
  EXPECT_FALSE(valid());
}

TEST_F(DcnEncLinkValidate, dvi_on_an_hdmi_connector_uses_the_hdmi_limit_and_caps_single_link) {
  dvi(orv::SIGNAL_TYPE_DVI_DUAL_LINK, 300000);
  // Set after dvi(), which would otherwise overwrite the connector with the DVI signal.
  dlink->connector_signal = orv::SIGNAL_TYPE_DISPLAY_PORT;   // a dongle: the HDMI limit (600 MHz)
  EXPECT_TRUE(valid());
  // 300 MHz is under the dual link limit of 330 MHz, so the refusal must come from the encoder's
  // HDMI limit.
  le->features.max_hdmi_pixel_clock = 250000;
  EXPECT_FALSE(valid());
  le->features.max_hdmi_pixel_clock = 600000;
  dvi(orv::SIGNAL_TYPE_DVI_DUAL_LINK, 200000);
  dlink->connector_signal = orv::SIGNAL_TYPE_HDMI_TYPE_A;   // single-link cap 165 MHz on an HDMI connector
  EXPECT_FALSE(valid());
  stream->timing.pix_clk_100hz = 1650000;
  EXPECT_TRUE(valid());
  stream->link = nullptr;   // no link: the stream's own signal is the connector's
  // 330 MHz passes again because, without a link, the connector counts as dual link DVI and the
  // cap for HDMI connectors no longer applies.
  stream->timing.pix_clk_100hz = 3300000;
  EXPECT_TRUE(valid());
}

TEST_F(DcnEncLinkValidate, hdmi_594_mhz_needs_the_6gb_capability) {
  hdmi(594000);
  EXPECT_TRUE(valid());
  fb.cap_bits = orv::BIOS_ENCODER_CAP_DP_HBR2_EN;   // capability bit 3 clear
  // The flag is derived during construct, so the new capability word needs a rebuild.
  build();
  EXPECT_FALSE(valid());
  // Without 6 Gb/s support the clock must be strictly below 300 MHz: 299999 kHz passes and 300000
  // does not.
  hdmi(299999);
  EXPECT_TRUE(valid());
  hdmi(300000);
  EXPECT_FALSE(valid());
}

TEST_F(DcnEncLinkValidate, hdmi_edid_limit_and_clock_bounds) {
  hdmi(594000);
  sink->edid_caps.max_tmds_clk_mhz = 600;
  EXPECT_TRUE(valid());
  // The EDID gives MHz and the stream kHz. 594 becomes 594000 and an equal clock is still allowed,
  // while 593 is too low.
  sink->edid_caps.max_tmds_clk_mhz = 594;
  EXPECT_TRUE(valid());
  sink->edid_caps.max_tmds_clk_mhz = 593;
  EXPECT_FALSE(valid());
  // Zero means that the EDID states no limit, so the encoder's own maximum of 600000 kHz is what
  // refuses the next clock.
  sink->edid_caps.max_tmds_clk_mhz = 0;
  hdmi(600001);
  EXPECT_FALSE(valid());
  hdmi(600000);
  EXPECT_TRUE(valid());
  hdmi(24999);
  EXPECT_FALSE(valid());
  hdmi(25000);
  EXPECT_TRUE(valid());
  // Without a sink the EDID checks are skipped and the other limits still apply.
  stream->sink = nullptr;
  EXPECT_TRUE(valid());
}

TEST_F(DcnEncLinkValidate, hdmi_depth_and_420) {
  hdmi(148500);
  // 6 bits per colour are refused for HDMI, although DVI accepts them. Deeper colour is allowed up
  // to the encoder's own maximum, which is lowered below.
  stream->timing.display_color_depth = orv::COLOR_DEPTH_666;
  EXPECT_FALSE(valid());
  stream->timing.display_color_depth = orv::COLOR_DEPTH_121212;
  EXPECT_TRUE(valid());
  le->features.max_hdmi_deep_color = orv::COLOR_DEPTH_101010;
  EXPECT_FALSE(valid());
  // Back to 8 bits, so that the encoding alone decides the next results.
  stream->timing.display_color_depth = orv::COLOR_DEPTH_888;
  stream->timing.pixel_encoding = orv::PIXEL_ENCODING_YCBCR420;
  EXPECT_FALSE(valid());
  le->features.hdmi_ycbcr420_supported = true;
  EXPECT_TRUE(valid());
  // The option is read at validation time, so it works without a rebuild. It blocks 4:2:0 even on
  // an encoder that supports it and leaves 4:2:2 alone.
  dcobj.debug.hdmi20_disable = true;
  EXPECT_FALSE(valid());
  stream->timing.pixel_encoding = orv::PIXEL_ENCODING_YCBCR422;
  EXPECT_TRUE(valid());
}

TEST_F(DcnEncLinkValidate, scdc_skip_patch_lowers_the_limit_for_good) {
  hdmi(594000);
  // Validation is not a pure check here: a sink with this patch lowers the limit stored in the
  // encoder to 300000 kHz.
  sink->edid_caps.panel_patch.skip_scdc_overwrite = 1;
  EXPECT_FALSE(valid());
  EXPECT_EQ(le->features.max_hdmi_pixel_clock, 300000u);
  auto other = std::make_unique<orv::dc_sink>();
  // The second sink has no patch, yet 594 MHz is still refused because the lowered limit stays in
  // the encoder until it is built again.
  stream->sink = other.get();
  EXPECT_FALSE(valid());
  hdmi(297000);
  EXPECT_TRUE(valid());
  // The patch takes the smaller of the two limits. With 250000 in place, the 297 MHz stream is
  // refused and the limit is not lifted to 300000.
  le->features.max_hdmi_pixel_clock = 250000;   // a lower limit is not raised
  stream->sink = sink.get();
  EXPECT_FALSE(valid());
  EXPECT_EQ(le->features.max_hdmi_pixel_clock, 250000u);
}

TEST_F(DcnEncLinkValidate, dp_edp_virtual_and_others) {
  stream->signal = orv::SIGNAL_TYPE_DISPLAY_PORT;
  EXPECT_TRUE(valid());
  stream->timing.pixel_encoding = orv::PIXEL_ENCODING_YCBCR420;
  EXPECT_FALSE(valid());
  // MST follows the same 4:2:0 rule as plain DisplayPort, and one capability flag opens it.
  stream->signal = orv::SIGNAL_TYPE_DISPLAY_PORT_MST;
  EXPECT_FALSE(valid());
  le->features.dp_ycbcr420_supported = true;
  EXPECT_TRUE(valid());
  stream->timing.pixel_encoding = orv::PIXEL_ENCODING_YCBCR422;
  EXPECT_TRUE(valid());
  // eDP is stricter than DisplayPort: the 4:2:2 stream accepted just before is refused, and RGB
  // passes.
  stream->signal = orv::SIGNAL_TYPE_EDP;
  EXPECT_FALSE(valid());
  stream->timing.pixel_encoding = orv::PIXEL_ENCODING_RGB;
  EXPECT_TRUE(valid());
  // A virtual signal has no physical link to limit it, so even 4:2:0 is accepted.
  stream->signal = orv::SIGNAL_TYPE_VIRTUAL;
  stream->timing.pixel_encoding = orv::PIXEL_ENCODING_YCBCR420;
  EXPECT_TRUE(valid());
  stream->signal = orv::SIGNAL_TYPE_LVDS;
  // RGB is set again so that the refusals of LVDS and NONE come from the signal and not from the
  // encoding.
  stream->timing.pixel_encoding = orv::PIXEL_ENCODING_RGB;
  EXPECT_FALSE(valid());
  stream->signal = orv::SIGNAL_TYPE_NONE;
  EXPECT_FALSE(valid());
}

}  // namespace dcnenc_link
