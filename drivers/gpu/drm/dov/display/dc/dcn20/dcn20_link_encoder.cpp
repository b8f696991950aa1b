// DCN 2.0 link encoder: FEC, read-back, USB-C alternate mode, the AUX PHY
// from the golden values and the DP enable without the BIOS table.
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_link_encoder.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

// The register macros work through these three names, so a function that uses REG_GET or
// REG_UPDATE must first have a local called enc10. FN expands to two arguments, the shift and the
// mask of a field, both taken from the records the encoder was constructed with.
#define CTX enc10->base.ctx
#define REG(reg) enc10->link_regs->reg
#define FN(reg, field) enc10->link_shift->field, enc10->link_mask->field

namespace {

// The two AUX defaults are whole register values, written by enc2_hw_init when the video BIOS
// brings no golden table.
constexpr u32 kAuxPhy1Default = 0x103D1110;
constexpr u32 kAuxPhy2Default = 0x21C7A;
constexpr u32 kTmdsClockPattern = 0x1F;  // five ones, then five zeros

// The settings of one link rate, in the order of the table columns.
struct rate_cfg {
  // The tables below fill these members by position, so their order and the column order must
  // change together. Brace initialisation also rejects, at compile time, a constant too large for
  // one of the u8 members.
  u32 f1, f2, f3, f4, f5, f6;
  u8 f7, f8, f9, f10;
  u32 f11, f12, f13, f14, f15, f16, f17, f18;
  u8 f19;
};
constexpr rate_cfg kRbr = {2, 2, 7, 18, 226, 2, 1, 1, 1, 1, 2, 39321, 5, 38221, 49314, 3, 4, 3, 1};
constexpr rate_cfg kHbr = {2, 3, 7, 18, 184, 2, 1, 1, 0, 1, 1, 0, 1, 31850, 41095, 0, 4, 3, 1};
// Differs from kHbr in f11 alone, 0 here and 1 there.
constexpr rate_cfg kHbr2 = {2, 3, 7, 18, 184, 2, 1, 1, 0, 1, 0, 0, 1, 31850, 41095, 0, 4, 3, 1};
constexpr rate_cfg kHbr3 = {2, 0, 7, 18, 292, 2, 1, 1, 0, 1, 0, 0, 1, 47776, 61642, 0, 4, 3, 1};

// Copies member by member because the two structs are laid out differently: dcn20_phy_cfg_params
// has zero0 and zero1 between the settings. Clearing the target first is what leaves those two at
// 0.
void fill_params(dcn20_phy_cfg_params* p, const rate_cfg& c) {
  *p = {};
  p->f1 = c.f1; p->f2 = c.f2; p->f3 = c.f3; p->f4 = c.f4; p->f5 = c.f5; p->f6 = c.f6;
  p->f7 = c.f7; p->f8 = c.f8; p->f9 = c.f9; p->f10 = c.f10;
  p->f11 = c.f11; p->f12 = c.f12; p->f13 = c.f13; p->f14 = c.f14; p->f15 = c.f15;
  p->f16 = c.f16; p->f17 = c.f17; p->f18 = c.f18; p->f19 = c.f19;
}

}  // namespace

void dcn20_link_enc_regs_init(dcn10_link_enc_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
// The list macro calls this once per register name, which serves both as the member to fill and,
// pasted after DIG_, as the offset constant. A member outside the list keeps the 0 from the
// clearing above, and enc2_is_in_alt_mode takes a zero PHY_USBC_CNTL to mean that the register is
// absent.
#define ORV_FILL_REG(reg) regs->reg = regs::dcn20::dig_reg(seg2, inst, regs::dcn20::DIG_##reg);
  ORV_DCN_LE_REG_NAMES(ORV_FILL_REG)
#undef ORV_FILL_REG
}

void dcn20_link_enc_aux_regs_init(dcn10_link_enc_aux_registers* regs, u32 seg2, u32 inst) {
  *regs = {};
// Unlike the DIG list, this one carries the offset in each entry, so no constant name is pasted
// together.
#define ORV_FILL_REG(reg, off) regs->reg = regs::dcn20::aux_reg(seg2, inst, off);
  ORV_DCN20_AUX_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
}

void dcn20_link_encoder_read_state(link_encoder* enc, link_enc_state* s) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  // Fills four members of the caller's record and leaves anything else in it as it was, so a
  // caller that reads more must initialise the record itself.
  REG_GET(DP_DPHY_CNTL, DPHY_FEC_EN, &s->dphy_fec_en);
  REG_GET(DP_DPHY_CNTL, DPHY_FEC_READY_SHADOW, &s->dphy_fec_ready_shadow);
  REG_GET(DP_DPHY_CNTL, DPHY_FEC_ACTIVE_STATUS, &s->dphy_fec_active_status);
  REG_GET(DP_LINK_CNTL, DP_LINK_TRAINING_COMPLETE, &s->dp_link_training_complete);
}

