// DCN 2.0 scanout (see dcn20_scanout.h).
#include "sim/gpu/display/dcn20_scanout.h"

#include <algorithm>
#include <cstring>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn10_resource.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dpp.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_enc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_optc.h"
#include "sim/display/hdmi_sink.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dsc.h"
#include "sim/gpu/display/bios_display.h"
#include "sim/gpu/display/dcn20_dsc_model.h"
#include "sim/gpu/display/dcn20_model.h"
#include "sim/gpu/display/zeroed_pixels.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/register_file.h"
#include "sim/plain_loop.h"

namespace sim {

using namespace orv::regs::dcn20;

namespace {

uint32_t field(uint32_t v, uint32_t shift, uint32_t mask) { return (v & mask) >> shift; }

// The timing generator fields only DCN 1.0 has ({shift, mask}).
struct FieldBits {
  uint32_t shift, mask;
};
namespace dcn10_optc {
#define ORV_FIELD_BITS(name, shift, mask) constexpr FieldBits name = {shift, mask};
ORV_DCN10_OPTC_EXTRA_FIELD_BITS(ORV_FIELD_BITS)
#undef ORV_FIELD_BITS
}  // namespace dcn10_optc

constexpr uint32_t kNone = 0xF;           // the MPC's "no MPCC / no DPP" id
constexpr uint32_t kDigModeDp = 0, kDigModeDpMst = 5, kDigModeDvi = 2, kDigModeHdmi = 3;
// Surface-config pixel-format codes of the 32-bit classes.
constexpr uint32_t kFormat8888 = 8, kFormat2101010 = 10;
// Crossbar sources of the blue and red channels when they are swapped
// (the formats with blue in the high bits).
constexpr uint32_t kCrossbarBlueHigh = 3, kCrossbarRedLow = 2;
// The cursor modes it draws are the DCE scanout's (kCursorPremultiplied,
// kCursorStraightAlpha).

std::string num(int n) { return std::to_string(n); }

// One line of the plane into the picture: cols pixels of out from the
// line's vw source pixels, as wide as rw output pixels.  The caller bounds
// both (out holds cols pixels, x * vw / rw stays below vw): a plain loop.
// One surface pixel as the picture's 0x00RRGGBB: 8:8:8:8 or 2:10:10:10 (its
// top eight bits of each channel), red and blue swapped where asked.
ORV_PLAIN_LINE inline uint32_t picture_pixel(uint32_t v, bool is8888, bool swap) {
  uint32_t red, green, blue;
  if (is8888) {
    red = v >> 16 & 0xFF, green = v >> 8 & 0xFF, blue = v & 0xFF;
  } else {
    red = v >> 22 & 0xFF, green = v >> 12 & 0xFF, blue = v >> 2 & 0xFF;
  }
  if (swap) std::swap(red, blue);
  return red << 16 | green << 8 | blue;
}

ORV_PLAIN_LINE void convert_line(const uint32_t* src, uint32_t* out, uint32_t cols, bool unscaled, uint32_t vw,
                                 uint32_t rw, bool is8888, bool swap) {
  // The source pixel of column x is x * vw / rw (rounded down), stepped
  // along without a division per pixel: by vw / rw, and one more each time
  // the remainder reaches rw.
  const uint32_t step = unscaled ? 1 : vw / rw, rest = unscaled ? 0 : vw % rw;
  uint32_t at = 0, remainder = 0;
  for (uint32_t x = 0; x < cols; ++x) {
    const uint32_t v = src[at];
    at += step;
    remainder += rest;
    if (remainder >= rw) {
      remainder -= rw;
      ++at;
    }
    out[x] = picture_pixel(v, is8888, swap);
  }
}

// The same from a table of source columns (each below the line's width).
ORV_PLAIN_LINE void convert_line_at(const uint32_t* src, uint32_t* out, uint32_t cols, const uint32_t* at, bool is8888,
                                    bool swap) {
  for (uint32_t x = 0; x < cols; ++x) {
    const uint32_t v = src[at[x]];
    out[x] = picture_pixel(v, is8888, swap);
  }
}

// The scaler's DSCL modes that pass the pixels through unscaled.
constexpr uint32_t kDsclScalingBypass = 0, kDsclBypass = 6;

// The viewport pixel output pixel i of a pipe's output rectangle shows
// along one axis: the scaler's initial phase less the filter's centre
// offset ((taps + 1) / 2), one ratio per output pixel, all with 24 fraction
// bits; the pixel that holds that position, clamped to the viewport.  A
// pipe of a split plane fetches a viewport wider than its share for the
// filter's taps and starts its phase inside it, so its ratio is the
// plane's, not its viewport over its output rectangle.
uint32_t scaled_source(uint32_t i, uint32_t ratio, uint32_t init, uint32_t taps, uint32_t size) {
  const int64_t pos = int64_t(init) + int64_t(i) * ratio - (int64_t(taps + 1) << 23);
  const int64_t at = pos >> 24;
  return uint32_t(at < 0 ? 0 : at >= int64_t(size) ? size - 1 : at);
}

}  // namespace

Dcn20Scanout::Dcn20Scanout(Gpu& gpu, Dcn20Model& model, uint32_t seg2) : gpu_(gpu), model_(model), seg2_(seg2) {}

uint32_t Dcn20Scanout::reg(uint32_t rel) const { return gpu_.regs().peek(4 * (seg2_ + rel)); }

std::vector<int> Dcn20Scanout::opps(int otg) const {
  std::vector<int> out;
  if (otg < 0 || otg >= int(OTG_COUNT)) return out;
  const uint32_t sel = reg(OTG_BASE + uint32_t(otg) * OTG_STRIDE + OTG_OPTC_DATA_SOURCE_SELECT);
  // DCN 1.0 has no output combining: one OPP feeds the OTG, named by the
  // engine's own OPP source select (not the later segment selects, which
  // it does not have).
  if (gpu_.profile().chip == orv::CHIP_DADED) {
    out.push_back(int(field(sel, dcn10_optc::OPTC_SRC_SEL.shift, dcn10_optc::OPTC_SRC_SEL.mask)));
    return out;
  }
  out.push_back(int(field(sel, OPTC_DATA_SOURCE_SELECT__OPTC_SEG0_SRC_SEL__SHIFT, OPTC_DATA_SOURCE_SELECT__OPTC_SEG0_SRC_SEL_MASK)));
  if (field(sel, OPTC_DATA_SOURCE_SELECT__OPTC_NUM_OF_INPUT_SEGMENT__SHIFT, OPTC_DATA_SOURCE_SELECT__OPTC_NUM_OF_INPUT_SEGMENT_MASK))
    out.push_back(int(field(sel, OPTC_DATA_SOURCE_SELECT__OPTC_SEG1_SRC_SEL__SHIFT, OPTC_DATA_SOURCE_SELECT__OPTC_SEG1_SRC_SEL_MASK)));
  return out;
}

std::vector<Dcn20Scanout::Layer> Dcn20Scanout::tree(int opp) const {
  std::vector<Layer> out;
  if (opp < 0 || opp >= int(OPP_COUNT)) return out;
  uint32_t mpcc = field(reg(mpc_opp_reg(uint32_t(opp), mmMUX)), MPC_OUT_MUX__SHIFT, MPC_OUT_MUX_MASK);
  // Every MPCC at most once: a looped tree ends where it meets itself.
  bool seen[MPCC_COUNT] = {};
  while (mpcc < MPCC_COUNT && !seen[mpcc]) {
    seen[mpcc] = true;
    const uint32_t dpp = field(reg(mpcc_reg(mpcc, mmMPCC_TOP_SEL)), MPCC_TOP_SEL__SHIFT, MPCC_TOP_SEL_MASK);
    const uint32_t mode = field(reg(mpcc_reg(mpcc, mmMPCC_CONTROL)), MPCC_MODE__SHIFT, MPCC_MODE_MASK);
    // Modes: 0 bypass (the MPCC passes what is below it), 1 and 2 the top
    // layer alone, 3 the top layer over the bottom.
    if (mode != 0 && dpp < DPP_COUNT) out.push_back(Layer{int(dpp), mode == 3});
    if (mode == 1 || mode == 2) break;
    mpcc = field(reg(mpcc_reg(mpcc, mmMPCC_BOT_SEL)), MPCC_BOT_SEL__SHIFT, MPCC_BOT_SEL_MASK);
  }
  return out;
}

AudioSignal Dcn20Scanout::audio_signal(int pin) const {
  for (int otg = 0; otg < int(OTG_COUNT); ++otg) {
    int at = -1, be = -1, fe = -1;
    if (pin < 0 || !path_state(otg, &at).empty() || at != pin) continue;
    // The front end taking the OTG and the back end driving it, as the
    // path's state finds them.
    if (!route(otg, &be, &fe)) continue;
    const Dcn20Model::DigState b = model_.dig(be);
    const AudioSignal::Link link = b.be_mode == kDigModeHdmi  ? AudioSignal::Link::Hdmi
                                   : b.be_mode == kDigModeDvi ? AudioSignal::Link::Dvi
                                                              : AudioSignal::Link::Dp;
    const std::vector<uint8_t> avi =
        b.be_mode == kDigModeHdmi ? model_.hdmi_avi_infoframe(fe) : std::vector<uint8_t>{};
    AudioSignal s = model_.audio_signal(fe, link, tmds_rate_khz(wire_timing(otg), avi));
    s.crtc = otg;
    // The audio clock counts the OTG's own clock (half the pixel rate when
    // each cycle carries two pixels).
    s.pixel_khz = model_.otg(otg).pixel_clock_khz;
    const WireTiming w = wire_timing(otg);
    s.v_blank_lines = w.v_total - w.v_active;
    return s;
  }
  return AudioSignal{};
}

bool Dcn20Scanout::route(int otg, int* be, int* fe) const {
  for (int k = 0; k < int(DIG_COUNT); ++k) {
    if (model_.dig(k).fe_source_otg != otg) continue;
    for (int j = 0; j < int(DIG_COUNT); ++j) {
      const Dcn20Model::DigState b = model_.dig(j);
      if (b.be_enabled && (b.fe_select & (1u << k))) {
        *be = j;
        *fe = k;
        return true;
      }
    }
  }
  return false;
}

bool Dcn20Scanout::dp_stream(int otg, int pin, DpStream* out) const {
  int be = -1, fe = -1;
  if (otg < 0 || otg >= int(OTG_COUNT) || !model_.otg(otg).running || !route(otg, &be, &fe)) return false;
  const Dcn20Model::DigState b = model_.dig(be), f = model_.dig(fe);
  if (b.be_mode != kDigModeDp || !f.dp_stream_enabled) return false;
  const uint32_t hpd = field(reg(DIG_BASE + uint32_t(be) * DIG_STRIDE + DIG_DIG_BE_CNTL), DIG_BE_CNTL__DIG_HPD_SELECT__SHIFT,
                             DIG_BE_CNTL__DIG_HPD_SELECT_MASK);
  if (pin >= 0 && uint32_t(pin) != hpd) return false;
  DpStream s;
  s.timing = wire_timing(otg);
  s.video_started_ns = f.dp_video_started_ns;
  // Component depth codes 0 to 4: 6, 8, 10, 12 and 16 bits; encodings 1
  // (4:2:2) and 5 (4:2:0) carry fewer samples than three a pixel.
  static constexpr uint32_t kBpc[5] = {6, 8, 10, 12, 16};
  const uint32_t bpc = kBpc[f.dp_component_depth < 5 ? f.dp_component_depth : 1];
  s.bits_per_pixel = f.dp_pixel_encoding == 1 ? 2 * bpc : f.dp_pixel_encoding == 5 ? 3 * bpc / 2 : 3 * bpc;
  // The PHY of the back end's index, as its transmitter enable set it up,
  // and the stream's M/N.
  if (const BiosDisplay* bios = gpu_.bios_display()) {
    const BiosDisplay::Transmitter& tx = bios->uniphy[be];
    if (tx.enabled) s.phy_lanes = tx.lanes, s.phy_symbol_khz = tx.symbol_clock_10khz * 10;
  }
  s.m_n_known = true;
  s.vid_m = f.dp_vid_m, s.vid_n = f.dp_vid_n, s.vid_n_multiply = f.dp_vid_n_multiply;
  const uint32_t otg_mode =
      field(reg(OTG_BASE + uint32_t(otg) * OTG_STRIDE + OTG_OPTC_DATA_FORMAT_CONTROL),
            OPTC_DATA_FORMAT_CONTROL__OPTC_DSC_MODE__SHIFT, OPTC_DATA_FORMAT_CONTROL__OPTC_DSC_MODE_MASK);
  s.compressed = otg_mode != 0 || f.dp_dsc_mode != 0;
  if (s.compressed) {
    if (otg_mode != f.dp_dsc_mode)
      s.engine_problem = "OTG " + num(otg) + " in DSC mode " + num(int(otg_mode)) + ", the stream encoder of DIG " +
                         num(fe) + " in " + num(int(f.dp_dsc_mode));
    else
      dsc_engines(otg, f.dp_dsc_slice_width, &s);
    s.pps = model_.dp_pps_packet(fe);
  }
  *out = s;
  return true;
}

void Dcn20Scanout::dsc_engines(int otg, uint32_t encoder_slice_width, DpStream* s) const {
  std::string& problem = s->engine_problem;
  bool first = true;
  uint32_t width = 0;
  for (int opp : opps(otg)) {
    int k = -1;
    for (int e = 0; e < int(DSC_COUNT) && k < 0; ++e) {
      const DscEngineState d = read_dcn20_dsc(gpu_.regs(), seg2_, e);
      if (d.forward && d.opp == opp) k = e;
    }
    if (k < 0) {
      problem = "no DSC encoder takes OPP " + num(opp) + " of OTG " + num(otg);
      return;
    }
    const DscEngineState d = read_dcn20_dsc(gpu_.regs(), seg2_, k);
    const std::string at = "DSC encoder " + num(k) + ": ";
    if (!d.clock_on) {
      problem = at + "clock off";
      return;
    }
    const DscPps& p = d.pps;
    if (d.input_width != p.pic_width || d.input_height != p.pic_height) {
      problem = at + "input " + num(int(d.input_width)) + "x" + num(int(d.input_height)) + " for a " +
                num(p.pic_width) + "x" + num(p.pic_height) + " picture";
      return;
    }
    if (d.slices_h * p.slice_width != p.pic_width || d.slices_v * p.slice_height != p.pic_height) {
      problem = at + num(int(d.slices_h)) + "x" + num(int(d.slices_v)) + " slices of " + num(p.slice_width) + "x" +
                num(p.slice_height) + " for a " + num(p.pic_width) + "x" + num(p.pic_height) + " picture";
      return;
    }
    if (first) {
      s->engine = p;
    } else {
      DscPps same = p;
      same.pic_width = s->engine.pic_width;
      const std::string differs = dsc_pps_difference(same, s->engine);
      if (!differs.empty()) {
        problem = at + "runs " + differs;
        return;
      }
    }
    width += p.pic_width;
    first = false;
  }
  if (first) {
    problem = "OTG " + num(otg) + " takes no OPP";
    return;
  }
  s->engine.pic_width = uint16_t(width);
  const uint32_t otg_slice = field(reg(OTG_BASE + uint32_t(otg) * OTG_STRIDE + OTG_OPTC_WIDTH_CONTROL),
                                   OPTC_WIDTH_CONTROL__OPTC_DSC_SLICE_WIDTH__SHIFT,
                                   OPTC_WIDTH_CONTROL__OPTC_DSC_SLICE_WIDTH_MASK);
  if (otg_slice != s->engine.slice_width || encoder_slice_width != s->engine.slice_width)
    problem = "slice width " + num(s->engine.slice_width) + " in the DSC encoders, " + num(int(otg_slice)) +
              " in OTG " + num(otg) + ", " + num(int(encoder_slice_width)) + " in the stream encoder";
}

CscEncoding Dcn20Scanout::output_encoding(int otg, int fe) const {
  CscEncoding e;
  const std::vector<int> segments = opps(otg);
  if (segments.empty() || segments[0] < 0 || segments[0] >= int(OPP_COUNT)) return e;
  const uint32_t opp = uint32_t(segments[0]);
  // The output colour-space converter: the MPC's of the OPP (set A or B),
  // else the one in the DPP of the tree's top pipe (DCN 1.0's, set A in its
  // own registers, set B in the combined ones).
  uint32_t first = 0;
  const uint32_t mpc_mode = field(reg(mpc_opp_reg(opp, mmMPC_OUT_CSC_MODE)), MPC_OCSC_MODE__SHIFT, MPC_OCSC_MODE_MASK);
  if (mpc_mode == 1 || mpc_mode == 2) {
    first = mpc_opp_reg(opp, mpc_mode == 1 ? mmMPC_OUT_CSC_C11_C12_A : mmMPC_OUT_CSC_C11_C12_B);
  } else {
    const std::vector<Layer> layers = tree(int(opp));
    if (!layers.empty()) {
      const uint32_t dpp = uint32_t(layers[0].pipe);
      const uint32_t mode = field(reg(dpp_reg(dpp, mmCM_OCSC_CONTROL)), CM_OCSC_MODE__SHIFT, CM_OCSC_MODE_MASK);
      if (mode == 4 || mode == 5) first = dpp_reg(dpp, mode == 4 ? mmCM_OCSC_C11_C12 : mmCM_COMB_C11_C12);
    }
  }
  if (first) {
    uint16_t c[12];
    for (uint32_t i = 0; i < 6; ++i) {
      const uint32_t pair = reg(first + i);
      c[2 * i] = uint16_t(pair), c[2 * i + 1] = uint16_t(pair >> 16);
    }
    e = csc_encoding(c);
  }
  if (e.format == ColourFormat::Rgb) return e;
  // The formatter subsamples (1 4:2:2, 2 4:2:0); the stream encoder's TMDS
  // 4:2:2 bit says the same for TMDS.
  const uint32_t fmt = field(reg(OPP_BASE + OPP_STRIDE * opp + mmFMT_CONTROL), FMT_PIXEL_ENCODING__SHIFT,
                             FMT_PIXEL_ENCODING_MASK);
  if (fmt == 2) e.format = ColourFormat::Ycbcr420;
  else if (fmt == 1 || (fe >= 0 && model_.dig(fe).tmds_ycbcr422)) e.format = ColourFormat::Ycbcr422;
  return e;
}

std::string Dcn20Scanout::path_state(int otg, int* pin, int* hub_port, std::string* link) const {
  if (otg < 0 || otg >= int(OTG_COUNT)) return "no such OTG";
  const Dcn20Model::OtgState t = model_.otg(otg);
  if (!t.running) return "OTG " + num(otg) + " not running";
  if (t.h_blank_start <= t.h_blank_end || t.v_blank_start <= t.v_blank_end || t.h_blank_start > t.h_total ||
      t.v_blank_start > t.v_total)
    return "OTG " + num(otg) + " has no timing";
  if (t.blanked) return "OTG " + num(otg) + " blanked";

  // A front end taking this OTG, driven by a back end that is on.
  int be = -1, fe = -1;
  if (!route(otg, &be, &fe)) return "OTG " + num(otg) + " routed to no enabled encoder";
  const Dcn20Model::DigState b = model_.dig(be);
  if ((b.be_mode == kDigModeDp || b.be_mode == kDigModeDpMst) && !model_.dig(fe).dp_stream_enabled)
    return "DP stream of DIG " + num(fe) + " off";
  const uint32_t hpd =
      field(reg(DIG_BASE + uint32_t(be) * DIG_STRIDE + DIG_DIG_BE_CNTL), DIG_BE_CNTL__DIG_HPD_SELECT__SHIFT,
            DIG_BE_CNTL__DIG_HPD_SELECT_MASK);
  if (pin) *pin = int(hpd);
  if (!gpu_.hpd_plugged(int(hpd))) return "no sink on the hot-plug pin of DIG " + num(be);
  const std::string clock = model_.clock_problem(otg);
  if (!clock.empty()) return clock;
  // The monitor on the pin locks to the timing only when its EDID offers
  // it; an MST branch's monitors each hold their own EDID, behind it, and
  // the stream's time slots name the one that judges it.
  std::string verdict;
  if (b.be_mode == kDigModeDpMst) {
    const uint32_t at = DIG_BASE + uint32_t(be) * DIG_STRIDE;
    const uint32_t sat[3] = {reg(at + DIG_DP_MSE_SAT0), reg(at + DIG_DP_MSE_SAT1), reg(at + DIG_DP_MSE_SAT2)};
    verdict = gpu_.mst_stream_verdict(int(hpd), sat, fe, wire_timing(otg), hub_port);
    if (link) {
      const std::string dp = gpu_.sink_dp_link_summary(int(hpd));
      *link = dp.empty() ? dp : "DP MST" + dp.substr(2);
    }
  } else if (b.be_mode == kDigModeDvi || b.be_mode == kDigModeHdmi) {
    // A TMDS link's sink also holds the link to its SCDC registers.
    // Its HDMI encoder's packets, scrambler and clock channel rate are the
    // front end's; the back end's mode says DVI or HDMI signalling, and
    // the front end scrambles and divides the clock channel as its HDMI
    // control says in either (left set from an HDMI 2.0 sink, they reach a
    // DVI sink too).
    const Dcn20Model::DigState f = model_.dig(fe);
    HdmiSignal encoder;
    encoder.hdmi = b.be_mode == kDigModeHdmi;
    encoder.encoder_known = true;
    encoder.encoder_scrambles = f.hdmi_scrambling;
    encoder.encoder_ratio_40 = f.hdmi_clock_rate_quarter;
    // The PHY of the back end's index drives it: eight lanes for dual link.
    if (const BiosDisplay* bios = gpu_.bios_display()) encoder.links = bios->uniphy[be].lanes > 4 ? 2 : 1;
    const CscEncoding e = output_encoding(otg, fe);
    encoder.encoding_known = true;
    encoder.encoding = e.format;
    encoder.limited_range = e.limited;
    const std::vector<uint8_t> avi =
        b.be_mode == kDigModeHdmi ? model_.hdmi_avi_infoframe(fe) : std::vector<uint8_t>{};
    verdict = gpu_.tmds_sink_verdict(Gpu::SinkPort::Hpd, int(hpd), wire_timing(otg), avi, &encoder);
    if (link) {
      TmdsLink t;
      t.hdmi = b.be_mode == kDigModeHdmi;
      t.clock_khz = wire_timing(otg).clock_khz;
      t.avi = avi;
      t.scrambled = t.hdmi && f.hdmi_scrambling;
      t.ratio_40 = t.hdmi && f.hdmi_clock_rate_quarter;
      t.bpc = t.hdmi ? hdmi_deep_colour_bpc(f.hdmi_deep_color, f.hdmi_deep_color_depth) : 8;
      *link = tmds_link_summary(t);
    }
  } else {
    verdict = monitor_verdict(gpu_.sink_edid(Gpu::SinkPort::Hpd, int(hpd)), wire_timing(otg));
    // A DisplayPort sink also judges how the stream is compressed.
    DpStream stream;
    if (verdict.empty() && dp_stream(otg, int(hpd), &stream)) verdict = gpu_.dp_sink_verdict(int(hpd), stream);
    if (link) *link = gpu_.sink_dp_link_summary(int(hpd));
  }

  // At least one pipe that shows something.
  std::string why;
  for (int opp : opps(otg))
    for (const Layer& l : tree(opp)) {
      const std::string s = pipe_state(l.pipe);
      if (s.empty()) return verdict;
      if (why.empty()) why = s;
    }
  return why.empty() ? "no pipe feeds OTG " + num(otg) : why;
}

WireTiming Dcn20Scanout::wire_timing(int otg) const {
  WireTiming w;
  if (otg < 0 || otg >= int(OTG_COUNT)) return w;
  const Dcn20Model::OtgState t = model_.otg(otg);
  if (!t.running || t.h_blank_start > t.h_total || t.v_blank_start > t.v_total) return w;
  const uint32_t base = OTG_BASE + uint32_t(otg) * OTG_STRIDE;
  const uint32_t hs = reg(base + OTG_OTG_H_SYNC_A), vs = reg(base + OTG_OTG_V_SYNC_A);
  const uint32_t h_start = field(hs, OTG_H_SYNC_A__OTG_H_SYNC_A_START__SHIFT, OTG_H_SYNC_A__OTG_H_SYNC_A_START_MASK);
  const uint32_t h_end = field(hs, OTG_H_SYNC_A__OTG_H_SYNC_A_END__SHIFT, OTG_H_SYNC_A__OTG_H_SYNC_A_END_MASK);
  const uint32_t v_start = field(vs, OTG_V_SYNC_A__OTG_V_SYNC_A_START__SHIFT, OTG_V_SYNC_A__OTG_V_SYNC_A_START_MASK);
  const uint32_t v_end = field(vs, OTG_V_SYNC_A__OTG_V_SYNC_A_END__SHIFT, OTG_V_SYNC_A__OTG_V_SYNC_A_END_MASK);
  // The counters run from 0 to the total: active video from the blank end
  // to the blank start, the sync from its start to its end.
  w.h_active = t.h_active, w.h_total = t.h_total;
  w.h_front = (h_start + t.h_total - t.h_blank_start) % t.h_total;
  w.h_sync = h_end > h_start ? h_end - h_start : 0;
  w.v_active = t.v_active, w.v_total = t.v_total;
  w.v_front = (v_start + t.v_total - t.v_blank_start) % t.v_total;
  w.v_sync = v_end > v_start ? v_end - v_start : 0;
  w.h_negative = reg(base + OTG_OTG_H_SYNC_A_CNTL) & OTG_H_SYNC_A_CNTL__OTG_H_SYNC_A_POL_MASK;
  w.v_negative = reg(base + OTG_OTG_V_SYNC_A_CNTL) & OTG_V_SYNC_A_CNTL__OTG_V_SYNC_A_POL_MASK;
  w.interlaced = reg(base + OTG_OTG_INTERLACE_CONTROL) & OTG_INTERLACE_CONTROL__OTG_INTERLACE_ENABLE_MASK;
  // The OTG's clock carries one, two or four pixels per cycle (two pixels
  // per container, ODM combine): the wire's rate is that many times it.
  const uint32_t div = reg(base + OTG_OTG_H_TIMING_CNTL);
  const uint32_t mode = field(div, orv::regs::dcn30::OTG_H_TIMING_CNTL__OTG_H_TIMING_DIV_MODE__SHIFT,
                              orv::regs::dcn30::OTG_H_TIMING_CNTL__OTG_H_TIMING_DIV_MODE_MASK);
  const uint32_t pixels = (div & OTG_H_TIMING_CNTL__OTG_H_TIMING_DIV_BY2_MASK) ? 2 : mode == 3 ? 4 : mode == 1 ? 2 : 1;
  w.clock_khz = t.pixel_clock_khz * pixels;
  return w;
}

std::string Dcn20Scanout::pipe_state(int pipe) const {
  const Dcn20Model::HubpState h = model_.hubp(pipe);
  if (!h.clock_on) return "HUBP " + num(pipe) + " clock off";
  if (h.blanked) return "HUBP " + num(pipe) + " blanked";
  if (h.swizzle != 0) return "tiled surfaces are not rendered";
  if (h.pixel_format != kFormat8888 && h.pixel_format != kFormat2101010)
    return "pixel format " + num(int(h.pixel_format)) + " is not rendered";
  return "";
}

bool Dcn20Scanout::hub_read(int hubp, uint64_t address, void* out, uint64_t bytes) const {
  const uint32_t base = HUBP_BASE + uint32_t(hubp) * HUBP_STRIDE;
  const uint64_t low = uint64_t(field(reg(base + HUBP_DCN_VM_SYSTEM_APERTURE_LOW_ADDR), 0,
                                      DCN_VM_SYSTEM_APERTURE_LOW_ADDR__MC_VM_SYSTEM_APERTURE_LOW_ADDR_MASK))
                       << 18;
  const uint64_t high = uint64_t(field(reg(base + HUBP_DCN_VM_SYSTEM_APERTURE_HIGH_ADDR), 0,
                                       DCN_VM_SYSTEM_APERTURE_HIGH_ADDR__MC_VM_SYSTEM_APERTURE_HIGH_ADDR_MASK))
                            << 18 |
                        0x3FFFF;
  const bool aperture = (reg(base + HUBP_DCN_VM_MX_L1_TLB_CNTL) & DCN_VM_MX_L1_TLB_CNTL__ENABLE_L1_TLB_MASK) &&
                        (low | (high & ~uint64_t(0x3FFFF))) != 0;
  if (!aperture || address < low || address + bytes - 1 > high) return gpu_.gpu_read(address, out, bytes);

  auto hub = [&](uint32_t rel, uint32_t mask) { return uint64_t(reg(HUBBUB_BASE + rel) & mask) << 24; };
  const uint64_t fb_base = hub(HUBBUB_DCN_VM_FB_LOCATION_BASE, DCN_VM_FB_LOCATION_BASE__FB_BASE_MASK);
  const uint64_t fb_top = hub(HUBBUB_DCN_VM_FB_LOCATION_TOP, DCN_VM_FB_LOCATION_TOP__FB_TOP_MASK) | 0xFFFFFF;
  const uint64_t fb_offset = hub(HUBBUB_DCN_VM_FB_OFFSET, DCN_VM_FB_OFFSET__FB_OFFSET_MASK);
  const uint64_t agp_bot = hub(HUBBUB_DCN_VM_AGP_BOT, DCN_VM_AGP_BOT__AGP_BOT_MASK);
  const uint64_t agp_top = hub(HUBBUB_DCN_VM_AGP_TOP, DCN_VM_AGP_TOP__AGP_TOP_MASK) | 0xFFFFFF;
  const uint64_t agp_base = hub(HUBBUB_DCN_VM_AGP_BASE, DCN_VM_AGP_BASE__AGP_BASE_MASK);
  const uint64_t last = address + bytes - 1;
  if (address >= fb_base && last <= fb_top) {
    // The hub's physical view: VRAM starts where the memory controller
    // says it does.
    const uint64_t phys = address - fb_base + fb_offset;
    const uint64_t vram_phys = gpu_.mc_apertures().fb_offset;
    if (phys >= vram_phys && phys - vram_phys + bytes <= gpu_.vram_size() &&
        gpu_.vram_file().read(phys - vram_phys, out, bytes))
      return true;
  } else if (agp_bot <= agp_top && address >= agp_bot && last <= agp_top) {
    if (gpu_.bus_read(address - agp_bot + agp_base, out, bytes)) return true;
  }
  memset(out, 0, bytes);
  return false;
}

void Dcn20Scanout::draw(ScanoutPicture& pic, int pipe, uint32_t x0, uint32_t seg_width) const {
  if (!pipe_state(pipe).empty()) return;
  const Dcn20Model::HubpState h = model_.hubp(pipe);
  const uint32_t dpp = DPP_BASE + uint32_t(pipe) * DPP_STRIDE;
  const uint32_t start = reg(dpp + mmRECOUT_START), size = reg(dpp + mmRECOUT_SIZE);
  uint32_t rx = field(start, RECOUT_START_X__SHIFT, RECOUT_START_X_MASK);
  uint32_t ry = field(start, RECOUT_START_Y__SHIFT, RECOUT_START_Y_MASK);
  uint32_t rw = field(size, RECOUT_WIDTH__SHIFT, RECOUT_WIDTH_MASK);
  uint32_t rh = field(size, RECOUT_HEIGHT__SHIFT, RECOUT_HEIGHT_MASK);
  if (rw == 0 || rh == 0) {   // no output rectangle programmed: the viewport as it is
    rx = ry = 0;
    rw = h.viewport_width;
    rh = h.viewport_height;
  }
  if (h.viewport_width == 0 || h.viewport_height == 0 || rw == 0 || rh == 0) return;
  const uint32_t hubpret = reg(HUBP_BASE + uint32_t(pipe) * HUBP_STRIDE + HUBP_HUBPRET_CONTROL);
  const bool swap = field(hubpret, HUBPRET_CONTROL__CROSSBAR_SRC_CB_B__SHIFT, HUBPRET_CONTROL__CROSSBAR_SRC_CB_B_MASK) ==
                        kCrossbarBlueHigh &&
                    field(hubpret, HUBPRET_CONTROL__CROSSBAR_SRC_CR_R__SHIFT, HUBPRET_CONTROL__CROSSBAR_SRC_CR_R_MASK) ==
                        kCrossbarRedLow;
  std::vector<uint32_t> row(h.viewport_width);
  // The pixels of a line the pipe shows: inside the output rectangle, its
  // own segment and the picture.
  const int64_t fit = std::min<int64_t>({int64_t(rw), int64_t(seg_width) - rx, int64_t(pic.width) - x0 - rx});
  const uint32_t cols = fit > 0 ? uint32_t(fit) : 0;
  const bool unscaled = rw == h.viewport_width, is8888 = h.pixel_format == kFormat8888;
  const uint32_t vw = h.viewport_width;
  // A scaling mode samples where the scaler's ratios and initial phases
  // say; a bypass (or a scaler left without ratios) shows the viewport
  // spread over the output rectangle.
  const uint32_t mode = field(reg(dpp + mmSCL_MODE), DSCL_MODE__SHIFT, DSCL_MODE_MASK);
  const uint32_t taps = reg(dpp + mmSCL_TAP_CONTROL);
  const uint32_t h_taps = field(taps, SCL_H_NUM_TAPS__SHIFT, SCL_H_NUM_TAPS_MASK) + 1;
  const uint32_t v_taps = field(taps, SCL_V_NUM_TAPS__SHIFT, SCL_V_NUM_TAPS_MASK) + 1;
  const uint32_t h_ratio = field(reg(dpp + mmSCL_HORZ_FILTER_SCALE_RATIO), SCL_FILTER_SCALE_RATIO__SHIFT,
                                 SCL_FILTER_SCALE_RATIO_MASK);
  const uint32_t v_ratio = field(reg(dpp + mmSCL_VERT_FILTER_SCALE_RATIO), SCL_FILTER_SCALE_RATIO__SHIFT,
                                 SCL_FILTER_SCALE_RATIO_MASK);
  const uint32_t init_mask = SCL_FILTER_INIT_FRAC_MASK | SCL_FILTER_INIT_INT_MASK;
  const uint32_t h_init = reg(dpp + mmSCL_HORZ_FILTER_INIT) & init_mask;
  const uint32_t v_init = reg(dpp + mmSCL_VERT_FILTER_INIT) & init_mask;
  const bool scaler = mode != kDsclScalingBypass && mode != kDsclBypass && h_ratio && v_ratio;
  std::vector<uint32_t> columns;
  if (scaler) {
    columns.resize(cols);
    for (uint32_t x = 0; x < cols; ++x) columns[x] = scaled_source(x, h_ratio, h_init, h_taps, vw);
  }
  for (uint32_t y = 0; y < rh && ry + y < pic.height; ++y) {
    const uint32_t sy = h.viewport_y + (scaler ? scaled_source(y, v_ratio, v_init, v_taps, h.viewport_height)
                                               : uint32_t(uint64_t(y) * h.viewport_height / rh));
    memset(row.data(), 0, row.size() * 4);
    hub_read(pipe, h.in_use_address + (uint64_t(sy) * h.pitch + h.viewport_x) * 4, row.data(),
             uint64_t(row.size()) * 4);   // a fault leaves zeros: a wrong picture
    if (!cols) continue;
    uint32_t* out = pic.pixels.data() + size_t(ry + y) * pic.width + x0 + rx;
    if (scaler) convert_line_at(row.data(), out, cols, columns.data(), is8888, swap);
    else convert_line(row.data(), out, cols, unscaled, vw, rw, is8888, swap);
  }
}

void Dcn20Scanout::draw_cursor(ScanoutPicture& pic, int pipe, uint32_t x0, uint32_t seg_width) const {
  if (!pipe_state(pipe).empty()) return;
  const uint32_t hubp = HUBP_BASE + uint32_t(pipe) * HUBP_STRIDE;
  const uint32_t control = reg(hubp + HUBP_CURSOR_CONTROL);
  const bool dpp_on = reg(dpp_reg(uint32_t(pipe), mmCURSOR0_CONTROL)) & CUR0_ENABLE_MASK;
  if (!(control & CURSOR_CONTROL__CURSOR_ENABLE_MASK) || !dpp_on) return;
  const uint32_t mode = field(control, CURSOR_CONTROL__CURSOR_MODE__SHIFT, CURSOR_CONTROL__CURSOR_MODE_MASK);
  if (mode != kCursorPremultiplied && mode != kCursorStraightAlpha) return;
  const uint32_t size = reg(hubp + HUBP_CURSOR_SIZE);
  const uint32_t cw = field(size, CURSOR_SIZE__CURSOR_WIDTH__SHIFT, CURSOR_SIZE__CURSOR_WIDTH_MASK);
  const uint32_t ch = field(size, CURSOR_SIZE__CURSOR_HEIGHT__SHIFT, CURSOR_SIZE__CURSOR_HEIGHT_MASK);
  const uint32_t pitch = 64u << field(control, CURSOR_CONTROL__CURSOR_PITCH__SHIFT, CURSOR_CONTROL__CURSOR_PITCH_MASK);
  if (cw == 0 || ch == 0) return;
  const uint64_t address = uint64_t(reg(hubp + HUBP_CURSOR_SURFACE_ADDRESS_HIGH) &
                                    CURSOR_SURFACE_ADDRESS_HIGH__CURSOR_SURFACE_ADDRESS_HIGH_MASK)
                               << 32 |
                           reg(hubp + HUBP_CURSOR_SURFACE_ADDRESS);
  const uint32_t pos = reg(hubp + HUBP_CURSOR_POSITION), hot = reg(hubp + HUBP_CURSOR_HOT_SPOT);
  const Dcn20Model::HubpState h = model_.hubp(pipe);
  // The position is in the plane's source space: from the viewport's
  // origin to the output rectangle, scaled as the plane is.
  const uint32_t dpp = DPP_BASE + uint32_t(pipe) * DPP_STRIDE;
  const uint32_t start = reg(dpp + mmRECOUT_START), rsize = reg(dpp + mmRECOUT_SIZE);
  int64_t rx = field(start, RECOUT_START_X__SHIFT, RECOUT_START_X_MASK);
  int64_t ry = field(start, RECOUT_START_Y__SHIFT, RECOUT_START_Y_MASK);
  int64_t rw = field(rsize, RECOUT_WIDTH__SHIFT, RECOUT_WIDTH_MASK);
  int64_t rh = field(rsize, RECOUT_HEIGHT__SHIFT, RECOUT_HEIGHT_MASK);
  if (rw == 0 || rh == 0) {
    rx = ry = 0;
    rw = h.viewport_width;
    rh = h.viewport_height;
  }
  if (h.viewport_width == 0 || h.viewport_height == 0) return;
  const int64_t sx = int64_t(field(pos, CURSOR_POSITION__CURSOR_X_POSITION__SHIFT, CURSOR_POSITION__CURSOR_X_POSITION_MASK)) -
                     int64_t(field(hot, CURSOR_HOT_SPOT__CURSOR_HOT_SPOT_X__SHIFT, CURSOR_HOT_SPOT__CURSOR_HOT_SPOT_X_MASK)) -
                     int64_t(h.viewport_x);
  const int64_t sy = int64_t(field(pos, CURSOR_POSITION__CURSOR_Y_POSITION__SHIFT, CURSOR_POSITION__CURSOR_Y_POSITION_MASK)) -
                     int64_t(field(hot, CURSOR_HOT_SPOT__CURSOR_HOT_SPOT_Y__SHIFT, CURSOR_HOT_SPOT__CURSOR_HOT_SPOT_Y_MASK)) -
                     int64_t(h.viewport_y);
  // Across, a scaling pipe maps the source by its ratio and initial phase
  // as its pixels are drawn: source column s starts at output column
  // (s - phase offset + ratio / 2) / ratio, the phase offset being the
  // initial phase less the filter's centre (ratio / 2 for a pipe that
  // starts its plane; more where its viewport reaches left of its share).
  int64_t left = int64_t(x0) + rx + sx * rw / int64_t(h.viewport_width);
  {
    const int64_t ratio = reg(dpp + mmSCL_HORZ_FILTER_SCALE_RATIO) & SCL_FILTER_SCALE_RATIO_MASK;
    const int64_t init = reg(dpp + mmSCL_HORZ_FILTER_INIT) & (SCL_FILTER_INIT_INT_MASK | SCL_FILTER_INIT_FRAC_MASK);
    if (rw != int64_t(h.viewport_width) && field(reg(dpp + mmSCL_MODE), DSCL_MODE__SHIFT, DSCL_MODE_MASK) != 0 &&
        ratio && init) {
      const int64_t taps = field(reg(dpp + mmSCL_TAP_CONTROL), SCL_H_NUM_TAPS__SHIFT, SCL_H_NUM_TAPS_MASK) + 1;
      const int64_t num = sx * (int64_t(1) << 24) - (init - ((taps + 1) << 23)) + ratio / 2;
      left = int64_t(x0) + rx + (num >= 0 ? num / ratio : -((-num + ratio - 1) / ratio));
    }
  }
  const int64_t top = ry + sy * rh / int64_t(h.viewport_height);
  std::vector<uint32_t> row(cw);
  for (uint32_t cy = 0; cy < ch; ++cy) {
    const int64_t y = top + cy;
    if (y < 0 || y >= int64_t(pic.height)) continue;
    std::fill(row.begin(), row.end(), 0);
    hub_read(pipe, address + uint64_t(cy) * pitch * 4, row.data(), uint64_t(cw) * 4);
    for (uint32_t cx = 0; cx < cw; ++cx) {
      const int64_t x = left + cx;
      // The pipe's cursor stays inside its own segment.
      if (x < int64_t(x0) || x >= int64_t(x0) + seg_width || x >= int64_t(pic.width)) continue;
      const uint32_t p = row[cx], a = p >> 24;
      uint32_t& dst = pic.pixels[size_t(y) * pic.width + size_t(x)];
      uint32_t out = 0;
      for (int c = 0; c < 3; ++c) {
        const uint32_t src = p >> (8 * c) & 0xFF, below = dst >> (8 * c) & 0xFF;
        const uint32_t top_part = mode == kCursorPremultiplied ? src * 255 : src * a;
        out |= std::min(255u, (top_part + below * (255 - a) + 127) / 255) << (8 * c);
      }
      dst = out;
    }
  }
}

ScanoutPicture Dcn20Scanout::render(int otg) const {
  ScanoutPicture pic;
  pic.crtc = otg;
  pic.dark = path_state(otg, &pic.pin, &pic.hub_port, &pic.link);
  if (!pic.lit()) return pic;
  const Dcn20Model::OtgState t = model_.otg(otg);
  pic.width = t.h_active;
  pic.height = t.v_active;
  pic.pixels = zeroed_pixels(size_t(pic.width) * pic.height);
  const std::vector<int> segments = opps(otg);
  const uint32_t seg_width = pic.width / uint32_t(segments.size());
  for (size_t s = 0; s < segments.size(); ++s) {
    const std::vector<Layer> layers = tree(segments[s]);
    // Bottom layer first, so upper layers cover it.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) draw(pic, it->pipe, uint32_t(s) * seg_width, seg_width);
    // The cursor over every plane.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
      draw_cursor(pic, it->pipe, uint32_t(s) * seg_width, seg_width);
  }
  return pic;
}

ScanoutPicture Dcn20Scanout::first_active() const {
  std::string why;
  for (int o = 0; o < int(OTG_COUNT); ++o) {
    const std::string state = path_state(o);
    if (state.empty()) return render(o);
    if (why.empty()) why = state;
  }
  ScanoutPicture pic;
  pic.dark = why;
  return pic;
}

}  // namespace sim
