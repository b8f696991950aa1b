// DCN 2.0 link encoder on the register file: the AUX PHY from the golden
// values, the TMDS clock pattern, the DP enable that bypasses the BIOS and
// fills the PHY configuration, FEC, the read-back and USB-C alternate mode.
// Transmitter A (DIG 0, AUX 0, HPD line 0).
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_link_encoder.h"
#include "tests/dc/dcn_enc_rig.h"
#include "tests/support/call_ref.h"

namespace dcnenc_link2 {

using namespace dcnenc;
using orv::u32;
using orv::u8;

// Drives the DCN 2.0 link encoder through its function table on a simulated register file and a
// fake BIOS. SetUp fills the three register-address records, the init data and the features, and
// build() constructs the encoder from them. The BIOS capability bits are taken in at construction,
// so a test that changes them has to call build() again. Tests preload registers or the PHY
// configuration, run an operation on the machine, and then compare register values, the recorded
// writes and the transmitter calls that reached the BIOS in fb.tx.
class DcnEncLink2 : public DcnEncTest {
 protected:
  orv::dcn10_link_enc_registers lregs{};
  orv::dcn10_link_enc_aux_registers aregs{};
  orv::dcn10_link_enc_hpd_registers hregs{};
  orv::dcn20_link_encoder enc20{};
  // Points into `enc20`, which build() overwrites in place, so the pointer stays valid across
  // rebuilds.
  orv::link_encoder* le = &enc20.enc10.base;
  orv::encoder_init_data init{};
  orv::encoder_feature_support feat{};

