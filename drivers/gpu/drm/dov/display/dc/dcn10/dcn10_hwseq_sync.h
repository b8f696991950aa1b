// Helpers of the DCN sequencer's synchronisation operations that are not
// table slots: the wait for a triggered OTG reset, the DP DTO alignment
// that makes the pixel clocks of a group follow the embedded panel's, and
// the fraction reduction it uses.  The table operations themselves are
// declared in dcn10_hwseq.h.  Called with the Display Core lock held;
// the waits are bounded (at most 10 frames).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "include/kernel/types.h"

namespace orv {

struct timing_generator;

// Waits up to 10 frames for the OTG's triggered reset; false when the
// counter stands still or no reset came.
bool dcn10_wait_for_reset_trigger(timing_generator* tg);

// Points the DP DTO of every pipe of the group at a pixel clock whose frame
// rate matches the embedded panel's (described by the Display Core's
// vblank_alignment_dto_params); answers the index of the master pipe, or
// -1 when nothing could be aligned.
int dcn10_align_pixel_clocks(dc* dc, int group_size, pipe_ctx* grouped_pipes[]);

// Divides numerator and denominator by their common prime factors below
// 1000, smallest first.  With stop_at_32_bits the reduction ends as soon as
// both fit in 32 bits and the answer tells whether they do; without it the
// answer is true.  Both values are written back.
bool dcn10_reduce_size_and_fraction(u64* numerator, u64* denominator, bool stop_at_32_bits);

}  // namespace orv
