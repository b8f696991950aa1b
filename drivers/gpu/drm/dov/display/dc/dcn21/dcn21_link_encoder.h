// DCN 2.1 link encoder: the DCN 2.0 encoder whose DisplayPort enable and
// disable first take the PHY from (and give it back to) the USB Type-C logic
// on USB Type-C capable ports, with the DCN 1.0 TMDS enable, no DIG-mode
// query and a PHY configuration record of its own per link rate.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_link_encoder.h"

namespace orv {

// The link register record of DCN 2.1: the DCN 2.0 roles, then the PHY
// control register of the transmitter.
struct dcn21_link_enc_registers {
  dcn10_link_enc_registers base;
  u32 PHY_CNTL;
};
struct dcn21_enc_shift {
  dcn10_enc_shift base;
  u8 PHY_CNTL_RELEASE;
  u8 PHY_CNTL_ENABLE;
  u8 PHY_CNTL_STATUS;
};
struct dcn21_enc_mask {
  dcn10_enc_mask base;
  u32 PHY_CNTL_RELEASE;
  u32 PHY_CNTL_ENABLE;
  u32 PHY_CNTL_STATUS;
};

// The PHY settings of one DP link rate, filled when the debug option
// `dp_phy_cfg_enable` bypasses the video BIOS; nothing here programs them.
struct dcn21_phy_cfg {
  u8 flags[5];
  u32 settings_a[6];    // settings 1 to 6
  u8 bytes[8];
  u32 settings_b[10];   // settings 7 to 16
  u32 settings_c[5];    // settings 17 to 21
  u8 final_byte;
};

struct dcn21_link_encoder {
  dcn20_link_encoder enc20;
  dcn21_phy_cfg phy_cfg;
  const dcn21_link_enc_registers* regs21;
  const dcn21_enc_shift* shift21;
  const dcn21_enc_mask* mask21;
};

inline dcn21_link_encoder* TO_DCN21_LINK_ENC(link_encoder* enc) { return reinterpret_cast<dcn21_link_encoder*>(enc); }
static_assert(__builtin_offsetof(dcn21_link_encoder, enc20) == 0);

// Register records of transmitter `inst` (the DCN 2.0 roles and the PHY
// control register) and the shared shift and mask records.
void dcn21_link_enc_regs_init(dcn21_link_enc_registers* regs, u32 seg2, u32 inst);
void dcn21_enc_shift_mask_init(dcn21_enc_shift* shift, dcn21_enc_mask* mask);

// Fills the (zeroed) encoder: the DCN 2.1 table, the ids, the feature record
// refined by the video BIOS, the records and the preferred DIG engine.  May
// sleep (asks the BIOS parser).
void dcn21_link_encoder_construct(dcn21_link_encoder* enc21, const encoder_init_data* init_data,
                                  const encoder_feature_support* enc_features,
                                  const dcn21_link_enc_registers* link_regs,
                                  const dcn10_link_enc_aux_registers* aux_regs,
                                  const dcn10_link_enc_hpd_registers* hpd_regs, const dcn21_enc_shift* link_shift,
                                  const dcn21_enc_mask* link_mask);

// Takes the PHY from the USB Type-C logic (USB-C ports only) and enables it;
// false when the hardware refuses.  May sleep (waits 40 us).
[[nodiscard]] bool dcn21_link_encoder_acquire_phy(link_encoder* enc);
void dcn21_link_encoder_enable_dp_output(link_encoder* enc, const dc_link_settings* link_settings, u32 clock_source);
void dcn21_link_encoder_enable_dp_mst_output(link_encoder* enc, const dc_link_settings* link_settings,
                                             u32 clock_source);
void dcn21_link_encoder_disable_output(link_encoder* enc, signal_type signal);

// Fills the PHY configuration for the link rate; false (logged) for a rate
// without settings, leaving the record's settings untouched.
bool dcn21_update_cfg_data(const dc_link_settings* link_settings, dcn21_phy_cfg* cfg);

}  // namespace orv