  void SetUp() override {
    DcnEncTest::SetUp();
    orv::dcn20_link_enc_regs_init(&lregs, kSeg2, 0);
    orv::dcn20_link_enc_aux_regs_init(&aregs, kSeg2, 0);
    orv::dcn10_link_enc_hpd_regs_init(&hregs, kSeg2, 0);
    init.ctx = &ctx;
    init.transmitter = orv::TRANSMITTER_UNIPHY_A;
    init.hpd_source = orv::HPD_SOURCEID3;
    init.connector = orv::dal_graphics_object_id_init(19, 1, orv::OBJECT_TYPE_CONNECTOR);
    init.encoder = orv::dal_graphics_object_id_init(33, 1, orv::OBJECT_TYPE_ENCODER);
    feat.max_hdmi_deep_color = orv::COLOR_DEPTH_121212;
    feat.max_hdmi_pixel_clock = 600000;
    feat.fec_supported = true;
    // The USB-C bit is left out on purpose of the default set; the alternate-mode tests add it and
    // rebuild.
    fb.cap_bits = orv::BIOS_ENCODER_CAP_DP_HBR2_EN | orv::BIOS_ENCODER_CAP_DP_HBR3_EN;
    build();
  }
  void build() {
    // Clears what an earlier construction or test step left, the PHY configuration included.
    enc20 = {};
    machine.run_program([&] {
      orv::dcn20_link_encoder_construct(&enc20, &init, &feat, &lregs, &aregs, &hregs, &shift, &mask);
    });
  }
  // Reads the register's value, whereas aux_reg() below gives the address that poke(), wrote() and
  // writes_to() take.
  u32 aux(u32 rel) const { return peek(r::aux_reg(kSeg2, 0, rel)); }
  u32 aux_reg(u32 rel) const { return r::aux_reg(kSeg2, 0, rel); }
  void run(orvtest::CallRef<void()> fn) { machine.run_program(fn); }
  static orv::dc_link_settings link(orv::dc_lane_count lanes, orv::dc_link_rate rate) {
    orv::dc_link_settings s{};
    s.lane_count = lanes;
    s.link_rate = rate;
    return s;
  }
};

TEST_F(DcnEncLink2, table_reuses_dcn10_slots_and_fills_the_new_ones) {
  const orv::link_encoder_funcs* f = le->funcs;
  EXPECT_EQ(f->read_state, orv::dcn20_link_encoder_read_state);
  EXPECT_EQ(f->hw_init, orv::enc2_hw_init);
  EXPECT_EQ(f->enable_tmds_output, orv::enable_tmds_output_with_clock_pattern);
  EXPECT_EQ(f->enable_dp_output, orv::dcn20_link_encoder_enable_dp_output);
  EXPECT_EQ(f->enable_dp_mst_output, orv::dcn10_link_encoder_enable_dp_mst_output);
  // The LVDS slot is empty on this encoder, so a caller has to test it before use.
  EXPECT_EQ(f->enable_lvds_output, nullptr);
  EXPECT_EQ(f->disable_output, orv::dcn10_link_encoder_disable_output);
  EXPECT_EQ(f->destroy, orv::dcn10_link_encoder_destroy);
  EXPECT_EQ(f->fec_set_enable, orv::enc2_fec_set_enable);
  EXPECT_EQ(f->fec_set_ready, orv::enc2_fec_set_ready);
  EXPECT_EQ(f->fec_is_active, orv::enc2_fec_is_active);
  EXPECT_EQ(f->is_in_alt_mode, orv::enc2_is_in_alt_mode);
  EXPECT_EQ(f->get_max_link_cap, orv::enc2_get_max_link_cap);
  EXPECT_EQ(f->get_dig_mode, orv::dcn10_link_encoder_get_dig_mode);
  EXPECT_EQ(le->preferred_engine, orv::ENGINE_ID_DIGA);
  EXPECT_TRUE(le->features.fec_supported);
  EXPECT_EQ(le->features.flags, orv::ENCODER_FEATURE_HBR2 | orv::ENCODER_FEATURE_HBR3);
  EXPECT_NE(lregs.DIG_CLOCK_PATTERN, 0u);
  EXPECT_NE(lregs.TMDS_CTL_BITS, 0u);
  EXPECT_NE(lregs.PHY_USBC_CNTL, 0u);
  EXPECT_NE(aregs.AUX_DPHY_TX_CONTROL, 0u);
}

TEST_F(DcnEncLink2, failed_capability_query_names_the_dcn20_construct) {
  fb.cap_result = orv::BP_RESULT_FAILURE;
  enc20 = {};
  const std::string board = on_board([&] {
    orv::dcn20_link_encoder_construct(&enc20, &init, &feat, &lregs, &aregs, &hregs, &shift, &mask);
  });
  EXPECT_NE(board.find("[drm] dcn20_link_encoder_construct: Failed to get encoder_cap_info from VBIOS with error "
                       "code " + std::to_string(int(orv::BP_RESULT_FAILURE)) + "!"),
            std::string::npos)
      << board;
  // The fake BIOS still holds both HBR bits, so their absence shows that a failed query's bits are
  // not used. The 6 GB HDMI flag is a default that survives only the failure: after a successful
  // query without that bit it is gone, as the table test shows.
  EXPECT_EQ(le->features.flags, orv::ENCODER_FEATURE_HDMI_6GB);
}

TEST_F(DcnEncLink2, unknown_transmitter_warns_from_the_dcn20_source) {
  // Seven is outside the transmitters the constructor handles; the cast is needed to get such a
  // value into the enum.
  init.transmitter = orv::transmitter(7);
  enc20 = {};
  const std::string board = on_board([&] {
    orv::dcn20_link_encoder_construct(&enc20, &init, &feat, &lregs, &aregs, &hregs, &shift, &mask);
  });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  EXPECT_NE(board.find("dcn20/dcn20_link_encoder"), std::string::npos) << board;
}

TEST_F(DcnEncLink2, hw_init_without_golden_values_writes_aux_phy_one_and_two) {
  fb.bios.golden_table_version = 0;
  // Must be ignored, since version 0 means there are no golden values. The third register, which
  // has no default, has to keep its preloaded 0xCAFE.
  fb.bios.golden_table[2] = 0x12345678;
  poke(aux_reg(r::AUX_AUX_DPHY_RX_CONTROL1), 0xCAFEu);
  poke(aux_reg(r::AUX_AUX_CONTROL), 0x100u);
  run([&] { le->funcs->hw_init(le); });
  // The first write has to be taken from the history, because a later update of the same register
  // hides it: clearing bits 10:8 turns 0x103D1110 into 0x103D1010.
  EXPECT_EQ(writes_to(aux_reg(r::AUX_AUX_DPHY_RX_CONTROL0)).front(), 0x103D1110u);
  EXPECT_EQ(aux(r::AUX_AUX_DPHY_RX_CONTROL0), 0x103D1010u);   // then field 10:8 cleared
  EXPECT_EQ(aux(r::AUX_AUX_DPHY_TX_CONTROL), 0x21C7Au);
  EXPECT_FALSE(wrote(aux_reg(r::AUX_AUX_DPHY_RX_CONTROL1)));
  EXPECT_EQ(aux(r::AUX_AUX_DPHY_RX_CONTROL1), 0xCAFEu);
  // The preloaded bit 8 has been cleared, and the field starting at bit 20 now holds 2.
  EXPECT_EQ(aux(r::AUX_AUX_CONTROL), 2u << 20);
  EXPECT_EQ(rd(r::DIG_TMDS_CTL_BITS), 1u);
  EXPECT_TRUE(fb.tx.empty());                   // no BIOS initialise
  EXPECT_FALSE(wrote(dig(r::DIG_DIG_BE_CNTL)));   // no DIG HPD select
}

TEST_F(DcnEncLink2, hw_init_with_golden_values_writes_all_three_in_order) {
  fb.bios.golden_table_version = 1;
  // Bits 10:8 are all set in this value (the 7), so the clearing that follows is visible in full:
  // 0x11111711 becomes 0x11111011.
  fb.bios.golden_table[0] = 0x11111711u;
  fb.bios.golden_table[1] = 0x22222222u;
  fb.bios.golden_table[2] = 0x33333333u;
  run([&] { le->funcs->hw_init(le); });
  EXPECT_EQ(writes_to(aux_reg(r::AUX_AUX_DPHY_RX_CONTROL0)).front(), 0x11111711u);
  EXPECT_EQ(aux(r::AUX_AUX_DPHY_RX_CONTROL0), 0x11111011u);
  EXPECT_EQ(aux(r::AUX_AUX_DPHY_TX_CONTROL), 0x22222222u);
  EXPECT_EQ(aux(r::AUX_AUX_DPHY_RX_CONTROL1), 0x33333333u);
  const std::vector<u32> order = write_order();
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], aux_reg(r::AUX_AUX_DPHY_RX_CONTROL0));
  EXPECT_EQ(order[1], aux_reg(r::AUX_AUX_DPHY_TX_CONTROL));
  EXPECT_EQ(order[2], aux_reg(r::AUX_AUX_DPHY_RX_CONTROL1));
  EXPECT_EQ(order[3], dig(r::DIG_TMDS_CTL_BITS));
}

