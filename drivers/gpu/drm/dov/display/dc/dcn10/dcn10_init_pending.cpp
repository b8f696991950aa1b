// Stand-ins for services the DCN cold start calls that are not built yet.
// The real definitions replace them.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_init_services.h"
#include "include/drm/drm_print.h"

namespace orv {

[[gnu::weak]] void dmub_enable_outbox_notification(dc*) {
  DRM_DEBUG_DRIVER("DMUB outbox notifications are not available\n");
}

}  // namespace orv
