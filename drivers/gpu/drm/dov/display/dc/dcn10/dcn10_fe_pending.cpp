// Stand-ins for operations of the DCN 1.0 bandwidth calculation that the
// front-end programming calls before that calculation is built; each does
// nothing.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_fe_pending.h"

namespace orv {

[[gnu::weak]] void dcn_bw_notify_pplib_of_wm_ranges(dc*) {}

}  // namespace orv
