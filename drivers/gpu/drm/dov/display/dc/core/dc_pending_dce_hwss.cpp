// Stand-ins until their block lands: link-layer helpers the DCE hardware
// sequencer calls that have no table slot to go through.  Each does the
// least harmless thing.
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_hw_sequencer.h"

namespace orv {

// The wait for an eDP sink's receiver after the video stopped: without
// the link layer's DPCD access there is nothing to poll, so it returns at
// once (the panel sequencing's own T9 delay still follows).
void edp_receiver_ready_T9(dc_link* /*link*/) {}

}  // namespace orv
