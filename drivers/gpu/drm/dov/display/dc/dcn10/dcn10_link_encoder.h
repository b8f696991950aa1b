// DCN 1.0 link encoder (DIG back end and PHY of one transmitter): the
// `link_encoder` followed by its PHY, AUX and HPD register records and the
// encoders' shift and mask records, the construct and the DCN 1.0
// operations, which DCN 2.0 reuses.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn31_dio_enc.h"

namespace orv {

// The link side of a DIG block; the DP secondary-stream and video-stream
// control registers are the block's own, shared with the stream side.
#define ORV_DCN_LE_REG_NAMES(X)                                                                       \
  X(DIG_BE_CNTL) X(DIG_BE_EN_CNTL) X(DIG_CLOCK_PATTERN) X(DP_CONFIG) X(DP_DPHY_CNTL)                  \
  X(DP_DPHY_INTERNAL_CTRL) X(DP_DPHY_PRBS_CNTL) X(DP_DPHY_SCRAM_CNTL) X(DP_DPHY_SYM0) X(DP_DPHY_SYM1) \
  X(DP_DPHY_SYM2) X(DP_DPHY_TRAINING_PATTERN_SEL) X(DP_LINK_CNTL) X(DP_LINK_FRAMING_CNTL)             \
  X(DP_MSE_SAT0) X(DP_MSE_SAT1) X(DP_MSE_SAT2) X(DP_MSE_SAT_UPDATE) X(DP_SEC_CNTL)                    \
  X(DP_VID_STREAM_CNTL) X(DP_DPHY_FAST_TRAINING) X(DP_DPHY_BS_SR_SWAP_CNTL)                          \
  X(DP_DPHY_HBR2_PATTERN_CONTROL) X(DP_SEC_CNTL1) X(TMDS_CTL_BITS) X(PHY_USBC_CNTL)

// The DCN 3.1 link registers follow (zeduve_regs_dcn31_dio_enc.h); earlier
// records leave them 0.
struct dcn10_link_enc_registers {
  ORV_DCN_LE_REG_NAMES(ORV_DCN_DECL_REG_NAME)
  ORV_DCN31_LE_REGS(ORV_DCN_DECL_REG)
};
struct dcn10_link_enc_aux_registers {
  ORV_DCN20_AUX_REGS(ORV_DCN_DECL_REG)
};
struct dcn10_link_enc_hpd_registers {
  u32 DC_HPD_CONTROL;
};

struct dcn10_link_encoder {
  link_encoder base;
  const dcn10_link_enc_registers* link_regs;
  const dcn10_link_enc_aux_registers* aux_regs;
  const dcn10_link_enc_hpd_registers* hpd_regs;
  const dcn10_enc_shift* link_shift;
  const dcn10_enc_mask* link_mask;
};

inline dcn10_link_encoder* TO_DCN10_LINK_ENC(link_encoder* enc) { return reinterpret_cast<dcn10_link_encoder*>(enc); }
static_assert(__builtin_offsetof(dcn10_link_encoder, base) == 0);

// The signals every DCN encoder drives (all but analogue RGB).
inline constexpr u32 DCN_LINK_ENC_OUTPUT_SIGNALS =
    SIGNAL_TYPE_DVI_SINGLE_LINK | SIGNAL_TYPE_DVI_DUAL_LINK | SIGNAL_TYPE_HDMI_TYPE_A | SIGNAL_TYPE_LVDS |
    SIGNAL_TYPE_DISPLAY_PORT | SIGNAL_TYPE_DISPLAY_PORT_MST | SIGNAL_TYPE_EDP;
static_assert(DCN_LINK_ENC_OUTPUT_SIGNALS == 0xEF);

// Register records of transmitter `inst`, AUX channel `inst` and HPD line
// `inst`; the roles the generation lacks stay 0.
void dcn10_link_enc_regs_init(dcn10_link_enc_registers* regs, u32 seg2, u32 inst);
void dcn10_link_enc_aux_regs_init(dcn10_link_enc_aux_registers* regs, u32 seg2, u32 inst);
void dcn10_link_enc_hpd_regs_init(dcn10_link_enc_hpd_registers* regs, u32 seg2, u32 inst);

// Fills the object (the pool allocates it zeroed): the DCN 1.0 table, the
// ids, the feature record refined by the BIOS capability word, the records
// and the preferred engine.  May sleep (asks the BIOS parser).
void dcn10_link_encoder_construct(dcn10_link_encoder* enc10, const encoder_init_data* init_data,
                                  const encoder_feature_support* enc_features,
                                  const dcn10_link_enc_registers* link_regs,
                                  const dcn10_link_enc_aux_registers* aux_regs,
                                  const dcn10_link_enc_hpd_registers* hpd_regs, const dcn10_enc_shift* link_shift,
                                  const dcn10_enc_mask* link_mask);

// Construct steps shared with later generations: the common fields, and
// the capability query whose warning names `caller`.  The preferred engine
// of a transmitter, or ENGINE_ID_UNKNOWN (the caller warns).
void dcn10_link_encoder_fill(dcn10_link_encoder* enc10, const link_encoder_funcs* funcs,
                             const encoder_init_data* init_data, const encoder_feature_support* enc_features,
                             const dcn10_link_enc_registers* link_regs, const dcn10_link_enc_aux_registers* aux_regs,
                             const dcn10_link_enc_hpd_registers* hpd_regs, const dcn10_enc_shift* link_shift,
                             const dcn10_enc_mask* link_mask);
engine_id dcn10_link_encoder_engine_of(transmitter t);
void dcn10_link_encoder_query_caps(dcn10_link_encoder* enc10, const char* caller);

bool dcn10_link_encoder_validate_output_with_stream(link_encoder* enc, const dc_stream_state* stream);
void dcn10_link_encoder_hw_init(link_encoder* enc);
void dcn10_link_encoder_setup(link_encoder* enc, signal_type signal);
void dcn10_link_encoder_enable_tmds_output(link_encoder* enc, u32 clock_source, dc_color_depth color_depth,
                                           signal_type signal, u32 pixel_clock);
void dcn10_link_encoder_enable_dp_output(link_encoder* enc, const dc_link_settings* link_settings, u32 clock_source);
void dcn10_link_encoder_enable_dp_mst_output(link_encoder* enc, const dc_link_settings* link_settings,
                                             u32 clock_source);
void dcn10_link_encoder_disable_output(link_encoder* enc, signal_type signal);
void dcn10_link_encoder_dp_set_lane_settings(link_encoder* enc, const link_training_settings* link_settings);
void dcn10_link_encoder_dp_set_phy_pattern(link_encoder* enc, const encoder_set_dp_phy_pattern_param* param);
void dcn10_link_encoder_update_mst_stream_allocation_table(link_encoder* enc,
                                                           const link_mst_stream_allocation_table* table);
void dcn10_link_encoder_psr_program_dp_dphy_fast_training(link_encoder* enc, bool exit_link_training_required);
void dcn10_link_encoder_psr_program_secondary_packet(link_encoder* enc, unsigned int sdp_transmit_line_num_deadline);
void dcn10_link_encoder_connect_dig_be_to_fe(link_encoder* enc, engine_id engine, bool connect);
void dcn10_link_encoder_enable_hpd(link_encoder* enc);
void dcn10_link_encoder_disable_hpd(link_encoder* enc);
bool dcn10_link_encoder_is_dig_enabled(link_encoder* enc);
engine_id dcn10_link_encoder_get_dig_frontend(link_encoder* enc);
void dcn10_link_encoder_destroy(link_encoder** enc);
void dcn10_link_encoder_get_max_link_cap(link_encoder* enc, dc_link_settings* link_settings);
signal_type dcn10_link_encoder_get_dig_mode(link_encoder* enc);

// Steps DCN 2.0 reuses: the lane count and scrambler of a DP link, and the
// AUX channel's HPD routing.
void enc1_configure_encoder(dcn10_link_encoder* enc10, const dc_link_settings* link_settings);
void dcn10_aux_initialize(dcn10_link_encoder* enc10);

}  // namespace orv
