// The table of Display Core layers the core object reaches indirectly (see
// dc/inc/dc_layers.h).  Each slot is filled here once its layer is in the
// tree; until then it stays empty and the core takes the path its caller
// documents for a missing capability.
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"

#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_irq.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_hwss.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_enc_cfg.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_psr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"
#include "drivers/gpu/drm/dov/display/dc/virtual/virtual_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/virtual/virtual_stream_encoder.h"

namespace orv {

namespace {

dc_link* create_link(dc* dc, dc_context* ctx, u32 connector_index, u32 link_index) {
  const link_init_data init = {.dc = dc, .ctx = ctx, .connector_index = connector_index, .link_index = link_index};
  return link_create(&init);
}

// Generic reads of the shared block objects: each goes through the block's
// own operation table and answers "nothing" when the block lacks the slot.
bool link_enc_is_dig_enabled(link_encoder* enc) {
  return enc && enc->funcs && enc->funcs->is_dig_enabled && enc->funcs->is_dig_enabled(enc);
}
engine_id link_enc_get_dig_frontend(link_encoder* enc) {
  return enc && enc->funcs && enc->funcs->get_dig_frontend ? enc->funcs->get_dig_frontend(enc) : ENGINE_ID_UNKNOWN;
}
bool link_enc_validate_output_with_stream(link_encoder* enc, const dc_stream_state* stream) {
  return enc && enc->funcs && enc->funcs->validate_output_with_stream &&
         enc->funcs->validate_output_with_stream(enc, stream);
}
engine_id stream_enc_id(const stream_encoder* enc) { return enc ? enc->id : ENGINE_ID_UNKNOWN; }
u32 stream_enc_dig_source_otg(stream_encoder* enc) {
  return enc && enc->funcs && enc->funcs->dig_source_otg ? enc->funcs->dig_source_otg(enc) : 0;
}
bool stream_enc_dp_get_pixel_format(stream_encoder* enc, dc_pixel_encoding* encoding, dc_color_depth* depth) {
  return enc && enc->funcs && enc->funcs->dp_get_pixel_format && enc->funcs->dp_get_pixel_format(enc, encoding, depth);
}
bool clock_source_get_pixel_clk_100hz(clock_source* src, u32 tg_inst, u32* pix_clk_100hz) {
  return src && src->funcs && src->funcs->get_pixel_clk_frequency_100hz &&
         src->funcs->get_pixel_clk_frequency_100hz(src, tg_inst, pix_clk_100hz);
}
bool audio_endpoint_valid(audio* a) { return a && a->funcs && a->funcs->endpoint_valid && a->funcs->endpoint_valid(a); }
void audio_destroy(audio** a) {
  if (a && *a && (*a)->funcs && (*a)->funcs->destroy) (*a)->funcs->destroy(a);
}
u32 audio_inst(const audio* a) { return a ? a->inst : 0; }
bool submit_i2c_on_ddc_service(resource_pool* pool, ddc_service* ddc, i2c_command* cmd) {
  return ddc && ddc->ddc_pin && dce_i2c_submit_command(pool, ddc->ddc_pin, cmd);
}

// The generations' pool constructors are dispatched by
// dc_create_resource_pool itself; the link object, the virtual encoders and
// the generic block reads fill their slots here, the rest of the link layer
// fills its own as it lands.
constexpr dc_layer_funcs kDcBuiltLayers = {
    .link_create = create_link,
    .link_destroy = link_destroy,
    .virtual_link_encoder_create = virtual_link_encoder_create,
    .core_link_resume = core_link_resume,
    .link_enc_cfg_init = link_enc_cfg_init,
    .link_validate_mode_timing = dc_link_validate_mode_timing,
    .link_set_psr_allow_active = dc_link_set_psr_allow_active,
    .core_link_enable_stream = core_link_enable_stream,
    .core_link_disable_stream = core_link_disable_stream,
    .is_edp_ilr_optimization_required = is_edp_ilr_optimization_required,
    .link_enc_is_dig_enabled = link_enc_is_dig_enabled,
    .link_enc_get_dig_frontend = link_enc_get_dig_frontend,
    .link_enc_validate_output_with_stream = link_enc_validate_output_with_stream,
    .stream_enc_id = stream_enc_id,
    .stream_enc_dig_source_otg = stream_enc_dig_source_otg,
    .stream_enc_dp_get_pixel_format = stream_enc_dp_get_pixel_format,
    .virtual_stream_encoder_create = virtual_stream_encoder_create,
    .clock_source_get_pixel_clk_100hz = clock_source_get_pixel_clk_100hz,
    .audio_endpoint_valid = audio_endpoint_valid,
    .audio_destroy = audio_destroy,
    .audio_inst = audio_inst,
    .submit_i2c_on_ddc_service = submit_i2c_on_ddc_service,
    .link_enc_object_id = dce_link_enc_object_id,
    .link_enc_preferred_engine = dce_link_enc_preferred_engine,
    .link_enc_transmitter = dce_link_enc_transmitter,
    .dp_receiver_power_ctrl = dp_receiver_power_ctrl,
};

constinit const dc_layer_funcs* dc_layer_override = nullptr;

}  // namespace

const dc_layer_funcs* dc_layers() { return dc_layer_override ? dc_layer_override : &kDcBuiltLayers; }

void dc_set_layers(const dc_layer_funcs* funcs) { dc_layer_override = funcs; }

}  // namespace orv
