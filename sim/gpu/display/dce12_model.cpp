#include "sim/gpu/display/dce12_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_dmcu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_link_enc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_stream_enc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_bios.h"
#include "sim/display/dp_sink.h"
#include "sim/gpu/display/bios_display.h"
#include "sim/gpu/gpu.h"
#include "sim/os/kernel.h"

namespace sim {

namespace d8 = orv::regs::dce8;   // the fields DCE 12 keeps
namespace d12 = orv::regs::dce12;
namespace d10 = orv::regs::dce10;   // the 4:2:0 formatter fields DCE 12 keeps
namespace le = orv::regs::dce_link_enc;
namespace se = orv::regs::dce_senc;

namespace {
// The back end's mode of an MST link.
constexpr uint32_t kDigModeDpMst = 5;
constexpr uint32_t kDigModeDvi = 2, kDigModeHdmi = 3;

uint32_t field(uint32_t v, uint32_t shift, uint32_t bits) { return (v >> shift) & ((1u << bits) - 1); }

}  // namespace

Dce12Model::Dce12Model(Gpu& gpu) : gpu_(gpu), dmcu_(gpu.regs()) {
  RegisterFile& regs = gpu_.regs();
  dmcu_.set_state(orv::regs::dce11_dmcu::DMCU_RUNNING);
  for (int c = 0; c < kCrtcs; ++c) {
    const uint32_t off = d12::CRTC_OFFSETS[c];
    // What starts, stops or retimes the generator.
    for (uint32_t r : {d12::mmCRTC0_CRTC_CONTROL, d12::mmCRTC0_CRTC_H_TOTAL, d12::mmCRTC0_CRTC_V_TOTAL,
                       d12::mmCRTC0_CRTC_H_BLANK_START_END, d12::mmCRTC0_CRTC_V_BLANK_START_END})
      regs.on_write(4 * (r + off), [this, c](uint32_t, uint32_t, uint32_t) { refresh(c); });
    // The current master-enable state follows the enable.
    regs.on_read(4 * (d12::mmCRTC0_CRTC_CONTROL + off), [](uint32_t, uint32_t stored) {
      return (stored & ~d8::CRTC_CURRENT_MASTER_EN_STATE) |
             ((stored & d8::CRTC_MASTER_EN) ? d8::CRTC_CURRENT_MASTER_EN_STATE : 0u);
    });
    regs.on_read(4 * (d12::mmCRTC0_CRTC_STATUS_POSITION + off), [this, c](uint32_t, uint32_t stored) {
      return started_[c] ? position_word(c) : stored;
    });
    regs.on_read(4 * (d12::mmCRTC0_CRTC_STATUS + off), [this, c](uint32_t, uint32_t stored) {
      if (!started_[c]) return stored;
      return (stored & ~d8::CRTC_V_BLANK) | (raster(c).in_vblank ? d8::CRTC_V_BLANK : 0u);
    });
    // The generator is in the blank state its blank request asks for.
    regs.on_read(4 * (d12::mmCRTC0_CRTC_BLANK_CONTROL + off), [](uint32_t, uint32_t stored) {
      return (stored & ~d8::CRTC_CURRENT_BLANK_STATE) |
             ((stored & d8::CRTC_BLANK_DATA_EN) ? d8::CRTC_CURRENT_BLANK_STATE : 0u);
    });
    regs.on_read(4 * (d12::mmCRTC0_CRTC_STATUS_FRAME_COUNT + off), [this, c](uint32_t, uint32_t stored) {
      return started_[c] ? raster(c).frame : frames_before_[c] ? frames_before_[c] : stored;
    });
    // The reset trigger (see reset_occurred).
    const uint32_t force = 4 * (d12::mmCRTC0_CRTC_FORCE_COUNT_NOW_CNTL + off);
    regs.on_write(force, [this, c, force](uint32_t, uint32_t v, uint32_t) {
      if (v & d8::CRTC_FORCE_COUNT_NOW_CLEAR) reset_occurred_[c] = false;
      const bool arm = v & d8::CRTC_FORCE_COUNT_NOW_MODE_MASK;
      if (arm && !reset_armed_[c]) reset_armed_at_[c] = now();
      reset_armed_[c] = arm;
      gpu_.regs().poke(force, v & ~(d8::CRTC_FORCE_COUNT_NOW_OCCURRED | d8::CRTC_FORCE_COUNT_NOW_CLEAR));
    });
    regs.on_read(force, [this, c](uint32_t, uint32_t stored) {
      return (stored & ~d8::CRTC_FORCE_COUNT_NOW_OCCURRED) | (reset_occurred(c) ? d8::CRTC_FORCE_COUNT_NOW_OCCURRED : 0u);
    });
    // The 4:2:0 formatter locks its pixel phase to the line of a running
    // generator: the lock bit reads 1 while the formatter encodes 4:2:0 and
    // a line has started since the lock was last cleared; the clear bit is
    // write-one and reads 0.
    const uint32_t fmt = 4 * (d12::mmFMT_CONTROL + off);
    regs.on_write(fmt, [this, c, fmt](uint32_t, uint32_t v, uint32_t) {
      if (v & d10::FMT_420_PIXEL_PHASE_LOCKED_CLEAR_MASK) {
        phase_cleared_[c] = true;
        phase_cleared_ns_[c] = now();
      }
      gpu_.regs().poke(fmt, v & ~(d10::FMT_420_PIXEL_PHASE_LOCKED_CLEAR_MASK | d10::FMT_420_PIXEL_PHASE_LOCKED_MASK));
    });
    regs.on_read(fmt, [this, c](uint32_t, uint32_t stored) {
      bool locked = started_[c] && field(stored, d10::DCE112_FMT_PIXEL_ENCODING__SHIFT, 2) == 2;
      if (locked && phase_cleared_[c]) {
        // Cleared before this start: the lock forms on the first line after
        // it, as on any other line.
        const Timing& t = started_timing_[c];
        const uint64_t at = phase_cleared_ns_[c] > start_ns_[c] ? phase_cleared_ns_[c] - start_ns_[c] : 0;
        const uint64_t cleared_pixels = at / 1000000u * t.clock_khz + at % 1000000u * t.clock_khz / 1000000u;
        if (pixels_since_start(c) / t.h_total > cleared_pixels / t.h_total) phase_cleared_[c] = false;
        else locked = false;
      }
      return locked ? stored | d10::FMT_420_PIXEL_PHASE_LOCKED_MASK : stored;
    });
    // The input gamma table (the DCE 6 to 11 table's writes at the DCE 12
    // display-plane addresses).
    lut_[c].attach(regs, {4 * (d12::mmDCP0_DC_LUT_RW_INDEX + off), 4 * (d12::mmDCP0_DC_LUT_SEQ_COLOR + off),
                          4 * (d12::mmDCP0_DC_LUT_30_COLOR + off), 4 * (d12::mmDCP0_DC_LUT_CONTROL + off)});
    // Out of reset the prescale and the table are bypassed.
    regs.poke(4 * (d12::mmDCP0_PRESCALE_GRPH_CONTROL + off), d8::GRPH_PRESCALE_BYPASS_MASK);
    regs.poke(4 * (d12::mmDCP0_INPUT_GAMMA_CONTROL + off), d8::GRPH_INPUT_GAMMA_MODE_MASK);
    // The DMIF buffers of the pipe are allocated at once.
    const uint32_t dmif = 4 * (d12::mmPIPE0_DMIF_BUFFER_CONTROL + uint32_t(c));
    regs.on_write(dmif, [this, dmif](uint32_t, uint32_t v, uint32_t) {
      gpu_.regs().poke(dmif, v | d8::DMIF_BUFFERS_ALLOCATION_COMPLETED);
    });
  }
}

uint32_t Dce12Model::reg(uint32_t dword) const { return gpu_.regs().peek(4 * dword); }

uint64_t Dce12Model::now() const { return g_kernel ? g_kernel->now : 0; }

void Dce12Model::set_pixel_clock_khz(int crtc, uint32_t khz) {
  if (crtc < 0 || crtc >= kCrtcs) return;
  clock_khz_[crtc] = khz;
  refresh(crtc);
}

void Dce12Model::set_crtc_enabled(int crtc, bool on) {
  if (crtc < 0 || crtc >= kCrtcs) return;
  const uint32_t at = 4 * (d12::mmCRTC0_CRTC_CONTROL + d12::CRTC_OFFSETS[crtc]);
  const uint32_t v = gpu_.regs().peek(at);
  gpu_.regs().poke(at, on ? v | d8::CRTC_MASTER_EN : v & ~d8::CRTC_MASTER_EN);
  refresh(crtc);
}

void Dce12Model::set_crtc_timing(int crtc, uint32_t h_active, uint32_t h_blank, uint32_t h_front, uint32_t v_active,
                                 uint32_t v_blank, uint32_t v_front) {
  if (crtc < 0 || crtc >= kCrtcs || h_front > h_blank || v_front > v_blank) return;
  const uint32_t off = d12::CRTC_OFFSETS[crtc];
  RegisterFile& rf = gpu_.regs();
  auto put = [&](uint32_t r, uint32_t v) { rf.poke(4 * (r + off), v); };
  const uint32_t h_total = h_active + h_blank, v_total = v_active + v_blank;
  const uint32_t h_end = h_blank - h_front, v_end = v_blank - v_front;
  put(d12::mmCRTC0_CRTC_H_TOTAL, (h_total - 1) & 0x3FFF);
  put(d12::mmCRTC0_CRTC_V_TOTAL, (v_total - 1) & 0x3FFF);
  put(d12::mmCRTC0_CRTC_H_BLANK_START_END, ((h_end + h_active) & 0x3FFF) | (h_end & 0x3FFF) << 16);
  put(d12::mmCRTC0_CRTC_V_BLANK_START_END, ((v_end + v_active) & 0x3FFF) | (v_end & 0x3FFF) << 16);
  refresh(crtc);
}

void Dce12Model::set_crtc_sync(int crtc, uint32_t h_sync_width, uint32_t v_sync_width, uint32_t misc) {
  if (crtc < 0 || crtc >= kCrtcs) return;
  h_sync_width_[crtc] = h_sync_width;
  v_sync_width_[crtc] = v_sync_width;
  sync_misc_[crtc] = misc;
}

WireTiming Dce12Model::wire_timing(int crtc) const {
  WireTiming w;
  Timing t;
  if (!timing(crtc, &t)) return w;
  const uint32_t off = d12::CRTC_OFFSETS[crtc];
  const uint32_t hs = field(reg(d12::mmCRTC0_CRTC_H_BLANK_START_END + off), 0, 14);
  const uint32_t vs = field(reg(d12::mmCRTC0_CRTC_V_BLANK_START_END + off), 0, 14);
  w.h_active = t.h_active, w.h_total = t.h_total, w.h_front = t.h_total - hs, w.h_sync = h_sync_width_[crtc];
  w.v_active = t.v_active, w.v_total = t.v_total, w.v_front = t.v_total - vs, w.v_sync = v_sync_width_[crtc];
  const uint32_t misc = sync_misc_[crtc];
  w.h_negative = misc & orv::regs::BIOS_CRTC_MISC_HSYNC_NEGATIVE;
  w.v_negative = misc & orv::regs::BIOS_CRTC_MISC_VSYNC_NEGATIVE;
  w.interlaced = misc & orv::regs::BIOS_CRTC_MISC_INTERLACE;
  w.clock_khz = t.clock_khz;
  return w;
}

bool Dce12Model::timing(int crtc, Timing* t) const {
  if (crtc < 0 || crtc >= kCrtcs) return false;
  const uint32_t off = d12::CRTC_OFFSETS[crtc];
  if (!(reg(d12::mmCRTC0_CRTC_CONTROL + off) & d8::CRTC_MASTER_EN)) return false;
  Timing out;
  out.h_total = field(reg(d12::mmCRTC0_CRTC_H_TOTAL + off), 0, 14) + 1;
  out.v_total = field(reg(d12::mmCRTC0_CRTC_V_TOTAL + off), 0, 14) + 1;
  const uint32_t hb = reg(d12::mmCRTC0_CRTC_H_BLANK_START_END + off);
  const uint32_t vb = reg(d12::mmCRTC0_CRTC_V_BLANK_START_END + off);
  const uint32_t hs = field(hb, 0, 14), he = field(hb, 16, 14), vs = field(vb, 0, 14), ve = field(vb, 16, 14);
  if (hs <= he || vs <= ve || hs > out.h_total || vs > out.v_total) return false;
  out.h_active = hs - he;
  out.v_active = vs - ve;
  out.clock_khz = clock_khz_[crtc];
  if (!out.clock_khz) return false;
  if (t) *t = out;
  return true;
}

void Dce12Model::refresh(int crtc) {
  Timing t;
  const bool timed = timing(crtc, &t);
  const Timing& s = started_timing_[crtc];
  if (timed && started_[crtc] && t.h_total == s.h_total && t.v_total == s.v_total && t.v_active == s.v_active &&
      t.clock_khz == s.clock_khz)
    return;
  if (started_[crtc]) frames_before_[crtc] = raster(crtc).frame;
  started_[crtc] = timed;
  if (timed) {
    started_timing_[crtc] = t;
    start_ns_[crtc] = now();
  }
}

// Model lines count from the first active line; the generator's counters
// (and its vertical sync) start the blank-end lines before it.
uint64_t Dce12Model::sync_pixel(int crtc) const {
  const Timing& t = started_timing_[crtc];
  const uint32_t vb = reg(d12::mmCRTC0_CRTC_V_BLANK_START_END + d12::CRTC_OFFSETS[crtc]);
  const uint32_t ve = field(vb, 16, 14) % t.v_total;
  return uint64_t((t.v_total - ve) % t.v_total) * t.h_total;
}

// A generator whose force-count mode is armed, whose trigger B takes the
// GSL group-0 signal and whose display plane is in that group is reset at
// the group master's first vertical sync after the trigger was armed: its
// frame restarts at its own sync, and the reset is reported until the
// clear bit is written.
bool Dce12Model::reset_occurred(int c) {
  if (reset_occurred_[c] || !reset_armed_[c] || !started_[c]) return reset_occurred_[c];
  const uint32_t off = d12::CRTC_OFFSETS[c];
  const uint32_t trig = reg(d12::mmCRTC0_CRTC_TRIGB_CNTL + off);
  if ((trig & d8::CRTC_TRIGB_SOURCE_SELECT_MASK) != d8::CRTC_TRIG_SOURCE_GSL0 ||
      !(trig & d8::CRTC_TRIGB_EDGE_DETECT_MASK) || !(reg(d12::mmDCP0_DCP_GSL_CONTROL + off) & d8::DCP_GSL0_EN))
    return false;
  int master = -1;
  for (int m = 0; m < kCrtcs && master < 0; ++m) {
    const uint32_t gsl = reg(d12::mmDCP0_DCP_GSL_CONTROL + d12::CRTC_OFFSETS[m]);
    if (m != c && started_[m] && (gsl & d8::DCP_GSL0_EN) && (gsl & d12::DCP_GSL_MASTER_EN)) master = m;
  }
  if (master < 0) return false;
  const Timing& t = started_timing_[master];
  const uint64_t clock = t.clock_khz;
  if (!clock || !t.h_total || !t.v_total) return false;
  const uint64_t frame = uint64_t(t.h_total) * t.v_total, sync = sync_pixel(master);
  const uint64_t armed = reset_armed_at_[c] > start_ns_[master] ? reset_armed_at_[c] - start_ns_[master] : 0;
  const uint64_t p = armed / 1000000u * clock + armed % 1000000u * clock / 1000000u;
  const uint64_t next = p < sync ? sync : sync + ((p - sync) / frame + 1) * frame;
  const uint64_t at = start_ns_[master] + next / clock * 1000000u + (next % clock * 1000000u + clock - 1) / clock;
  if (now() < at) return false;
  const uint64_t fclock = started_timing_[c].clock_khz, fsync = sync_pixel(c);
  const uint64_t fsync_ns = fsync / fclock * 1000000u + fsync % fclock * 1000000u / fclock;
  frames_before_[c] = raster(c).frame;
  start_ns_[c] = at > fsync_ns ? at - fsync_ns : 0;
  reset_occurred_[c] = true;
  return true;
}

uint64_t Dce12Model::pixels_since_start(int crtc) const {
  const uint64_t elapsed = now() - start_ns_[crtc];
  // elapsed ns x clock in kHz / 10^6, split so that no product passes 64 bits.
  const uint64_t clock = started_timing_[crtc].clock_khz;
  return elapsed / 1000000u * clock + elapsed % 1000000u * clock / 1000000u;
}

Dce12Model::Raster Dce12Model::raster(int crtc) const {
  Raster out;
  if (crtc < 0 || crtc >= kCrtcs || !started_[crtc]) return out;
  const Timing& t = started_timing_[crtc];
  const uint64_t pixels = pixels_since_start(crtc);
  const uint64_t frame_pixels = uint64_t(t.h_total) * t.v_total;
  out.line = uint32_t((pixels / t.h_total) % t.v_total);
  out.pixel = uint32_t(pixels % t.h_total);
  out.in_vblank = out.line >= t.v_active;
  out.frame = frames_before_[crtc] +
              uint32_t((pixels + uint64_t(t.v_total - t.v_active) * t.h_total) / frame_pixels);
  return out;
}

uint64_t Dce12Model::ns_to_vblank(int crtc) const {
  if (crtc < 0 || crtc >= kCrtcs || !started_[crtc]) return 0;
  const Timing& t = started_timing_[crtc];
  const uint64_t frame_pixels = uint64_t(t.h_total) * t.v_total;
  const uint64_t at = pixels_since_start(crtc) % frame_pixels;
  const uint64_t start = uint64_t(t.v_active) * t.h_total;
  const uint64_t ahead = at < start ? start - at : frame_pixels - (at - start);
  const uint64_t clock = t.clock_khz;
  return (ahead / clock) * 1000000u + ((ahead % clock) * 1000000u + clock - 1) / clock;
}

uint32_t Dce12Model::position_word(int crtc) const {
  const Raster ras = raster(crtc);
  return (ras.line & 0x1FFF) | (ras.pixel & 0x1FFF) << 16;
}

bool Dce12Model::dp_stream_up(int dig, int fe) const {
  if (dig < 0 || dig >= kDigs || fe < 0 || fe >= kDigs) return false;
  const uint32_t be = reg(le::dig_reg(le::layout::dce12, uint32_t(dig), le::DIG_BE_CNTL));
  const uint32_t link = reg(le::dig_reg(le::layout::dce12, uint32_t(dig), le::DP_LINK_CNTL));
  const uint32_t stream = reg(se::kDce12.DP_VID_STREAM_CNTL + se::kDce12.dig_offsets[fe]);
  // The back end in DisplayPort mode, single-stream (0) or MST (5).
  const uint32_t mode = (be & le::DIG_MODE.mask) >> le::DIG_MODE.shift;
  return (mode == 0 || mode == 5) && (link & le::DP_LINK_TRAINING_COMPLETE.mask) &&
         (stream & se::DP_VID_STREAM_ENABLE.mask);
}

int Dce12Model::routed_dig(int crtc, int* fe_out) const {
  for (int be = 0; be < kDigs; ++be) {
    const uint32_t fes = (reg(le::dig_reg(le::layout::dce12, uint32_t(be), le::DIG_BE_CNTL)) &
                          le::DIG_FE_SOURCE_SELECT.mask) >> le::DIG_FE_SOURCE_SELECT.shift;
    for (int fe = 0; fe < kDigs; ++fe) {
      if (!(fes & (1u << fe))) continue;
      const uint32_t cntl = reg(se::kDce12.DIG_FE_CNTL + se::kDce12.dig_offsets[fe]);
      if (((cntl & se::DIG_SOURCE_SELECT.mask) >> se::DIG_SOURCE_SELECT.shift) == uint32_t(crtc)) {
        if (fe_out) *fe_out = fe;
        return be;
      }
    }
  }
  return -1;
}

std::vector<uint8_t> Dce12Model::avi_infoframe(int fe) const {
  // As on the earlier engines, in the four info words.
  return dce_avi_infoframe(12, fe, [this](uint32_t dword) { return reg(dword); });
}

HdmiSignal Dce12Model::hdmi_encoder(int fe) const {
  HdmiSignal e;
  const se::layout& l = se::kDce12;
  if (fe < 0 || uint32_t(fe) >= l.num_dig) return e;
  const uint32_t control = reg(l.HDMI_CONTROL + l.dig_offsets[fe]);
  e.encoder_known = true;
  e.encoder_scrambles = control & se::HDMI_DATA_SCRAMBLE_EN.mask;
  e.encoder_ratio_40 = control & se::HDMI_CLOCK_CHANNEL_RATE.mask;
  return e;
}

std::string Dce12Model::path_state(int crtc, int* pin, int* hub_port, std::string* link) const {
  if (crtc < 0 || crtc >= kCrtcs) return "no such CRTC";
  const std::string name = "CRTC " + std::to_string(crtc);
  const uint32_t off = d12::CRTC_OFFSETS[crtc];
  if (!(reg(d12::mmCRTC0_CRTC_CONTROL + off) & d8::CRTC_MASTER_EN)) return name + " not enabled";
  if (reg(d12::mmCRTC0_CRTC_BLANK_CONTROL + off) & d8::CRTC_BLANK_DATA_EN) return name + " blanked";
  if (!timing(crtc, nullptr)) return name + " has no timing or pixel clock";
  const BiosDisplay* bios = gpu_.bios_display();
  if (!bios) return "no display firmware";
  const int dig = routed_dig(crtc);
  if (dig < 0) return name + " routed to no encoder";
  // An HDMI or DVI stream is set up by the encoder table; a DisplayPort
  // stream by the encoder's own registers: the back end in DisplayPort mode
  // with its link trained and the front end's video stream on.
  int fe = -1;
  routed_dig(crtc, &fe);
  if (!bios->dig[dig].set_up && !dp_stream_up(dig, fe)) return "DIG " + std::to_string(dig) + " not set up";
  // The transmitter table of these boards names no DIG (the Display
  // Core's DCE 11.2 and later helper leaves the selector 0): each UNIPHY
  // PHY drives the back end of its own index.
  const BiosDisplay::Transmitter* tx = bios->uniphy[dig].enabled ? &bios->uniphy[dig] : nullptr;
  if (!tx) return "no transmitter on DIG " + std::to_string(dig);
  if (pin) *pin = tx->hpd;
  if (tx->hpd < 0 || !gpu_.hpd_plugged(tx->hpd)) return "no sink on the transmitter's hot-plug pin";
  if (!(reg(d12::mmDCP0_GRPH_ENABLE + off) & 1)) return "graphics surface off";
  // An MST link's monitors sit behind a hub, each with its own EDID: the
  // stream's time slots name the one that judges it.
  const uint32_t be = reg(le::dig_reg(le::layout::dce12, uint32_t(dig), le::DIG_BE_CNTL));
  if (((be & le::DIG_MODE.mask) >> le::DIG_MODE.shift) == kDigModeDpMst) {
    const uint32_t sat[3] = {reg(le::dig_reg(le::layout::dce12, uint32_t(dig), le::DP_MSE_SAT0)),
                             reg(le::dig_reg(le::layout::dce12, uint32_t(dig), le::DP_MSE_SAT1)),
                             reg(le::dig_reg(le::layout::dce12, uint32_t(dig), le::DP_MSE_SAT2))};
    if (link) {
      const std::string dp = gpu_.sink_dp_link_summary(tx->hpd);
      *link = dp.empty() ? dp : "DP MST" + dp.substr(2);
    }
    return gpu_.mst_stream_verdict(tx->hpd, sat, fe, wire_timing(crtc), hub_port);
  }
  // A TMDS link's sink also holds the link to its SCDC registers, and an
  // HDMI one reads the AVI infoframe the stream's front end sends; the
  // front end's scrambler and clock channel rate are what the sink locks to.
  const uint32_t mode = (be & le::DIG_MODE.mask) >> le::DIG_MODE.shift;
  if (mode == kDigModeDvi || mode == kDigModeHdmi) {
    const bool hdmi = mode == kDigModeHdmi;
    HdmiSignal encoder = hdmi ? hdmi_encoder(fe) : HdmiSignal{};
    encoder.hdmi = hdmi;
    encoder.links = tx->lanes > 4 ? 2 : 1;   // a dual-link transmitter drives eight lanes
    {
      uint32_t pairs[6];
      for (uint32_t i = 0; i < 6; ++i) pairs[i] = reg(d12::mmOUTPUT_CSC_C11_C12 + i + off);
      const uint32_t fmt = field(reg(d12::mmFMT_CONTROL + off), d10::DCE112_FMT_PIXEL_ENCODING__SHIFT, 2);
      const bool tmds_422 = fe >= 0 && uint32_t(fe) < se::kDce12.num_dig &&
                            (reg(se::kDce12.DIG_FE_CNTL + se::kDce12.dig_offsets[fe]) & se::TMDS_PIXEL_ENCODING.mask);
      const CscEncoding e = dce_output_encoding(reg(d12::mmOUTPUT_CSC_CONTROL + off), pairs, fmt, tmds_422);
      encoder.encoding_known = true;
      encoder.encoding = e.format;
      encoder.limited_range = e.limited;
    }
    const std::vector<uint8_t> avi = hdmi ? avi_infoframe(fe) : std::vector<uint8_t>{};
    if (link) {
      TmdsLink t;
      t.hdmi = hdmi;
      t.clock_khz = wire_timing(crtc).clock_khz;
      t.avi = avi;
      t.scrambled = encoder.encoder_scrambles;
      t.ratio_40 = encoder.encoder_ratio_40;
      if (hdmi) {
        const uint32_t control = reg(se::kDce12.HDMI_CONTROL + se::kDce12.dig_offsets[fe]);
        t.bpc = hdmi_deep_colour_bpc(control & se::HDMI_DEEP_COLOR_ENABLE.mask,
                                     (control & se::HDMI_DEEP_COLOR_DEPTH.mask) >> se::HDMI_DEEP_COLOR_DEPTH.shift);
      }
      *link = tmds_link_summary(t);
    }
    return gpu_.tmds_sink_verdict(Gpu::SinkPort::Hpd, tx->hpd, wire_timing(crtc), avi, &encoder);
  }
  if (link) *link = gpu_.sink_dp_link_summary(tx->hpd);
  const std::string verdict = monitor_verdict(gpu_.sink_edid(Gpu::SinkPort::Hpd, tx->hpd), wire_timing(crtc));
  // A DisplayPort sink also judges the stream on its link.
  if (!verdict.empty()) return verdict;
  const DpStream stream = dce_dp_stream(12, fe, wire_timing(crtc), *tx, &bios->dig[dig],
                                        [this](uint32_t dword) { return reg(dword); });
  return gpu_.dp_sink_verdict(tx->hpd, stream);
}

AudioSignal Dce12Model::audio_signal(int pin) const {
  for (int crtc = 0; crtc < kCrtcs; ++crtc) {
    int at = -1;
    if (pin < 0 || !path_state(crtc, &at).empty() || at != pin) continue;
    int fe = -1;
    const int dig = routed_dig(crtc, &fe);
    if (dig < 0) continue;
    const uint32_t be = reg(le::dig_reg(le::layout::dce12, uint32_t(dig), le::DIG_BE_CNTL));
    const uint32_t mode = (be & le::DIG_MODE.mask) >> le::DIG_MODE.shift;
    const AudioSignal::Link link = mode == kDigModeHdmi  ? AudioSignal::Link::Hdmi
                                   : mode == kDigModeDvi ? AudioSignal::Link::Dvi
                                                         : AudioSignal::Link::Dp;
    // The audio clock's DTO counts the PLL's clock: the pixel clock, half
    // of it in 4:2:0, as the TMDS rate.
    const uint32_t tmds = tmds_rate_khz(wire_timing(crtc), link == AudioSignal::Link::Hdmi ? avi_infoframe(fe)
                                                                                          : std::vector<uint8_t>{});
    AudioSignal s = dce_audio_signal(12, fe, link, tmds, [this](uint32_t dword) { return reg(dword); });
    s.crtc = crtc;
    s.pixel_khz = tmds;
    const WireTiming w = wire_timing(crtc);
    s.v_blank_lines = w.v_total - w.v_active;
    return s;
  }
  return AudioSignal{};
}

ScanoutPicture Dce12Model::render(int crtc) const {
  ScanoutPicture pic;
  pic.crtc = crtc;
  pic.dark = path_state(crtc, &pic.pin, &pic.hub_port, &pic.link);
  if (!pic.lit()) return pic;
  Timing t;
  timing(crtc, &t);
  const uint32_t off = d12::CRTC_OFFSETS[crtc];
  DceSurface s;
  s.control = reg(d12::mmDCP0_GRPH_CONTROL + off);
  s.address = uint64_t(reg(d12::mmDCP0_GRPH_PRIMARY_SURFACE_ADDRESS_HIGH + off)) << 32 |
              reg(d12::mmDCP0_GRPH_PRIMARY_SURFACE_ADDRESS + off);
  s.pitch = reg(d12::mmDCP0_GRPH_PITCH + off);
  const uint32_t start = reg(d12::mmVIEWPORT_START + off), size = reg(d12::mmVIEWPORT_SIZE + off);
  s.vx = start >> 16, s.vy = start & 0xFFFF, s.vw = size >> 16, s.vh = size & 0xFFFF;
  s.swap = reg(d12::mmDCP0_GRPH_SWAP_CNTL + off);
  // Input colour: the prescale unless bypassed, then the gamma table
  // unless the input gamma mode bypasses it.  The degamma control is
  // latched only: the output regamma is not modelled either, and the
  // boards' pair (sRGB both ways) leaves the colour as it is.
  s.prescale = !(reg(d12::mmDCP0_PRESCALE_GRPH_CONTROL + off) & d8::GRPH_PRESCALE_BYPASS_MASK);
  s.prescale_values[0] = reg(d12::mmDCP0_PRESCALE_VALUES_GRPH_R + off);
  s.prescale_values[1] = reg(d12::mmDCP0_PRESCALE_VALUES_GRPH_G + off);
  s.prescale_values[2] = reg(d12::mmDCP0_PRESCALE_VALUES_GRPH_B + off);
  s.bypass = reg(d12::mmDCP0_INPUT_GAMMA_CONTROL + off) & d8::GRPH_INPUT_GAMMA_MODE_MASK;
  s.lut = lut_[crtc].entries();
  // The scaler and the overscan borders keep their DCE 11 fields: the
  // viewport is resampled onto the active area less the borders while the
  // scaler is on.
  const uint32_t lr = reg(d12::mmEXT_OVERSCAN_LEFT_RIGHT + off), tb = reg(d12::mmEXT_OVERSCAN_TOP_BOTTOM + off);
  s.left = (lr & d8::EXT_OVERSCAN_LEFT_MASK) >> d8::EXT_OVERSCAN_LEFT__SHIFT;
  s.right = (lr & d8::EXT_OVERSCAN_RIGHT_MASK) >> d8::EXT_OVERSCAN_RIGHT__SHIFT;
  s.top = (tb & d8::EXT_OVERSCAN_TOP_MASK) >> d8::EXT_OVERSCAN_TOP__SHIFT;
  s.bottom = (tb & d8::EXT_OVERSCAN_BOTTOM_MASK) >> d8::EXT_OVERSCAN_BOTTOM__SHIFT;
  s.scaler = reg(d12::mmSCL_MODE + off) & d8::SCL_MODE_MASK;
  const uint32_t taps = reg(d12::mmSCL_TAP_CONTROL + off);
  s.h_taps = ((taps & d8::SCL_H_NUM_OF_TAPS_MASK) >> d8::SCL_H_NUM_OF_TAPS__SHIFT) + 1;
  s.v_taps = ((taps & d8::SCL_V_NUM_OF_TAPS_MASK) >> d8::SCL_V_NUM_OF_TAPS__SHIFT) + 1;
  s.h_ratio = reg(d12::mmSCL_HORZ_FILTER_SCALE_RATIO + off) & d8::SCL_H_SCALE_RATIO_MASK;
  s.v_ratio = reg(d12::mmSCL_VERT_FILTER_SCALE_RATIO + off) & d8::SCL_V_SCALE_RATIO_MASK;
  s.h_init = reg(d12::mmSCL_HORZ_FILTER_INIT + off) & (d8::SCL_H_INIT_INT_MASK | d8::SCL_H_INIT_FRAC_MASK);
  s.v_init = reg(d12::mmSCL_VERT_FILTER_INIT + off) & (d8::SCL_V_INIT_INT_MASK | d8::SCL_V_INIT_FRAC_MASK);
  pic.width = t.h_active;
  pic.height = t.v_active;
  render_dce_surface(gpu_, s, pic);
  if (!pic.lit()) return pic;
  // The hardware cursor over the surface, on the cursor registers of the
  // CRTC's display plane (the DCE 6 to 11 fields).
  auto at = [off](uint32_t r) { return 4 * (r + off); };
  compose_dce_cursor(gpu_, pic,
                     read_dce_cursor(gpu_.regs(), {at(d12::mmDCP0_CUR_CONTROL), at(d12::mmDCP0_CUR_SURFACE_ADDRESS),
                                                   at(d12::mmDCP0_CUR_SURFACE_ADDRESS_HIGH), at(d12::mmDCP0_CUR_SIZE),
                                                   at(d12::mmDCP0_CUR_POSITION), at(d12::mmDCP0_CUR_HOT_SPOT)}));
  return pic;
}

ScanoutPicture Dce12Model::first_active() const {
  std::string why;
  for (int c = 0; c < kCrtcs; ++c) {
    const std::string state = path_state(c);
    if (state.empty()) return render(c);
    if (why.empty()) why = state;
  }
  ScanoutPicture pic;
  pic.dark = why;
  return pic;
}

}  // namespace sim
