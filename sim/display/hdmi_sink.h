// A TMDS sink's own checks, beyond the timing its EDID offers.
//
// A sink whose EDID carries an HDMI vendor block takes HDMI signalling (and
// DVI signalling too); one without it is a DVI sink: it takes DVI
// signalling only, RGB only, no scrambling, and a pixel clock of at most
// 165 MHz on one link, or on two links (dual-link DVI, over a connector
// that carries the second link) a clock above 165 MHz and at most 330 MHz.
// An HDMI sink takes one link.  An HDMI sink with a Forum vendor block that
// sets SCDC_Present answers its status and control registers on the DDC bus
// at 0x54, beside the EDID at 0x50:
//   0x01 sink version (1, read only)      0x02 source version (written)
//   0x20 TMDS configuration: bit 0 scrambling enable, bit 1 the 1/40 bit
//        clock ratio (written)
//   0x21 scrambler status: bit 0 set while the sink descrambles
//   0x40 status flags: bit 0 clock detected, bits 1-3 channels locked
// It shows a TMDS clock above 340 MHz only with scrambling and the 1/40
// ratio switched on, a clock at or below 340 MHz only with the ratio off
// and, unless its Forum block offers scrambling at 340 MHz and below
// (LTE_340Mcsc_scramble), not scrambled; and no clock above the highest its
// EDID offers (the Forum block's character rate, else the HDMI block's
// clock, else 165 MHz).  It descrambles and divides only as its TMDS
// configuration says, so it shows nothing when the source scrambles or
// runs the 1/40 ratio otherwise, and a sink without SCDC takes neither.
// Beside the timings of the EDID's blocks it shows those of the CTA video
// codes its video data block lists.
// The sink reads the colour format from the AVI infoframe the source sends
// (RGB when none is sent) and shows nothing when the source's encoder and
// output formatter send another pixel encoding, when its EDID does not
// offer the format (YCbCr 4:4:4 and 4:2:2 by the CTA flags byte, 4:2:0 by
// the 4:2:0 video and capability-map blocks), when the frame's header or
// checksum is wrong, when its video code is not the timing sent, or when
// its RGB quantization range is reserved, is not the format's default
// range for a sink that cannot select it (the video capability block's QS),
// or is not the range the stream is sent in.
// A DP++ adaptor between the source and the sink passes no TMDS clock
// above its own limit.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "sim/display/i2c_bus.h"
#include "sim/display/monitor.h"

namespace sim {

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

// What the source puts on the TMDS link, as the sink sees it.
struct HdmiSignal {
  uint32_t tmds_khz = 0;                 // the TMDS character rate (of both links together)
  std::vector<uint8_t> avi;              // the AVI infoframe sent, empty for none
  bool hdmi = true;                      // HDMI signalling (packets); false: DVI
  int links = 1;                         // the TMDS links the transmitter drives (2: dual link)
  bool dual_link_connector = false;      // the connector carries a second link
  uint32_t adaptor_max_khz = 0;          // a DP++ adaptor's TMDS clock limit (0: none between)
  // The timing sent (h_active 0: not known), which the AVI video code names.
  WireTiming timing;
  // The source encoder's scrambler and clock-channel rate (1/40), where
  // the model knows them: the sink descrambles and divides only as its
  // SCDC registers say.
  bool encoder_known = false;
  bool encoder_scrambles = false, encoder_ratio_40 = false;
  // The pixel encoding the output colour converter, the formatter and the
  // encoder send, and the quantization range of an RGB stream (limited:
  // 16-235), where the model reads them.
  bool encoding_known = false;
  ColourFormat encoding = ColourFormat::Rgb;
  bool limited_range = false;
};

// Empty when a TMDS sink with this EDID and these SCDC registers shows the
// signal, else "out of range: " and the first thing wrong.
std::string hdmi_sink_verdict(const std::vector<uint8_t>& edid, const ScdcRegisters& scdc,
                              const HdmiSignal& signal);

// The pixel encoding an output colour-space converter gives RGB, from its
// matrix: three rows (the red/Cr, green/Y and blue/Cb outputs) of three
// coefficients and an offset, in 1/8192 of the full scale, as 16-bit two's
// complement.  A matrix that mixes the components is YCbCr 4:4:4; one that
// keeps them apart is RGB, limited in range (16-235) when it scales them
// to 219/255 or below.
struct CscEncoding {
  ColourFormat format = ColourFormat::Rgb;
  bool limited = false;
};
CscEncoding csc_encoding(const uint16_t coefficients[12]);

// Whether a CTA video code's timing (or its 1000/1001 variant, within
// 0.5 %) is the timing sent; false for a code whose timing is not known.
bool vic_timing_matches(uint8_t vic, const WireTiming& sent);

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
