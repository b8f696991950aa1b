// Services of the Display Core that the DCN cold start calls and that are
// built outside the sequencer.
#pragma once

namespace orv {

struct dc;

// Enables the DMUB's outbox notifications (AUX replies of the legacy DDC
// path through the DMUB).
void dmub_enable_outbox_notification(dc* dc);

}  // namespace orv
