// DCN 3.0 mode support, stage by stage.  dml30_mode_support runs these in
// order over the calculation record; each reads what the earlier ones left
// there.  Every stage runs for every configuration whatever an earlier
// check found: only the verdict combines the flags.  Floating-point code:
// callers hold a dc_fpu_begin/dc_fpu_end section.
#pragma once

#include <stdint.h>

namespace orv {

struct display_mode_lib;

// Scaler ratios and taps, and the tiling, format and scan combination.
void dml30_ms_scaler_and_surface_checks(display_mode_lib* mode_lib);

// Scaler throughput, single-DPP DPPCLK and swath limits per plane, the
// single-DPP swath and DET configuration, then per state and variant the
// ODM combine, MPC split, DPP counts, DISPCLK and DPPCLK and the pipe
// budget.
void dml30_ms_clocks_and_pipes(display_mode_lib* mode_lib);

// Whether some plane's DSC input depth is not 8, 10 or 12.
void dml30_ms_dsc_input_check(display_mode_lib* mode_lib);

// DSC slices per plane; per state the link bits per pixel, DSC and FEC
// need, display I/O support, the 4:1 ODM check, DSC engines and delay.
void dml30_ms_output_and_dsc(display_mode_lib* mode_lib);

// Per state and variant: swaths and DET, PTE and meta rows, prefetch source
// lines, row bandwidth, urgent latency and burst factors, active-time
// bandwidth, deep-sleep DCFCLK, writeback delay and maximum VStartup.
void dml30_ms_sizing(display_mode_lib* mode_lib);

// Re-ordering bytes, final DRAM clock-change latency, DCFCLK per state and
// variant (with the minimum-DCFCLK mode), return bandwidth, re-ordering
// buffer and active-bandwidth checks.
void dml30_ms_return_bandwidth(display_mode_lib* mode_lib);

// The smallest DCFCLK each state and variant needs, capped by the state's
// DCFCLK, into DCFCLKState.  Reads the largest prefetch mode and the
// re-ordering bytes from the record.
void dml30_minimum_dcfclk(display_mode_lib* mode_lib);

// Per state and variant: the prefetch search over prefetch modes and
// VStartup values with the immediate-flip check of every step, then the
// watermarks and DRAM clock-change support.
void dml30_ms_prefetch_flip_and_watermarks(display_mode_lib* mode_lib);

// PTE buffer per state and variant, pitches and viewports.  Returns whether
// some viewport exceeds its surface.
bool dml30_ms_final_plane_checks(display_mode_lib* mode_lib);

// Verdict per state and variant and the choice of the lowest supported
// state, with the copy-out of its clocks and pipes.
void dml30_ms_verdict(display_mode_lib* mode_lib, bool writeback_units_enough,
                      bool viewport_exceeds_surface);

// The choice of the lowest state whose ModeSupport holds (variant 1 where
// both do) and the copy-out of its clocks and pipes.
void dml30_ms_choose_state(display_mode_lib* mode_lib);

// Number of voltage states the loops cover: the bounding box's count, at
// most one less than the record holds so that the entry past the last
// state stays inside every per-state array.
uint32_t dml30_ms_num_states(const display_mode_lib* mode_lib);

}  // namespace orv

namespace orv {

// DCN 3.1 stages that differ from the DCN 3.0 ones.

// Whether some plane's DSC input depth is not 8, 10 or 12 or exceeds the
// IP's largest DSC depth.
void dml31_ms_dsc_input_check(display_mode_lib* mode_lib);

// The DCN 3.0 clocks and pipes with the DCN 3.1 rules: a 3840-pixel swath
// limit for tiled RGBE with alpha, ODM combine only on DisplayPort and eDP
// with the output width limits, and no split in variant 1 of a single DPP
// that would run with unbounded requesting.  Returns whether every plane's
// width fits its output and ODM mode; *no_chroma (may be null) whether no
// plane has a chroma plane.
bool dml31_ms_clocks_and_pipes(display_mode_lib* mode_lib, bool* no_chroma);

// DSC slices, and per state the link bits per pixel (two more link rates
// under the PHY clock d18, no fall-back to DSC), DSC and FEC need, the 4:1
// ODM check, DSC engines and delay (wrapper doubled under 2:1 ODM).  Leaves
// the display I/O check alone.
void dml31_ms_output_and_dsc(display_mode_lib* mode_lib);

// The DCN 3.0 sizing per state and variant with the DCN 3.1 swath and DET
// configuration and page-table sizing, the deep-sleep DCFCLK formed right
// after the swaths of each state, and the largest VStartup halved for an
// interlaced timing without the progressive-to-interlace unit and capped at
// 1023 lines.
void dml31_ms_sizing(display_mode_lib* mode_lib);

// Re-ordering bytes, DCFCLK per state and variant (the DCN 3.1 minimum
// DCFCLK, no clamp), the return bandwidth from the SDP and DRAM shares, the
// re-ordering buffer check with 102 cycles of arbiter delay and the
// active-bandwidth check.
void dml31_ms_return_bandwidth(display_mode_lib* mode_lib);

// The configuration's urgent latency, then per state and variant the
// prefetch search with the host VM inefficiency factor, the DCN 3.1
// prefetch and flip schedules and VStartup lowered down to 9 lines, and
// the watermarks after unbounded requesting and the compressed buffer
// (no_chroma: no plane has a chroma plane).
void dml31_ms_prefetch_flip_and_watermarks(display_mode_lib* mode_lib, bool no_chroma);

// Whether some plane's luma viewport exceeds its surface (the chroma
// viewport is not compared).
bool dml31_ms_viewport_exceeds_surface(const display_mode_lib* mode_lib);

// Link capacity per state from the per-state output bits per pixel; returns
// false when a whole-run output flag is set (4:2:0 through the OPP's
// progressive-to-interlace unit, or DSC with native 4:2:2 on an engine
// without it).
bool dml31_ms_link_capacity(display_mode_lib* mode_lib);

// Verdict per state and variant with link capacity, the whole-run output
// flags and the output width limit, then the choice of state.
void dml31_ms_verdict(display_mode_lib* mode_lib, bool writeback_units_enough,
                      bool viewport_exceeds_surface, bool output_flags_ok, bool output_width_ok);

}  // namespace orv
