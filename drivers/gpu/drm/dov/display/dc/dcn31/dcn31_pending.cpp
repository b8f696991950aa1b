// Stand-in for the DCN 3.1 hardware sequencer's construct, which is its own
// block and not built yet: until it lands the pool installs no sequencer
// table of its own.
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_resource.h"

namespace orv {

[[gnu::weak]] void dcn31_hw_sequencer_construct(dc*) {}

}  // namespace orv