void enc2_fec_set_enable(link_encoder* enc, bool enable) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  DRM_DEBUG_KMS("%s FEC at link encoder inst %d", enable ? "Enabling" : "Disabling", int(enc->id.enum_id));
  // Requests FEC through the enable field only. Whether it is running shows in a separate status
  // field, which enc2_fec_is_active reads.
  REG_UPDATE(DP_DPHY_CNTL, DPHY_FEC_EN, enable ? 1 : 0);
}

void enc2_fec_set_ready(link_encoder* enc, bool ready) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  REG_UPDATE(DP_DPHY_CNTL, DPHY_FEC_READY_SHADOW, ready ? 1 : 0);
}

bool enc2_fec_is_active(link_encoder* enc) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  u32 active = 0;
  REG_GET(DP_DPHY_CNTL, DPHY_FEC_ACTIVE_STATUS, &active);
  return active != 0;
}

bool enc2_is_in_alt_mode(link_encoder* enc) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  // The feature flag and the register number are both tested before the read, so an encoder
  // without USB-C, or with no PHY_USBC_CNTL in its record, reports false without a register
  // access.
  if (!(enc->features.flags & ENCODER_FEATURE_DP_IS_USB_C) || !REG(PHY_USBC_CNTL)) return false;
  // The hardware bit has inverted sense: 0 means alternate mode is on. Starting from 1 makes "not
  // in alternate mode" the initial answer.
  u32 disabled = 1;
  REG_GET(PHY_USBC_CNTL, PHY_DPALT_DISABLE, &disabled);
  return disabled == 0;
}

void enc2_get_max_link_cap(link_encoder* enc, dc_link_settings* link_settings) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  // The DCN 1.0 limits have to be in place first, because the code below only lowers the lane
  // count it finds there.
  dcn10_link_encoder_get_max_link_cap(enc, link_settings);
  // In alternate mode two of the four lanes may carry USB.
  if (enc->funcs->is_in_alt_mode && enc->funcs->is_in_alt_mode(enc)) {
    u32 four_lanes = 0;
    REG_GET(PHY_USBC_CNTL, PHY_DPALT_DP4, &four_lanes);
    // With the four-lane bit clear, a count of 4 becomes 2, while 1 or 2 stays as it is. The link
    // rate is not touched.
    if (!four_lanes && link_settings->lane_count > LANE_COUNT_TWO) link_settings->lane_count = LANE_COUNT_TWO;
  }
}

void enc2_hw_init(link_encoder* enc) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  const dc_bios* bp = CTX ? CTX->dc_bios : nullptr;
  const dcn10_link_enc_aux_registers* aux = enc10->aux_regs;
  if (aux) {
    // A table version of 0 counts as no table, the same as a missing BIOS object. The golden
    // values cover three registers and the defaults two, so in the default case
    // AUX_DPHY_RX_CONTROL1 keeps the value it had.
    if (bp && bp->golden_table_version != 0) {
      dm_write_reg(CTX, aux->AUX_DPHY_RX_CONTROL0, bp->golden_table[0], "enc2_hw_init");
      dm_write_reg(CTX, aux->AUX_DPHY_TX_CONTROL, bp->golden_table[1], "enc2_hw_init");
      dm_write_reg(CTX, aux->AUX_DPHY_RX_CONTROL1, bp->golden_table[2], "enc2_hw_init");
    } else {
      dm_write_reg(CTX, aux->AUX_DPHY_RX_CONTROL0, kAuxPhy1Default, "enc2_hw_init");
      dm_write_reg(CTX, aux->AUX_DPHY_TX_CONTROL, kAuxPhy2Default, "enc2_hw_init");
    }
  }
  REG_UPDATE(TMDS_CTL_BITS, TMDS_CTL0, 1);
  dcn10_aux_initialize(enc10);
}

void enable_tmds_output_with_clock_pattern(link_encoder* enc, u32 clock_source, dc_color_depth color_depth,
                                           signal_type signal, u32 pixel_clock) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  // The DCN 1.0 enable runs first and the clock pattern is written after it, so the pattern set
  // here is the last one written.
  dcn10_link_encoder_enable_tmds_output(enc, clock_source, color_depth, signal, pixel_clock);
  REG_UPDATE(DIG_CLOCK_PATTERN, DIG_CLOCK_PATTERN, kTmdsClockPattern);
}

