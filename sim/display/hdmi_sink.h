// An HDMI sink's own checks, beyond the timing its EDID offers.
//
// A sink whose EDID carries an HDMI vendor block takes HDMI signalling; one
// without it takes DVI signalling, needs no infoframe and is judged by its
// timings alone.  An HDMI sink with a Forum vendor block that sets
// SCDC_Present answers its status and control registers on the DDC bus at
// 0x54, beside the EDID at 0x50:
//   0x01 sink version (1, read only)      0x02 source version (written)
//   0x20 TMDS configuration: bit 0 scrambling enable, bit 1 the 1/40 bit
//        clock ratio (written)
//   0x21 scrambler status: bit 0 set while the sink descrambles
//   0x40 status flags: bit 0 clock detected, bits 1-3 channels locked
// It shows a TMDS clock above 340 MHz only with scrambling and the 1/40
// ratio switched on, a clock at or below 340 MHz only with the ratio off,
// and no clock above the highest its EDID offers (the Forum block's
// character rate, else the HDMI block's clock, else 165 MHz); and it
// shows nothing when the source scrambles or runs the 1/40 ratio other
// than its TMDS configuration says.
// Beside the timings of the EDID's blocks it shows those of the CTA video
// codes its video data block lists.
// When the source sends an AVI infoframe the sink decodes it (video code,
// colour format, quantization range) and refuses a colour format its EDID
// does not offer (YCbCr 4:4:4 and 4:2:2 by the CTA flags byte, 4:2:0 by the
// 4:2:0 video and capability-map blocks) or a frame whose header or
// checksum is wrong.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "sim/display/i2c_bus.h"

namespace sim {

struct WireTiming;

// What an EDID tells an HDMI sink's checks.
struct HdmiCaps {
  bool hdmi = false;            // an HDMI vendor block: HDMI signalling
  bool scdc = false;            // a Forum vendor block with SCDC_Present
  bool lte_340_scramble = false;
  uint32_t max_tmds_khz = 0;    // 0 for a DVI sink
  bool ycbcr444 = false, ycbcr422 = false;
  std::vector<uint8_t> vics;            // the video data block's codes
  std::vector<uint8_t> y420_vics;       // codes offered in 4:2:0 (only or also)
  bool quant_selectable = false;        // the video capability block's QS
  std::vector<uint8_t> audio_sads;      // short audio descriptors, 3 bytes each
};
HdmiCaps hdmi_caps(const std::vector<uint8_t>& edid);

enum class ColourFormat : uint8_t { Rgb = 0, Ycbcr422 = 1, Ycbcr444 = 2, Ycbcr420 = 3 };
const char* colour_format_name(ColourFormat f);  // "RGB", "YCbCr 4:2:2", ...

// An AVI infoframe as the sink decodes it from its header (3 bytes) and
// payload (checksum and up to 27 data bytes).
struct AviInfoframe {
  std::string error;            // empty when the frame decodes
  uint8_t version = 0;
  ColourFormat colour = ColourFormat::Rgb;
  uint8_t vic = 0;
  uint8_t quant_range = 0;      // Q1Q0: 0 default, 1 limited, 2 full
};
AviInfoframe decode_avi_infoframe(const uint8_t* bytes, size_t len);

// The SCDC register file of a sink.  It answers at 0x54 only while `answers`
// says so (the sink's EDID sets SCDC_Present).
class ScdcRegisters : public RegisterSlave {
 public:
  ScdcRegisters();
  std::function<bool()> answers;
  bool address(bool read) override { return (!answers || answers()) && RegisterSlave::address(read); }
  bool scrambling() const { return regs[0x20] & 1; }
  bool ratio_40() const { return regs[0x20] & 2; }
  // Back to power-on values (the sink was unplugged or its source reset).
  void reset();
};

// What the source puts on the HDMI link, as the sink sees it.
struct HdmiSignal {
  uint32_t tmds_khz = 0;                 // the TMDS character rate
  std::vector<uint8_t> avi;              // the AVI infoframe sent, empty for none
  // The source encoder's scrambler and clock-channel rate (1/40), where
  // the model knows them: the sink descrambles and divides only as its
  // SCDC registers say.
  bool encoder_known = false;
  bool encoder_scrambles = false, encoder_ratio_40 = false;
};

// Empty when an HDMI sink with this EDID and these SCDC registers shows the
// signal, else "out of range: " and the first thing wrong.  A DVI sink (no
// HDMI vendor block) passes.
std::string hdmi_sink_verdict(const std::vector<uint8_t>& edid, const ScdcRegisters& scdc,
                              const HdmiSignal& signal);

// Whether an HDMI sink lists the timing among its video data block's codes
// (the 4:2:0-only ones count only for a stream sent in 4:2:0).
bool hdmi_vic_offered(const std::vector<uint8_t>& edid, const WireTiming& sent, bool ycbcr420);

// The TMDS character rate of a timing sent in a colour format (8 bits a
// component): the pixel clock, half of it for 4:2:0.
uint32_t tmds_rate_khz(const WireTiming& t, const std::vector<uint8_t>& avi);

// What a TMDS link carries, as the board matrix's monitor rows show it:
// the signal, its character rate (the pixel clock, half of it in 4:2:0,
// times the bits per component over 8 but in 4:2:2), the scrambler and the
// 1/40 clock ratio, the bits per component and the colour format of the
// AVI infoframe sent: "HDMI 594.00 MHz, scrambled, 1/40, 8 bpc RGB",
// "HDMI 297.00 MHz, 8 bpc YCbCr 4:2:0", "HDMI 148.50 MHz, 8 bpc, no AVI
// infoframe", "DVI 148.50 MHz".
struct TmdsLink {
  bool hdmi = false;             // HDMI signalling (DVI: no packets)
  uint32_t clock_khz = 0;        // the timing's pixel clock
  std::vector<uint8_t> avi;      // the AVI infoframe sent, empty for none
  bool scrambled = false, ratio_40 = false;
  int bpc = 8;                   // the encoder's deep colour depth
};
std::string tmds_link_summary(const TmdsLink& l);
// The deep colour depth of an HDMI encoder's control (its enable and its
// two-bit depth: 24, 30, 36 or 48 bits a pixel) in bits per component.
int hdmi_deep_colour_bpc(bool enabled, uint32_t depth);

}  // namespace sim
