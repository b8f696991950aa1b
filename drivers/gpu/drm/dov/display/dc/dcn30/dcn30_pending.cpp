// Stand-in for the DCN 3.0 hardware sequencer's construct, which is its own
// block and not built yet: until it lands the pool installs no sequencer
// table of its own.
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_resource.h"

namespace orv {

[[gnu::weak]] void dcn30_hw_sequencer_construct(dc*) {}

}  // namespace orv
