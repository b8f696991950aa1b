// DCN 2.1 link encoder on the DCN 2.0 register file: the slots that differ
// from DCN 2.0, the DIG engine by transmitter, the PHY hand-over with the
// USB Type-C logic around DP enable and disable, and the per-rate PHY
// configuration of the BIOS bypass.  Transmitter A (DIG 0, AUX 0, HPD 0).
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_link_encoder.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn21_enc.h"
#include "tests/dc/dcn_enc_rig.h"

namespace dcn21_lenc {

using namespace dcnenc;
using orv::u32;
namespace r21 = orv::regs::dcn21;

// These masks are already in register position, so they can be combined and compared with whole
// values of the PHY control register.
constexpr u32 kRelease = r21::PHY_CNTL_RELEASE.mask;
constexpr u32 kEnable = r21::PHY_CNTL_ENABLE.mask;
constexpr u32 kStatus = r21::PHY_CNTL_STATUS.mask;

// Holds one encoder on instance 0 of each register block, together with a scripted answer for the
// PHY status. Construction is left to build(), because several tests change the init data, the
// BIOS answers or the debug options first.
class Dcn21LinkEnc : public DcnEncTest {
 protected:
  orv::dcn21_link_enc_registers lregs{};
  orv::dcn10_link_enc_aux_registers aregs{};
  orv::dcn10_link_enc_hpd_registers hregs{};
  orv::dcn21_enc_shift shift21{};
  orv::dcn21_enc_mask mask21{};
  orv::dcn21_link_encoder enc21{};
  // Points at the innermost base inside enc21. build() resets enc21 in place, so this pointer
  // stays valid across rebuilds.
  orv::link_encoder* le = &enc21.enc20.enc10.base;
  orv::encoder_init_data init{};
  orv::encoder_feature_support feat{};
  // The status the PHY answers at each read of its control register
  // (the last one repeats); empty: the stored value.
  std::vector<u32> status_seq;
  // Counts each read of the PHY control register while a script is set, including the read half of
  // a read-modify-write, so the entries of status_seq have to allow for those reads too.
  size_t status_reads = 0;

