#include "sim/gpu/display/dce_scanout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_bios.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_link_enc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_stream_enc.h"
#include "sim/display/dp_sink.h"
#include "sim/display/hdmi_sink.h"
#include "sim/gpu/display/zeroed_pixels.h"
#include "sim/gpu/gpu.h"
#include "sim/os/kernel.h"
#include "sim/plain_loop.h"

#if ORV_HAVE_ZLIB
#include <zlib.h>
#endif

namespace sim {

namespace d = orv::regs::dce8;
namespace r = orv::regs;

namespace {

constexpr uint32_t kLutBypass = 0x100;
constexpr uint32_t kSwapRedBlue = 0x220;
constexpr uint32_t kArray1dTiledThin = 2;   // the graphics control's array mode of a 1D-tiled surface
// Encoder codes the CRTC-source table routes a CRTC to.
constexpr int kDigSourceIds[7] = {3, 9, 10, 11, 12, 13, 14};
constexpr int kDac1Source = 0, kDac2Source = 4;
// An LVDS link, by the transmitter's mode (the legacy block's) or by the
// connector it names (the Display Core's DCE 11.2 calls give LVDS the DVI
// mode): its panel is built in and has no hot-plug pin.
constexpr uint32_t kLvdsMode = 1;
constexpr uint32_t kDviMode = 2, kHdmiMode = 3;
constexpr uint32_t kDpMstMode = 5;   // the transmitter table's encoder mode of an MST link
constexpr uint8_t kLvdsConnector = 0x0E;

// Whether transmitter k (enabled) drives DIG back end `dig`.  A transmitter
// names the DIGs it serves; one that names none (the Display Core's DCE
// 10/11 calls) is wired to the back end of its own number.  One enabled for
// an MST link drives its own back end only: the streams reach it through
// the back end's front-end select, whatever DIG the table named (the
// Display Core's DCE 6 and 8 calls name an engine they leave unknown as
// DIG 0's mask): it never takes another link's back end.
bool transmitter_drives(const BiosDisplay::Transmitter& u, int k, int dig) {
  if (!u.enabled) return false;
  if (u.mode == kDpMstMode || !u.dig_mask) return k == dig;
  return (u.dig_mask & (1u << dig)) != 0;
}

uint32_t field(uint32_t v, uint32_t shift, uint32_t bits) { return (v >> shift) & ((1u << bits) - 1); }
uint32_t to8(uint32_t v, uint32_t bits) {
  // Widen or narrow a component to 8 bits by bit replication.
  if (bits >= 8) return v >> (bits - 8);
  uint32_t out = 0;
  for (int shift = 8 - int(bits); shift > -int(bits); shift -= int(bits))
    out |= shift >= 0 ? v << shift : v >> -shift;
  return out & 0xFF;
}
uint32_t to10(uint32_t v, uint32_t bits) {
  if (bits >= 10) return v >> (bits - 10);
  return (to8(v, bits) << 2) | (to8(v, bits) >> 6);
}

}  // namespace

DceScanout::DceScanout(Gpu& gpu) : gpu_(gpu), layout_(*dce_layout_of(gpu.profile().chip)) {
  RegisterFile& regs = gpu_.regs();
  for (int c = 0; c < 6; ++c) {
    const uint32_t off = layout_.crtc_offsets[c];
    // The gamma table: the legacy display loads it by 30-bit colours, the
    // Display Core's input pixel processor by sequential ones.
    lut_[c].attach(regs, {4 * (d::mmDC_LUT_RW_INDEX + off), 4 * (d::mmDC_LUT_SEQ_COLOR + off),
                          4 * (d::mmDC_LUT_30_COLOR + off), 4 * (d::mmDC_LUT_CONTROL + off)});
    // DMIF allocation.
    const uint32_t dmif = 4 * layout_.dmif(c);
    regs.on_write(dmif, [this, dmif](uint32_t, uint32_t v, uint32_t) {
      gpu_.regs().poke(dmif, dmif_never_completes ? v & ~d::DMIF_BUFFERS_ALLOCATION_COMPLETED
                                                  : v | d::DMIF_BUFFERS_ALLOCATION_COMPLETED);
    });
    // Raster state.
    regs.on_read(4 * (d::mmCRTC_STATUS_POSITION + off), [this, c](uint32_t, uint32_t stored) {
      return running(c) ? position_word(c) : stored;
    });
    // The vertical-blank bit of the CRTC status, which the Display Core's
    // timing generator polls for its blank waits.
    regs.on_read(4 * (d::mmCRTC_STATUS + off), [this, c](uint32_t, uint32_t stored) {
      if (!running(c)) return stored;
      return (stored & ~d::CRTC_V_BLANK) | (raster(c).in_vblank ? d::CRTC_V_BLANK : 0u);
    });
    // The CRTC is in the blank state its blank request asks for.
    regs.on_read(4 * (d::mmCRTC_BLANK_CONTROL + off), [](uint32_t, uint32_t stored) {
      return (stored & ~d::CRTC_CURRENT_BLANK_STATE) | ((stored & d::CRTC_BLANK_DATA_EN) ? d::CRTC_CURRENT_BLANK_STATE : 0u);
    });
    // The blank's first line and the first active line, on the engine's
    // line count.
    regs.on_read(4 * (d::mmCRTC_V_BLANK_START_END + off), [this, c](uint32_t, uint32_t) {
      if (!running(c)) return 0u;
      const Timing& t = started_timing_[c];
      return (t.v_blank_start() & 0x3FFF) | (t.v_blank_end() & 0x3FFF) << 16;
    });
    regs.on_read(4 * (d::mmCRTC_STATUS_FRAME_COUNT + off), [this, c](uint32_t, uint32_t stored) {
      return running(c) ? raster(c).frame : frames_before_[c] ? frames_before_[c] : stored;
    });
    // The reset trigger (see reset_occurred).
    const uint32_t force = 4 * (d::mmCRTC_FORCE_COUNT_NOW_CNTL + off);
    regs.on_write(force, [this, c, force](uint32_t, uint32_t v, uint32_t) {
      if (v & d::CRTC_FORCE_COUNT_NOW_CLEAR) reset_occurred_[c] = false;
      const bool arm = v & d::CRTC_FORCE_COUNT_NOW_MODE_MASK;
      if (arm && !reset_armed_[c]) reset_armed_at_[c] = now();
      reset_armed_[c] = arm;
      gpu_.regs().poke(force, v & ~(d::CRTC_FORCE_COUNT_NOW_OCCURRED | d::CRTC_FORCE_COUNT_NOW_CLEAR));
    });
    regs.on_read(force, [this, c](uint32_t, uint32_t stored) {
      return (stored & ~d::CRTC_FORCE_COUNT_NOW_OCCURRED) | (reset_occurred(c) ? d::CRTC_FORCE_COUNT_NOW_OCCURRED : 0u);
    });
    // The 4:2:0 formatter of DCE 11.2 locks its pixel phase to the line of a
    // running CRTC: the lock bit reads 1 while the formatter encodes 4:2:0
    // and a line has started since the lock was last cleared; the clear bit
    // is write-one and reads 0.
    if (gpu_.profile().chip >= orv::CHIP_DEDUZUV10 && gpu_.profile().chip <= orv::CHIP_ZOROV) {
      const uint32_t fmt = 4 * (d::mmFMT_CONTROL + off);
      regs.on_write(fmt, [this, c, fmt](uint32_t, uint32_t v, uint32_t) {
        if (v & r::dce10::FMT_420_PIXEL_PHASE_LOCKED_CLEAR_MASK) {
          phase_cleared_[c] = true;
          phase_cleared_ns_[c] = now();
        }
        gpu_.regs().poke(fmt, v & ~(r::dce10::FMT_420_PIXEL_PHASE_LOCKED_CLEAR_MASK | r::dce10::FMT_420_PIXEL_PHASE_LOCKED_MASK));
      });
      regs.on_read(fmt, [this, c](uint32_t, uint32_t stored) {
        bool locked = running(c) && field(stored, r::dce10::DCE112_FMT_PIXEL_ENCODING__SHIFT, 2) == 2;
        if (locked && phase_cleared_[c]) {
          // Cleared before this start: the lock forms on the first line
          // after it, as on any other line.
          const Timing& t = started_timing_[c];
          const uint64_t at = phase_cleared_ns_[c] > start_ns_[c] ? phase_cleared_ns_[c] - start_ns_[c] : 0;
          const uint64_t cleared_pixels = at / 100000u * t.clock_10khz + at % 100000u * t.clock_10khz / 100000u;
          const uint64_t line = pixels_since_start(c, t) / t.h_total;
          if (line > cleared_pixels / t.h_total) phase_cleared_[c] = false;
          else locked = false;
        }
        return locked ? stored | r::dce10::FMT_420_PIXEL_PHASE_LOCKED_MASK : stored;
      });
    }
    // The H/V counter follows the raster while the CRTC scans; a CRTC that
    // only has its master enable set still counts once per read.
    const uint32_t ctl = 4 * (d::mmCRTC_CONTROL + off);
    regs.on_read(4 * (d::mmCRTC_STATUS_HV_COUNT + off), [this, c, ctl](uint32_t, uint32_t stored) {
      if (stuck_[c]) return stored;
      if (running(c)) return position_word(c);
      if (!(gpu_.regs().peek(ctl) & d::CRTC_MASTER_EN)) return stored;
      return ++counter_[c];
    });
  }
}

void DceInputLut::attach(RegisterFile& regs, const Regs& at) {
  regs.on_write(at.index, [this](uint32_t, uint32_t v, uint32_t) {
    index_ = v & d::DC_LUT_RW_INDEX_MASK;
    channel_ = 0;
  });
  const uint32_t control = at.control;
  regs.on_write(at.seq_colour, [this, &regs, control](uint32_t, uint32_t v, uint32_t) {
    write_sequential(v, regs.peek(control));
  });
  regs.on_write(at.colour30, [this](uint32_t, uint32_t v, uint32_t) { write_30(v); });
}

void DceInputLut::write_sequential(uint32_t v, uint32_t control) {
  // The channel's format field of the LUT control: red, green, blue.
  static constexpr uint32_t kMask[3] = {d::DC_LUT_DATA_R_FORMAT_MASK, d::DC_LUT_DATA_G_FORMAT_MASK,
                                        d::DC_LUT_DATA_B_FORMAT_MASK};
  static constexpr uint32_t kShift[3] = {d::DC_LUT_DATA_R_FORMAT__SHIFT, d::DC_LUT_DATA_G_FORMAT__SHIFT,
                                         d::DC_LUT_DATA_B_FORMAT__SHIFT};
  constexpr uint32_t kFormat16 = 3;
  const uint32_t value = v & d::DC_LUT_SEQ_COLOR_MASK;
  const uint32_t format = (control & kMask[channel_]) >> kShift[channel_];
  pending_[channel_] = format == kFormat16 ? value >> 6 : value & 0x3FF;
  if (++channel_ < 3) return;
  channel_ = 0;
  write_30(pending_[0] << 20 | pending_[1] << 10 | pending_[2]);
}

void DceInputLut::write_30(uint32_t v) {
  entries_[index_] = v & 0x3FFFFFFF;
  index_ = (index_ + 1) & 0xFF;
}

uint32_t DceScanout::reg(uint32_t dword) const { return gpu_.regs().peek(4 * dword); }

// A CRTC whose force-count mode is armed, whose trigger B takes the GSL
// group-0 signal and whose display plane is in that group is reset at the
// group master's first vertical sync after the trigger was armed: its frame
// restarts in step with the master's, and the reset is reported until the
// clear bit is written.
bool DceScanout::reset_occurred(int c) {
  if (reset_occurred_[c] || !reset_armed_[c] || !running(c)) return reset_occurred_[c];
  const uint32_t off = layout_.crtc_offsets[c];
  const uint32_t trig = reg(d::mmCRTC_TRIGB_CNTL + off);
  if ((trig & d::CRTC_TRIGB_SOURCE_SELECT_MASK) != d::CRTC_TRIG_SOURCE_GSL0 || !(trig & d::CRTC_TRIGB_EDGE_DETECT_MASK) ||
      !(reg(d::mmDCP_GSL_CONTROL + off) & d::DCP_GSL0_EN))
    return false;
  int master = -1;
  for (int m = 0; m < 6 && master < 0; ++m) {
    const uint32_t gsl = reg(d::mmDCP_GSL_CONTROL + layout_.crtc_offsets[m]);
    if (m != c && running(m) && (gsl & d::DCP_GSL0_EN) && (gsl & d::DCP_GSL_MASTER_EN)) master = m;
  }
  if (master < 0) return false;
  const Timing& t = started_timing_[master];
  const uint64_t clock = t.clock_10khz;
  if (!clock || !t.h_total || !t.v_total) return false;
  // The master's vertical sync: v_front lines after its active lines end.
  const uint64_t frame = uint64_t(t.h_total) * t.v_total;
  const uint64_t sync = (uint64_t(t.v_active) + t.v_front) % t.v_total * t.h_total;
  const uint64_t armed = reset_armed_at_[c] > start_ns_[master] ? reset_armed_at_[c] - start_ns_[master] : 0;
  const uint64_t p = armed / 100000u * clock + armed % 100000u * clock / 100000u;
  const uint64_t next = p < sync ? sync : sync + ((p - sync) / frame + 1) * frame;
  const uint64_t at = start_ns_[master] + next / clock * 100000u + (next % clock * 100000u + clock - 1) / clock;
  if (now() < at) return false;
  // The follower's counters restart at its own vertical sync.
  const Timing& f = started_timing_[c];
  const uint64_t fsync = (uint64_t(f.v_active) + f.v_front) % f.v_total * f.h_total;
  const uint64_t fsync_ns = fsync / f.clock_10khz * 100000u + fsync % f.clock_10khz * 100000u / f.clock_10khz;
  frames_before_[c] = raster(c).frame;
  start_ns_[c] = at > fsync_ns ? at - fsync_ns : 0;
  reset_occurred_[c] = true;
  return true;
}

uint64_t DceScanout::now() const { return g_kernel ? g_kernel->now : 0; }

bool DceScanout::timing(int crtc, Timing* t) const {
  if (crtc < 0 || crtc >= 6) return false;
  const uint32_t c = uint32_t(crtc);
  const uint32_t control = reg(r::bios_crtc_reg(c, r::BIOS_CRTC_CONTROL));
  if (!(control & r::BIOS_CRTC_CONTROL_ENABLE)) return false;
  const uint32_t h = reg(r::bios_crtc_reg(c, r::BIOS_CRTC_H_ACTIVE));
  const uint32_t v = reg(r::bios_crtc_reg(c, r::BIOS_CRTC_V_ACTIVE));
  Timing out;
  out.h_active = h & 0xFFFF;
  out.h_total = out.h_active + (h >> 16);
  out.v_active = v & 0xFFFF;
  out.v_total = out.v_active + (v >> 16);
  out.v_front = reg(r::bios_crtc_reg(c, r::BIOS_CRTC_V_SYNC)) & 0xFFFF;
  if (!out.h_active || !out.v_active) return false;
  // The PLL the CRTC was connected to, else the one whose control names it
  // (one PLL may clock several CRTCs; its control names the last one).
  auto from_pll = [&](uint32_t p, bool named) {
    const uint32_t cntl = reg(r::bios_ppll_reg(p, r::BIOS_PPLL_CNTL));
    const uint32_t clock = reg(r::bios_ppll_reg(p, r::BIOS_PPLL_CLOCK));
    if (!(cntl & r::BIOS_PPLL_CNTL_ENABLE) || !clock || (named && ((cntl >> 8) & 0xFF) != c)) return false;
    out.clock_10khz = clock;
    out.pll = int(p);
    return true;
  };
  // A CRTC the pixel-clock table last put on the DP reference (no PLL of
  // its own, a DP clock set) runs from it, whatever PLL still names it.
  const uint32_t own = reg(r::bios_crtc_reg(c, r::BIOS_CRTC_PLL));
  const uint32_t dp_clock = reg(r::bios_crtc_reg(c, r::BIOS_CRTC_DP_CLOCK));
  if (!(own && own <= r::BIOS_PPLL_COUNT && from_pll(own - 1, false)) && !(own == 0 && dp_clock))
    for (uint32_t p = 0; p < r::BIOS_PPLL_COUNT; ++p)
      if (from_pll(p, true)) break;
  if (!out.clock_10khz) out.clock_10khz = reg(r::bios_crtc_reg(c, r::BIOS_CRTC_DP_CLOCK));
  if (!out.clock_10khz) return false;
  // DCE 11.2 in 4:2:0: the PHY PLL carries the TMDS rate, half the pixel
  // rate, and the CRTC whose formatter encodes 4:2:0 runs at twice it (the
  // double rate the driver sets in the PLL's resync control with it).
  const uint32_t chip = gpu_.profile().chip;
  if (chip >= orv::CHIP_DEDUZUV10 && chip <= orv::CHIP_ZOROV &&
      field(reg(d::mmFMT_CONTROL + layout_.crtc_offsets[c]), r::dce10::DCE112_FMT_PIXEL_ENCODING__SHIFT, 2) == 2)
    out.clock_10khz *= 2;
  if (t) *t = out;
  return true;
}

void DceScanout::bios_table_ran() {
  for (int c = 0; c < 6; ++c) {
    Timing t;
    const bool timed = timing(c, &t);
    const bool same = started_[c] && t.h_total == started_timing_[c].h_total &&
                      t.v_total == started_timing_[c].v_total && t.v_active == started_timing_[c].v_active &&
                      t.clock_10khz == started_timing_[c].clock_10khz;
    if (timed && same) continue;
    if (started_[c]) frames_before_[c] = raster(c).frame;
    started_[c] = timed;
    if (timed) {
      started_timing_[c] = t;
      start_ns_[c] = now();
    }
  }
}

uint64_t DceScanout::pixels_since_start(int crtc, const Timing& t) const {
  const uint64_t elapsed = now() - start_ns_[crtc];
  // elapsed ns × clock in 10 kHz / 10^5, split so that no product passes
  // 64 bits (the 32-bit build has no 128-bit integers).
  const uint64_t clock = t.clock_10khz;
  return elapsed / 100000u * clock + elapsed % 100000u * clock / 100000u;
}

DceScanout::Raster DceScanout::raster(int crtc) const {
  Raster out;
  if (crtc < 0 || crtc >= 6 || !started_[crtc]) return out;
  const Timing& t = started_timing_[crtc];
  const uint64_t pixels = pixels_since_start(crtc, t);
  const uint64_t frame_pixels = uint64_t(t.h_total) * t.v_total;
  out.line = uint32_t((pixels / t.h_total) % t.v_total);
  out.pixel = uint32_t(pixels % t.h_total);
  out.in_vblank = out.line >= t.v_active;
  out.frame = frames_before_[crtc] +
              uint32_t((pixels + uint64_t(t.v_total - t.v_active) * t.h_total) / frame_pixels);
  return out;
}

uint64_t DceScanout::ns_to_vblank(int crtc) const {
  if (crtc < 0 || crtc >= 6 || !started_[crtc]) return 0;
  const Timing& t = started_timing_[crtc];
  const uint64_t frame_pixels = uint64_t(t.h_total) * t.v_total;
  const uint64_t at = pixels_since_start(crtc, t) % frame_pixels;
  const uint64_t start = uint64_t(t.v_active) * t.h_total;
  const uint64_t ahead = at < start ? start - at : frame_pixels - (at - start);
  // pixels x 10^5 / clock (10 kHz), rounded up so that the raster is in the
  // blank by then.
  const uint64_t clock = t.clock_10khz;
  return (ahead / clock) * 100000u + ((ahead % clock) * 100000u + clock - 1) / clock;
}

uint32_t DceScanout::position_word(int crtc) const {
  const Raster ras = raster(crtc);
  const Timing& t = started_timing_[crtc];
  const uint32_t line = (ras.line + t.v_blank_end()) % t.v_total;
  return (line & 0x1FFF) | (ras.pixel & 0x1FFF) << 16;
}

// A CRTC that no BIOS table routed may be routed by the registers, as the
// Display Core does: the DIG front end whose source select names the CRTC,
// and the DIG whose back end takes that front end (the front end in *fe).
// -1: none.
int DceScanout::register_routed_dig(int crtc, int* fe_out) const {
  namespace le = orv::regs::dce_link_enc;
  namespace se = orv::regs::dce_senc;
  const le::layout l = layout_.generation == 6 ? le::layout::dce6
                       : layout_.generation == 8 ? le::layout::dce8
                                                 : le::layout::dce10;
  const uint32_t fe_cntl = layout_.generation <= 8 ? se::DCE8_mmDIG_FE_CNTL : se::DCE10_mmDIG_FE_CNTL;
  const int sets = layout_.num_dig < int(le::LINK_ENC_SETS) ? layout_.num_dig : int(le::LINK_ENC_SETS);
  for (int be = 0; be < sets; ++be) {
    const uint32_t fes = (reg(le::dig_reg(l, uint32_t(be), le::DIG_BE_CNTL)) & le::DIG_FE_SOURCE_SELECT.mask) >>
                         le::DIG_FE_SOURCE_SELECT.shift;
    for (int fe = 0; fe < sets; ++fe) {
      if (!(fes & (1u << fe))) continue;
      const uint32_t cntl = reg(fe_cntl + layout_.dig_offsets[fe]);
      if (((cntl & se::DIG_SOURCE_SELECT.mask) >> se::DIG_SOURCE_SELECT.shift) == uint32_t(crtc)) {
        if (fe_out) *fe_out = fe;
        return be;
      }
    }
  }
  return -1;
}

bool DceScanout::register_dp_link_up(int dig) const {
  namespace le = orv::regs::dce_link_enc;
  if (dig < 0) return false;
  const le::layout l = layout_.generation == 6 ? le::layout::dce6
                       : layout_.generation == 8 ? le::layout::dce8
                                                 : le::layout::dce10;
  const uint32_t be = reg(le::dig_reg(l, uint32_t(dig), le::DIG_BE_CNTL));
  const uint32_t link = reg(le::dig_reg(l, uint32_t(dig), le::DP_LINK_CNTL));
  // The back end in DisplayPort mode, single-stream (0) or MST (5).
  const uint32_t mode = (be & le::DIG_MODE.mask) >> le::DIG_MODE.shift;
  return (mode == 0 || mode == 5) && (link & le::DP_LINK_TRAINING_COMPLETE.mask);
}

std::string DceScanout::path_state(int crtc, int* pin, int* hub_port, std::string* link) const {
  if (crtc < 0 || crtc >= 6) return "no such CRTC";
  const uint32_t c = uint32_t(crtc);
  const uint32_t control = reg(r::bios_crtc_reg(c, r::BIOS_CRTC_CONTROL));
  if (!(control & r::BIOS_CRTC_CONTROL_ENABLE)) return "CRTC " + std::to_string(crtc) + " not enabled";
  if (control & r::BIOS_CRTC_CONTROL_BLANK) return "CRTC " + std::to_string(crtc) + " blanked";
  if (reg(d::mmCRTC_BLANK_CONTROL + layout_.crtc_offsets[c]) & d::CRTC_BLANK_DATA_EN)
    return "CRTC " + std::to_string(crtc) + " blanked";
  Timing t;
  if (!timing(crtc, &t)) return "CRTC " + std::to_string(crtc) + " has no timing or pixel clock";
  BiosDisplay* bios = gpu_.bios_display();
  if (!bios) return "no display firmware";
  const int source = bios->crtc_source[c];
  Gpu::SinkPort port = Gpu::SinkPort::Hpd;
  int sink = -1;
  bool mst = false, tmds = false, hdmi = false;
  int mst_be = -1, mst_fe = -1;
  uint32_t tx_lanes = 0;
  const BiosDisplay::Transmitter* path_tx = nullptr;
  if (source == kDac1Source || source == kDac2Source) {
    if (!bios->dac_enabled[source == kDac1Source ? 0 : 1]) return "DAC off";
    port = Gpu::SinkPort::Dac;
    sink = source == kDac1Source ? 0 : 1;
    if (link) *link = "analog";
  } else {
    // The DIG front end the encoder table set up (the stream side) and the
    // back end the transmitter drives; a BIOS-routed CRTC uses one DIG for
    // both.
    int dig = -1, fe = -1;
    for (int i = 0; i < 7; ++i)
      if (kDigSourceIds[i] == source) dig = fe = i;
    const bool by_registers = dig < 0 && source < 0;
    if (by_registers) dig = register_routed_dig(crtc, &fe);
    if (dig < 0) return "CRTC " + std::to_string(crtc) + " routed to no encoder";
    if (!bios->dig[fe].set_up && !(by_registers && register_dp_link_up(dig)))
      return "DIG " + std::to_string(fe) + " not set up";
    const BiosDisplay::Transmitter* tx = nullptr;
    for (int k = 0; k < 7; ++k)
      if (transmitter_drives(bios->uniphy[k], k, dig)) {
        tx = &bios->uniphy[k];
        mst_be = k;
      }
    if (!tx) return "no transmitter on DIG " + std::to_string(dig);
    const bool lvds = tx->mode == kLvdsMode || tx->connector == kLvdsConnector;
    if (pin) *pin = tx->hpd;
    if (!lvds && (tx->hpd < 0 || !gpu_.hpd_plugged(tx->hpd)))
      return "no sink on the transmitter's hot-plug pin";
    if (lvds) port = Gpu::SinkPort::Panel;
    sink = tx->hpd;
    mst = tx->mode == kDpMstMode;
    tmds = !lvds && (tx->mode == kDviMode || tx->mode == kHdmiMode);
    hdmi = !lvds && tx->mode == kHdmiMode;
    mst_fe = fe;
    tx_lanes = tx->lanes;
    path_tx = tx;
  }
  if (!(reg(d::mmGRPH_ENABLE + layout_.crtc_offsets[c]) & 1)) return "graphics surface off";
  if (link && port == Gpu::SinkPort::Panel) *link = "LVDS";
  if (link && port == Gpu::SinkPort::Hpd && !tmds) {
    const std::string dp = gpu_.sink_dp_link_summary(sink);
    *link = dp.empty() || !mst ? dp : "DP MST" + dp.substr(2);
  }
  if (link && tmds) *link = tmds_link(crtc, mst_fe, hdmi);
  // An MST link's monitors sit behind a hub, each with its own EDID: the
  // stream's time slots name the one that judges it.
  if (mst) {
    namespace le = orv::regs::dce_link_enc;
    const le::layout l = layout_.generation == 6 ? le::layout::dce6
                         : layout_.generation == 8 ? le::layout::dce8
                                                   : le::layout::dce10;
    const uint32_t sat[3] = {reg(le::dig_reg(l, uint32_t(mst_be), le::DP_MSE_SAT0)),
                             reg(le::dig_reg(l, uint32_t(mst_be), le::DP_MSE_SAT1)),
                             reg(le::dig_reg(l, uint32_t(mst_be), le::DP_MSE_SAT2))};
    return gpu_.mst_stream_verdict(sink, sat, mst_fe, wire_timing(crtc), hub_port);
  }
  // A TMDS link's sink also holds the link to its SCDC registers, and an
  // HDMI one reads the AVI infoframe the stream's front end sends; the
  // front end's scrambler and clock channel rate are what the sink locks to.
  if (tmds) {
    const HdmiSignal signal = tmds_signal(crtc, mst_fe, hdmi, tx_lanes);
    return gpu_.tmds_sink_verdict(port, sink, wire_timing(crtc), hdmi ? avi_infoframe(mst_fe) : std::vector<uint8_t>{},
                                  &signal);
  }
  const std::string verdict = monitor_verdict(gpu_.sink_edid(port, sink), wire_timing(crtc));
  // A DisplayPort sink also judges the stream on its link.
  if (!verdict.empty() || port != Gpu::SinkPort::Hpd || !path_tx) return verdict;
  const DpStream stream = dce_dp_stream(layout_.generation >= 10 ? 10 : 8, mst_fe, wire_timing(crtc), *path_tx,
                                        &bios->dig[mst_fe], [this](uint32_t dword) { return reg(dword); });
  return gpu_.dp_sink_verdict(sink, stream);
}

DpStream dce_dp_stream(int layout, int fe, const WireTiming& t, const BiosDisplay::Transmitter& tx,
                       const BiosDisplay::Dig* dig, const std::function<uint32_t(uint32_t)>& reg) {
  namespace rs = orv::regs::dce_senc;
  const rs::layout& l = layout == 12 ? rs::kDce12 : layout == 10 ? rs::kDce10 : rs::kDce8;
  DpStream s;
  s.timing = t;
  s.phy_lanes = tx.lanes;
  s.phy_symbol_khz = tx.symbol_clock_10khz * 10;
  if (fe < 0 || uint32_t(fe) >= l.num_dig) return s;
  const uint32_t off = l.dig_offsets[fe];
  auto get = [&](uint32_t r, const rs::field& f) { return r ? (reg(r + off) & f.mask) >> f.shift : 0u; };
  // A stream encoder whose M/N generation the driver switched on was set up
  // by its registers: its pixel format (component depth codes 0 to 4: 6,
  // 8, 10, 12 and 16 bits) is the stream's; else the encoder table's
  // colour-depth code (1 to 5 the same).
  static constexpr uint32_t kBpc[5] = {6, 8, 10, 12, 16};
  const bool registers = get(l.DP_VID_TIMING, rs::DP_VID_M_N_GEN_EN);
  uint32_t bpc = 8, encoding = 0;
  if (registers) {
    bpc = kBpc[std::min<uint32_t>(get(l.DP_PIXEL_FORMAT, rs::DP_COMPONENT_DEPTH), 4)];
    encoding = get(l.DP_PIXEL_FORMAT, rs::DP_PIXEL_ENCODING);
  } else if (dig && dig->bpc_code >= 1 && dig->bpc_code <= 5) {
    bpc = kBpc[dig->bpc_code - 1];
  }
  // Encodings 1 (4:2:2) and 3 (4:2:0) carry fewer samples than three a pixel.
  s.bits_per_pixel = encoding == 1 ? 2 * bpc : encoding == 3 ? 3 * bpc / 2 : 3 * bpc;
  if (registers) {
    s.m_n_known = true;
    s.vid_m = get(l.DP_VID_M, rs::DP_VID_M);
    s.vid_n = get(l.DP_VID_N, rs::DP_VID_N);
  } else if (dig && dig->set_up && dig->link_rate) {
    s.table_link_khz = dig->link_rate;
  }
  return s;
}

AudioSignal dce_audio_signal(int layout, int fe, AudioSignal::Link link, uint32_t tmds_khz,
                             const std::function<uint32_t(uint32_t)>& reg) {
  namespace rs = orv::regs::dce_senc;
  const rs::layout& l = layout == 12 ? rs::kDce12 : layout == 10 ? rs::kDce10 : rs::kDce8;
  AudioSignal s;
  s.link = link;
  if (fe < 0 || uint32_t(fe) >= l.num_dig) return s;
  const uint32_t off = l.dig_offsets[fe];
  const auto bit = [&](uint32_t r, const rs::field& f) { return r && (reg(r + off) & f.mask) != 0; };
  const auto get = [&](uint32_t r, const rs::field& f) { return r ? (reg(r + off) & f.mask) >> f.shift : 0u; };
  s.endpoint = int(get(l.AFMT_AUDIO_SRC_CONTROL, rs::AFMT_AUDIO_SRC_SELECT));
  s.samples = bit(l.AFMT_AUDIO_PACKET_CONTROL, rs::AFMT_AUDIO_SAMPLE_SEND);
  s.channels = get(l.AFMT_AUDIO_PACKET_CONTROL2, rs::AFMT_AUDIO_CHANNEL_ENABLE);
  s.av_mute = bit(l.HDMI_GC, rs::HDMI_GC_AVMUTE);
  s.acr_sent = bit(l.HDMI_ACR_PACKET_CONTROL, rs::HDMI_ACR_AUTO_SEND);
  s.acr_software_cts = bit(l.HDMI_ACR_PACKET_CONTROL, rs::HDMI_ACR_SOURCE);
  const uint32_t cts[3] = {l.HDMI_ACR_32_0, l.HDMI_ACR_44_0, l.HDMI_ACR_48_0};
  const uint32_t n[3] = {l.HDMI_ACR_32_1, l.HDMI_ACR_44_1, l.HDMI_ACR_48_1};
  for (int i = 0; i < 3; ++i) {
    s.cts[i] = get(cts[i], rs::HDMI_ACR_CTS);
    s.n[i] = get(n[i], rs::HDMI_ACR_N);
  }
  s.audio_infoframe = bit(l.HDMI_INFOFRAME_CONTROL0, rs::HDMI_AUDIO_INFO_SEND);
  s.audio_infoframe_update = bit(l.AFMT_INFOFRAME_CONTROL0, rs::AFMT_AUDIO_INFO_UPDATE);
  s.audio_infoframe_line = get(l.HDMI_INFOFRAME_CONTROL1, rs::HDMI_AUDIO_INFO_LINE);
  s.dp_secondary = bit(l.DP_SEC_CNTL, rs::DP_SEC_STREAM_ENABLE) && bit(l.DP_SEC_CNTL, rs::DP_SEC_ASP_ENABLE);
  s.tmds_khz = tmds_khz;
  return s;
}

AudioSignal DceScanout::audio_signal(int pin) const {
  AudioSignal none;
  BiosDisplay* bios = gpu_.bios_display();
  if (!bios || pin < 0) return none;
  for (int crtc = 0; crtc < 6; ++crtc) {
    int at = -1;
    if (!path_state(crtc, &at).empty() || at != pin) continue;
    // The front end and the transmitter of the lit path, found as the
    // path's state finds them.
    const int source = bios->crtc_source[crtc];
    int dig = -1, fe = -1;
    for (int i = 0; i < 7; ++i)
      if (kDigSourceIds[i] == source) dig = fe = i;
    if (dig < 0 && source < 0) dig = register_routed_dig(crtc, &fe);
    if (dig < 0) continue;
    const BiosDisplay::Transmitter* tx = nullptr;
    for (int k = 0; k < 7; ++k)
      if (transmitter_drives(bios->uniphy[k], k, dig)) tx = &bios->uniphy[k];
    if (!tx || tx->mode == kLvdsMode) continue;
    const AudioSignal::Link link = tx->mode == kHdmiMode  ? AudioSignal::Link::Hdmi
                                   : tx->mode == kDviMode ? AudioSignal::Link::Dvi
                                                          : AudioSignal::Link::Dp;
    // The audio clock's DTO counts the PLL's clock: the pixel clock, half
    // of it in 4:2:0, as the TMDS rate.
    const uint32_t tmds = tmds_rate_khz(wire_timing(crtc), avi_infoframe(fe));
    AudioSignal s = dce_audio_signal(layout_.generation >= 10 ? 10 : 8, fe, link, tmds,
                                     [this](uint32_t dword) { return reg(dword); });
    s.crtc = crtc;
    s.pixel_khz = tmds;
    const WireTiming w = wire_timing(crtc);
    s.v_blank_lines = w.v_total - w.v_active;
    return s;
  }
  return none;
}

HdmiSignal DceScanout::hdmi_encoder(int fe) const {
  namespace rs = orv::regs::dce_senc;
  const rs::layout& l = layout_.generation >= 10 ? rs::kDce10 : rs::kDce8;
  HdmiSignal e;
  if (fe < 0 || uint32_t(fe) >= l.num_dig) return e;
  e.encoder_known = true;
  // The scrambler and the clock channel's rate are fields of the DCE 11
  // engines (the chips from Zozedez to Zorov on the shared DCE 10 layout);
  // the earlier engines have neither and always send plain TMDS at 1/10,
  // whatever the register's bits hold.
  const uint32_t chip = gpu_.profile().chip;
  if (chip < orv::CHIP_ZOZEDEZ || chip > orv::CHIP_ZOROV) return e;
  const uint32_t control = reg(l.HDMI_CONTROL + l.dig_offsets[fe]);
  e.encoder_scrambles = control & rs::HDMI_DATA_SCRAMBLE_EN.mask;
  e.encoder_ratio_40 = control & rs::HDMI_CLOCK_CHANNEL_RATE.mask;
  return e;
}

CscEncoding dce_output_encoding(uint32_t csc_control, const uint32_t pairs[6], uint32_t fmt_encoding, bool tmds_422) {
  CscEncoding e;
  switch ((csc_control & d::OUTPUT_CSC_GRPH_MODE_MASK) >> d::OUTPUT_CSC_GRPH_MODE__SHIFT) {
    case 0: break;
    case 1: e.limited = true; break;
    case 2:
    case 3: e.format = ColourFormat::Ycbcr444; break;
    default: {
      uint16_t c[12];
      for (int i = 0; i < 6; ++i) c[2 * i] = uint16_t(pairs[i]), c[2 * i + 1] = uint16_t(pairs[i] >> 16);
      e = csc_encoding(c);
      break;
    }
  }
  if (e.format != ColourFormat::Rgb) {
    if (fmt_encoding == 2) e.format = ColourFormat::Ycbcr420;
    else if (fmt_encoding == 1 || tmds_422) e.format = ColourFormat::Ycbcr422;
  }
  return e;
}

HdmiSignal DceScanout::tmds_signal(int crtc, int fe, bool hdmi, uint32_t lanes) const {
  namespace rs = orv::regs::dce_senc;
  HdmiSignal s = hdmi ? hdmi_encoder(fe) : HdmiSignal{};
  s.hdmi = hdmi;
  // A dual-link transmitter drives eight lanes.
  s.links = lanes > 4 ? 2 : 1;
  const uint32_t off = layout_.crtc_offsets[crtc];
  uint32_t pairs[6];
  for (uint32_t i = 0; i < 6; ++i) pairs[i] = reg(d::mmOUTPUT_CSC_C11_C12 + i + off);
  const uint32_t chip = gpu_.profile().chip;
  const uint32_t fmt = chip >= orv::CHIP_DEDUZUV10 && chip <= orv::CHIP_ZOROV
                           ? field(reg(d::mmFMT_CONTROL + off), r::dce10::DCE112_FMT_PIXEL_ENCODING__SHIFT, 2)
                           : 0;
  // The TMDS 4:2:2 bit, in the TMDS control where the generation has one.
  const rs::layout& l = layout_.generation >= 10 ? rs::kDce10 : rs::kDce8;
  bool tmds_422 = false;
  if (fe >= 0 && uint32_t(fe) < l.num_dig)
    tmds_422 = reg((l.TMDS_CNTL ? l.TMDS_CNTL : l.DIG_FE_CNTL) + l.dig_offsets[fe]) & rs::TMDS_PIXEL_ENCODING.mask;
  const CscEncoding e = dce_output_encoding(reg(d::mmOUTPUT_CSC_CONTROL + off), pairs, fmt, tmds_422);
  s.encoding_known = true;
  s.encoding = e.format;
  s.limited_range = e.limited;
  return s;
}

std::string DceScanout::tmds_link(int crtc, int fe, bool hdmi) const {
  namespace rs = orv::regs::dce_senc;
  const rs::layout& l = layout_.generation >= 10 ? rs::kDce10 : rs::kDce8;
  TmdsLink t;
  t.hdmi = hdmi;
  t.clock_khz = wire_timing(crtc).clock_khz;
  if (hdmi && fe >= 0 && uint32_t(fe) < l.num_dig) {
    const HdmiSignal encoder = hdmi_encoder(fe);
    t.scrambled = encoder.encoder_scrambles;
    t.ratio_40 = encoder.encoder_ratio_40;
    const uint32_t control = reg(l.HDMI_CONTROL + l.dig_offsets[fe]);
    t.bpc = hdmi_deep_colour_bpc(control & rs::HDMI_DEEP_COLOR_ENABLE.mask,
                                 (control & rs::HDMI_DEEP_COLOR_DEPTH.mask) >> rs::HDMI_DEEP_COLOR_DEPTH.shift);
    t.avi = avi_infoframe(fe);
  }
  return tmds_link_summary(t);
}

std::vector<uint8_t> dce_avi_infoframe(int layout, int fe, const std::function<uint32_t(uint32_t)>& reg) {
  namespace rs = orv::regs::dce_senc;
  const rs::layout& l = layout == 12 ? rs::kDce12 : layout == 10 ? rs::kDce10 : rs::kDce8;
  if (fe < 0 || uint32_t(fe) >= l.num_dig) return {};
  const uint32_t off = l.dig_offsets[fe];
  if (!(reg(l.HDMI_INFOFRAME_CONTROL0 + off) & rs::HDMI_AVI_INFO_SEND.mask)) return {};
  // The four info words hold the checksum and data bytes 1 to 15, the
  // version in the last word's top byte; the frame is 13 bytes long.
  uint8_t sb[16];
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t w = reg(l.AFMT_AVI_INFO0 + off + i);
    for (uint32_t b = 0; b < 4; ++b) sb[4 * i + b] = uint8_t(w >> (8 * b));
  }
  std::vector<uint8_t> out{0x82, sb[15], 13};
  out.insert(out.end(), sb, sb + 14);
  return out;
}

