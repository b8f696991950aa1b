// The timing lists and formulas a monitor's EDID names its modes by, kept
// by the model itself (the driver has its own copies; a typo shared by both
// would pass unseen, so nothing here comes from the driver):
// - the display-monitor timing list, ids 0x01 (640x350 at 85 Hz) to 0x58
//   (4096x2160 at 59.94 Hz, reduced blanking), as the published list gives
//   each timing;
// - the 17 established timings of base-block bytes 35-37 and the 44 of an
//   Established Timings III descriptor;
// - the CTA-861 video codes 1-127 and 193-219 and the four HDMI video codes
//   (cta_vic_timing, monitor.h);
// - the coordinated video timing formula (normal and reduced blanking) and
//   the generalized timing formula, as the published formulas state them
//   (timing_formulas.cpp); their timings carry WireTiming::formula.
// Interlaced timings are held as frames: active lines, sync start, sync
// width and total of the whole frame (1920x1080i: 1080, 4, 10, 1125).
#pragma once

#include <stdint.h>

#include "sim/display/monitor.h"

namespace sim {

// The refresh rate in Hz, rounded to the nearest (an interlaced timing
// counts its fields); 0 for a timing without totals.
uint32_t refresh_hz(const WireTiming& t);
// Whether the timing has the reduced blanking of the coordinated formula:
// 160 pixels of blanking, the sync ending 80 pixels after the active area
// and 32 pixels wide, the vertical sync 3 lines after it.
bool reduced_blanking(const WireTiming& t);

// The display-monitor timing of that id (false: no such id).
bool dmt_timing(uint8_t id, WireTiming* out);
// The number of ids (0x58) and the timing of the n-th (0 first).
size_t dmt_count();
const WireTiming& dmt_at(size_t n);
// The first listed timing of that size and refresh (refresh_hz) whose
// reduced_blanking() is `reduced`.
bool dmt_find(uint32_t w, uint32_t h, uint32_t hz, bool reduced, WireTiming* out);

// Established timing bit 0-16 (byte 35 bit 0 is bit 0, byte 36 bit 0 bit 8,
// byte 37 bit 7 bit 16).
bool established_timing(int bit, WireTiming* out);
// Established Timings III bit 0-43 (descriptor byte 6 bit 7 first): its
// size, refresh and whether it names the reduced-blanking timing.
struct Est3Mode {
  uint16_t w, h;
  uint8_t hz;
  bool reduced;
};
bool established3_mode(int bit, Est3Mode* out);

// The coordinated video timing of a size and refresh (0: 60 Hz), with
// normal or reduced blanking, progressive or interlaced; false for a zero
// size.
bool cvt_timing(uint32_t w, uint32_t h, uint32_t hz, bool reduced, bool interlaced, WireTiming* out);
// The generalized timing of a size and refresh with the blanking formula's
// parameters M, 2C, K and 2J (the default ones: 600, 80, 128, 40).
bool gtf_timing(uint32_t w, uint32_t h, uint32_t hz, bool interlaced, uint32_t m, uint32_t c2, uint32_t k,
                uint32_t j2, WireTiming* out);
inline bool gtf_timing(uint32_t w, uint32_t h, uint32_t hz, WireTiming* out) {
  return gtf_timing(w, h, hz, false, 600, 80, 128, 40, out);
}

// An HDMI video code 1-4 of an HDMI vendor block (false: another one).
bool hdmi_vic_timing(uint8_t vic, WireTiming* out);

}  // namespace sim
