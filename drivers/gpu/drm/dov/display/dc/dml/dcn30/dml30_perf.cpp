// DCN 3.0 performance calculation: the order of its stages.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_perf.h"

namespace orv {

void dml30_calculate_performance(display_mode_lib* mode_lib) {
  dml30_perf_clocks(mode_lib);
  dml30_perf_pipe_bandwidth(mode_lib);
  dml30_perf_prefetch(mode_lib);
  dml30_perf_watermarks(mode_lib);
  dml30_perf_dcc(mode_lib);
  dml30_perf_stutter(mode_lib);
}

}  // namespace orv
