// DCE link encoder (DIG back end and PHY of one transmitter, DCE 6.0 to
// 12.1): the shared `link_encoder` followed by pointers to its instance's
// constant link, AUX and HPD register records; the DCE 8.0-12.1 and DCE 6.x
// constructs and operations; and the creators the DCE pools install in
// their `link_enc_create` slot.
//
// The register fields are fixed positions of the DCE hardware
// (zeduve_regs_dce_link_enc.h); the encoder uses no shift and mask records.
// A register whose address is 0 does not exist on the generation and is
// left alone.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"

namespace orv {

// Register numbers of one link-encoder set, in this order (0 = absent).
struct dce110_link_enc_registers {
  // Display microcontroller registers the link encoder never touches.
  u32 MASTER_COMM_DATA_REG1;
  u32 MASTER_COMM_DATA_REG2;
  u32 MASTER_COMM_DATA_REG3;
  u32 MASTER_COMM_CMD_REG;
  u32 MASTER_COMM_CNTL_REG;
  u32 DMCU_RAM_ACCESS_CTRL;
  u32 DCI_MEM_PWR_STATUS;
  u32 DMU_MEM_PWR_CNTL;
  u32 DMCU_IRAM_RD_CTRL;
  u32 DMCU_IRAM_RD_DATA;
  u32 DMCU_INTERRUPT_TO_UC_EN_MASK;
  // The DIG back end and the DP link side.
  u32 DIG_BE_CNTL;
  u32 DIG_BE_EN_CNTL;
  u32 DP_CONFIG;
  u32 DP_DPHY_CNTL;
  u32 DP_DPHY_INTERNAL_CTRL;
  u32 DP_DPHY_PRBS_CNTL;
  u32 DP_DPHY_SCRAM_CNTL;   // absent on DCE 6.x
  u32 DP_DPHY_SYM0;
  u32 DP_DPHY_SYM1;
  u32 DP_DPHY_SYM2;
  u32 DP_DPHY_TRAINING_PATTERN_SEL;
  u32 DP_LINK_CNTL;
  u32 DP_LINK_FRAMING_CNTL;
  u32 DP_MSE_SAT0;
  u32 DP_MSE_SAT1;
  u32 DP_MSE_SAT2;
  u32 DP_MSE_SAT_UPDATE;
  u32 DP_SEC_CNTL;          // not used by the encoder
  u32 DP_VID_STREAM_CNTL;
  u32 DP_DPHY_FAST_TRAINING;
  u32 DP_DPHY_BS_SR_SWAP_CNTL;        // absent on DCE 8.x and 6.x
  u32 DP_DPHY_HBR2_PATTERN_CONTROL;   // absent before DCE 11.0
  u32 DP_SEC_CNTL1;
};
static_assert(sizeof(dce110_link_enc_registers) == 34 * sizeof(u32));

// One AUX channel: its control, receive PHY control 0 and receive PHY
// control 1 (the last is not used by the encoder).
struct dce110_link_enc_aux_registers {
  u32 AUX_CONTROL;
  u32 AUX_DPHY_RX_CONTROL0;
  u32 AUX_DPHY_RX_CONTROL1;
};

// One hot-plug line.
struct dce110_link_enc_hpd_registers {
  u32 DC_HPD_CONTROL;
};

struct dce110_link_encoder {
  link_encoder base;
  const dce110_link_enc_registers* link_regs;
  const dce110_link_enc_aux_registers* aux_regs;   // none: the AUX set-up is skipped
  const dce110_link_enc_hpd_registers* hpd_regs;   // none: the HPD reads are skipped
};
static_assert(__builtin_offsetof(dce110_link_encoder, base) == 0);

inline dce110_link_encoder* TO_DCE110_LINK_ENC(link_encoder* enc) {
  return reinterpret_cast<dce110_link_encoder*>(enc);
}

// The signals a DCE encoder drives (all but analogue RGB).
inline constexpr u32 DCE_LINK_ENC_OUTPUT_SIGNALS = 0xEF;

// --- constructs (the caller allocates the object zeroed) -------------------------------------------

// Fill the object: the generation's table, the ids of the init data, the
// feature record refined by the BIOS capability word, the register records
// and the preferred engine of the transmitter.  May sleep (asks the BIOS
// parser).  No result.
void dce110_link_encoder_construct(dce110_link_encoder* enc110, const encoder_init_data* init_data,
                                   const encoder_feature_support* enc_features,
                                   const dce110_link_enc_registers* link_regs,
                                   const dce110_link_enc_aux_registers* aux_regs,
                                   const dce110_link_enc_hpd_registers* hpd_regs);
void dce60_link_encoder_construct(dce110_link_encoder* enc110, const encoder_init_data* init_data,
                                  const encoder_feature_support* enc_features,
                                  const dce110_link_enc_registers* link_regs,
                                  const dce110_link_enc_aux_registers* aux_regs,
                                  const dce110_link_enc_hpd_registers* hpd_regs);

// --- operations (slots of the DCE tables) ----------------------------------------------------------

bool dce110_link_encoder_validate_output_with_stream(link_encoder* enc, const dc_stream_state* stream);
void dce110_link_encoder_hw_init(link_encoder* enc);
void dce110_link_encoder_setup(link_encoder* enc, signal_type signal);
void dce110_link_encoder_enable_tmds_output(link_encoder* enc, u32 clock_source, dc_color_depth color_depth,
                                            signal_type signal, u32 pixel_clock);
void dce110_link_encoder_enable_dp_output(link_encoder* enc, const dc_link_settings* link_settings,
                                          u32 clock_source);
void dce110_link_encoder_enable_dp_mst_output(link_encoder* enc, const dc_link_settings* link_settings,
                                              u32 clock_source);
void dce60_link_encoder_enable_dp_output(link_encoder* enc, const dc_link_settings* link_settings,
                                         u32 clock_source);
void dce60_link_encoder_enable_dp_mst_output(link_encoder* enc, const dc_link_settings* link_settings,
                                             u32 clock_source);
void dce110_link_encoder_enable_lvds_output(link_encoder* enc, u32 clock_source, u32 pixel_clock);
void dce110_link_encoder_disable_output(link_encoder* enc, signal_type signal);
void dce110_link_encoder_dp_set_lane_settings(link_encoder* enc, const link_training_settings* link_settings);
void dce110_link_encoder_dp_set_phy_pattern(link_encoder* enc, const encoder_set_dp_phy_pattern_param* param);
void dce60_link_encoder_dp_set_phy_pattern(link_encoder* enc, const encoder_set_dp_phy_pattern_param* param);
void dce110_link_encoder_update_mst_stream_allocation_table(link_encoder* enc,
                                                            const link_mst_stream_allocation_table* table);
void dce110_link_encoder_psr_program_dp_dphy_fast_training(link_encoder* enc, bool exit_link_training_required);
void dce110_link_encoder_psr_program_secondary_packet(link_encoder* enc,
                                                      unsigned int sdp_transmit_line_num_deadline);
void dce110_link_encoder_connect_dig_be_to_fe(link_encoder* enc, engine_id engine, bool connect);
void dce110_link_encoder_enable_hpd(link_encoder* enc);
void dce110_link_encoder_disable_hpd(link_encoder* enc);
bool dce110_link_encoder_is_dig_enabled(link_encoder* enc);
engine_id dce110_link_encoder_get_dig_frontend(link_encoder* enc);
void dce110_link_encoder_destroy(link_encoder** enc);
void dce110_link_encoder_get_max_link_cap(link_encoder* enc, dc_link_settings* link_settings);

// --- register records and creators of the pools ------------------------------------------------

// The constant records of a generation: link-encoder set 0 to 6, AUX
// channel 0 to 5, HPD line 0 to 5.  None for an index past the records.
const dce110_link_enc_registers* dce_link_enc_regs(dce_version version, u32 set);
const dce110_link_enc_aux_registers* dce_link_enc_aux_regs(u32 channel);
const dce110_link_enc_hpd_registers* dce_link_enc_hpd_regs(dce_version version, u32 line);
// The generation's link-encoder feature record.
const encoder_feature_support* dce_link_enc_features(dce_version version);

// Allocates a zeroed encoder and constructs it for the generation: the
// register set of the init data's transmitter (0 to 5 and 9; another gets
// set 0 after a one-time warning), the AUX record of its channel and the
// HPD record of its hot-plug line, the generation's features; the DCE 6
// construct on DCE 6.x.  None when memory is short.  May sleep.
link_encoder* dce_link_encoder_create(const encoder_init_data* init_data, dce_version version);

// The `link_enc_create` slots of the DCE pools (resource_funcs slot 3).
link_encoder* dce120_link_encoder_create(const encoder_init_data* init_data);
link_encoder* dce112_link_encoder_create(const encoder_init_data* init_data);
link_encoder* dce110_link_encoder_create(const encoder_init_data* init_data);
link_encoder* dce100_link_encoder_create(const encoder_init_data* init_data);
link_encoder* dce80_link_encoder_create(const encoder_init_data* init_data);
link_encoder* dce60_link_encoder_create(const encoder_init_data* init_data);

// What the DCE pools read of a link encoder (the `link_enc_object_id`,
// `link_enc_preferred_engine` and `link_enc_transmitter` slots of the
// Display Core's layer table): the encoder's object id as the packed word
// of the BIOS records, its preferred engine and its transmitter.  Any
// generation's encoder; none gives 0, no engine and the unknown
// transmitter (as u32, past every PHY clock source).
u32 dce_link_enc_object_id(const link_encoder* enc);
engine_id dce_link_enc_preferred_engine(const link_encoder* enc);
u32 dce_link_enc_transmitter(const link_encoder* enc);

}  // namespace orv
