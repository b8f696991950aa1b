// DCN 2.1 link encoder: the PHY hand-over with the USB Type-C logic around
// the DCN 1.0/2.0 DisplayPort enable and disable, the per-rate PHY
// configuration of the BIOS bypass and the construct.
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_link_encoder.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn21_enc.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Microseconds between clearing the release bit and the second status read in the acquire. That
// second read decides whether the take worked, so it has to come after this wait.
constexpr u32 kPhyTakeDelayUs = 40;

// The settings of one link rate, in record order.
struct rate_cfg {
  // The four arrays have the same lengths as the settings arrays of dcn21_phy_cfg (6, 8, 10 and
  // 5), and the loop bounds of fill_cfg repeat those numbers; change all three together.
  u32 a[6];
  u8 bytes[8];
  u32 b[10];
  u32 c[5];
};
constexpr rate_cfg kRbr = {{2, 2, 9, 15, 238, 1},
                           {0, 1, 1, 0, 0, 1, 0, 0},
                           {0, 2, 0, 1, 0xACCD, 0xE83E, 0, 0, 0, 5},
                           {0, 1, 0, 0, 0}};
constexpr rate_cfg kHbr = {{2, 3, 9, 15, 192, 1},
                           {0, 1, 1, 0, 1, 1, 0, 0},
                           {0, 1, 0x8000, 1, 0x9000, 0xC189, 0, 0, 0, 5},
                           {0, 1, 0, 0, 0}};
// Differs from kHbr in one place only, b[1], which is 0 here and 1 there; it ends up in
// settings_b[1], the record's setting 8.
constexpr rate_cfg kHbr2 = {{2, 3, 9, 15, 192, 1},
                            {0, 1, 1, 0, 1, 1, 0, 0},
                            {0, 0, 0x8000, 1, 0x9000, 0xC189, 0, 0, 0, 5},
                            {0, 1, 0, 0, 0}};
constexpr rate_cfg kHbr3 = {{2, 1, 7, 16, 304, 1},
                            {0, 1, 1, 0, 1, 1, 0, 0},
                            {0, 0, 0xC000, 1, 0xD800, 0x1224E, 0, 0, 0, 5},
                            {0, 1, 0, 0, 0}};

// Copies the settings only. The flags and the final byte are not part of a rate's record, so
// dcn21_update_cfg_data writes them itself.
void fill_cfg(dcn21_phy_cfg* cfg, const rate_cfg& c) {
  for (int i = 0; i < 6; ++i) cfg->settings_a[i] = c.a[i];
  for (int i = 0; i < 8; ++i) cfg->bytes[i] = c.bytes[i];
  for (int i = 0; i < 10; ++i) cfg->settings_b[i] = c.b[i];
  for (int i = 0; i < 5; ++i) cfg->settings_c[i] = c.c[i];
}

// The acquire and the disable both branch on this bit, so a port that claimed the PHY by clearing
// the release field also hands it back by setting it.
bool is_usb_c(const link_encoder* enc) { return (enc->features.flags & ENCODER_FEATURE_DP_IS_USB_C) != 0; }

// HDMI and DVI signals fall outside this test, so disabling them leaves PHY_CNTL alone, just as
// the table's TMDS enable does not go through the acquire here.
bool is_dp_signal(signal_type s) {
  return s == SIGNAL_TYPE_DISPLAY_PORT || s == SIGNAL_TYPE_DISPLAY_PORT_MST || s == SIGNAL_TYPE_EDP;
}

const dc_context* ctx_of(const dcn21_link_encoder* e) { return e->enc20.enc10.base.ctx; }

// Changes one field per call, which keeps release and enable as separate writes in the order the
// callers choose.
void phy_update(dcn21_link_encoder* e, u8 shift, u32 mask, u32 value) {
  generic_reg_update_ex(ctx_of(e), e->regs21->PHY_CNTL, 1, shift, mask, value);
}

// A result of 1 is what the acquire reads as the USB Type-C logic holding the PHY.
u32 phy_status(dcn21_link_encoder* e) {
  u32 status = 0;
  generic_reg_get(ctx_of(e), e->regs21->PHY_CNTL, e->shift21->PHY_CNTL_STATUS, e->mask21->PHY_CNTL_STATUS, &status);
  return status;
}

}  // namespace

void dcn21_link_enc_regs_init(dcn21_link_enc_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
  // The record is cleared as a whole first, base included, so this fill has to stay after the
  // clear.
  dcn20_link_enc_regs_init(&regs->base, seg2, inst);
  regs->PHY_CNTL = regs::dcn21::phy_cntl_reg(seg2, inst);
}

