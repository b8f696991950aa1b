// A weak stand-in for the DCN 2.0 DSC encoder block, which is not built yet:
// its encoders refuse every stream.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_resource.h"
#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_resource.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// A DSC encoder that refuses every stream: a state that wants compression
// fails its DSC check instead of reaching registers nobody programs.
void dsc_get_enc_caps(dsc_enc_caps* caps, int) { *caps = dsc_enc_caps{}; }
void dsc_read_state(display_stream_compressor*, dcn_dsc_state* s) { *s = dcn_dsc_state{}; }
bool dsc_validate_stream(display_stream_compressor*, const dsc_config*) { return false; }
void dsc_set_config(display_stream_compressor*, const dsc_config*, dsc_optc_config* optc) { *optc = dsc_optc_config{}; }
bool dsc_get_packed_pps(display_stream_compressor*, const dsc_config*, u8*) { return false; }
void dsc_enable(display_stream_compressor*, int) {}
void dsc_disable(display_stream_compressor*) {}

constexpr dsc_funcs kDscFuncs = {
    .dsc_get_enc_caps = dsc_get_enc_caps,
    .dsc_read_state = dsc_read_state,
    .dsc_validate_stream = dsc_validate_stream,
    .dsc_set_config = dsc_set_config,
    .dsc_get_packed_pps = dsc_get_packed_pps,
    .dsc_enable = dsc_enable,
    .dsc_disable = dsc_disable,
};

}  // namespace

[[gnu::weak]] display_stream_compressor* dcn20_dsc_unit_create(dc_context* ctx, u32 inst) {
  auto* dsc = static_cast<display_stream_compressor*>(kzalloc(sizeof(display_stream_compressor), GFP_KERNEL));
  if (!dsc) return nullptr;
  dsc->funcs = &kDscFuncs;
  dsc->ctx = ctx;
  dsc->inst = static_cast<int>(inst);
  return dsc;
}

}  // namespace orv
