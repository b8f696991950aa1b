// DCN 2.0 link encoder: the DCN 1.0 encoder with FEC control, a read-back,
// USB-C alternate-mode awareness, an AUX PHY set-up from the video BIOS
// golden values and a DP enable that can bypass the BIOS command table and
// record a PHY configuration per link rate instead.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_link_encoder.h"

namespace orv {

// The PHY settings of one link rate (what they mean to the PHY is its own
// business; nothing here programs them).  Cleared before each fill.
struct dcn20_phy_cfg_params {
  u32 f1, f2, f3, f4, f5, f6;
  u8 zero0;
  u8 f7, f8;
  u8 zero1;
  u8 f9, f10;
  u32 f11, f12, f13, f14, f15, f16, f17, f18;
  u8 f19;
};

struct dcn20_phy_cfg {
  u8 reserved[2];
  u8 lane_en[4];                  // lanes 0 to 3
  dcn20_phy_cfg_params params;
  u8 trailing_flag;
};

struct dcn20_link_encoder {
  dcn10_link_encoder enc10;
  dcn20_phy_cfg phy_cfg;
};

inline dcn20_link_encoder* TO_DCN20_LINK_ENC(link_encoder* enc) { return reinterpret_cast<dcn20_link_encoder*>(enc); }
static_assert(__builtin_offsetof(dcn20_link_encoder, enc10) == 0);

void dcn20_link_enc_regs_init(dcn10_link_enc_registers* regs, u32 seg2, u32 inst);
void dcn20_link_enc_aux_regs_init(dcn10_link_enc_aux_registers* regs, u32 seg2, u32 inst);

// As the DCN 1.0 construct, with the DCN 2.0 table.  May sleep.
void dcn20_link_encoder_construct(dcn20_link_encoder* enc20, const encoder_init_data* init_data,
                                  const encoder_feature_support* enc_features,
                                  const dcn10_link_enc_registers* link_regs,
                                  const dcn10_link_enc_aux_registers* aux_regs,
                                  const dcn10_link_enc_hpd_registers* hpd_regs, const dcn10_enc_shift* link_shift,
                                  const dcn10_enc_mask* link_mask);

void dcn20_link_encoder_read_state(link_encoder* enc, link_enc_state* s);
void enc2_hw_init(link_encoder* enc);
void enable_tmds_output_with_clock_pattern(link_encoder* enc, u32 clock_source, dc_color_depth color_depth,
                                           signal_type signal, u32 pixel_clock);
void dcn20_link_encoder_enable_dp_output(link_encoder* enc, const dc_link_settings* link_settings, u32 clock_source);
void enc2_fec_set_enable(link_encoder* enc, bool enable);
void enc2_fec_set_ready(link_encoder* enc, bool ready);
bool enc2_fec_is_active(link_encoder* enc);
bool enc2_is_in_alt_mode(link_encoder* enc);
void enc2_get_max_link_cap(link_encoder* enc, dc_link_settings* link_settings);

// Fills the PHY configuration for the link settings; false (logged) for a
// link rate without settings.
bool update_cfg_data(dcn20_link_encoder* enc20, const dc_link_settings* link_settings, dcn20_phy_cfg* cfg);

}  // namespace orv