bool update_cfg_data(dcn20_link_encoder*, const dc_link_settings* link_settings, dcn20_phy_cfg* cfg) {
  cfg->trailing_flag = 0;
  u32 lanes = link_settings->lane_count;
  // The count is used as an index bound for lane_en, so it is capped before the loop. A count of 2
  // sets lane_en[0] and lane_en[1].
  if (lanes > LANE_COUNT_DP_MAX_LANES) lanes = LANE_COUNT_DP_MAX_LANES;
  for (u32 i = 0; i < lanes; ++i) cfg->lane_en[i] = 1;
  switch (link_settings->link_rate) {
    case LINK_RATE_LOW: fill_params(&cfg->params, kRbr); return true;
    case LINK_RATE_HIGH: fill_params(&cfg->params, kHbr); return true;
    case LINK_RATE_HIGH2: fill_params(&cfg->params, kHbr2); return true;
    case LINK_RATE_HIGH3: fill_params(&cfg->params, kHbr3); return true;
    // Reached after the lane flags and trailing_flag were written, so on false the configuration
    // is partly updated: params still holds what it had before the call.
    default:
      DRM_ERROR("%s: No supported link rate found %X!\n", "update_cfg_data", u32(link_settings->link_rate));
      return false;
  }
}

void dcn20_link_encoder_enable_dp_output(link_encoder* enc, const dc_link_settings* link_settings, u32 clock_source) {
  dcn10_link_encoder* enc10 = TO_DCN10_LINK_ENC(enc);
  // The debug option picks the path. Without it, or when the context or its dc pointer is null,
  // the BIOS command table route of DCN 1.0 does the whole job.
  const bool bypass_bios = CTX && CTX->dc && CTX->dc->debug.skip_vbios_dp_enable;
  if (!bypass_bios) {
    dcn10_link_encoder_enable_dp_output(enc, link_settings, clock_source);
    return;
  }
  dcn20_link_encoder* enc20 = TO_DCN20_LINK_ENC(enc);
  // The rate is checked before the encoder is configured, so an unsupported rate leaves the
  // encoder registers alone. The function returns nothing, so the caller sees no failure beyond
  // the logged error. The cast to the DCN 2.0 type holds because phy_cfg exists only in objects
  // built as dcn20_link_encoder.
  if (!update_cfg_data(enc20, link_settings, &enc20->phy_cfg)) return;
  enc1_configure_encoder(enc10, link_settings);
  dcn10_link_encoder_setup(enc, SIGNAL_TYPE_DISPLAY_PORT);
}

namespace {

// Designated initialisers must follow the declaration order of link_encoder_funcs, and a member
// not named here is null. LVDS output is explicitly null, so callers have to test that entry
// before using it.
constexpr link_encoder_funcs dcn20_link_enc_funcs = {
    .read_state = dcn20_link_encoder_read_state,
    .validate_output_with_stream = dcn10_link_encoder_validate_output_with_stream,
    .hw_init = enc2_hw_init,
    .setup = dcn10_link_encoder_setup,
    .enable_tmds_output = enable_tmds_output_with_clock_pattern,
    .enable_dp_output = dcn20_link_encoder_enable_dp_output,
    .enable_dp_mst_output = dcn10_link_encoder_enable_dp_mst_output,
    .enable_lvds_output = nullptr,
    .disable_output = dcn10_link_encoder_disable_output,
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
    .get_dig_mode = dcn10_link_encoder_get_dig_mode,
};

}  // namespace

void dcn20_link_encoder_construct(dcn20_link_encoder* enc20, const encoder_init_data* init_data,
                                  const encoder_feature_support* enc_features,
                                  const dcn10_link_enc_registers* link_regs,
                                  const dcn10_link_enc_aux_registers* aux_regs,
                                  const dcn10_link_enc_hpd_registers* hpd_regs, const dcn10_enc_shift* link_shift,
                                  const dcn10_enc_mask* link_mask) {
  dcn10_link_encoder* enc10 = &enc20->enc10;
  dcn10_link_encoder_fill(enc10, &dcn20_link_enc_funcs, init_data, enc_features, link_regs, aux_regs, hpd_regs,
                          link_shift, link_mask);
  // The check reads a member of the base object, so it comes after the fill. It only warns:
  // construction goes on with an unknown engine.
  WARN_ON_ONCE(enc10->base.preferred_engine == ENGINE_ID_UNKNOWN);
  dcn10_link_encoder_query_caps(enc10, "dcn20_link_encoder_construct");
}

}  // namespace orv
