// The monitor's judgement of the timing it receives.
//
// A monitor locks to a signal only when its timing is one its EDID offers:
// the detailed timings of the base block and of CTA-861 extension blocks,
// the established timings of bytes 35-37 and the standard timings of bytes
// 38-53 (these two by the display-monitor-timing table of the modes they
// name; a code whose mode the table lacks offers nothing), the video codes
// of CTA-861 video and 4:2:0-only video data blocks (by the codes' timing
// table, for the codes the catalogue's monitors use) and the type I
// timings of DisplayID extensions.  A received
// timing matches an offered one when the active size, totals, front
// porches (sync starts), sync widths, interlace and, for an offered timing
// with separate digital sync, both sync polarities are the same and the
// pixel clock lies within 0.5 % of the offered one.  Anything else shows
// nothing, and the scanout reports "out of range: " and the first field
// that differs from the closest offered timing of the same size.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace sim {

// A timing as it travels on the wire: active, front porch (from the end of
// the active area to the sync's start), sync width and total, per
// direction; the polarities (true: the sync pulse is low), interlace and
// the pixel clock.
struct WireTiming {
  uint32_t h_active = 0, h_front = 0, h_sync = 0, h_total = 0;
  uint32_t v_active = 0, v_front = 0, v_sync = 0, v_total = 0;
  bool h_negative = false, v_negative = false, interlaced = false;
  uint32_t clock_khz = 0;
  bool polarity_known = true;   // offered timings: false unless separate digital sync
};

// The timings an EDID offers (empty for a block that is not one).
std::vector<WireTiming> edid_offered_timings(const std::vector<uint8_t>& edid);
// The timing of a CTA-861 video code (those of 640x480, 720x480, 720p,
// 1080p and 2160p at 24 to 60 Hz): false for another code.
bool cta_vic_timing(uint8_t vic, WireTiming* out);

// Empty when a monitor with this EDID shows the timing, else why not
// ("out of range: ...").  A sink without an EDID offers nothing to compare
// with and is not judged.
std::string monitor_verdict(const std::vector<uint8_t>& edid, const WireTiming& sent);

}  // namespace sim
