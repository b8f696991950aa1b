// The DCE 8 line buffers, DMIF buffers and latency watermarks: how the
// CRTCs share the line buffers, how long each can wait for memory at the
// highest and the lowest clocks, and the urgency watermarks that tell the
// memory controller so.  Integer arithmetic only: every fraction is a
// fixed20_12.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"

namespace orv {

// --- fixed20_12 ------------------------------------------------------------------
// Each operation runs in 64-bit unsigned arithmetic and keeps the low 32
// bits of its result, as the hardware formulas expect.
inline constexpr fixed20_12 dfixed_init(u32 n) { return {static_cast<u32>(static_cast<u64>(n) << 12)}; }
inline constexpr u32 dfixed_trunc(fixed20_12 a) { return a.full >> 12; }
// a * b, rounded to the nearest.
inline constexpr u32 dfixed_mul(fixed20_12 a, fixed20_12 b) {
  return static_cast<u32>((static_cast<u64>(a.full) * b.full + 2048) >> 12);
}
// a / b, rounded to the nearest; b must not be 0.
inline constexpr u32 dfixed_div(fixed20_12 a, fixed20_12 b) {
  return static_cast<u32>(((static_cast<u64>(a.full) << 13) / b.full + 1) >> 1);
}

// The inputs of the formulas for one CRTC at one clock level.
struct dce8_wm_params {
  u32 dram_channels;   // number of DRAM channels
  u32 yclk;            // memory clock, kHz
  u32 sclk;            // engine clock, kHz
  u32 disp_clk;        // pixel clock of the mode, kHz
  u32 src_width;       // viewport width, pixels
  u32 active_time;     // active part of a line, ns
  u32 blank_time;      // blanking part of a line, ns
  bool interlaced;
  fixed20_12 vsc;      // vertical scale ratio
  u32 num_heads;       // enabled CRTCs
  u32 bytes_per_pixel;
  u32 lb_size;         // line buffer given to the CRTC, pixels
  u32 vtaps;           // vertical scaler taps
};

// Bandwidths in MB/s, pure computation.  `available` and `average` need a
// non-zero memory, engine and pixel clock and line time; the predicates and
// the watermark also a head count and (hiding) a source width.
u32 dce_v8_0_dram_bandwidth(const dce8_wm_params* wm);
u32 dce_v8_0_dram_bandwidth_for_display(const dce8_wm_params* wm);
u32 dce_v8_0_data_return_bandwidth(const dce8_wm_params* wm);
u32 dce_v8_0_dmif_request_bandwidth(const dce8_wm_params* wm);
u32 dce_v8_0_available_bandwidth(const dce8_wm_params* wm);
u32 dce_v8_0_average_bandwidth(const dce8_wm_params* wm);
// The bandwidth the line buffer fills with (0 when a clock is 0).
u32 dce_v8_0_lb_fill_bandwidth(const dce8_wm_params* wm);
// Latency the CRTC must hide, ns; 0 without heads.
u32 dce_v8_0_latency_watermark(const dce8_wm_params* wm);
bool dce_v8_0_average_bandwidth_vs_dram_bandwidth_for_display(const dce8_wm_params* wm);
bool dce_v8_0_average_bandwidth_vs_available_bandwidth(const dce8_wm_params* wm);
bool dce_v8_0_check_latency_hiding(const dce8_wm_params* wm);

// DRAM channels of the memory controller's channel map.
u32 dce_v8_0_dram_channels(zeduve_device* adev);

// Splits the line buffer for one CRTC by its mode (the CRTC's DRM state
// says whether it is enabled) and allocates its DMIF buffers, waiting for
// the allocation; returns the CRTC's line-buffer size in pixels (0 for a
// disabled CRTC).  Mode-set locks held; sleeps in 1 us steps.
u32 dce_v8_0_line_buffer_adjust(zeduve_device* adev, zeduve_crtc* crtc, const drm_display_mode* mode);
// Allocates `buffers` DMIF buffers to the CRTC and waits (1 us steps, the
// device's time-out) for the allocation; a time-out is not reported.
void dce_legacy_dmif_allocate(zeduve_device* adev, zeduve_crtc* crtc, u32 buffers);
// The DCE 6 priority mark of a watermark (ns) at a mode clock (kHz) and a
// horizontal scale: 15 bits.
u32 dce_v6_0_priority_mark(u32 watermark, u32 clock, fixed20_12 hsc);
struct dce_legacy_gen;
// The watermark sets of one CRTC in a generation's layout (DCE 6 adds the
// priority marks and keeps the low-clock watermark unstored).
void dce_legacy_program_watermarks(zeduve_device* adev, zeduve_crtc* crtc, u32 lb_size, u32 num_heads,
                                   const dce_legacy_gen& g);
// Computes and programs watermark sets A (high clocks) and B (low clocks)
// of one CRTC and stores line time, watermarks and lead lines in it.
void dce_v8_0_program_watermarks(zeduve_device* adev, zeduve_crtc* crtc, u32 lb_size, u32 num_heads);
// The whole update over every CRTC: the `bandwidth_update` display slot.
void dce_v8_0_bandwidth_update(zeduve_device* adev);

}  // namespace orv
