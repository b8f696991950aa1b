// The DCN 3.0 link encoder: preferred DIG engine per transmitter, the
// capability flags from the video BIOS, the hardware init's AUX values and
// the table's DCN 3.0 slots.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dio_link_encoder.h"
#include "tests/dcn30_out/dcn30_out_rig.h"

namespace dcn30out {
namespace {

// Constructs a link encoder for a chosen transmitter and checks the engine, feature flags and
// function table it ends up with, then the registers its hardware init writes. The register tables
// are filled for link 1 and the feature record stands in for the pool's. FakeBios supplies the
// capability bits and can refuse the query, and the debug switch comes from the core reached
// through ctx. Tests set those inputs first and then call construct, which returns the text the
// constructor put on the board.
class LinkEncTest : public Dcn30OutTest {
 protected:
  orv::dcn10_link_enc_registers lregs{};
  orv::dcn10_link_enc_aux_registers aux{};
  orv::dcn10_link_enc_hpd_registers hpd{};
  orv::dcn10_enc_shift shift{};
  orv::dcn10_enc_mask mask{};
  orv::encoder_feature_support features{};
  orv::dcn20_link_encoder enc20{};

  void SetUp() override {
    Dcn30OutTest::SetUp();
    orv::dcn20_link_enc_regs_init(&lregs, kSeg2, 1);
    orv::dcn20_link_enc_aux_regs_init(&aux, kSeg2, 1);
    orv::dcn10_enc_shift_mask_init(&shift, &mask);
    // The pool's record: HBR2 and the two training-pattern bits, plus bits
    // 6 and 7 that the construct must leave alone.
    features.flags = orv::ENCODER_FEATURE_HBR2 | orv::ENCODER_FEATURE_CAP2 | orv::ENCODER_FEATURE_CAP3 | 0xC0u;
    features.max_hdmi_pixel_clock = 600000;
  }
  // Wipes the encoder before each construct, so a test may call it repeatedly and no flag or
  // engine carries over from the round before.
  std::string construct(orv::transmitter t) {
    orv::encoder_init_data init{};
    init.ctx = &ctx;
    init.transmitter = t;
    init.hpd_source = orv::HPD_SOURCEID2;
    enc20 = {};
    return on_board([&] {
      orv::dcn30_link_encoder_construct(&enc20, &init, &features, &lregs, &aux, &hpd, &shift, &mask);
    });
  }
  orv::link_encoder* enc() { return &enc20.enc10.base; }
};

TEST_F(LinkEncTest, transmitters_map_to_dig_engines) {
  struct Case {
    int transmitter;
    int engine;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {9, 6}};
  for (const Case& c : cases) {
    const std::string board = construct(orv::transmitter(c.transmitter));
    EXPECT_EQ(int(enc()->preferred_engine), c.engine) << c.transmitter;
    EXPECT_EQ(board.find("WARNING"), std::string::npos) << c.transmitter;
  }
}

TEST_F(LinkEncTest, transmitter_without_dig_engine_warns_at_every_construct) {
  // Transmitter 7 comes twice on purpose: a warning given only once per place or per transmitter
  // would be absent from the board in the last round.
  for (int t : {6, 7, 8, 7}) {
    const std::string board = construct(orv::transmitter(t));
    EXPECT_EQ(enc()->preferred_engine, orv::ENGINE_ID_UNKNOWN) << t;
    EXPECT_NE(board.find("WARNING: at drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dio_link_encoder.cpp"),
              std::string::npos)
        << t;
  }
}

TEST_F(LinkEncTest, bios_capabilities_replace_the_four_flags_only) {
  using namespace orv;
  // The pool's record also has HBR2 set, but that bit is not kept: a successful query decides all
  // four flags. With capability bits 0 the result is therefore just the kept bits, with HBR2
  // cleared.
  const u32 kept = ENCODER_FEATURE_CAP2 | ENCODER_FEATURE_CAP3 | 0xC0u;
  struct Case {
    u32 cap_bits;
    u32 flags;
  } cases[] = {
      {BIOS_ENCODER_CAP_DP_HBR2_EN | BIOS_ENCODER_CAP_DP_HBR3_EN | BIOS_ENCODER_CAP_HDMI_6GB_EN |
           BIOS_ENCODER_CAP_DP_IS_USB_C,
       kept | ENCODER_FEATURE_HBR2 | ENCODER_FEATURE_HBR3 | ENCODER_FEATURE_HDMI_6GB | ENCODER_FEATURE_DP_IS_USB_C},
      {0, kept},
      {BIOS_ENCODER_CAP_DP_HBR3_EN, kept | ENCODER_FEATURE_HBR3},
      {BIOS_ENCODER_CAP_DP_IS_USB_C, kept | ENCODER_FEATURE_DP_IS_USB_C},
  };
  for (const Case& c : cases) {
    fb.cap_bits = c.cap_bits;
    construct(TRANSMITTER_UNIPHY_B);
    EXPECT_EQ(enc()->features.flags, c.flags) << std::hex << c.cap_bits;
  }
  EXPECT_EQ(enc()->output_signals, 0xEFu);
  EXPECT_EQ(enc()->hpd_source, HPD_SOURCEID2);
}

TEST_F(LinkEncTest, refused_capability_query_keeps_the_pool_flags_with_hdmi_high_rates) {
  fb.cap_result = orv::BP_RESULT_FAILURE;
  // All low capability bits are set, so a constructor that used the answer in spite of the failure
  // would show HBR3 or USB-C in the flags.
  fb.cap_bits = 0xFF;
  const std::string board = construct(orv::TRANSMITTER_UNIPHY_A);
  // HDMI 6GB is not in the pool's record; the constructor adds it by itself, and with no usable
  // BIOS answer it stays.
  EXPECT_EQ(enc()->features.flags, features.flags | orv::ENCODER_FEATURE_HDMI_6GB);
  EXPECT_NE(board.find("dcn30_link_encoder_construct: Failed to get encoder_cap_info from VBIOS with error code " +
                       std::to_string(int(orv::BP_RESULT_FAILURE)) + "!"),
            std::string::npos);

  // The debug switch wins on both paths: it removes the flag that is otherwise added by default,
  // and it still holds when the query succeeds and reports HDMI 6GB.
  core->debug.hdmi20_disable = true;
  construct(orv::TRANSMITTER_UNIPHY_A);
  EXPECT_EQ(enc()->features.flags & orv::ENCODER_FEATURE_HDMI_6GB, 0u);
  fb.cap_result = orv::BP_RESULT_OK;
  fb.cap_bits = orv::BIOS_ENCODER_CAP_HDMI_6GB_EN;
  construct(orv::TRANSMITTER_UNIPHY_A);
  EXPECT_EQ(enc()->features.flags & orv::ENCODER_FEATURE_HDMI_6GB, 0u);
}

TEST_F(LinkEncTest, hw_init_writes_fixed_aux_values_whatever_the_golden_table) {
  // A valid-looking table with a striking value is offered, so any use of it would show up in the
  // AUX registers.
  fb.bios.golden_table_version = 1;
  for (orv::u32& g : fb.bios.golden_table) g = 0xDEADBEEF;
  construct(orv::TRANSMITTER_UNIPHY_B);
  // Planting all ones proves that the two control words are written whole; a field update would
  // leave some of those ones behind.
  poke(aux.AUX_DPHY_RX_CONTROL0, 0xFFFFFFFF);
  poke(aux.AUX_DPHY_TX_CONTROL, 0xFFFFFFFF);
  poke(aux.AUX_DPHY_RX_CONTROL1, 0x5A5A5A5A);
  poke(lregs.TMDS_CTL_BITS, 0x100);
  run([&] { enc()->funcs->hw_init(enc()); });
  const std::vector<orv::u32> rx0 = writes_to(aux.AUX_DPHY_RX_CONTROL0);
  ASSERT_FALSE(rx0.empty());
  // Only the first write is compared, so the later AUX channel setup may change this register
  // again.
  EXPECT_EQ(rx0[0], 0x103D1110u);
  EXPECT_EQ(writes_to(aux.AUX_DPHY_TX_CONTROL), std::vector<orv::u32>{0x21C7Au});
  EXPECT_TRUE(writes_to(aux.AUX_DPHY_RX_CONTROL1).empty());
  // Bit 0 is added and the planted bit 8 survives, so this register is updated and not
  // overwritten.
  EXPECT_EQ(reg(lregs.TMDS_CTL_BITS), 0x101u);
  // Then the AUX channel as DCN 1.0 sets it up: routed to the HPD line.
  EXPECT_EQ(field(reg(aux.AUX_CONTROL), 20, 0x00700000), orv::u32(orv::HPD_SOURCEID2));
}

// The table mixes generations, so each slot is compared by address; a slot filled from the wrong
// generation would still compile and run.
TEST_F(LinkEncTest, table_uses_dcn10_tmds_enable_and_dcn30_validation) {
  construct(orv::TRANSMITTER_UNIPHY_A);
  EXPECT_EQ(enc()->funcs->enable_tmds_output, &orv::dcn10_link_encoder_enable_tmds_output);
  EXPECT_EQ(enc()->funcs->validate_output_with_stream, &orv::dcn30_link_encoder_validate_output_with_stream);
  EXPECT_EQ(enc()->funcs->hw_init, &orv::enc3_hw_init);
  EXPECT_EQ(enc()->funcs->enable_dp_output, &orv::dcn20_link_encoder_enable_dp_output);
  EXPECT_EQ(enc()->funcs->fec_set_enable, &orv::enc2_fec_set_enable);
}

}  // namespace
}  // namespace dcn30out
