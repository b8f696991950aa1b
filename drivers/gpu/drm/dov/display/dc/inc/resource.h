// Resource helpers of the Display Core shared by the pools and the
// bandwidth models.
#pragma once

namespace orv {

struct dc_stream_state;

// Whether two streams can run one timing started together: equal totals,
// addressable sizes, vertical front porch, pixel clock, clamping depth,
// PHY clock (unless both are DisplayPort), 3D view format, and neither
// ignores the MSA timing parameters.
bool resource_are_streams_timing_synchronizable(const dc_stream_state* stream1, const dc_stream_state* stream2);

}  // namespace orv
