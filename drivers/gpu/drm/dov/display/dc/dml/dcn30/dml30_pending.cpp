// Stand-in for the DCN 3.x stage that is not built yet: the DCN 3.1
// performance calculation leaves the results of the pipe configuration as
// they are.
#include "drivers/gpu/drm/dov/display/dc/dml/dcn30/display_mode_vba_30.h"

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

[[gnu::weak]] void dml31_calculate_performance(display_mode_lib*) {}

}  // namespace orv