std::vector<uint8_t> DceScanout::avi_infoframe(int dig) const {
  return dce_avi_infoframe(layout_.generation >= 10 ? 10 : 8, dig, [this](uint32_t dword) { return reg(dword); });
}

WireTiming DceScanout::wire_timing(int crtc) const {
  // What the CRTC timing table programmed: active and blank widths, sync
  // offsets (front porches) and widths, the mode bits (negative horizontal
  // and vertical sync, interlace); the clock of the CRTC's PLL.
  WireTiming w;
  Timing t;
  if (!timing(crtc, &t)) return w;
  const uint32_t c = uint32_t(crtc);
  const uint32_t hs = reg(r::bios_crtc_reg(c, r::BIOS_CRTC_H_SYNC)), vs = reg(r::bios_crtc_reg(c, r::BIOS_CRTC_V_SYNC));
  const uint32_t misc = reg(r::bios_crtc_reg(c, r::BIOS_CRTC_MISC));
  w.h_active = t.h_active, w.h_total = t.h_total, w.h_front = hs & 0xFFFF, w.h_sync = hs >> 16;
  w.v_active = t.v_active, w.v_total = t.v_total, w.v_front = vs & 0xFFFF, w.v_sync = vs >> 16;
  w.h_negative = misc & r::BIOS_CRTC_MISC_HSYNC_NEGATIVE, w.v_negative = misc & r::BIOS_CRTC_MISC_VSYNC_NEGATIVE;
  w.interlaced = misc & r::BIOS_CRTC_MISC_INTERLACE;
  // An interlaced timing is programmed as its frame (1920x1080i: 1080
  // lines, the sync 4 lines after them, 10 wide, 1125 in all), and goes on
  // the wire so.
  w.clock_khz = t.clock_10khz * 10;
  return w;
}