TEST_F(DcnEncLink2, hw_init_without_an_aux_record_still_sets_tmds_control) {
  enc20.enc10.aux_regs = nullptr;
  run([&] { le->funcs->hw_init(le); });
  EXPECT_EQ(rd(r::DIG_TMDS_CTL_BITS), 1u);
  // The single write is the TMDS control one; without an AUX record no AUX register may be
  // touched, as there is no address for it.
  EXPECT_EQ(cgs.writes.size(), 1u);
}

TEST_F(DcnEncLink2, tmds_enable_adds_the_clock_pattern_even_after_a_failure) {
  run([&] { le->funcs->enable_tmds_output(le, 1, orv::COLOR_DEPTH_888, orv::SIGNAL_TYPE_HDMI_TYPE_A, 594000); });
  ASSERT_EQ(fb.tx.size(), 1u);
  EXPECT_EQ(fb.tx[0].engine_id, 0u);
  EXPECT_EQ(fb.tx[0].pixel_clock, 594000u);
  EXPECT_EQ(rd(r::DIG_DIG_CLOCK_PATTERN), 0x1Fu);
  // Sets bits outside the pattern to show that the update keeps them: 0xFC00 | 0x1F = 0xFC1F. It
  // also removes the 0x1F left by the first enable, so the failing call has to write it again.
  wr(r::DIG_DIG_CLOCK_PATTERN, 0xFC00u);
  fb.fail_tx_action = 1;
  const std::string board = on_board(
      [&] { le->funcs->enable_tmds_output(le, 1, orv::COLOR_DEPTH_888, orv::SIGNAL_TYPE_DVI_SINGLE_LINK, 148500); });
  EXPECT_NE(board.find("Failed to execute VBIOS command table"), std::string::npos) << board;
  EXPECT_EQ(rd(r::DIG_DIG_CLOCK_PATTERN), 0xFC00u | 0x1Fu);
}

TEST_F(DcnEncLink2, dp_enable_goes_through_the_bios_unless_bypassed) {
  const orv::dc_link_settings s = link(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH2);
  run([&] { le->funcs->enable_dp_output(le, &s, 1); });
  ASSERT_EQ(fb.tx.size(), 1u);
  // HBR2 carries 5.4 Gbit/s per lane, and with ten line bits per symbol that is 540000 kHz.
  EXPECT_EQ(fb.tx[0].pixel_clock, 540000u);
  // The register holds the lane count minus one: 3 for four lanes here, 1 for two lanes in the
  // bypassed case.
  EXPECT_EQ(rd(r::DIG_DP_CONFIG), 3u);
  EXPECT_EQ(enc20.phy_cfg.lane_en[0], 0u);   // the configuration is not filled
  EXPECT_EQ(enc20.phy_cfg.params.f5, 0u);
}

