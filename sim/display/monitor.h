// The monitor's judgement of the timing it receives.
//
// A monitor locks to a signal only when its timing is one its EDID offers,
// read as a source reads it (sim/display/timing_tables.h holds the lists
// and formulas the codes name):
// - the detailed timings of the base block, of CTA-861 extensions and of
//   video timing blocks; an interlaced one of a television size (1920x540i
//   and the like) as its frame, the vertical values doubled and the total
//   one line more;
// - the established timings of bytes 35-37 and of Established Timings III
//   descriptors;
// - the standard timings of bytes 38-53, of 0xFA descriptors and of video
//   timing blocks: the display-monitor timing of the code's size and
//   refresh (its reduced-blanking one too when the monitor takes reduced
//   blanking), else the formula timing the EDID names (GTF, a range-limits
//   descriptor's secondary GTF, or CVT for a continuous-frequency EDID 1.4);
//   1360x765 and 1368x769 at 60 Hz name 1366x768;
// - CVT 3-byte codes (EDID 1.3 on): each rate they ask for;
// - for a continuous-frequency EDID, every display-monitor timing within a
//   range-limits descriptor's rates, clock and width, and the GTF (the GTF
//   formulas) or CVT (an EDID 1.4 CVT descriptor) timings of 1024x576,
//   1366x768, 1600x900, 1680x945, 1920x1080, 2048x1152 and 2048x1536 at
//   60 Hz within them;
// - the CTA-861 video codes of video and 4:2:0-only video data blocks (the
//   240- and 288-line codes with their longer frames too) and the HDMI
//   video codes of the HDMI vendor block;
// - of DisplayID extensions: type I and VII detailed timings, type III
//   short CVT timings, type IV and VIII timing codes, the bitmaps of
//   display-monitor timings and CTA video codes, and the video codes of a
//   CTA block inside them.
// A base block whose header has at least 6 of its 8 bytes right is read
// (the header is repaired as a source repairs it); one with fewer, or of a
// version other than 1, offers nothing.  Whatever its EDID, a monitor takes
// 640x480 at 60 Hz (25.175 MHz, negative syncs).  A received timing matches
// an offered one when the active size, totals, front porches (sync starts),
// sync widths, interlace and, for an offered timing with separate digital
// sync, both sync polarities are the same and the pixel clock lies within
// 0.5 % of the offered one (the pixel clock tolerance of the published
// timing lists).  A formula timing (CVT, GTF) is offered as the published
// formula gives it and matches with a vertical total one line longer or
// shorter too, and with its horizontal sync start and width each one
// character cell (8 pixels) off: the formulas round the vertical back
// porch from a time to whole lines and the sync width from a share of the
// line to whole cells, a source computing them in integer steps may land
// on the next line or cell, and a monitor that locks by measured rates
// sees one line as well under 0.5 % of its frame rate and a cell of sync
// as a shift of the picture its own sync measurement takes out.  The
// totals and the clock of a formula timing are held as for any other
// timing.  Anything else shows nothing, and the scanout
// reports "out of range: " and the first field that differs from the
// closest offered timing of the same size.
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
  bool formula = false;         // offered timings: made by the CVT or GTF formula
};

// The timings an EDID offers (empty for a block that is not one).
std::vector<WireTiming> edid_offered_timings(const std::vector<uint8_t>& edid);
// The timing of a CTA-861 video code (1-127, 193-219; interlaced ones as
// frames): false for another code.
bool cta_vic_timing(uint8_t vic, WireTiming* out);

// Empty when a monitor with this EDID shows the timing, else why not
// ("out of range: ...").  A sink without an EDID offers nothing to compare
// with and is not judged.
std::string monitor_verdict(const std::vector<uint8_t>& edid, const WireTiming& sent);

}  // namespace sim