namespace {

// One pixel of a graphics surface as the display plane's control word
// describes it (depth, format, red/blue swap), through the gamma table
// unless it is bypassed.
// The graphics prescale of one component of `bits` bits (held as the
// 10-bit value the bits widen to): the component as a fraction of 2^bits,
// times the value's scale (bits 16-31, 0x2000 = 1) plus its bias (bits
// 0-15, signed, 0x10000 = 1), as a 10-bit value.
uint32_t prescaled(uint32_t c10, uint32_t bits, uint32_t value) {
  const uint64_t raw = bits >= 10 ? c10 : c10 >> (10 - bits);
  const int64_t scale = int64_t(value >> 16), bias = int16_t(value & 0xFFFF);
  // (raw / 2^bits x scale / 2^13 + bias / 2^16) x 1023, rounded.
  const int64_t num = int64_t(raw) * scale * 1023 * 8 + bias * 1023 * (int64_t(1) << bits);
  const int64_t den = int64_t(1) << (bits + 16);
  const int64_t v = (num + den / 2) / den;
  return uint32_t(v < 0 ? 0 : v > 1023 ? 1023 : v);
}

uint32_t surface_colour(const uint32_t* lut, const uint32_t* prescale, uint32_t depth, uint32_t format,
                        uint32_t swap, bool bypass, const uint8_t* p) {
  // The components as 10-bit values, and their widths.
  uint32_t red = 0, green = 0, blue = 0;
  uint32_t rb = 8, gb = 8, bb = 8;
  bool indexed = false;
  if (depth == 2) {
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    switch (format) {
      case 0: red = to10(field(v, 16, 8), 8), green = to10(field(v, 8, 8), 8), blue = to10(field(v, 0, 8), 8); break;
      case 1: red = field(v, 20, 10), green = field(v, 10, 10), blue = field(v, 0, 10), rb = gb = bb = 10; break;
      case 4: red = field(v, 2, 10), green = field(v, 12, 10), blue = field(v, 22, 10), rb = gb = bb = 10; break;
      default: return 0;
    }
  } else if (depth == 1) {
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
    switch (format) {
      case 0: red = to10(field(v, 10, 5), 5), green = to10(field(v, 5, 5), 5), blue = to10(field(v, 0, 5), 5), rb = gb = bb = 5; break;
      case 1: red = to10(field(v, 11, 5), 5), green = to10(field(v, 5, 6), 6), blue = to10(field(v, 0, 5), 5), rb = bb = 5, gb = 6; break;
      case 2: red = to10(field(v, 8, 4), 4), green = to10(field(v, 4, 4), 4), blue = to10(field(v, 0, 4), 4), rb = gb = bb = 4; break;
      case 5: red = to10(field(v, 1, 5), 5), green = to10(field(v, 6, 5), 5), blue = to10(field(v, 11, 5), 5), rb = gb = bb = 5; break;
      default: return 0;
    }
  } else {
    indexed = true;
  }
  if (swap == kSwapRedBlue) std::swap(red, blue), std::swap(rb, bb);
  if (indexed) {
    const uint32_t e = lut[p[0]];
    return to8(field(e, 20, 10), 10) << 16 | to8(field(e, 10, 10), 10) << 8 | to8(field(e, 0, 10), 10);
  }
  if (prescale) {
    red = prescaled(red, rb, prescale[0]);
    green = prescaled(green, gb, prescale[1]);
    blue = prescaled(blue, bb, prescale[2]);
  }
  if (!bypass) {
    red = field(lut[red >> 2], 20, 10);
    green = field(lut[green >> 2], 10, 10);
    blue = field(lut[blue >> 2], 0, 10);
  }
  return to8(red, 10) << 16 | to8(green, 10) << 8 | to8(blue, 10);
}

}  // namespace