TEST_F(DcnEncLink2, bypassed_hbr2_enable_fills_the_configuration_and_programs_lanes_and_mode) {
  dcobj.debug.skip_vbios_dp_enable = true;
  // These four start values show which parts of the configuration the fill touches. With two
  // lanes, entry 3 keeps its 7 because entries past the lane count are not cleared, and the
  // reserved byte stays as well, while trailing_flag and zero0 are reset to 0.
  enc20.phy_cfg.lane_en[3] = 7;
  enc20.phy_cfg.reserved[0] = 0xAB;
  enc20.phy_cfg.trailing_flag = 1;
  enc20.phy_cfg.params.zero0 = 9;
  // Puts 3 in the mode field at bit 16 and sets bit 28 beside it. DisplayPort is mode 0, so
  // afterwards only bit 28 may remain.
  wr(r::DIG_DIG_BE_CNTL, 3u << 16 | 1u << 28);
  const orv::dc_link_settings s = link(orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH2);
  run([&] { le->funcs->enable_dp_output(le, &s, 1); });
  EXPECT_TRUE(fb.tx.empty());
  const orv::dcn20_phy_cfg& c = enc20.phy_cfg;
  EXPECT_EQ(c.lane_en[0], 1u);
  EXPECT_EQ(c.lane_en[1], 1u);
  EXPECT_EQ(c.lane_en[2], 0u);
  EXPECT_EQ(c.lane_en[3], 7u);   // kept
  EXPECT_EQ(c.reserved[0], 0xABu);
  EXPECT_EQ(c.trailing_flag, 0u);
  EXPECT_EQ(c.params.zero0, 0u);
  EXPECT_EQ(c.params.f5, 184u);
  EXPECT_EQ(c.params.f11, 0u);
  EXPECT_EQ(c.params.f2, 3u);
  EXPECT_EQ(c.params.f14, 31850u);
  EXPECT_EQ(rd(r::DIG_DP_CONFIG), 1u);
  EXPECT_EQ(rd(r::DIG_DP_DPHY_SCRAM_CNTL), 1u << 4);
  EXPECT_EQ(rd(r::DIG_DIG_BE_CNTL), 1u << 28);   // DIG mode 0
}

// Expected parameters for one link rate. The rows below fill it by position, the rate first and
// then f1 to f19, so inserting or moving a member shifts every value after it.
struct RateRow {
  orv::dc_link_rate rate;
  u32 f1, f2, f3, f4, f5, f6;
  u8 f7, f8, f9, f10;
  u32 f11, f12, f13, f14, f15, f16, f17, f18;
  u8 f19;
};

class DcnEncLink2Rates : public DcnEncLink2, public ::testing::WithParamInterface<RateRow> {};

