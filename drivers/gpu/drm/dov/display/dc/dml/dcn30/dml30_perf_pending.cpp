// Stand-ins for the DCN 3.0 performance stages that are not built yet: each
// leaves the results of the earlier stages and of the pipe configuration as
// they are.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30_perf.h"

namespace orv {

[[gnu::weak]] void dml30_perf_dcc(display_mode_lib*) {}
[[gnu::weak]] void dml30_perf_stutter(display_mode_lib*) {}

}  // namespace orv