namespace {

// cols pixels of bpp bytes each as colours into out (bytes holds cols *
// bpp, out cols: the caller sized both).  A pixel's colour depends on its
// bytes alone (the table stays as it is while the picture is made): a run
// of equal pixels is converted once.
ORV_PLAIN_LINE void colour_line(const DceSurface& s, uint32_t depth, uint32_t format, uint32_t bpp,
                                const uint8_t* bytes, uint32_t cols, uint32_t* out) {
  uint32_t last_bytes = 0, last_colour = 0;
  bool have_last = false;
  for (uint32_t x = 0; x < cols; ++x) {
    const uint8_t* p = bytes + size_t(x) * bpp;
    const uint32_t v = bpp == 4   ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                       : bpp == 2 ? uint32_t(p[0]) | uint32_t(p[1]) << 8
                                  : p[0];
    if (!have_last || v != last_bytes) {
      last_colour = surface_colour(s.lut, s.prescale ? s.prescale_values : nullptr, depth, format, s.swap, s.bypass, p);
      last_bytes = v;
      have_last = true;
    }
    out[x] = last_colour;
  }
}

// One line of the viewport as colours (a read fault leaves zeros: a
// wrong picture).
void viewport_line(Gpu& gpu, const DceSurface& s, uint32_t depth, uint32_t format, uint32_t bpp, uint32_t sy,
                   uint32_t cols, std::vector<uint8_t>& bytes, std::vector<uint32_t>& out) {
  bytes.assign(size_t(cols) * bpp, 0);
  if (field(s.control, 20, 4) == kArray1dTiledThin) {
    // Eight pixels of a tile's line lie together: read them run by run.
    const uint32_t y = s.vy + sy;
    for (uint32_t x = 0; x < cols;) {
      const uint32_t px = s.vx + x;
      const uint32_t run = std::min(8 - px % 8, cols - x);
      gpu.gpu_read(s.address + dce_tiled_offset(px, y, s.pitch, bpp), &bytes[size_t(x) * bpp], uint64_t(run) * bpp);
      x += run;
    }
  } else {
    const uint64_t at = s.address + (uint64_t(s.vy + sy) * s.pitch + s.vx) * bpp;
    gpu.gpu_read(at, bytes.data(), uint64_t(cols) * bpp);
  }
  out.resize(cols);
  colour_line(s, depth, format, bpp, bytes.data(), cols, out.data());
}

// Where one output pixel samples the source along one axis: the source
// pixel (and, with more than one tap, the next one with its weight in
// 1/256), clamped to the viewport.
struct Sample {
  uint32_t first, second, weight;
};
Sample sample_at(uint32_t i, uint32_t ratio, uint32_t init, uint32_t taps, uint32_t size) {
  // The sample's position in source pixels (24 fraction bits): the
  // initial phase less the filter's centre offset, one ratio per pixel.
  const int64_t pos = int64_t(init) + int64_t(i) * ratio - (int64_t(taps + 1) << 23);
  auto clamp = [size](int64_t v) { return uint32_t(v < 0 ? 0 : v >= int64_t(size) ? size - 1 : v); };
  if (taps <= 1) {
    const uint32_t at = clamp(pos >> 24);
    return {at, at, 0};
  }
  // Between the centres of the two source pixels around it.
  const int64_t centred = pos - (int64_t(1) << 23);
  const int64_t whole = centred >> 24;
  return {clamp(whole), clamp(whole + 1), uint32_t((centred & 0xFFFFFF) >> 16)};
}

uint32_t blend(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t wx, uint32_t wy) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t ca = a >> shift & 0xFF, cb = b >> shift & 0xFF, cc = c >> shift & 0xFF, cd = d >> shift & 0xFF;
    const uint32_t top = ca * (256 - wx) + cb * wx, bottom = cc * (256 - wx) + cd * wx;
    out |= ((top * (256 - wy) + bottom * wy + 32768) >> 16) << shift;
  }
  return out;
}

}  // namespace