void dcn21_enc_shift_mask_init(dcn21_enc_shift* shift, dcn21_enc_mask* mask) {
  *shift = {};
  *mask = {};
  dcn10_enc_shift_mask_init(&shift->base, &mask->base);
  shift->PHY_CNTL_RELEASE = static_cast<u8>(regs::dcn21::PHY_CNTL_RELEASE.shift);
  shift->PHY_CNTL_ENABLE = static_cast<u8>(regs::dcn21::PHY_CNTL_ENABLE.shift);
  shift->PHY_CNTL_STATUS = static_cast<u8>(regs::dcn21::PHY_CNTL_STATUS.shift);
  mask->PHY_CNTL_RELEASE = regs::dcn21::PHY_CNTL_RELEASE.mask;
  mask->PHY_CNTL_ENABLE = regs::dcn21::PHY_CNTL_ENABLE.mask;
  mask->PHY_CNTL_STATUS = regs::dcn21::PHY_CNTL_STATUS.mask;
}

// On a USB Type-C port the PHY is claimed in steps: check the status, clear the release field,
// wait, check again, and only then enable. Other ports go straight to the enable and cannot fail.
bool dcn21_link_encoder_acquire_phy(link_encoder* enc) {
  dcn21_link_encoder* e = TO_DCN21_LINK_ENC(enc);
  if (is_usb_c(enc)) {
    // Nothing has been written yet at this point, so a refusal here has nothing to undo.
    if (phy_status(e) == 1) {
      WARN_ON_ONCE(true);   // the USB-C logic holds the PHY
      return false;
    }
    phy_update(e, e->shift21->PHY_CNTL_RELEASE, e->mask21->PHY_CNTL_RELEASE, 0);
    udelay(kPhyTakeDelayUs);
    if (phy_status(e) == 1) {
      WARN_ON_ONCE(true);   // it did not let go: give the PHY back
      phy_update(e, e->shift21->PHY_CNTL_RELEASE, e->mask21->PHY_CNTL_RELEASE, 1);
      return false;
    }
  }
  // Enable comes last, once ownership is settled; dcn21_link_encoder_disable_output clears it
  // again.
  phy_update(e, e->shift21->PHY_CNTL_ENABLE, e->mask21->PHY_CNTL_ENABLE, 1);
  return true;
}

bool dcn21_update_cfg_data(const dc_link_settings* link_settings, dcn21_phy_cfg* cfg) {
  // These two steps run before the rate is looked up, so an unsupported rate still resets the
  // final byte to 0 and the five flags to 1, while the settings arrays keep what they held.
  cfg->final_byte = 0;
  for (u8& f : cfg->flags) f = 1;
  const rate_cfg* c = nullptr;
  switch (link_settings->link_rate) {
    case LINK_RATE_LOW: c = &kRbr; break;
    case LINK_RATE_HIGH: c = &kHbr; break;
    case LINK_RATE_HIGH2: c = &kHbr2; break;
    case LINK_RATE_HIGH3: c = &kHbr3; break;
    default:
      DRM_ERROR("%s: No supported link rate found %X!\n", "update_cfg_data", u32(link_settings->link_rate));
      return false;
  }
  fill_cfg(cfg, *c);
  return true;
}

void dcn21_link_encoder_enable_dp_output(link_encoder* enc, const dc_link_settings* link_settings, u32 clock_source) {
  // The PHY must be owned before any encoder work, so a refusal ends the enable here with the
  // encoder not programmed.
  if (!dcn21_link_encoder_acquire_phy(enc)) return;
  const dc_context* ctx = enc->ctx;
  // Without a context or a Display Core the option counts as off, and the DCN 1.0 enable is used.
  const bool phy_cfg = ctx && ctx->dc && ctx->dc->debug.dp_phy_cfg_enable;
  if (!phy_cfg) {
    dcn10_link_encoder_enable_dp_output(enc, link_settings, clock_source);
    return;
  }
  dcn21_link_encoder* e = TO_DCN21_LINK_ENC(enc);
  // The record is filled before the encoder is touched, so a rate without settings leaves the lane
  // and mode setup undone.
  if (!dcn21_update_cfg_data(link_settings, &e->phy_cfg)) return;
  enc1_configure_encoder(&e->enc20.enc10, link_settings);   // lane count, scrambler advance
  dcn10_link_encoder_setup(enc, SIGNAL_TYPE_DISPLAY_PORT);
}

