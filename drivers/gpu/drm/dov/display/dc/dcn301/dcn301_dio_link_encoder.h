// DCN 3.01 link encoder: the DCN 3.0 encoder with the DCN 1.0 stream
// validation in its table directly and its own construct messages.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dio_link_encoder.h"

namespace orv {

extern const link_encoder_funcs dcn301_link_enc_funcs;

// Fills the object (the pool allocates it zeroed).  A transmitter without
// a DIG engine warns at every construct.  May sleep (asks the BIOS parser).
void dcn301_link_encoder_construct(dcn20_link_encoder* enc20, const encoder_init_data* init_data,
                                   const encoder_feature_support* enc_features,
                                   const dcn10_link_enc_registers* link_regs,
                                   const dcn10_link_enc_aux_registers* aux_regs,
                                   const dcn10_link_enc_hpd_registers* hpd_regs, const dcn10_enc_shift* link_shift,
                                   const dcn10_enc_mask* link_mask);

}  // namespace orv
