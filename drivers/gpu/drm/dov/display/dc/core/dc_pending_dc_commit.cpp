// Stand-ins until their blocks land: the link layer's test patterns.  Each
// does the least harmless thing: nothing is programmed and every query
// answers "not done".  They are weak, so the blocks' own definitions replace them.
#include "drivers/gpu/drm/dov/display/dc/core/dc_pending_dc_commit.h"

namespace orv {

[[gnu::weak]] bool dc_link_dp_set_test_pattern(dc_link*, dp_test_pattern, dp_test_pattern_color_space,
                                               const link_training_settings*, const u8*, unsigned int) {
  return false;
}

}  // namespace orv
