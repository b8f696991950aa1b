// The DCN 3.01 pool's integer bandwidth step: the FPU section around the
// watermark and register-image calculation.
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_resource.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"

namespace orv {

void dcn301_calculate_wm_and_dlg(dc* dc, dc_state* context, void* pipes, int pipe_cnt, int vlevel) {
  dc_fpu_begin("dcn301_calculate_wm_and_dlg", __LINE__);
  dcn301_calculate_wm_and_dlg_fp(dc, context, static_cast<dml_pipe_params*>(pipes), pipe_cnt, vlevel);
  dc_fpu_end("dcn301_calculate_wm_and_dlg", __LINE__);
}

}  // namespace orv
