// Stand-in for the DCN 2.1 operation that is not built yet: the deadline
// and time-to-urgent calculation hands back zeroed images.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn21/display_mode_vba_21.h"

#include "include/kernel/string.h"

namespace orv {

[[gnu::weak]] void dml21_rq_dlg_get_dlg_reg(display_mode_lib*, dml_dlg_regs* dlg_regs,
                                            dml_ttu_regs* ttu_regs, const dml_pipe_params*,
                                            uint32_t, uint32_t, bool, bool, bool, bool, bool) {
  memset(dlg_regs, 0, sizeof(*dlg_regs));
  memset(ttu_regs, 0, sizeof(*ttu_regs));
}

}  // namespace orv
