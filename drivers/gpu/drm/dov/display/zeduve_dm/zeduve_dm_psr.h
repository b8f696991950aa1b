// Panel self-refresh of the display manager: the eDP panel's PSR capability
// read at detection, the link's PSR set-up for a committed stream, and
// allowing or forbidding PSR entry.  The Display Core and its
// microcontroller do the work; these helpers decide when.
//
// Every call runs under the display manager's DC lock and may sleep (DPCD
// reads, firmware mailboxes); none runs in interrupt context.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct dc_link;
struct dc_stream_state;
struct zeduve_display_manager;

// Reads the PSR capability of a detected eDP link with a sink and enables
// the PSR feature when the panel has one; any other link gets the feature
// off.  True when the capability was read and stored.
bool zeduve_dm_set_psr_caps(dc_link* link);

// Configures PSR on the stream's link when the panel supports it; the
// Display Core's answer, false without a stream or PSR support.
bool zeduve_dm_link_setup_psr(dc_stream_state* stream);

// Allows PSR entry on the stream's link once the screen has been static
// for at least 30 ms; the Display Core's answer.
bool zeduve_dm_psr_enable(dc_stream_state* stream);
// Forbids PSR on the stream's link and waits until the panel has left it.
bool zeduve_dm_psr_disable(dc_stream_state* stream);
// Forbids PSR on every stream of the current state.
bool zeduve_dm_psr_disable_all(zeduve_display_manager* dm);

// Frames of unchanged screen before PSR is entered at the stream's rate.
u32 zeduve_dm_psr_static_frames(const dc_stream_state* stream);

}  // namespace orv