uint32_t dce6_horizontal_init(uint32_t reg, uint32_t ratio, uint32_t taps) {
  // The centred phase is at least 1.0 (one tap), so the sum is never negative.
  const uint64_t centred = (uint64_t(ratio) + (uint64_t(taps + 1) << 24)) / 2;
  return uint32_t(centred + reg - (uint64_t(1) << 24));
}

namespace {

// One output line of w pixels from the two source lines a and b around it
// (v_weight the second's in 1/256): each column's samples lie within the
// lines (sample_at clamps them to the viewport, whose width the lines
// hold), and out holds w pixels.
ORV_PLAIN_LINE void scale_line(const uint32_t* a, const uint32_t* b, const Sample* columns, uint32_t w,
                               uint32_t v_weight, uint32_t* out) {
  for (uint32_t x = 0; x < w; ++x) {
    const Sample& h = columns[x];
    out[x] = h.weight == 0 && v_weight == 0 ? a[h.first]
                                            : blend(a[h.first], a[h.second], b[h.first], b[h.second], h.weight, v_weight);
  }
}

}  // namespace

void render_dce_surface(Gpu& gpu, const DceSurface& s, ScanoutPicture& pic) {
  const uint32_t depth = field(s.control, 0, 2), format = field(s.control, 8, 3), array_mode = field(s.control, 20, 4);
  if (array_mode != 0 && array_mode != kArray1dTiledThin) {
    pic.dark = "tiled surfaces are not rendered";
    return;
  }
  if (array_mode == kArray1dTiledThin && s.pitch % 8) {
    pic.dark = "tiled surface pitch is not a whole number of tiles";
    return;
  }
  if (depth == 3) {
    pic.dark = "unknown surface depth";
    return;
  }
  const uint32_t bpp = 1u << depth;
  pic.pixels = zeroed_pixels(size_t(pic.width) * pic.height);
  // The output rectangle: the active area less the overscan borders (all
  // black); borders that leave no rectangle count as none.
  uint32_t left = s.left, right = s.right, top = s.top, bottom = s.bottom;
  if (left + right >= pic.width || top + bottom >= pic.height) left = right = top = bottom = 0;
  const uint32_t dw = pic.width - left - right, dh = pic.height - top - bottom;
  std::vector<uint8_t> bytes;
  if (!s.scaler || !s.vw || !s.vh) {
    // Unscaled: the viewport from the rectangle's corner, cut to it.
    const uint32_t rows = dh < s.vh ? dh : s.vh, cols = dw < s.vw ? dw : s.vw;
    std::vector<uint32_t> line;
    for (uint32_t y = 0; y < rows; ++y) {
      viewport_line(gpu, s, depth, format, bpp, y, cols, bytes, line);
      std::copy(line.begin(), line.end(), &pic.pixels[size_t(top + y) * pic.width + left]);
    }
    return;
  }
  std::vector<Sample> columns(dw);
  for (uint32_t x = 0; x < dw; ++x) columns[x] = sample_at(x, s.h_ratio, s.h_init, s.h_taps, s.vw);
  // The two source lines of the last output line, kept for the next.
  std::vector<uint32_t> lines[2];
  uint32_t line_of[2] = {UINT32_MAX, UINT32_MAX};
  // A source line, converted once: the slot that does not hold `keep` is
  // reused.
  auto line = [&](uint32_t sy, uint32_t keep) -> const std::vector<uint32_t>& {
    for (int i = 0; i < 2; ++i)
      if (line_of[i] == sy) return lines[i];
    const int into = line_of[0] == keep ? 1 : 0;
    viewport_line(gpu, s, depth, format, bpp, sy, s.vw, bytes, lines[into]);
    line_of[into] = sy;
    return lines[into];
  };
  for (uint32_t y = 0; y < dh; ++y) {
    const Sample v = sample_at(y, s.v_ratio, s.v_init, s.v_taps, s.vh);
    const std::vector<uint32_t>& a = line(v.first, UINT32_MAX);
    const std::vector<uint32_t>& b = line(v.second, v.first);
    scale_line(a.data(), b.data(), columns.data(), dw, v.weight, &pic.pixels[size_t(top + y) * pic.width + left]);
  }
}

