// DCN 3.0 link encoder: the DCN 2.0 encoder with its own construct (the
// encoder's capabilities from the video BIOS), hardware init (fixed AUX PHY
// values) and the DCN 1.0 stream validation and TMDS enable.  Registers:
// the DCN 2.0 DIG, AUX and hot-plug layout (zeduve_regs_dcn20_enc.h).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_link_encoder.h"

namespace orv {

// Fills the object (the pool allocates it zeroed).  A transmitter without
// a DIG engine warns at every construct.  May sleep (asks the BIOS parser).
void dcn30_link_encoder_construct(dcn20_link_encoder* enc20, const encoder_init_data* init_data,
                                  const encoder_feature_support* enc_features,
                                  const dcn10_link_enc_registers* link_regs,
                                  const dcn10_link_enc_aux_registers* aux_regs,
                                  const dcn10_link_enc_hpd_registers* hpd_regs, const dcn10_enc_shift* link_shift,
                                  const dcn10_enc_mask* link_mask);

bool dcn30_link_encoder_validate_output_with_stream(link_encoder* enc, const dc_stream_state* stream);
void enc3_hw_init(link_encoder* enc);

}  // namespace orv
