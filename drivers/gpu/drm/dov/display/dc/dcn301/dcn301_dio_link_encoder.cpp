// DCN 3.01 link encoder: construct and the operations table.
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_dio_link_encoder.h"

#include "include/kernel/printk.h"

namespace orv {

// Builds a link encoder from existing parts: the table mixes DCN 1.0, 2.0 and 3.0 operations, and
// the construct binds it to one encoder object. The construct runs in a fixed order: fill the
// object, check the engine that came out of the fill, then query the capabilities. LVDS output has
// an empty slot, so a caller must test that slot before using it.
constexpr link_encoder_funcs dcn301_link_enc_funcs = {
    .read_state = dcn20_link_encoder_read_state,
    .validate_output_with_stream = dcn10_link_encoder_validate_output_with_stream,
    .hw_init = enc3_hw_init,
    .setup = dcn10_link_encoder_setup,
    .enable_tmds_output = dcn10_link_encoder_enable_tmds_output,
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

void dcn301_link_encoder_construct(dcn20_link_encoder* enc20, const encoder_init_data* init_data,
                                   const encoder_feature_support* enc_features,
                                   const dcn10_link_enc_registers* link_regs,
                                   const dcn10_link_enc_aux_registers* aux_regs,
                                   const dcn10_link_enc_hpd_registers* hpd_regs, const dcn10_enc_shift* link_shift,
                                   const dcn10_enc_mask* link_mask) {
  dcn10_link_encoder* enc10 = &enc20->enc10;
  // Has to come first: the check below reads preferred_engine from the object, and the capability
  // query works on the same object. The work is done on the DCN 1.0 part embedded in enc20.
  dcn10_link_encoder_fill(enc10, &dcn301_link_enc_funcs, init_data, enc_features, link_regs, aux_regs, hpd_regs,
                          link_shift, link_mask);
  // UNIPHY A to F drive DIG engines 0 to 5 and UNIPHY G engine 6; any other
  // transmitter has none, and each such encoder says so.
  WARN_ON(enc10->base.preferred_engine == ENGINE_ID_UNKNOWN);
  // Runs even after the warning above, which reports the unknown engine but doesn't stop the
  // construct. The string passes this function's name to the shared helper.
  dcn10_link_encoder_query_caps(enc10, "dcn301_link_encoder_construct");
}

}  // namespace orv