  void SetUp() override {
    DcnEncTest::SetUp();
    orv::dcn21_link_enc_regs_init(&lregs, kSeg2, 0);
    orv::dcn20_link_enc_aux_regs_init(&aregs, kSeg2, 0);
    orv::dcn10_link_enc_hpd_regs_init(&hregs, kSeg2, 0);
    orv::dcn21_enc_shift_mask_init(&shift21, &mask21);
    init.ctx = &ctx;
    init.transmitter = orv::TRANSMITTER_UNIPHY_A;
    init.connector = orv::dal_graphics_object_id_init(19, 1, orv::OBJECT_TYPE_CONNECTOR);
    init.encoder = orv::dal_graphics_object_id_init(33, 1, orv::OBJECT_TYPE_ENCODER);
    // The starting feature flags, which the BIOS capabilities refine during construction.
    feat.flags = 0x0F;
    feat.max_hdmi_deep_color = orv::COLOR_DEPTH_161616;
    feat.max_hdmi_pixel_clock = 600000;
    // The hook takes a byte address while phy() is a register index, hence the factor 4. It
    // replaces just the status bits of the answer, so release and enable still read back as they
    // were last written.
    regs.on_read(phy() * 4, [this](u32, u32 stored) {
      if (status_seq.empty()) return stored;
      // The index stops at the last entry: with {0, 0, 1}, the third read and those after it
      // answer 1.
      const u32 s = status_seq[std::min(status_reads, status_seq.size() - 1)];
      ++status_reads;
      return (stored & ~kStatus) | (s ? kStatus : 0u);
    });
  }
  // Constructs the encoder anew and returns what was logged meanwhile. It wipes enc21 first, so
  // calls such as usb_c() and changes to phy_cfg must come after it; the register contents and
  // debug options are not reset.
  std::string build() {
    enc21 = {};
    return on_board([&] {
      orv::dcn21_link_encoder_construct(&enc21, &init, &feat, &lregs, &aregs, &hregs, &shift21, &mask21);
    });
  }
  // Sets the feature flag directly on the built encoder, which saves going through the BIOS
  // capabilities.
  void usb_c() { le->features.flags |= orv::ENCODER_FEATURE_DP_IS_USB_C; }
  static u32 phy() { return r21::phy_cntl_reg(kSeg2, 0); }
  static orv::dc_link_settings link(orv::dc_lane_count lanes, orv::dc_link_rate rate) {
    orv::dc_link_settings s{};
    s.lane_count = lanes;
    s.link_rate = rate;
    return s;
  }
};

// Checks the slots with DCN 2.1 entry points or null first, then those shared with the older
// encoders. A null slot means that the operation is not offered.
TEST_F(Dcn21LinkEnc, table_replaces_five_dcn20_slots) {
  build();
  const orv::link_encoder_funcs* f = le->funcs;
  EXPECT_EQ(f->enable_tmds_output, orv::dcn10_link_encoder_enable_tmds_output);
  EXPECT_EQ(f->enable_dp_output, orv::dcn21_link_encoder_enable_dp_output);
  EXPECT_EQ(f->enable_dp_mst_output, orv::dcn21_link_encoder_enable_dp_mst_output);
  EXPECT_EQ(f->disable_output, orv::dcn21_link_encoder_disable_output);
  EXPECT_EQ(f->get_dig_mode, nullptr);
  EXPECT_EQ(f->enable_lvds_output, nullptr);
  // Kept from DCN 2.0.
  EXPECT_EQ(f->read_state, orv::dcn20_link_encoder_read_state);
  EXPECT_EQ(f->validate_output_with_stream, orv::dcn10_link_encoder_validate_output_with_stream);
  EXPECT_EQ(f->hw_init, orv::enc2_hw_init);
  EXPECT_EQ(f->setup, orv::dcn10_link_encoder_setup);
  EXPECT_EQ(f->dp_set_lane_settings, orv::dcn10_link_encoder_dp_set_lane_settings);
  EXPECT_EQ(f->update_mst_stream_allocation_table, orv::dcn10_link_encoder_update_mst_stream_allocation_table);
  EXPECT_EQ(f->fec_set_enable, orv::enc2_fec_set_enable);
  EXPECT_EQ(f->is_in_alt_mode, orv::enc2_is_in_alt_mode);
  EXPECT_EQ(f->get_max_link_cap, orv::enc2_get_max_link_cap);
  EXPECT_EQ(f->destroy, orv::dcn10_link_encoder_destroy);
  EXPECT_EQ(le->output_signals, 0xEFu);
  // The PHY control register is reached through the regs21 pointer, so it must name the same
  // address that the read hook watches.
  EXPECT_EQ(enc21.regs21->PHY_CNTL, phy());
}

struct EngineCase {
  orv::transmitter t;
  orv::engine_id e;
};

TEST_F(Dcn21LinkEnc, dig_engine_by_transmitter_and_a_warning_at_every_unknown_one) {
  // The transmitter numbers have a gap: 5 maps to DIGF and 9 to DIGG, while 6 and 8 in between
  // have no engine.
  const EngineCase cases[] = {{orv::transmitter(0), orv::ENGINE_ID_DIGA}, {orv::transmitter(5), orv::ENGINE_ID_DIGF},
                              {orv::transmitter(9), orv::ENGINE_ID_DIGG}, {orv::transmitter(6), orv::ENGINE_ID_UNKNOWN},
                              {orv::transmitter(8), orv::ENGINE_ID_UNKNOWN}};
  for (const EngineCase& c : cases) {
    init.transmitter = c.t;
    const std::string board = build();
    EXPECT_EQ(le->preferred_engine, c.e) << int(c.t);
    // A warning names its source file in the log, so the path is enough to detect one without
    // relying on its wording.
    const bool warned = board.find("dcn21/dcn21_link_encoder") != std::string::npos;
    EXPECT_EQ(warned, c.e == orv::ENGINE_ID_UNKNOWN) << int(c.t) << board;
  }
}

// A successful query replaces part of the starting 0x0F by what the BIOS reports. A failed one
// leaves 0x0F alone, adds the HDMI 6 GB flag and logs the error.
TEST_F(Dcn21LinkEnc, bios_capabilities_refine_the_flags_and_a_failure_keeps_them) {
  fb.cap_bits = orv::BIOS_ENCODER_CAP_DP_HBR3_EN | orv::BIOS_ENCODER_CAP_DP_IS_USB_C;
  build();
  EXPECT_EQ(le->features.flags, orv::ENCODER_FEATURE_HBR3 | 0x0Cu | orv::ENCODER_FEATURE_DP_IS_USB_C);

  fb.cap_result = orv::BP_RESULT_BADBIOSTABLE;
  const std::string board = build();
  EXPECT_EQ(le->features.flags, 0x0Fu | orv::ENCODER_FEATURE_HDMI_6GB);
  EXPECT_NE(board.find("dcn21_link_encoder_construct: Failed to get encoder_cap_info from VBIOS with error code"),
            std::string::npos)
      << board;

  // cap_result is still the failure from above. That path would set the HDMI 6 GB flag, so its
  // absence now comes from the debug option.
  dcobj.debug.hdmi20_disable = true;
  build();
  EXPECT_EQ(le->features.flags & orv::ENCODER_FEATURE_HDMI_6GB, 0u);
}

// Without the USB-C flag there is nobody to share the PHY with, so the call sets the enable bit
// and succeeds whatever the status says.
TEST_F(Dcn21LinkEnc, taking_the_phy_without_usb_c_never_reads_the_status) {
  build();
  status_seq = {1};   // would refuse, if it were asked
  bool ok = false;
  machine.run_program([&] { ok = orv::dcn21_link_encoder_acquire_phy(le); });
  EXPECT_TRUE(ok);
  // Has to be checked before the peek below, which may run through the same hook.
  EXPECT_EQ(status_reads, 1u);   // the enable's own read-modify-write only
  EXPECT_EQ(peek(phy()) & (kEnable | kRelease), kEnable);
}

struct TakeCase {
  std::vector<u32> status;   // per read of the control register
  bool ok;
  u32 release, enable;       // the fields afterwards
};

// In the {0, 0, 1} case the first read is the check before taking the PHY, the second belongs to
// the read-modify-write that clears the release bit, and the third is the check after it. That
// last one says held, so release is set again and enable is never reached.
TEST_F(Dcn21LinkEnc, taking_the_phy_on_usb_c_follows_the_status) {
  const TakeCase cases[] = {
      {{0}, true, 0, kEnable},                // free: released to us, enabled
      {{1}, false, kRelease, 0},               // held at once: nothing written
      {{0, 0, 1}, false, kRelease, 0},         // still held after the release: given back
  };
  build();
  usb_c();
  for (const TakeCase& c : cases) {
    // Puts each case back to the released state with enable clear, so nothing carries over from
    // the case before.
    poke(phy(), kRelease);
    status_seq = c.status;
    status_reads = 0;
    cgs.writes.clear();
    // Starts as the opposite of the expected answer, so the check can't pass on a leftover value.
    bool ok = !c.ok;
    machine.run_program([&] { ok = orv::dcn21_link_encoder_acquire_phy(le); });
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(peek(phy()) & kRelease, c.release);
    EXPECT_EQ(peek(phy()) & kEnable, c.enable);
    // Selects the case that is refused at the first check. The fields alone could not tell it from
    // a release that was cleared and set again, so the writes are checked as well.
    if (c.status.size() == 1 && !c.ok) EXPECT_TRUE(writes_to(phy()).empty());
  }
}

// If the PHY can't be taken, both the single-stream and the MST enable must stop before the BIOS
// call and before the first register write. Going on would drive lanes that the USB Type-C side
// still holds.
TEST_F(Dcn21LinkEnc, refused_phy_leaves_the_dp_output_off) {
  build();
  usb_c();
  status_seq = {1};
  const orv::dc_link_settings s = link(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH2);
  cgs.writes.clear();
  machine.run_program([&] { le->funcs->enable_dp_output(le, &s, 1); });
  machine.run_program([&] { le->funcs->enable_dp_mst_output(le, &s, 1); });
  EXPECT_TRUE(fb.tx.empty());
  EXPECT_TRUE(cgs.writes.empty());
}

TEST_F(Dcn21LinkEnc, dp_enable_takes_the_phy_then_runs_the_bios_enable) {
  build();
  usb_c();
  // Starts with the PHY given back, so the enable has to clear the release bit as well as set its
  // own.
  poke(phy(), kRelease);
  status_seq = {0};
  const orv::dc_link_settings s = link(orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH2);
  machine.run_program([&] { le->funcs->enable_dp_output(le, &s, 1); });
  EXPECT_EQ(peek(phy()) & (kEnable | kRelease), kEnable);
  ASSERT_EQ(fb.tx.size(), 1u);
  EXPECT_EQ(fb.tx[0].action, orv::TRANSMITTER_CONTROL_ENABLE);
  // The two lanes of the link settings appear as 1 in this register.
  EXPECT_EQ(rd(r::DIG_DP_CONFIG), 1u);

  // The PHY is already enabled at this point; taking it again must succeed and lead to one more
  // BIOS call.
  fb.tx.clear();
  machine.run_program([&] { le->funcs->enable_dp_mst_output(le, &s, 1); });
  EXPECT_EQ(fb.tx.size(), 1u);
}

struct DisableCase {
  orv::signal_type signal;
  bool usb_c;
  u32 after;   // release and enable fields after the disable (from both set)
};

// On USB-C a DP disable clears enable and sets release, so the other side can take the PHY. HDMI
// and DVI disables leave the register alone, even with the USB-C flag set.
TEST_F(Dcn21LinkEnc, disable_gives_the_phy_back_only_for_dp_signals) {
  const DisableCase cases[] = {
      {orv::SIGNAL_TYPE_DISPLAY_PORT, true, kRelease},
      {orv::SIGNAL_TYPE_DISPLAY_PORT_MST, true, kRelease},
      {orv::SIGNAL_TYPE_EDP, false, 0},   // not USB-C: only the enable goes
      {orv::SIGNAL_TYPE_HDMI_TYPE_A, true, kEnable},
      {orv::SIGNAL_TYPE_DVI_SINGLE_LINK, true, kEnable},
  };
  for (const DisableCase& c : cases) {
    // Rebuilding clears the USB-C flag, which would otherwise carry over from the rows before into
    // the eDP one.
    build();
    if (c.usb_c) usb_c();
    // The state after a PHY was taken: enable set and release clear. A release bit seen afterwards
    // was therefore set by the disable.
    poke(phy(), kEnable);
    cgs.writes.clear();
    machine.run_program([&] { le->funcs->disable_output(le, c.signal); });
    EXPECT_EQ(peek(phy()) & (kEnable | kRelease), c.after) << int(c.signal);
    // Reading back the same value is not enough for these signals; the register must not be
    // written at all.
    if (c.after == kEnable) EXPECT_TRUE(writes_to(phy()).empty()) << int(c.signal);
  }
}

// With the debug option set, the DP enable fills phy_cfg and programs the lane count and DIG mode
// itself, and no transmitter call reaches the BIOS.
TEST_F(Dcn21LinkEnc, bypass_fills_the_phy_configuration_and_programs_lanes_without_the_bios) {
  build();
  dcobj.debug.dp_phy_cfg_enable = true;
  // A leftover value that the filling must overwrite; it is expected to be 0 below.
  enc21.phy_cfg.final_byte = 7;
  // Sets the mode field at bit 16 to 3 and one unrelated bit, 28. The mode must become 0 while bit
  // 28 survives.
  wr(r::DIG_DIG_BE_CNTL, 3u << 16 | 1u << 28);
  const orv::dc_link_settings s = link(orv::LANE_COUNT_TWO, orv::LINK_RATE_HIGH);
  machine.run_program([&] { le->funcs->enable_dp_output(le, &s, 1); });
  EXPECT_TRUE(fb.tx.empty());
  const orv::dcn21_phy_cfg& c = enc21.phy_cfg;
  for (orv::u8 f : c.flags) EXPECT_EQ(f, 1u);
  EXPECT_EQ(c.final_byte, 0u);
  // The settings are numbered through the three arrays: settings_a holds 1 to 6, settings_b 7 to
  // 16 and settings_c 17 to 21, so settings_b[2] is setting 9.
  EXPECT_EQ(c.settings_a[1], 3u);
  EXPECT_EQ(c.settings_a[4], 192u);
  EXPECT_EQ(c.settings_b[2], 0x8000u);    // setting 9
  EXPECT_EQ(c.settings_b[5], 0xC189u);    // setting 12
  EXPECT_EQ(c.settings_b[9], 5u);         // setting 16
  EXPECT_EQ(c.settings_c[1], 1u);         // setting 18
  EXPECT_EQ(rd(r::DIG_DP_CONFIG), 1u);
  EXPECT_EQ(rd(r::DIG_DIG_BE_CNTL), 1u << 28);   // DIG mode 0
}

// Calls the table function directly, without an encoder. The same link settings are reused and
// just the rate changes, so differences between the four results come from the rate.
TEST_F(Dcn21LinkEnc, phy_configuration_by_rate) {
  orv::dcn21_phy_cfg hbr{}, hbr2{}, rbr{}, hbr3{};
  orv::dc_link_settings s = link(orv::LANE_COUNT_FOUR, orv::LINK_RATE_HIGH);
  machine.run_program([&] {
    EXPECT_TRUE(orv::dcn21_update_cfg_data(&s, &hbr));
    s.link_rate = orv::LINK_RATE_HIGH2;
    EXPECT_TRUE(orv::dcn21_update_cfg_data(&s, &hbr2));
    s.link_rate = orv::LINK_RATE_LOW;
    EXPECT_TRUE(orv::dcn21_update_cfg_data(&s, &rbr));
    s.link_rate = orv::LINK_RATE_HIGH3;
    EXPECT_TRUE(orv::dcn21_update_cfg_data(&s, &hbr3));
  });
  // HBR and HBR2 differ only in setting 8.
  EXPECT_EQ(hbr.settings_b[1], 1u);
  EXPECT_EQ(hbr2.settings_b[1], 0u);
  // Makes the one known difference equal and then compares the whole structures, which proves that
  // no other field differs.
  hbr2.settings_b[1] = 1;
  EXPECT_EQ(std::memcmp(&hbr, &hbr2, sizeof(hbr)), 0);
  // The fifth of the eight bytes is 0 only at RBR.
  EXPECT_EQ(rbr.bytes[4], 0u);
  EXPECT_EQ(hbr3.bytes[4], 1u);
  const u32 rbr_a[6] = {2, 2, 9, 15, 238, 1};
  EXPECT_EQ(std::memcmp(rbr.settings_a, rbr_a, sizeof(rbr_a)), 0);
  const u32 rbr_b[10] = {0, 2, 0, 1, 0xACCD, 0xE83E, 0, 0, 0, 5};
  EXPECT_EQ(std::memcmp(rbr.settings_b, rbr_b, sizeof(rbr_b)), 0);
  const u32 hbr3_a[6] = {2, 1, 7, 16, 304, 1};
  EXPECT_EQ(std::memcmp(hbr3.settings_a, hbr3_a, sizeof(hbr3_a)), 0);
  const u32 hbr3_b[10] = {0, 0, 0xC000, 1, 0xD800, 0x1224E, 0, 0, 0, 5};
  EXPECT_EQ(std::memcmp(hbr3.settings_b, hbr3_b, sizeof(hbr3_b)), 0);
  const u32 c[5] = {0, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(hbr3.settings_c, c, sizeof(c)), 0);
}

// Rate 27 is 0x1B, which is the number in the logged message. The failed lookup ends the enable:
// no lane count is written, and there is no fallback to the BIOS call.
TEST_F(Dcn21LinkEnc, bypass_with_an_unknown_rate_logs_and_leaves_the_lanes_unprogrammed) {
  build();
  dcobj.debug.dp_phy_cfg_enable = true;
  // A marker that must still be there afterwards, since an unknown rate may not change the stored
  // configuration.
  enc21.phy_cfg.settings_a[4] = 77;
  const orv::dc_link_settings s = link(orv::LANE_COUNT_TWO, orv::dc_link_rate(27));
  const std::string board = on_board([&] { le->funcs->enable_dp_output(le, &s, 1); });
  EXPECT_NE(board.find("update_cfg_data: No supported link rate found 1B!"), std::string::npos) << board;
  EXPECT_EQ(enc21.phy_cfg.settings_a[4], 77u);
  EXPECT_TRUE(writes_to(dig(r::DIG_DP_CONFIG)).empty());
  EXPECT_TRUE(fb.tx.empty());
}

}  // namespace dcn21_lenc
