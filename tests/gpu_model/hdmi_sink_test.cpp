// The model's TMDS sinks: an HDMI sink's SCDC registers on the DDC bus at
// 0x54, the TMDS clock it takes (no more than its EDID offers; above 340 MHz
// only scrambled at the 1/40 clock ratio, at or below it scrambled only
// where its EDID offers that, never either without SCDC), the AVI
// infoframe it decodes against the pixel encoding sent (a colour format
// its EDID does not offer, a video code not the timing's, a quantization
// range it cannot take show nothing); a DVI sink's one link up to 165 MHz
// and two above; a DP++ adaptor's clock limit; and the pixel encoding an
// output colour converter's matrix gives.  The board table boots each display generation's HDMI
// path with an HDMI 2.0 television plugged, reads back the desktop, the
// sink's SCDC state and the verdict, then flips the sink's 1/40 clock
// ratio bit (a TMDS configuration wrong for the clock) and checks the row
// goes dark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/display/ddc_pins.h"
#include "sim/display/hdmi_sink.h"
#include "sim/display/monitor.h"
#include "sim/fixtures/board_matrix.h"
#include "sim/fixtures/board_monitor.h"
#include "sim/fixtures/edid.h"
#include "sim/gpu/gpu.h"

namespace {

namespace fx = sim::fixtures;

// An AVI infoframe (version 2) with its checksum.
std::vector<uint8_t> avi(sim::ColourFormat y, uint8_t vic, uint8_t q = 0) {
  std::vector<uint8_t> f{0x82, 0x02, 0x0d, 0, uint8_t(uint8_t(y) << 5 | 0x10), 0x28, uint8_t(q << 2), vic};
  f.resize(17, 0);
  uint8_t sum = 0;
  for (uint8_t b : f) sum = uint8_t(sum + b);
  f[3] = uint8_t(0x100 - sum);
  return f;
}

// Writes SCDC registers through the DDC bus as a source does, and reads one.
bool scdc_write(sim::DdcLine& l, uint8_t reg, uint8_t value) {
  const uint8_t out[2] = {reg, value};
  return l.engine_transfer(0xa8, out, 2, nullptr, 0);
}
int scdc_read(sim::DdcLine& l, uint8_t reg) {
  uint8_t v = 0;
  if (!l.engine_transfer(0xa8, &reg, 1, nullptr, 0) || !l.engine_transfer(0xa9, nullptr, 0, &v, 1)) return -1;
  return v;
}

TEST(HdmiSink, CapsOfTheTelevision) {
  const sim::HdmiCaps c = sim::hdmi_caps(fx::edid_hdmi_tv());
  EXPECT_TRUE(c.hdmi);
  EXPECT_TRUE(c.scdc);
  EXPECT_EQ(c.max_tmds_khz, 600000u);
  EXPECT_TRUE(c.ycbcr444);
  EXPECT_TRUE(c.ycbcr422);
  EXPECT_TRUE(c.quant_selectable);
  // 4:2:0: 2160p60 and 2160p50 only, and SVDs 6-8 (2160p30/24/25) also.
  EXPECT_EQ(c.y420_vics, (std::vector<uint8_t>{97, 96, 95, 93, 94}));
  // The short audio descriptors of an audio data block: 2-channel LPCM at
  // 32-192 kHz, 16/20/24 bits, and AC-3 5.1 up to 640 kbit/s.
  const std::vector<uint8_t> with_audio = fx::join(
      fx::base_block(fx::BaseBlock{}),
      {fx::cta_block({{0x26, 0x09, 0x7f, 0x07, 0x15, 0x07, 0x50}, fx::cta_hdmi_vsdb(0x1000, 60)})});
  EXPECT_EQ(sim::hdmi_caps(with_audio).audio_sads, (std::vector<uint8_t>{0x09, 0x7f, 0x07, 0x15, 0x07, 0x50}));
  EXPECT_TRUE(c.audio_sads.empty());
  // A DVI monitor (no CTA block) is no HDMI sink.
  fx::BaseBlock b;
  b.detailed = {fx::DetailedTiming{148500, 1920, 88, 44, 280, 1080, 4, 5, 45, 0, 0}};
  EXPECT_FALSE(sim::hdmi_caps(fx::base_block(b)).hdmi);
}

TEST(HdmiSink, ScdcAnswersAt0x54OnlyForASinkThatOffersIt) {
  sim::DdcLine line;
  line.eeprom.data = fx::edid_hdmi_tv();
  EXPECT_EQ(scdc_read(line, 0x01), 1);
  ASSERT_TRUE(scdc_write(line, 0x02, 1));
  ASSERT_TRUE(scdc_write(line, 0x20, 0x03));
  EXPECT_EQ(scdc_read(line, 0x20), 3);
  EXPECT_EQ(scdc_read(line, 0x21), 1);   // descrambling
  // The sink version is the sink's own.
  (void)scdc_write(line, 0x01, 7);
  EXPECT_EQ(scdc_read(line, 0x01), 1);
  // Unplugged, then a monitor without SCDC: nothing answers, and the
  // registers are back at power-on.
  line.eeprom.data.clear();
  EXPECT_EQ(scdc_read(line, 0x20), -1);
  fx::BaseBlock b;
  line.eeprom.data = fx::base_block(b);
  EXPECT_EQ(scdc_read(line, 0x20), -1);
  EXPECT_FALSE(line.scdc.scrambling());
}

// A CTA video code's timing as the source sends it.
sim::WireTiming vic_timing(uint8_t vic) {
  sim::WireTiming t;
  EXPECT_TRUE(sim::cta_vic_timing(vic, &t)) << int(vic);
  return t;
}

TEST(HdmiSink, Verdicts) {
  const std::vector<uint8_t> tv = fx::edid_hdmi_tv();
  // The television without the Forum block's SCDC (HDMI 1.4 clocks up to
  // 300 MHz by its HDMI block).
  std::vector<uint8_t> hdmi14 = fx::join(
      fx::base_block(fx::BaseBlock{}),
      {fx::cta_block({fx::cta_video_block({16, 4}), fx::cta_hdmi_vsdb(0x1000, 60)}, {}, 0xc0)});
  // An HDMI 2.0 monitor with SCDC that scrambles only above 340 MHz and
  // cannot select its RGB range.
  const std::vector<uint8_t> uhd = sim::monitor_edid(sim::MonitorModel::HdmiUhd, true);
  fx::BaseBlock dvi_base;
  const std::vector<uint8_t> dvi = fx::base_block(dvi_base);
  using CF = sim::ColourFormat;
  using Signal = sim::HdmiSignal;
  struct Case {
    const char* name;
    const std::vector<uint8_t>* edid;
    uint8_t tmds_config;
    uint32_t tmds_khz;
    std::vector<uint8_t> avi;
    std::string verdict;
    // What the source's encoder runs, where known: bit 0 its scrambler,
    // bit 1 the 1/40 clock channel (-1: not known, the sink judges the
    // SCDC configuration alone).
    int encoder = -1;
    // Anything else the source sends otherwise than an HDMI stream on one
    // link whose pixel encoding is not known.
    void (*more)(Signal&) = nullptr;
  } cases[] = {
      {"594 MHz scrambled at 1/40", &tv, 3, 594000, avi(CF::Rgb, 97), ""},
      {"594 MHz not scrambled", &tv, 2, 594000, {}, "out of range: TMDS clock 594000 kHz without scrambling"},
      {"594 MHz at 1/10", &tv, 1, 594000, {}, "out of range: TMDS clock 594000 kHz without the 1/40 clock ratio"},
      {"no SCDC write", &tv, 0, 594000, {}, "out of range: TMDS clock 594000 kHz without scrambling"},
      {"at the Forum block's rate", &tv, 3, 600000, {}, ""},
      {"above the Forum block's rate", &tv, 3, 605000, {},
       "out of range: TMDS clock 605000 kHz (offered up to 600000 kHz)"},
      {"148.5 MHz plain", &tv, 0, 148500, avi(CF::Rgb, 16), ""},
      {"148.5 MHz at 1/40", &tv, 2, 148500, {}, "out of range: TMDS clock 148500 kHz with the 1/40 clock ratio"},
      // Scrambling is needed above 340 MHz, not at it.
      {"340 MHz plain", &tv, 0, 340000, {}, "", 0},
      {"a kHz above 340 MHz plain", &tv, 0, 340001, {}, "out of range: TMDS clock 340001 kHz without scrambling", 0},
      {"340 MHz scrambled where the sink offers it", &tv, 1, 340000, {}, "", 1},
      {"340 MHz scrambled where the sink does not offer it", &uhd, 1, 340000, {},
       "out of range: scrambled TMDS at 340000 kHz, which the sink descrambles only above 340000 kHz", 1},
      {"4:2:0 of 2160p60", &tv, 0, 297000, avi(CF::Ycbcr420, 97), ""},
      {"4:2:0 of 1080p60", &tv, 0, 74250, avi(CF::Ycbcr420, 16),
       "out of range: YCbCr 4:2:0 (VIC 16) is not offered"},
      {"4:4:4 offered", &tv, 0, 148500, avi(CF::Ycbcr444, 16), ""},
      {"4:4:4 not offered", &hdmi14, 0, 148500, avi(CF::Ycbcr444, 16),
       "out of range: YCbCr 4:4:4 (VIC 16) is not offered"},
      {"HDMI 1.4 sink above its clock", &hdmi14, 0, 340000, {},
       "out of range: TMDS clock 340000 kHz (offered up to 300000 kHz)"},
      {"bad checksum", &tv, 0, 148500,
       [] {
         std::vector<uint8_t> f = avi(CF::Rgb, 16);
         f[7] ^= 1;
         return f;
       }(),
       "out of range: AVI infoframe checksum"},
      // The sink descrambles and divides as its SCDC configuration says,
      // so the encoder must send just that; a sink without SCDC takes
      // neither, whatever its registers were left holding.
      {"297 MHz scrambled by both", &tv, 1, 297000, {}, "", 1},
      {"297 MHz plain by both", &tv, 0, 297000, {}, "", 0},
      {"told to descramble a plain stream", &tv, 1, 297000, {},
       "out of range: plain TMDS with the sink's scrambling on", 0},
      {"a scrambled stream to a sink not told", &tv, 0, 297000, {},
       "out of range: scrambled TMDS with the sink's scrambling off", 1},
      {"594 MHz with the encoder's clock channel at 1/10", &tv, 3, 594000, {},
       "out of range: a 1/10 clock channel with the sink at 1/40", 1},
      {"594 MHz scrambled at 1/40 by both", &tv, 3, 594000, {}, "", 3},
      {"an HDMI 1.4 sink has no SCDC to match", &hdmi14, 3, 297000, {}, "", 0},
      {"scrambled 148.5 MHz to a sink without SCDC", &hdmi14, 0, 148500, {},
       "out of range: scrambled TMDS to a sink without SCDC", 1},
      {"a 1/40 clock channel to a sink without SCDC", &hdmi14, 0, 148500, {},
       "out of range: a 1/40 clock channel to a sink without SCDC", 2},
      // A DVI sink: DVI signalling, RGB, one link up to 165 MHz, two above.
      {"DVI at 165 MHz on one link", &dvi, 0, 165000, {}, "", 0, [](Signal& s) { s.hdmi = false; }},
      {"DVI a kHz above 165 MHz on one link", &dvi, 0, 165001, {},
       "out of range: TMDS clock 165001 kHz on a single DVI link (up to 165000 kHz)", 0,
       [](Signal& s) { s.hdmi = false; }},
      {"dual-link DVI at 165 MHz", &dvi, 0, 165000, {},
       "out of range: dual-link DVI at 165000 kHz (a single link carries up to 165000 kHz)", 0,
       [](Signal& s) { s.hdmi = false, s.links = 2, s.dual_link_connector = true; }},
      {"dual-link DVI a kHz above 165 MHz", &dvi, 0, 165001, {}, "", 0,
       [](Signal& s) { s.hdmi = false, s.links = 2, s.dual_link_connector = true; }},
      {"dual-link DVI at 330 MHz", &dvi, 0, 330000, {}, "", 0,
       [](Signal& s) { s.hdmi = false, s.links = 2, s.dual_link_connector = true; }},
      {"dual-link DVI above 330 MHz", &dvi, 0, 330001, {},
       "out of range: dual-link DVI at 330001 kHz (up to 330000 kHz)", 0,
       [](Signal& s) { s.hdmi = false, s.links = 2, s.dual_link_connector = true; }},
      {"dual-link DVI over a single-link connector", &dvi, 0, 241500, {},
       "out of range: dual-link DVI over a single-link connector", 0,
       [](Signal& s) { s.hdmi = false, s.links = 2; }},
      {"dual link to an HDMI sink", &tv, 0, 241500, {}, "out of range: dual-link DVI to a single-link HDMI sink", 0,
       [](Signal& s) { s.hdmi = false, s.links = 2, s.dual_link_connector = true; }},
      {"HDMI signalling to a DVI sink", &dvi, 0, 148500, avi(CF::Rgb, 16),
       "out of range: HDMI signalling to a DVI sink", 0},
      {"YCbCr on a DVI link", &dvi, 0, 148500, {}, "out of range: YCbCr 4:4:4 on a DVI link", 0,
       [](Signal& s) { s.hdmi = false, s.encoding_known = true, s.encoding = CF::Ycbcr444; }},
      {"scrambling to a DVI sink", &dvi, 0, 148500, {},
       "out of range: scrambled TMDS or a 1/40 clock channel to a DVI sink", 1,
       [](Signal& s) { s.hdmi = false; }},
      {"an HDMI sink takes DVI signalling", &tv, 0, 148500, {}, "", 0, [](Signal& s) { s.hdmi = false; }},
      // A DP++ adaptor passes its own TMDS limit and no more.
      {"at the adaptor's limit", &tv, 0, 165000, {}, "", 0, [](Signal& s) { s.adaptor_max_khz = 165000; }},
      {"a kHz above the adaptor's limit", &tv, 0, 165001, {},
       "out of range: TMDS clock 165001 kHz above the DP++ adaptor's 165000 kHz", 0,
       [](Signal& s) { s.adaptor_max_khz = 165000; }},
      // The pixel encoding sent against what the sink takes it for.
      {"YCbCr 4:4:4 labelled RGB", &tv, 0, 148500, avi(CF::Rgb, 16),
       "out of range: YCbCr 4:4:4 sent as RGB (AVI infoframe)", 0,
       [](Signal& s) { s.encoding_known = true, s.encoding = CF::Ycbcr444; }},
      {"RGB labelled YCbCr 4:4:4", &tv, 0, 148500, avi(CF::Ycbcr444, 16),
       "out of range: RGB sent as YCbCr 4:4:4 (AVI infoframe)", 0, [](Signal& s) { s.encoding_known = true; }},
      {"YCbCr 4:4:4 labelled so", &tv, 0, 148500, avi(CF::Ycbcr444, 16), "", 0,
       [](Signal& s) { s.encoding_known = true, s.encoding = CF::Ycbcr444; }},
      {"RGB without an AVI infoframe", &hdmi14, 0, 148500, {}, "", 0, [](Signal& s) { s.encoding_known = true; }},
      {"YCbCr 4:4:4 without an AVI infoframe", &tv, 0, 148500, {},
       "out of range: YCbCr 4:4:4 sent as RGB (no AVI infoframe)", 0,
       [](Signal& s) { s.encoding_known = true, s.encoding = CF::Ycbcr444; }},
      {"4:2:0 without an AVI infoframe", &tv, 0, 297000, {},
       "out of range: YCbCr 4:2:0 sent as RGB (no AVI infoframe)", 0,
       [](Signal& s) { s.encoding_known = true, s.encoding = CF::Ycbcr420; }},
      // The video code against the timing sent.
      {"the code of the timing", &tv, 0, 148500, avi(CF::Rgb, 16), "", 0,
       [](Signal& s) { s.timing = vic_timing(16); }},
      {"the code's 1000/1001 clock", &tv, 0, 148352, avi(CF::Rgb, 16), "", 0,
       [](Signal& s) {
         s.timing = vic_timing(16);
         s.timing.clock_khz = 148352;
       }},
      {"the code of another timing", &tv, 0, 74250, avi(CF::Rgb, 16),
       "out of range: AVI video code 16 (1920x1080) for a 1280x720 timing", 0,
       [](Signal& s) { s.timing = vic_timing(4); }},
      {"no code for a timing", &tv, 0, 74250, avi(CF::Rgb, 0), "", 0, [](Signal& s) { s.timing = vic_timing(4); }},
      // The RGB quantization range.
      {"range reserved", &tv, 0, 148500, avi(CF::Rgb, 16, 3), "out of range: AVI infoframe quantization range 3 (reserved)"},
      {"full range to a sink that selects it", &tv, 0, 148500, avi(CF::Rgb, 16, 2), "", 0,
       [](Signal& s) { s.encoding_known = true; }},
      {"full range sent as limited", &tv, 0, 148500, avi(CF::Rgb, 16, 1), "out of range: full RGB sent as limited", 0,
       [](Signal& s) { s.encoding_known = true; }},
      {"limited range sent as limited", &tv, 0, 148500, avi(CF::Rgb, 16, 1), "", 0,
       [](Signal& s) { s.encoding_known = true, s.limited_range = true; }},
      {"full range asked of a sink that cannot select it", &uhd, 0, 148500, avi(CF::Rgb, 16, 2),
       "out of range: full RGB range asked of a sink that cannot select it (VIC 16)", 0},
      {"full range of 640x480 named to a sink that cannot select it", &uhd, 0, 25175, avi(CF::Rgb, 1, 2), "", 0},
      {"an RGB range for YCbCr", &tv, 0, 148500, avi(CF::Ycbcr444, 16, 2),
       "out of range: an RGB quantization range (2) for a YCbCr 4:4:4 stream", 0},
  };
  for (const Case& c : cases) {
    sim::ScdcRegisters scdc;
    scdc.regs[0x20] = c.tmds_config;
    sim::HdmiSignal s;
    s.tmds_khz = c.tmds_khz;
    s.avi = c.avi;
    if (c.encoder >= 0) {
      s.encoder_known = true;
      s.encoder_scrambles = c.encoder & 1;
      s.encoder_ratio_40 = c.encoder & 2;
    }
    if (c.more) c.more(s);
    EXPECT_EQ(sim::hdmi_sink_verdict(*c.edid, scdc, s), c.verdict) << c.name;
  }
  // The infoframe decodes.
  const std::vector<uint8_t> f = avi(CF::Ycbcr444, 97, 2);
  const sim::AviInfoframe d = sim::decode_avi_infoframe(f.data(), f.size());
  EXPECT_EQ(d.error, "");
  EXPECT_EQ(d.colour, CF::Ycbcr444);
  EXPECT_EQ(d.vic, 97);
  EXPECT_EQ(d.quant_range, 2);
  // A 4:2:0 stream runs its TMDS clock at half the pixel clock.
  sim::WireTiming t;
  t.clock_khz = 594000;
  EXPECT_EQ(sim::tmds_rate_khz(t, avi(CF::Ycbcr420, 97)), 297000u);
  EXPECT_EQ(sim::tmds_rate_khz(t, {}), 594000u);
}

// The pixel encoding of an output colour converter's matrix: identity and
// the limited-range scaling keep RGB, the BT.601 and BT.709 matrices (full
// and limited) give YCbCr; a matrix scaled a little below full range is
// still full, one at 219/255 limited.
TEST(HdmiSink, OutputMatricesGiveTheirEncoding) {
  using CF = sim::ColourFormat;
  struct Case {
    const char* name;
    uint16_t c[12];
    CF format;
    bool limited;
  } cases[] = {
      {"identity", {0x2000, 0, 0, 0, 0, 0x2000, 0, 0, 0, 0, 0x2000, 0}, CF::Rgb, false},
      {"limited RGB", {0x1B60, 0, 0, 0x200, 0, 0x1B60, 0, 0x200, 0, 0, 0x1B60, 0x200}, CF::Rgb, true},
      {"at 219/255", {0x1B80, 0, 0, 0x200, 0, 0x1B80, 0, 0x200, 0, 0, 0x1B80, 0x200}, CF::Rgb, true},
      {"just above 219/255", {0x1B81, 0, 0, 0, 0, 0x1B81, 0, 0, 0, 0, 0x1B81, 0}, CF::Rgb, false},
      {"BT.601", {0xE00, 0xF447, 0xFDB9, 0x1000, 0x82F, 0x1012, 0x31F, 0x200, 0xFB47, 0xF6B9, 0xE00, 0x1000},
       CF::Ycbcr444, false},
      {"BT.709", {0xE00, 0xF349, 0xFEB7, 0x1000, 0x5D2, 0x1394, 0x1FA, 0x200, 0xFCCB, 0xF535, 0xE00, 0x1000},
       CF::Ycbcr444, false},
      {"BT.709 limited", {0xE00, 0xF349, 0xFEB7, 0x1000, 0x6CE, 0x16E3, 0x24F, 0x200, 0xFCCB, 0xF535, 0xE00, 0x1000},
       CF::Ycbcr444, false},
  };
  for (const Case& c : cases) {
    const sim::CscEncoding e = sim::csc_encoding(c.c);
    EXPECT_EQ(e.format, c.format) << c.name;
    EXPECT_EQ(e.limited, c.limited) << c.name;
  }
}

// What a TMDS link carries as the board matrix shows it: the character rate
// follows the colour format (half the pixel clock in 4:2:0) and the deep
// colour depth (but in 4:2:2, whose 12 bits ride the 8-bit rate); the
// scrambler and the clock ratio as the encoder runs them; a frame that does
// not decode, or none, is named.
TEST(HdmiSink, LinkSummaries) {
  using CF = sim::ColourFormat;
  struct Case {
    const char* name;
    sim::TmdsLink link;
    const char* want;
  };
  auto hdmi = [](uint32_t khz, std::vector<uint8_t> f, bool scrambled, bool ratio, int bpc) {
    sim::TmdsLink l;
    l.hdmi = true, l.clock_khz = khz, l.avi = std::move(f), l.scrambled = scrambled, l.ratio_40 = ratio, l.bpc = bpc;
    return l;
  };
  std::vector<uint8_t> bad = avi(CF::Rgb, 16);
  bad[3] ^= 1;
  sim::TmdsLink dvi;
  dvi.clock_khz = 148500, dvi.bpc = 10;
  const Case cases[] = {
      {"594 MHz RGB", hdmi(594000, avi(CF::Rgb, 97), true, true, 8), "HDMI 594.00 MHz, scrambled, 1/40, 8 bpc RGB"},
      {"4:2:0 halves", hdmi(594000, avi(CF::Ycbcr420, 97), true, false, 8),
       "HDMI 297.00 MHz, scrambled, 8 bpc YCbCr 4:2:0"},
      {"10 bpc raises by 5/4", hdmi(148500, avi(CF::Ycbcr444, 16), false, false, 10),
       "HDMI 185.62 MHz, 10 bpc YCbCr 4:4:4"},
      {"12 bpc 4:2:0: half, then 3/2", hdmi(594000, avi(CF::Ycbcr420, 97), true, true, 12),
       "HDMI 445.50 MHz, scrambled, 1/40, 12 bpc YCbCr 4:2:0"},
      {"4:2:2 keeps the 8-bit rate", hdmi(297000, avi(CF::Ycbcr422, 95), false, false, 12),
       "HDMI 297.00 MHz, 12 bpc YCbCr 4:2:2"},
      {"no frame", hdmi(148500, {}, false, false, 8), "HDMI 148.50 MHz, 8 bpc, no AVI infoframe"},
      {"DVI: no packets, no deep colour", dvi, "DVI 148.50 MHz"},
  };
  for (const Case& c : cases) EXPECT_EQ(sim::tmds_link_summary(c.link), c.want) << c.name;
  const std::string broken = sim::tmds_link_summary(hdmi(148500, bad, false, false, 8));
  EXPECT_EQ(broken.rfind("HDMI 148.50 MHz, 8 bpc, AVI infoframe ", 0), 0u) << broken;
  EXPECT_EQ(sim::hdmi_deep_colour_bpc(false, 2), 8);
  EXPECT_EQ(sim::hdmi_deep_colour_bpc(true, 1), 10);
  EXPECT_EQ(sim::hdmi_deep_colour_bpc(true, 3), 16);
}

// ---- The boards -------------------------------------------------------------

struct Row {
  const char* boot;
  const char* desktop;     // the mode the driver chose for the television
  int source_version;      // SCDC 0x02 after the boot (-1: the source never wrote it)
  int tmds_config;         // SCDC 0x20 after the boot
  const char* verdict;     // "lit", or "dark: ..."
};

// One HDMI path of each display generation.  The Display Core writes the
// sink's SCDC (its source version, then the TMDS configuration: scrambling
// at or below 340 MHz too, since the television asks for it there, where
// the encoder has a scrambler; plain on DCE 8 and 10, whose encoders have
// none) and
// runs 2160p60 in 4:2:0 (the television offers that code only so, 297 MHz
// on the wire) where the engine's HDMI 2.0 rates allow, else 2160p30; the
// legacy path leaves the SCDC alone and runs 2160p30 plain.
const Row kRows[] = {
    {"VEZIZU_6780_legacy_HDMI", "3840x2160@30 on HDMI-A-1", -1, 0, "lit"},
    {"ZUVADIV_6640_dc_HDMI", "3840x2160@30 on HDMI-A-1", 1, 0, "lit"},
    {"VIVUR_6920_dc_HDMI", "3840x2160@30 on HDMI-A-1", 1, 0, "lit"},
    {"ZEDA10_6860_dc_HDMI", "3840x2160@60 on HDMI-A-1", 1, 1, "lit"},
    {"VAZEZI_15E7_dc_HDMI", "3840x2160@60 on HDMI-A-1", 1, 1, "lit"},
    {"VEROZUD_163F_dc_HDMI", "3840x2160@60 on HDMI-A-1", 1, 1, "lit"},
};

class HdmiBoards : public ::testing::TestWithParam<Row> {};

TEST_P(HdmiBoards, TheTelevisionShowsWhatTheSourceSetUp) {
  const Row& r = GetParam();
  fx::MatrixBoot b;
  ASSERT_TRUE(fx::find_boot(r.boot, &b)) << r.boot;
  fx::BootOptions options;
  options.submit = false;
  options.frame_rate = false;
  int line = -1;
  options.before_boot = [&](sim::Gpu& gpu) {
    for (const sim::BoardConnector& c : sim::board_connectors(gpu.profile().chip))
      if (c.name == b.connector && c.ddc_line >= 0) line = c.ddc_line;
    if (line >= 0) {
      gpu.ddc(size_t(line)).eeprom.data = fx::edid_hdmi_tv();
      // Marks the source version unwritten.
      gpu.ddc(size_t(line)).scdc.regs[0x02] = 0xff;
    }
  };
  int source_version = -2, tmds_config = -2;
  std::string wrong_config;
  options.before_picture = [&](sim::Gpu& gpu) {
    if (line < 0) return;
    sim::ScdcRegisters& scdc = gpu.ddc(size_t(line)).scdc;
    source_version = scdc.regs[0x02] == 0xff ? -1 : scdc.regs[0x02];
    tmds_config = scdc.regs[0x20];
    // The source's TMDS configuration wrong for the clock: a scrambled
    // clock unscrambled, a plain one at the 1/40 ratio.
    const uint8_t was = scdc.regs[0x20];
    scdc.regs[0x20] = was ^ 2;
    const sim::ScanoutPicture p = fx::scanout_picture(gpu);
    wrong_config = p.lit() ? "lit" : p.dark;
    scdc.regs[0x20] = was;
  };
  const fx::BootOutcome o = fx::boot_board(b, options);
  ASSERT_GE(line, 0) << "no DDC line on " << b.connector;
  EXPECT_EQ(o.desktop, r.desktop) << r.boot;
  EXPECT_EQ(source_version, r.source_version) << r.boot;
  EXPECT_EQ(tmds_config, r.tmds_config) << r.boot;
  EXPECT_EQ(fx::display_verdict(o), r.verdict) << r.boot;
  const char* const expected = "1/40 clock ratio";
  EXPECT_NE(wrong_config.find(expected), std::string::npos) << r.boot << ": " << wrong_config;
}

INSTANTIATE_TEST_SUITE_P(Boards, HdmiBoards, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.boot); });

}  // namespace
