// Stand-ins for the DCN 3.x stages that are not built yet.  Each does the
// least harmful thing: the performance calculation leaves the results of
// the pipe configuration as they are, mode support reports that no voltage
// state supports the configuration, and the register operations hand back
// zeroed images.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

void no_state_supported(display_mode_lib* mode_lib) {
  uint32_t top = mode_lib->soc.num_states;
  if (top > DML_MAX_STATES - 1) top = DML_MAX_STATES - 1;
  mode_lib->vba.VoltageLevel = top + 1;
  mode_lib->vba.maxMpcComb = 0;
}

}  // namespace

[[gnu::weak]] void dml30_calculate_performance(display_mode_lib*) {}
[[gnu::weak]] void dml31_calculate_performance(display_mode_lib*) {}

[[gnu::weak]] void dml31_mode_support(display_mode_lib* mode_lib) { no_state_supported(mode_lib); }

[[gnu::weak]] void dml30_rq_dlg_get_dlg_reg(display_mode_lib*, dml_dlg_regs* dlg_regs,
                                            dml_ttu_regs* ttu_regs, const dml_pipe_params*,
                                            uint32_t, uint32_t, bool, bool, bool, bool, bool) {
  memset(dlg_regs, 0, sizeof(*dlg_regs));
  memset(ttu_regs, 0, sizeof(*ttu_regs));
}
[[gnu::weak]] void dml31_rq_dlg_get_dlg_reg(display_mode_lib*, dml_dlg_regs* dlg_regs,
                                            dml_ttu_regs* ttu_regs, const dml_pipe_params*,
                                            uint32_t, uint32_t, bool, bool, bool, bool, bool) {
  memset(dlg_regs, 0, sizeof(*dlg_regs));
  memset(ttu_regs, 0, sizeof(*ttu_regs));
}

[[gnu::weak]] void dml30_rq_dlg_get_rq_reg(display_mode_lib*, dml_rq_regs* rq_regs,
                                           const dml_pipe_params*) {
  memset(rq_regs, 0, sizeof(*rq_regs));
}
[[gnu::weak]] void dml31_rq_dlg_get_rq_reg(display_mode_lib*, dml_rq_regs* rq_regs,
                                           const dml_pipe_params*) {
  memset(rq_regs, 0, sizeof(*rq_regs));
}

}  // namespace orv