void dcn21_link_encoder_enable_dp_mst_output(link_encoder* enc, const dc_link_settings* link_settings,
                                             u32 clock_source) {
  // There is no bypass branch for MST: the DCN 1.0 path runs even with dp_phy_cfg_enable set.
  if (!dcn21_link_encoder_acquire_phy(enc)) return;
  dcn10_link_encoder_enable_dp_mst_output(enc, link_settings, clock_source);
}

void dcn21_link_encoder_disable_output(link_encoder* enc, signal_type signal) {
  // The order mirrors the enable: the output is shut down while the PHY is still owned, and only
  // then is the PHY given back.
  dcn10_link_encoder_disable_output(enc, signal);
  if (!is_dp_signal(signal)) return;
  dcn21_link_encoder* e = TO_DCN21_LINK_ENC(enc);
  if (is_usb_c(enc)) phy_update(e, e->shift21->PHY_CNTL_RELEASE, e->mask21->PHY_CNTL_RELEASE, 1);
  phy_update(e, e->shift21->PHY_CNTL_ENABLE, e->mask21->PHY_CNTL_ENABLE, 0);
}

namespace {

// Only the DisplayPort enables and the disable are DCN 2.1's own; the rest is borrowed from DCN
// 1.0 and 2.0. The LVDS enable and the DIG mode query are null, so a caller has to test those
// slots before using them.
constexpr link_encoder_funcs dcn21_link_enc_funcs = {
    .read_state = dcn20_link_encoder_read_state,
    .validate_output_with_stream = dcn10_link_encoder_validate_output_with_stream,
    .hw_init = enc2_hw_init,
    .setup = dcn10_link_encoder_setup,
    .enable_tmds_output = dcn10_link_encoder_enable_tmds_output,
    .enable_dp_output = dcn21_link_encoder_enable_dp_output,
    .enable_dp_mst_output = dcn21_link_encoder_enable_dp_mst_output,
    .enable_lvds_output = nullptr,
    .disable_output = dcn21_link_encoder_disable_output,
    .dp_set_lane_settings = dcn10_link_encoder_dp_set_lane_settings,
    .dp_set_phy_pattern = dcn10_link_encoder_dp_set_phy_pattern,
    .update_mst_stream_allocation_table = dcn10_link_encoder_update_mst_stream_allocation_table,
    .psr_program_dp_dphy_fast_training = dcn10_link_encoder_psr_program_dp_dphy_fast_training,
    .psr_program_secondary_packet = dcn10_link_encoder_psr_program_secondary_packet,
    .connect_dig_be_to_fe = dcn10_link_encoder_connect_dig_be_to_fe,
    .enable_hpd = dcn10_link_encoder_enable_hpd,
    .disable_hpd = dcn10_link_encoder_disable_hpd,
    .is_dig_enabled = dcn10_link_encoder_is_dig_enabled,
    .get_dig_frontend = dcn10_link_encoder_get_dig_frontend,
    .destroy = dcn10_link_encoder_destroy,
    .fec_set_enable = enc2_fec_set_enable,
    .fec_set_ready = enc2_fec_set_ready,
    .fec_is_active = enc2_fec_is_active,
    .is_in_alt_mode = enc2_is_in_alt_mode,
    .get_max_link_cap = enc2_get_max_link_cap,
    .get_dig_mode = nullptr,
};

}  // namespace

void dcn21_link_encoder_construct(dcn21_link_encoder* enc21, const encoder_init_data* init_data,
                                  const encoder_feature_support* enc_features,
                                  const dcn21_link_enc_registers* link_regs,
                                  const dcn10_link_enc_aux_registers* aux_regs,
                                  const dcn10_link_enc_hpd_registers* hpd_regs, const dcn21_enc_shift* link_shift,
                                  const dcn21_enc_mask* link_mask) {
  dcn10_link_encoder* enc10 = &enc21->enc20.enc10;
  // The inherited code gets the base parts of the three records, while the PHY hand-over needs the
  // full ones stored below. All are kept by pointer, so they must live as long as the encoder.
  dcn10_link_encoder_fill(enc10, &dcn21_link_enc_funcs, init_data, enc_features, &link_regs->base, aux_regs,
                          hpd_regs, &link_shift->base, &link_mask->base);
  enc21->regs21 = link_regs;
  enc21->shift21 = link_shift;
  enc21->mask21 = link_mask;
  // Transmitters 0 to 5 drive DIG 0 to 5 and transmitter 9 DIG 6; any other
  // has no engine of its own, and says so at every construct.
  WARN_ON(enc10->base.preferred_engine == ENGINE_ID_UNKNOWN);
  // Runs last because it works on the encoder filled in above.
  dcn10_link_encoder_query_caps(enc10, "dcn21_link_encoder_construct");
}

}  // namespace orv