ScanoutPicture DceScanout::render(int crtc) const {
  ScanoutPicture pic;
  pic.crtc = crtc;
  pic.dark = path_state(crtc, &pic.pin, &pic.hub_port, &pic.link);
  if (!pic.lit()) return pic;
  Timing t;
  timing(crtc, &t);
  const uint32_t off = layout_.crtc_offsets[crtc];
  DceSurface s;
  s.control = reg(d::mmGRPH_CONTROL + off);
  s.address = uint64_t(reg(d::mmGRPH_PRIMARY_SURFACE_ADDRESS_HIGH + off)) << 32 |
              reg(d::mmGRPH_PRIMARY_SURFACE_ADDRESS + off);
  s.pitch = reg(d::mmGRPH_PITCH + off);
  const uint32_t start = reg(d::mmVIEWPORT_START + off), size = reg(d::mmVIEWPORT_SIZE + off);
  s.vx = start >> 16, s.vy = start & 0xFFFF, s.vw = size >> 16, s.vh = size & 0xFFFF;
  s.swap = reg(d::mmGRPH_SWAP_CNTL + off);
  // The gamma table is bypassed by the 10-bit bypass (the legacy display)
  // or by the input gamma mode (the Display Core, while its prescale runs).
  s.bypass = (reg(d::mmGRPH_LUT_10BIT_BYPASS + off) & kLutBypass) ||
             (reg(d::mmINPUT_GAMMA_CONTROL + off) & d::GRPH_INPUT_GAMMA_MODE_MASK);
  s.lut = lut_[crtc].entries();
  pic.width = t.h_active;
  pic.height = t.v_active;
  const uint32_t lr = reg(d::mmEXT_OVERSCAN_LEFT_RIGHT + off), tb = reg(d::mmEXT_OVERSCAN_TOP_BOTTOM + off);
  s.left = (lr & d::EXT_OVERSCAN_LEFT_MASK) >> d::EXT_OVERSCAN_LEFT__SHIFT;
  s.right = (lr & d::EXT_OVERSCAN_RIGHT_MASK) >> d::EXT_OVERSCAN_RIGHT__SHIFT;
  s.top = (tb & d::EXT_OVERSCAN_TOP_MASK) >> d::EXT_OVERSCAN_TOP__SHIFT;
  s.bottom = (tb & d::EXT_OVERSCAN_BOTTOM_MASK) >> d::EXT_OVERSCAN_BOTTOM__SHIFT;
  // The scaler's mode (or DCE 6's enable bit, in the same place), its taps,
  // ratios and initial phases.
  s.scaler = reg(d::mmSCL_MODE + off) & d::SCL_MODE_MASK;
  const uint32_t taps = reg(d::mmSCL_TAP_CONTROL + off);
  s.h_taps = ((taps & d::SCL_H_NUM_OF_TAPS_MASK) >> d::SCL_H_NUM_OF_TAPS__SHIFT) + 1;
  s.v_taps = ((taps & d::SCL_V_NUM_OF_TAPS_MASK) >> d::SCL_V_NUM_OF_TAPS__SHIFT) + 1;
  s.h_ratio = reg(d::mmSCL_HORZ_FILTER_SCALE_RATIO + off) & d::SCL_H_SCALE_RATIO_MASK;
  s.v_ratio = reg(d::mmSCL_VERT_FILTER_SCALE_RATIO + off) & d::SCL_V_SCALE_RATIO_MASK;
  s.h_init = reg(d::mmSCL_HORZ_FILTER_INIT + off) & (d::SCL_H_INIT_INT_MASK | d::SCL_H_INIT_FRAC_MASK);
  s.v_init = reg(d::mmSCL_VERT_FILTER_INIT + off) & (d::SCL_V_INIT_INT_MASK | d::SCL_V_INIT_FRAC_MASK);
  if (layout_.generation == 6) s.h_init = dce6_horizontal_init(s.h_init, s.h_ratio, s.h_taps);
  render_dce_surface(gpu_, s, pic);
  if (!pic.lit()) return pic;
  if (cursor_source_) compose_cursor(pic, cursor_source_(crtc));
  return pic;
}

