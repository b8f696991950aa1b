// DCN 3.0 performance calculation: the stages that turn the configuration
// chosen by mode support into clocks, latencies, prefetch schedules,
// watermarks, DCC settings and stutter efficiency.  Each stage runs over the
// record on its own, so a test can re-run one after changing its inputs.
// The DCN 3.1 calculation runs the same stage functions; each stage picks
// its DCN 3.1 differences by the library's project.
// Floating-point code: callers hold a dc_fpu_begin/dc_fpu_end section.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_lib.h"

namespace orv {

// The DCN 3.1 projects (the board and the FPGA one): the stages shared by
// both generations select their DCN 3.1 differences with this.
inline bool dml30_perf_is_dcn31(const display_mode_lib* mode_lib) {
  return mode_lib->project == DML_PROJECT_DCN31 || mode_lib->project == DML_PROJECT_DCN31_FPGA;
}

// Return bandwidth, DISPCLK, the DPPCLK of every plane and the DSC clocks.
void dml30_perf_clocks(display_mode_lib* mode_lib);
// DSC clock of every stream (also re-run by the pipe bandwidth stage).
void dml30_perf_dsc_clocks(display_mode_lib* mode_lib);
// Pipe bandwidth, DSC delay, page-table and row sizes and the latencies.
void dml30_perf_pipe_bandwidth(display_mode_lib* mode_lib);
// Prefetch schedule of every plane and the immediate-flip iteration: the
// smallest VStartup at which every plane's prefetch (and a flip, when one
// is asked for) fits.  DCN 3.1 also sizes the compressed buffer after it.
void dml30_perf_prefetch(display_mode_lib* mode_lib);
// Set by tests only: the search schedules every VStartup in full, also
// those at which a plane gets too few prefetch lines, so that the answers
// of both searches can be compared.
extern bool dml30_search_every_vstartup;
// Watermarks, delivery and request times, minimum TTU in blank.
void dml30_perf_watermarks(display_mode_lib* mode_lib);
// DCC configuration of every plane.
void dml30_perf_dcc(display_mode_lib* mode_lib);
// DCN 3.1 only: every plane's VStartup moved to its largest value, the
// lines gained added to its time margins, the next frame's earliest start
// line and whether VReady falls at or after VSync.
void dml31_perf_vstartup_adjust(display_mode_lib* mode_lib);
// Total read bandwidth and stutter efficiency.
void dml30_perf_stutter(display_mode_lib* mode_lib);

}  // namespace orv
