// Stand-ins for the DCN 3.x stages that are not built yet.  Each does the
// least harmful thing: the performance calculations leave the results of
// the pipe configuration as they are, and the DCN 3.1 mode support reports
// that no voltage state supports the configuration.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

namespace {

void no_state_supported(display_mode_lib* mode_lib) {
  uint32_t top = mode_lib->soc.num_states;
  if (top > DML_MAX_STATES - 1) top = DML_MAX_STATES - 1;
  mode_lib->vba.VoltageLevel = top + 1;
  mode_lib->vba.maxMpcComb = 0;
}

}  // namespace

[[gnu::weak]] void dml31_calculate_performance(display_mode_lib*) {}

[[gnu::weak]] void dml31_mode_support(display_mode_lib* mode_lib) { no_state_supported(mode_lib); }

}  // namespace orv