ScanoutPicture DceScanout::first_active() const {
  std::string why;
  for (int c = 0; c < 6; ++c) {
    const std::string state = path_state(c);
    if (state.empty()) return render(c);
    if (why.empty()) why = state;
  }
  ScanoutPicture pic;
  pic.dark = why;
  return pic;
}

void DceScanout::compose_cursor(ScanoutPicture& pic, const CursorState& cur) const {
  compose_dce_cursor(gpu_, pic, cur);
}

CursorState read_dce_cursor(const RegisterFile& regs, const DceCursorRegs& at) {
  CursorState k;
  const uint32_t control = regs.peek(at.control);
  k.shown = control & 1;
  k.mode = control >> 8 & 3;
  k.address = uint64_t(regs.peek(at.address_high)) << 32 | regs.peek(at.address);
  const uint32_t size = regs.peek(at.size), pos = regs.peek(at.position), hot = regs.peek(at.hot_spot);
  k.width = (size >> 16 & 0x7F) + 1;
  k.height = (size & 0x7F) + 1;
  k.pitch = k.width;
  k.x = int(pos >> 16 & 0x3FFF) - int(hot >> 16 & 0x7F);
  k.y = int(pos & 0x3FFF) - int(hot & 0x7F);
  return k;
}

void compose_dce_cursor(Gpu& gpu_, ScanoutPicture& pic, const CursorState& cur) {
  if (!cur.shown || !pic.lit() || !cur.width || !cur.height) return;
  if (cur.mode != kCursorPremultiplied && cur.mode != kCursorStraightAlpha) return;
  const uint32_t pitch = cur.pitch ? cur.pitch : cur.width;
  std::vector<uint8_t> row(size_t(cur.width) * 4);
  for (uint32_t cy = 0; cy < cur.height; ++cy) {
    const int64_t y = int64_t(cur.y) + cy;
    if (y < 0 || y >= int64_t(pic.height)) continue;
    std::fill(row.begin(), row.end(), 0);
    gpu_.gpu_read(cur.address + uint64_t(cy) * pitch * 4, row.data(), row.size());
    for (uint32_t cx = 0; cx < cur.width; ++cx) {
      const int64_t x = int64_t(cur.x) + cx;
      if (x < 0 || x >= int64_t(pic.width)) continue;
      const uint8_t* p = &row[size_t(cx) * 4];
      const uint32_t a = p[3];
      uint32_t& dst = pic.pixels[size_t(y) * pic.width + size_t(x)];
      uint32_t out = 0;
      for (int ch = 0; ch < 3; ++ch) {
        const uint32_t s = p[ch], b = (dst >> (8 * ch)) & 0xFF;
        const uint32_t top = cur.mode == kCursorPremultiplied ? s * 255 : s * a;
        out |= std::min(255u, (top + b * (255 - a) + 127) / 255) << (8 * ch);
      }
      dst = out;
    }
  }
}

ORV_PLAIN_LINE size_t differing_pixels(const uint32_t* a, const uint32_t* b, size_t n) {
  size_t d = 0;
  for (size_t i = 0; i < n; ++i) d += ((a[i] ^ b[i]) & 0xFFFFFF) != 0;
  return d;
}

// Copied from a block of zeros in runs: a copy of plain words from a pointer
// range is a memmove at any optimisation, where a fill is a loop.
void zero_pixels(std::vector<uint32_t>& v, size_t n) {
  static uint32_t zeros[1u << 16];   // never written
  constexpr size_t kRun = sizeof zeros / sizeof zeros[0];
  v.clear();
  v.reserve(n);
  while (v.size() < n) {
    const size_t k = n - v.size() < kRun ? n - v.size() : kRun;
    v.insert(v.end(), zeros, zeros + k);
  }
}

std::vector<uint32_t> zeroed_pixels(size_t n) {
  std::vector<uint32_t> v;
  zero_pixels(v, n);
  return v;
}

// --- PNG --------------------------------------------------------------------------
// Every scenario that compares the screen writes and reads a picture of a
// megabyte or more, so the checksums work eight bytes at a time (CRC-32 by
// slices, Adler-32 reduced once per 5,552 bytes) and rows go in and out of
// the file with plain copies.