TEST_P(DcnEncLink2Rates, each_rate_fills_its_column) {
  const RateRow& w = GetParam();
  orv::dcn20_phy_cfg cfg{};
  // Fills the parameters with a pattern first, so a field that the function forgets shows as 0xEE
  // bytes. That also proves zero0 and zero1 are written as 0 and not just left at 0.
  std::memset(&cfg.params, 0xEE, sizeof(cfg.params));
  const orv::dc_link_settings s = link(orv::LANE_COUNT_FOUR, w.rate);
  bool ok = false;
  run([&] { ok = orv::update_cfg_data(&enc20, &s, &cfg); });
  ASSERT_TRUE(ok);
  const orv::dcn20_phy_cfg_params& p = cfg.params;
  EXPECT_EQ(std::vector<u32>({p.f1, p.f2, p.f3, p.f4, p.f5, p.f6}),
            std::vector<u32>({w.f1, w.f2, w.f3, w.f4, w.f5, w.f6}));
  EXPECT_EQ(std::vector<u32>({p.f7, p.f8, p.f9, p.f10, p.f19}), std::vector<u32>({w.f7, w.f8, w.f9, w.f10, w.f19}));
  EXPECT_EQ(std::vector<u32>({p.f11, p.f12, p.f13, p.f14, p.f15, p.f16, p.f17, p.f18}),
            std::vector<u32>({w.f11, w.f12, w.f13, w.f14, w.f15, w.f16, w.f17, w.f18}));
  EXPECT_EQ(p.zero0, 0u);
  EXPECT_EQ(p.zero1, 0u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(cfg.lane_en[i], 1u);
}

// HBR and HBR2 differ only in f11, 1 against 0. HBR3 differs from HBR2 in f2, f5, f14 and f15,
// which is why a mix-up of neighbouring rates would show in few fields.
INSTANTIATE_TEST_SUITE_P(
    DcnEncCases, DcnEncLink2Rates,
    ::testing::Values(RateRow{orv::LINK_RATE_LOW, 2, 2, 7, 18, 226, 2, 1, 1, 1, 1, 2, 39321, 5, 38221, 49314, 3, 4, 3, 1},
                      RateRow{orv::LINK_RATE_HIGH, 2, 3, 7, 18, 184, 2, 1, 1, 0, 1, 1, 0, 1, 31850, 41095, 0, 4, 3, 1},
                      RateRow{orv::LINK_RATE_HIGH2, 2, 3, 7, 18, 184, 2, 1, 1, 0, 1, 0, 0, 1, 31850, 41095, 0, 4, 3, 1},
                      RateRow{orv::LINK_RATE_HIGH3, 2, 0, 7, 18, 292, 2, 1, 1, 0, 1, 0, 0, 1, 47776, 61642, 0, 4, 3,
                              1}));

TEST_F(DcnEncLink2, bypassed_hbr3_has_field_two_zero_and_field_five_292) {
  dcobj.debug.skip_vbios_dp_enable = true;
  const orv::dc_link_settings s = link(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH3);
  run([&] { le->funcs->enable_dp_output(le, &s, 1); });
  EXPECT_EQ(enc20.phy_cfg.params.f2, 0u);
  EXPECT_EQ(enc20.phy_cfg.params.f5, 292u);
  EXPECT_EQ(rd(r::DIG_DP_CONFIG), 3u);
}

// A rate without a column stops the whole enable: no register is written, the BIOS is not used as
// a fallback, and the previous configuration survives, as the 77 in f5 shows.
TEST_F(DcnEncLink2, bypassed_unsupported_rate_logs_and_programs_nothing) {
  dcobj.debug.skip_vbios_dp_enable = true;
  enc20.phy_cfg.params.f5 = 77;
  const orv::dc_link_settings s = link(orv::LANE_COUNT_TWO, orv::LINK_RATE_RBR2);
  const std::string board = on_board([&] { le->funcs->enable_dp_output(le, &s, 1); });
  EXPECT_NE(board.find("update_cfg_data: No supported link rate found C!"), std::string::npos) << board;
  EXPECT_TRUE(cgs.writes.empty());
  EXPECT_TRUE(fb.tx.empty());
  EXPECT_EQ(enc20.phy_cfg.params.f5, 77u);
}

TEST_F(DcnEncLink2, lane_enables_are_bounded_to_four) {
  orv::dcn20_phy_cfg cfg{};
  cfg.trailing_flag = 0x5A;
  // Nine lanes exceed the four entries of lane_en, so the fill has to stop at the array's end and
  // still succeed.
  orv::dc_link_settings s = link(orv::dc_lane_count(9), orv::LINK_RATE_LOW);
  run([&] { EXPECT_TRUE(orv::update_cfg_data(&enc20, &s, &cfg)); });
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(cfg.lane_en[i], 1u);
  EXPECT_EQ(cfg.trailing_flag, 0u);
  EXPECT_EQ(cfg.params.f1, 2u);
}

// Enable is bit 4 and ready is bit 5 of the same register. FEC reports active only once both are
// set: 0x10 alone is inactive, 0x30 is active.
TEST_F(DcnEncLink2, fec_enable_ready_and_active) {
  std::string board = on_board([&] { le->funcs->fec_set_enable(le, true); });
  EXPECT_NE(board.find("Enabling FEC at link encoder inst 1"), std::string::npos) << board;
  EXPECT_EQ(rd(r::DIG_DP_DPHY_CNTL), 1u << 4);
  bool active = true;
  run([&] { active = le->funcs->fec_is_active(le); });
  EXPECT_FALSE(active);
  run([&] { le->funcs->fec_set_ready(le, true); });
  EXPECT_EQ(rd(r::DIG_DP_DPHY_CNTL) & 0x30u, 0x30u);
  run([&] { active = le->funcs->fec_is_active(le); });
  EXPECT_TRUE(active);
  EXPECT_TRUE(model.dig(0).fec_enabled);
  orv::link_enc_state st{};
  // Bit 4 of this register is the training-complete flag that read_state returns.
  wr(r::DIG_DP_LINK_CNTL, 0x10);
  run([&] { le->funcs->read_state(le, &st); });
  EXPECT_EQ(st.dphy_fec_en, 1u);
  EXPECT_EQ(st.dphy_fec_ready_shadow, 1u);
  EXPECT_EQ(st.dphy_fec_active_status, 1u);
  EXPECT_EQ(st.dp_link_training_complete, 1u);
  run([&] { le->funcs->fec_set_ready(le, false); });
  board = on_board([&] { le->funcs->fec_set_enable(le, false); });
  EXPECT_NE(board.find("Disabling FEC at link encoder inst 1"), std::string::npos) << board;
  run([&] { le->funcs->read_state(le, &st); });
  EXPECT_EQ(st.dphy_fec_en, 0u);
  EXPECT_EQ(st.dphy_fec_ready_shadow, 0u);
  EXPECT_EQ(st.dphy_fec_active_status, 0u);
}

TEST_F(DcnEncLink2, read_state_takes_each_bit_separately) {
  // All four members start at 1, so each 0 below must have been written by read_state.
  orv::link_enc_state st{1, 1, 1, 1};
  // Ready (bit 5) is set and enable (bit 4) is clear, with set bits around them. 0xEF in the next
  // register likewise sets the whole low byte except bit 4, so a mask that is too wide or shifted
  // would read 1.
  wr(r::DIG_DP_DPHY_CNTL, 1u << 5 | 0xFu | 1u << 16);
  wr(r::DIG_DP_LINK_CNTL, 0xEF);
  run([&] { le->funcs->read_state(le, &st); });
  EXPECT_EQ(st.dphy_fec_en, 0u);
  EXPECT_EQ(st.dphy_fec_ready_shadow, 1u);
  EXPECT_EQ(st.dphy_fec_active_status, 0u);
  EXPECT_EQ(st.dp_link_training_complete, 0u);
}

TEST_F(DcnEncLink2, alt_mode_needs_the_usb_c_flag_and_reads_nothing_without_it) {
  // The PHY already reports alternate mode, so the false result comes from the missing capability
  // flag alone.
  model.set_usbc(0, true, false);
  bool alt = true;
  cgs.reads = 0;
  run([&] { alt = le->funcs->is_in_alt_mode(le); });
  EXPECT_FALSE(alt);
  EXPECT_EQ(cgs.reads, 0);   // the PHY is not read
  fb.cap_bits |= orv::BIOS_ENCODER_CAP_DP_IS_USB_C;
  // The flag is stored when the encoder is constructed, so adding it to the fake BIOS has no
  // effect until this rebuild.
  build();
  run([&] { alt = le->funcs->is_in_alt_mode(le); });
  EXPECT_TRUE(alt);
  model.set_usbc(0, false, false);
  run([&] { alt = le->funcs->is_in_alt_mode(le); });
  EXPECT_FALSE(alt);
}

TEST_F(DcnEncLink2, max_link_cap_in_two_lane_alt_mode) {
  orv::dc_link_settings s{};
  le->funcs->get_max_link_cap(le, &s);
  EXPECT_EQ(s.lane_count, orv::LANE_COUNT_FOUR);   // not a USB-C encoder
  EXPECT_EQ(s.link_rate, orv::LINK_RATE_HIGH3);
  fb.cap_bits |= orv::BIOS_ENCODER_CAP_DP_IS_USB_C;
  build();
  // Alternate mode with the last argument false halves the lanes from four to two and leaves the
  // rate at HBR3. With that argument true, or outside alternate mode, all four lanes remain.
  model.set_usbc(0, true, false);
  run([&] { le->funcs->get_max_link_cap(le, &s); });
  EXPECT_EQ(s.lane_count, orv::LANE_COUNT_TWO);
  EXPECT_EQ(s.link_rate, orv::LINK_RATE_HIGH3);
  model.set_usbc(0, true, true);
  run([&] { le->funcs->get_max_link_cap(le, &s); });
  EXPECT_EQ(s.lane_count, orv::LANE_COUNT_FOUR);
  model.set_usbc(0, false, false);
  run([&] { le->funcs->get_max_link_cap(le, &s); });
  EXPECT_EQ(s.lane_count, orv::LANE_COUNT_FOUR);
}

}  // namespace dcnenc_link2
