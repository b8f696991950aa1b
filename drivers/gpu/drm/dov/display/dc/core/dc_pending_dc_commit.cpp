// Stand-ins until their blocks land: the link layer's test patterns.  Each
// does the least harmless thing: nothing is programmed and every query
// answers "not done".  They are weak, so the blocks' own definitions replace them.
#include "drivers/gpu/drm/dov/display/dc/core/dc_pending_dc_commit.h"

namespace orv {


}  // namespace orv