namespace {

// The two sums read only the range their caller hands them, which the
// caller bounds (the file's own length, the image it laid out): they go
// without the sanitizers' check of every byte and table entry, which made
// them most of a picture's cost.
#if defined(__clang__)
#define ORV_PLAIN_SUM __attribute__((no_sanitize("address", "undefined", "coverage")))
#else
#define ORV_PLAIN_SUM __attribute__((no_sanitize("address", "undefined")))
#endif

struct CrcTables {
  uint32_t t[8][256];
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};

ORV_PLAIN_SUM uint32_t crc32_of(const uint8_t* data, size_t n, uint32_t crc = 0) {
  static const CrcTables tables;
  const auto& t = tables.t;
  crc = ~crc;
  for (; n >= 8; n -= 8, data += 8) {
    const uint32_t lo = crc ^ (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                               uint32_t(data[3]) << 24);
    crc = t[7][lo & 0xFF] ^ t[6][lo >> 8 & 0xFF] ^ t[5][lo >> 16 & 0xFF] ^ t[4][lo >> 24] ^ t[3][data[4]] ^
          t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
  }
  for (size_t i = 0; i < n; ++i) crc = t[0][(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

#if !ORV_HAVE_ZLIB
ORV_PLAIN_SUM uint32_t adler32_of(const uint8_t* data, size_t n) {
  constexpr uint32_t kMod = 65521, kRun = 5552;   // the longest run whose sums fit 32 bits
  uint32_t a = 1, b = 0;
  while (n) {
    const size_t run = n < kRun ? n : kRun;
    for (size_t i = 0; i < run; ++i) {
      a += data[i];
      b += a;
    }
    a %= kMod;
    b %= kMod;
    data += run;
    n -= run;
  }
  return b << 16 | a;
}
#endif

// The rows of a w x h picture as the raw image's rows (filter type 0, then
// R, G, B of each pixel), and back; the caller sized both buffers for the
// whole picture.  Without the sanitizers' check of every byte, as the sums.
ORV_PLAIN_SUM void pack_rows(const uint32_t* src, uint8_t* r, uint32_t w, uint32_t h) {
  for (uint32_t y = 0; y < h; ++y) {
    *r++ = 0;
    for (uint32_t x = 0; x < w; ++x, r += 3) {
      const uint32_t v = *src++;
      r[0] = uint8_t(v >> 16);
      r[1] = uint8_t(v >> 8);
      r[2] = uint8_t(v);
    }
  }
}

// False when a row's filter type is not 0.
ORV_PLAIN_SUM bool unpack_rows(const uint8_t* q, uint32_t* out, uint32_t w, uint32_t h) {
  for (uint32_t y = 0; y < h; ++y) {
    if (*q++ != 0) return false;
    for (uint32_t x = 0; x < w; ++x, q += 3) *out++ = uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
  }
  return true;
}

uint8_t* put_be32(uint8_t* out, uint32_t v) {
  for (int i = 3; i >= 0; --i) *out++ = uint8_t(v >> (8 * i));
  return out;
}
uint32_t get_be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Length, type and CRC around a chunk body of len bytes already at out + 8.
uint8_t* chunk(uint8_t* out, const char* type, uint32_t len) {
  put_be32(out, len);
  memcpy(out + 4, type, 4);
  return put_be32(out + 8 + len, crc32_of(out + 4, size_t(len) + 4));
}

}  // namespace

bool write_png(const ScanoutPicture& pic, const std::string& path) {
  if (!pic.lit() || !pic.width || !pic.height) return false;
  if (pic.pixels.size() < size_t(pic.width) * pic.height) return false;
  // The raw image (each row starts with filter type 0) goes in a zlib
  // stream: compressed where the build has zlib, else of stored blocks of
  // at most 65,535 bytes (z_bytes is then exact; compressed, it bounds the
  // stream and the chunk is cut to what deflate wrote).
  const size_t row_bytes = 1 + 3 * size_t(pic.width);
  const size_t raw_bytes = size_t(pic.height) * row_bytes;
  const size_t blocks = (raw_bytes + 65534) / 65535;
  size_t z_bytes = 2 + 5 * blocks + raw_bytes + 4;
#if ORV_HAVE_ZLIB
  z_bytes = std::max<size_t>(z_bytes, compressBound(uLong(raw_bytes)));
#endif
  if (z_bytes > 0xFFFFFFFFu) return false;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The file's buffer stays with the thread for its next picture: a
  // picture's megabytes taken anew each time are as many fresh pages (every
  // byte of it is written below).
  thread_local std::vector<uint8_t> png;
  png.resize(sizeof kSignature + (12 + 13) + (12 + z_bytes) + 12);
  uint8_t* o = png.data();
  memcpy(o, kSignature, sizeof kSignature);
  o += sizeof kSignature;

  uint8_t* ihdr = o + 8;
  put_be32(ihdr, pic.width);
  put_be32(ihdr + 4, pic.height);
  static const uint8_t kIhdrTail[5] = {8, 2, 0, 0, 0};   // 8 bits, RGB, deflate, filter 0, no interlace
  memcpy(ihdr + 8, kIhdrTail, 5);
  o = chunk(o, "IHDR", 13);

  // The raw image is laid out whole first, so that the checksum runs over it
  // in one piece, in a buffer of its own (kept with the thread too); then its
  // blocks are copied into place: a copy between two buffers is a
  // memcpy, where moving the blocks down in one buffer would be a memmove,
  // which the address sanitizer runs a byte at a time.
  uint8_t* z = o + 8;
  thread_local std::vector<uint8_t> raw_buffer;
  raw_buffer.resize(raw_bytes);
  uint8_t* raw = raw_buffer.data();
  pack_rows(pic.pixels.data(), raw, pic.width, pic.height);
#if ORV_HAVE_ZLIB
  // Level 3: a 1080p desktop of flat colours and gradients packs to some
  // 75 KB in some 10 ms, against 35 KB in 34 ms at zlib's default 6; the
  // board matrix writes some 300 such pictures a run.
  uLongf packed = uLongf(z_bytes);
  if (compress2(z, &packed, raw, uLong(raw_bytes), 3) != Z_OK) return false;
  o = chunk(o, "IDAT", uint32_t(packed));
  o = chunk(o, "IEND", 0);
  png.resize(size_t(o - png.data()));
#else
  const uint32_t adler = adler32_of(raw, raw_bytes);
  z[0] = 0x78;
  z[1] = 0x01;
  uint8_t* w = z + 2;
  for (size_t at = 0; at < raw_bytes; at += 65535) {
    const size_t n = raw_bytes - at < 65535 ? raw_bytes - at : 65535;
    w[0] = at + n >= raw_bytes ? 1 : 0;
    w[1] = uint8_t(n & 0xFF);
    w[2] = uint8_t(n >> 8);
    w[3] = uint8_t(~n & 0xFF);
    w[4] = uint8_t((~n >> 8) & 0xFF);
    w += 5;
    memcpy(w, raw + at, n);
    w += n;
  }
  put_be32(w, adler);
  o = chunk(o, "IDAT", uint32_t(z_bytes));
  o = chunk(o, "IEND", 0);
#endif

  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

bool read_png(const std::string& path, uint32_t* width, uint32_t* height, std::vector<uint32_t>* pixels) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // The whole file in one buffer: its size first, then whatever more a
  // growing file holds.
  // As write_png's, the buffer stays with the thread.
  thread_local std::vector<uint8_t> file;
  file.clear();
  size_t have = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > 0) file.resize(size_t(size));
    std::rewind(f);
  }
  for (;;) {
    if (have == file.size()) file.resize(have + 65536);
    const size_t n = std::fread(file.data() + have, 1, file.size() - have, f);
    if (n == 0) break;
    have += n;
  }
  std::fclose(f);
  file.resize(have);
  const uint8_t* p = file.data();
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (file.size() < 8 || memcmp(p, kSignature, 8) != 0) return false;
  size_t at = 8;
  uint32_t w = 0, h = 0;
  // The image data: one IDAT chunk is read where it lies, more are joined.
  const uint8_t* z = nullptr;
  size_t z_size = 0;
  std::vector<uint8_t> joined;
  while (at + 12 <= file.size()) {
    const uint32_t len = get_be32(p + at);
    if (at + 12 + len > file.size()) return false;
    const uint8_t* type = p + at + 4;
    if (crc32_of(p + at + 4, size_t(len) + 4) != get_be32(p + at + 8 + len)) return false;
    const uint8_t* data = p + at + 8;
    if (memcmp(type, "IHDR", 4) == 0) {
      if (len != 13 || data[8] != 8 || data[9] != 2 || data[12] != 0) return false;
      w = get_be32(data);
      h = get_be32(data + 4);
    } else if (memcmp(type, "IDAT", 4) == 0) {
      if (!z) {
        z = data;
        z_size = len;
      } else {
        if (joined.empty()) joined.assign(z, z + z_size);
        joined.insert(joined.end(), data, data + len);
        z = joined.data();
        z_size = joined.size();
      }
    } else if (memcmp(type, "IEND", 4) == 0) {
      break;
    }
    at += 12 + len;
  }
  const uint64_t row_bytes = 1 + 3 * uint64_t(w);
#if ORV_HAVE_ZLIB
  // Any zlib stream, inflated into the raw image, which must come out
  // whole; a picture past 256 MB of raw image is refused before anything is
  // made of it.
  if (!z || !w || !h || h * row_bytes > (uint64_t(256) << 20)) return false;
  const size_t raw_size = static_cast<size_t>(h * row_bytes);
  thread_local std::vector<uint8_t> raw_buffer;
  raw_buffer.resize(raw_size);
  uint8_t* raw = raw_buffer.data();
  uLongf got = uLongf(raw_size);
  if (uncompress(raw, &got, z, uLong(z_size)) != Z_OK || got != raw_size) return false;
#else
  // Stored deflate blocks only, each copied where its bytes go in the raw
  // image, which must come out whole.
  // Stored blocks hold no more than the stream: a size that says more is
  // refused before anything is made of it.
  if (row_bytes > z_size || h > z_size / row_bytes) return false;
  // The blocks' data is copied into a buffer of the raw image (kept with
  // the thread; a copy between two buffers is a memcpy, see write_png).
  const size_t raw_size = static_cast<size_t>(h * row_bytes);
  thread_local std::vector<uint8_t> raw_buffer;
  raw_buffer.resize(raw_size);
  uint8_t* raw = raw_buffer.data();
  size_t zi = 2, got = 0;
  for (;;) {
    if (zi + 5 > z_size) return false;
    const uint8_t head = z[zi];
    if ((head & 0x6) != 0) return false;
    const uint32_t len = z[zi + 1] | uint32_t(z[zi + 2]) << 8;
    zi += 5;
    if (zi + len > z_size || got + len > raw_size) return false;
    memcpy(raw + got, z + zi, len);
    got += len;
    zi += len;
    if (head & 1) break;
  }
  if (got != raw_size) return false;
#endif
  // A caller that reads picture after picture into one vector keeps its
  // pages (every pixel is written below).
  if (pixels->capacity() >= size_t(w) * h)
    pixels->resize(size_t(w) * h);
  else
    *pixels = zeroed_pixels(size_t(w) * h);
  if (!unpack_rows(raw, pixels->data(), w, h)) return false;
  *width = w;
  *height = h;
  return true;
}

}  // namespace sim
