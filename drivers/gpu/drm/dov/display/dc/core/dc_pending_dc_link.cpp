// Stand-ins until their block lands: the DP link-settings, training,
// retraining and test-pattern services the link object calls.  Each one does
// the least harmless thing: settings come from what the link already holds,
// nothing is retrained or programmed, and a test pattern is refused.
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"

namespace orv {

// Nothing is retrained.
bool dp_retrain_link_dp_test(dc_link*, dc_link_settings*, bool) { return false; }

}  // namespace orv
