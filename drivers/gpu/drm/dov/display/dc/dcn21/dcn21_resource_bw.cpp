// The DCN 2.1 pool's integer bandwidth steps: the FPU section around the
// validation and the mode-library pipe records with the engine's VM
// settings.
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_resource.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"

namespace orv {

bool dcn21_validate_bandwidth(dc* dc, dc_state* context, bool fast_validate) {
  dc_fpu_begin("dcn21_validate_bandwidth", __LINE__);
  const bool ok = dcn21_validate_bandwidth_fp(dc, context, fast_validate);
  dc_fpu_end("dcn21_validate_bandwidth", __LINE__);
  return ok;
}

int dcn21_populate_dml_pipes_from_context(dc* dc, dc_state* context, dml_pipe_params* pipes, bool fast_validate) {
  const int pipe_cnt = dcn20_populate_dml_pipes_from_context(dc, context, pipes, fast_validate);
  // Every pipe reads through GPU VM; host VM as far as the IOMMU path is up.
  const bool hostvm = TO_DCN20_HUBBUB(dc->res_pool->hubbub)->iommu_active != 0;
  for (int i = 0; i < pipe_cnt; ++i) {
    pipes[i].pipe.src.gpuvm = true;
    pipes[i].pipe.src.hostvm = hostvm;
  }
  return pipe_cnt;
}

int dcn21_populate_dml_pipes_slot(dc* dc, dc_state* context, void* pipes, bool fast_validate) {
  return dcn21_populate_dml_pipes_from_context(dc, context, static_cast<dml_pipe_params*>(pipes), fast_validate);
}

}  // namespace orv
