// DCN 3.1 link encoder: the DCN 3.0 encoder with its own construct (DIG
// engines for transmitters 0 to 5 only), a minimal construct for encoders
// made per engine without connector data, a hardware init without the AUX
// PHY values, output enables that leave a transmitter with a programmable
// encoder mapping alone, the USB-C alternate-mode query through one of two
// PHY control registers, and the encoder-type selection of a transmitter.
// Registers: the DCN 2.0 DIG, AUX and hot-plug layout with the DCN 3.1
// link registers (zeduve_regs_dcn31_dio_enc.h).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dio_link_encoder.h"

namespace orv {

// Register records of transmitter `inst` (the DCN 2.0 ones and the DCN 3.1
// link registers) and the encoders' shift and mask records with the DCN 3.1
// link fields.
void dcn31_link_enc_regs_init(dcn10_link_enc_registers* regs, u32 seg2, u32 inst);
void dcn31_enc_shift_mask_init(dcn10_enc_shift* shift, dcn10_enc_mask* mask);

// Fills the object (the pool allocates it zeroed).  A transmitter past 5
// warns at every construct.  May sleep (asks the BIOS parser).
void dcn31_link_encoder_construct(dcn20_link_encoder* enc20, const encoder_init_data* init_data,
                                  const encoder_feature_support* enc_features,
                                  const dcn10_link_enc_registers* link_regs,
                                  const dcn10_link_enc_aux_registers* aux_regs,
                                  const dcn10_link_enc_hpd_registers* hpd_regs, const dcn10_enc_shift* link_shift,
                                  const dcn10_enc_mask* link_mask);
// An encoder of one DIG engine without a connector: DisplayPort signals
// only, no transmitter, no AUX or hot-plug records.
void dcn31_link_encoder_construct_minimal(dcn20_link_encoder* enc20, dc_context* ctx,
                                          const encoder_feature_support* enc_features,
                                          const dcn10_link_enc_registers* link_regs, engine_id eng_id);

void enc31_hw_init(link_encoder* enc);
void dcn31_link_encoder_enable_dp_output(link_encoder* enc, const dc_link_settings* link_settings, u32 clock_source);
void dcn31_link_encoder_enable_dp_mst_output(link_encoder* enc, const dc_link_settings* link_settings,
                                             u32 clock_source);
void dcn31_link_encoder_disable_output(link_encoder* enc, signal_type signal);
bool dcn31_link_encoder_is_in_alt_mode(link_encoder* enc);
void dcn31_link_encoder_get_max_link_cap(link_encoder* enc, dc_link_settings* link_settings);
void dcn31_link_encoder_set_encoder_type(link_encoder* enc, u32 encoder_type, u32 inst);

}  // namespace orv
