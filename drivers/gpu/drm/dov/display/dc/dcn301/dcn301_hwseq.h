// The DCN 3.01 hardware sequencer: the DCN 3.0 tables with the DCN 1.0
// cold start and boot power-down, the DCN 2.1 low-power-state operations,
// and no release, eDP T12 wait, public backlight control or display cache.
#pragma once

namespace orv {

struct dc;

// Clears and fills `dc`'s public table and its sequencer object's private
// table; once, at the end of the pool construct.  The same in every
// environment.
void dcn301_hw_sequencer_construct(dc* dc);

}  // namespace orv
