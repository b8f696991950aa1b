#include "sim/gpu/display/bios_display.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_bios.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_bios.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "sim/os/kernel.h"
#include <cstdio>
#include <cstdlib>

namespace sim {

namespace r = orv::regs;

namespace {

uint32_t get16(const std::vector<uint8_t>& b, size_t at) {
  return at + 1 < b.size() ? uint32_t(b[at] | b[at + 1] << 8) : 0;
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }
uint8_t get8(const std::vector<uint8_t>& b, size_t at) { return at < b.size() ? b[at] : 0; }
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = uint8_t(v >> (8 * i));
}

uint64_t now_ns() { return g_kernel ? g_kernel->now : 0; }

constexpr uint32_t kTransmitterDpMst = 5;   // the DCE transmitter table's encoder mode of an MST link

// The DIG encoder's link-rate code of the revision-4 block.
uint32_t rate_of_code(uint32_t code) {
  switch (code) {
    case 1: return 270000;
    case 2: return 540000;
    case 3: return 324000;
    default: return 162000;
  }
}

}  // namespace

std::vector<uint32_t> BiosDisplay::sequence() const {
  std::vector<uint32_t> s;
  for (const Call& c : calls) s.push_back(c.table);
  return s;
}

void BiosDisplay::attach_sequencer(const Sequencer& s, bool lit_by_bios) {
  seq_ = s;
  if (lit_by_bios) {
    panel_power = true;
    seq_target_ = true;
    seq_on_at_ = 0;
    regs_.poke(seq_.cntl, regs_.peek(seq_.cntl) | seq_.target | seq_.digon);
  }
  regs_.on_read(seq_.state, [this](uint32_t, uint32_t stored) { return sequencer_state(stored); });
}

uint32_t BiosDisplay::sequencer_state(uint32_t stored) const {
  const bool on = seq_target_ && now_ns() >= seq_on_at_;
  return on ? stored | seq_.state_on : stored & ~seq_.state_on;
}

// The panel's supply: the power actions switch it through the digital-on
// override, and its hot-plug pin rises a while after it comes on.
void BiosDisplay::set_supply(bool on) {
  panel_power = on;
  if (on) power_on_at_ = now_ns();
  if (!seq_.cntl) return;
  const uint32_t bits = seq_.digon | seq_.digon_ovrd;
  // Without supply the sequencer cannot hold the panel on.
  if (!on) set_target(false);
  const uint32_t v = regs_.peek(seq_.cntl);
  regs_.poke(seq_.cntl, on ? v | bits : v & ~bits);
}

void BiosDisplay::set_target(bool on) {
  if (!seq_.cntl || on == seq_target_) return;
  seq_target_ = on;
  seq_on_at_ = now_ns() + power_up_ns;
  sequencer_targets.push_back(on);
  const uint32_t v = regs_.peek(seq_.cntl);
  regs_.poke(seq_.cntl, on ? v | seq_.target : v & ~seq_.target);
}

bool BiosDisplay::hpd_high(int pin) const {
  if (pin != panel_hpd || !panel_power || hpd_never_rises) return false;
  return now_ns() >= power_on_at_ + hpd_delay_ns;
}

DpSink& BiosDisplay::sink(uint32_t line) {
  if (!sinks_[line]) {
    sinks_[line] = std::make_unique<DpSink>();
    sinks_[line]->clock = [] { return now_ns(); };
  }
  return *sinks_[line];
}

void BiosDisplay::crtc_reg(uint32_t crtc, uint32_t reg, uint32_t v) {
  if (crtc < r::BIOS_CRTC_COUNT) regs_.poke(4 * r::bios_crtc_reg(crtc, reg), v);
}

void BiosDisplay::crtc_bits(uint32_t crtc, uint32_t bits, bool on) {
  if (crtc >= r::BIOS_CRTC_COUNT) return;
  const uint32_t at = 4 * r::bios_crtc_reg(crtc, r::BIOS_CRTC_CONTROL);
  const uint32_t v = regs_.peek(at);
  regs_.poke(at, on ? v | bits : v & ~bits);
}

void BiosDisplay::pixel_clock(const std::vector<uint8_t>& ps) {
  // Content revision 6: CRTC << 24 | clock, dividers, PLL, encoder, mode,
  // misc, the fractional divider x 100000.
  const uint32_t dw0 = get32(ps, 0);
  const uint8_t pll = get8(ps, 8);
  // The older chips name the display-engine PLL 2, as PPLL0, and give it
  // no dividers; a zero clock there switches PPLL0 off.
  if (pll == 8 || (pll == 2 && get16(ps, 4) == 0 && get8(ps, 7) == 0 && (dw0 & 0xFFFFFF) != 0)) {
    regs_.poke(4 * r::mmBIOS_DISPCLK, pll == 8 ? dw0 : dw0 & 0xFFFFFF);
    return;
  }
  const uint32_t clock = dw0 & 0xFFFFFF, crtc = dw0 >> 24;
  const uint32_t slot = r::bios_ppll_slot(pll);
  // No pixel PLL for a DisplayPort encoder (mode 0, or 5 for MST): the CRTC
  // runs from the DP reference at the clock asked, named by PLL 255 or, on
  // the DCE 11.2 engines, by their DP clock id 11.
  if (slot >= r::BIOS_PPLL_COUNT) {
    const uint8_t mode = get8(ps, 10);
    if ((pll == r::BIOS_DP_REF_PLL_NONE || pll == r::BIOS_DP_REF_PLL_DCE112) && (mode == 0 || mode == 5)) {
      crtc_reg(crtc, r::BIOS_CRTC_DP_CLOCK, clock);
      crtc_reg(crtc, r::BIOS_CRTC_PLL, 0);
    }
    return;
  }
  regs_.poke(4 * r::bios_ppll_reg(slot, r::BIOS_PPLL_FB_DIV), get16(ps, 4));
  regs_.poke(4 * r::bios_ppll_reg(slot, r::BIOS_PPLL_FRAC), get32(ps, 12));
  regs_.poke(4 * r::bios_ppll_reg(slot, r::BIOS_PPLL_REF_POST), get8(ps, 7) | uint32_t(get8(ps, 6)) << 16);
  regs_.poke(4 * r::bios_ppll_reg(slot, r::BIOS_PPLL_CLOCK), clock);
  regs_.poke(4 * r::bios_ppll_reg(slot, r::BIOS_PPLL_CNTL),
             (clock ? r::BIOS_PPLL_CNTL_ENABLE : 0) | crtc << 8 | uint32_t(get8(ps, 10)) << 16 |
                 uint32_t(get8(ps, 11)) << 24);
  // The CRTC now takes its clock from this PLL; a CRTC the PLL already
  // clocked at this rate keeps it (the PLL is shared).
  if (clock) crtc_reg(crtc, r::BIOS_CRTC_PLL, slot + 1);
}

// The scaler table's work on a display controller: the scale ratios
// (source over destination, 2.24), the taps and the initial phases
// ((ratio + taps + 1) / 2, 4.24; DCE 6's horizontal one 1.0), or the bypass.
void BiosDisplay::program_scaler(uint32_t crtc, uint8_t mode) {
  namespace d = orv::regs::dce8;
  if (!crtc_blocks || crtc >= r::BIOS_CRTC_COUNT) return;
  const uint32_t off = crtc_blocks[crtc];
  auto at = [&](uint32_t reg) { return 4 * (reg + off); };
  const uint32_t size = regs_.peek(at(d::mmVIEWPORT_SIZE));
  const uint32_t sw = size >> 16 & 0x3FFF, sh = size & 0x3FFF;
  const uint32_t lr = regs_.peek(at(d::mmEXT_OVERSCAN_LEFT_RIGHT)), tb = regs_.peek(at(d::mmEXT_OVERSCAN_TOP_BOTTOM));
  const uint32_t borders_h = ((lr & d::EXT_OVERSCAN_LEFT_MASK) >> d::EXT_OVERSCAN_LEFT__SHIFT) +
                             ((lr & d::EXT_OVERSCAN_RIGHT_MASK) >> d::EXT_OVERSCAN_RIGHT__SHIFT);
  const uint32_t borders_v = ((tb & d::EXT_OVERSCAN_TOP_MASK) >> d::EXT_OVERSCAN_TOP__SHIFT) +
                             ((tb & d::EXT_OVERSCAN_BOTTOM_MASK) >> d::EXT_OVERSCAN_BOTTOM__SHIFT);
  const uint32_t ha = regs_.peek(4 * r::bios_crtc_reg(crtc, r::BIOS_CRTC_H_ACTIVE)) & 0xFFFF;
  const uint32_t va = regs_.peek(4 * r::bios_crtc_reg(crtc, r::BIOS_CRTC_V_ACTIVE)) & 0xFFFF;
  const uint32_t dw = ha > borders_h ? ha - borders_h : 0, dh = va > borders_v ? va - borders_v : 0;
  const uint32_t mode_reg = regs_.peek(at(d::mmSCL_MODE)) & ~d::SCL_MODE_MASK;
  if (mode != 2 || !sw || !sh || !dw || !dh || (sw == dw && sh == dh)) {
    regs_.poke(at(d::mmSCL_MODE), mode_reg);
    return;
  }
  const uint32_t hr = uint32_t((uint64_t(sw) << 24) / dw), vr = uint32_t((uint64_t(sh) << 24) / dh);
  regs_.poke(at(d::mmSCL_HORZ_FILTER_SCALE_RATIO), hr & d::SCL_H_SCALE_RATIO_MASK);
  regs_.poke(at(d::mmSCL_VERT_FILTER_SCALE_RATIO), vr & d::SCL_V_SCALE_RATIO_MASK);
  auto init = [](uint32_t ratio) {
    const uint64_t v = (uint64_t(ratio) + (uint64_t(kScalerTaps + 1) << 24)) / 2;
    return uint32_t(v >> 24) << 24 | uint32_t(v & 0xFFFFFF);
  };
  // DCE 6 centres its horizontal filter itself: 1.0 is no shift.
  regs_.poke(at(d::mmSCL_HORZ_FILTER_INIT), dce_generation == 6 ? 1u << d::SCL_H_INIT_INT__SHIFT : init(hr));
  regs_.poke(at(d::mmSCL_VERT_FILTER_INIT), init(vr));
  regs_.poke(at(d::mmSCL_TAP_CONTROL), (kScalerTaps - 1) << d::SCL_H_NUM_OF_TAPS__SHIFT |
                                           (kScalerTaps - 1) << d::SCL_V_NUM_OF_TAPS__SHIFT);
  regs_.poke(at(d::mmSCL_MODE), mode_reg | 1u << d::SCL_MODE__SHIFT);
}

void BiosDisplay::aux(std::vector<uint8_t>& ps, const std::vector<uint8_t>& fb, std::vector<uint8_t>* reply) {
  ++aux_transactions;
  // The request was pushed from scratch byte 4 on.
  const uint32_t req_at = get16(ps, 0), reply_at = get16(ps, 2);
  const uint8_t channel = get8(ps, 4);
  ps[6] = 0;
  auto status = [&](uint8_t s) { ps[5] = s; };
  if (aux_fault == AuxFault::Timeout) return status(1);
  if (aux_fault == AuxFault::FlagsNotZero) return status(2);
  if (aux_fault == AuxFault::Error) return status(3);
  const uint32_t line = uint32_t(channel) - r::DDC_LINE_ID0;
  if (req_at != 4 || reply_at != 20 || channel < r::DDC_LINE_ID0 || line >= r::DDC_LINE_COUNT || !has_sink(line))
    return status(1);   // nothing answers: the engine times out
  const uint8_t h3 = get8(fb, 3);
  const uint32_t address = get8(fb, 0) | uint32_t(get8(fb, 1)) << 8 | uint32_t(get8(fb, 2) & 0xF) << 16;
  const uint8_t request = get8(fb, 2) >> 4;
  const size_t size = h3 == 0x30 ? 0 : size_t(h3 & 0xF) + 1;
  uint8_t data[16] = {};
  const bool write = !(request & 0x1);
  if (write)
    for (size_t i = 0; i < size; ++i) data[i] = get8(fb, 4 + i);
  uint8_t code = 0;
  const long moved = sink(line).transfer(request, address, data, size, &code);
  if (moved == -110) return status(1);
  if (moved < 0) return status(3);
  status(uint8_t(code << 4));
  if (!write && reply) {
    reply->assign(16, 0);
    for (long i = 0; i < moved && i < 16; ++i) (*reply)[size_t(i)] = data[i];
    ps[6] = uint8_t(moved);
  }
}

// The firmware-information layouts.  Encoder 1.5: DIG, action, mode,
// lanes, the clock (10 kHz, dword 1), bits per colour.  Transmitter 1.6:
// PHY, action, mode (the lane settings for action 11), lanes, the clock
// (dword 1), the hot-plug pin + 1, the DIG.  On the DCN boards each PHY
// has its own DIG back end (PHY n drives DIG n's), which the enable and
// disable switch, the enable selecting the hot-plug pin it was given; the
// DIG byte the driver sends there is 0.  Actions 12 and 13 power the
// eDP panel on and off.  Pixel clock 1.7: the clock in
// 100 Hz, PLL, encoder, mode, misc, CRTC, colour depth.
bool BiosDisplay::run_firmware(uint32_t table, std::vector<uint8_t>& ps) {
  switch (table) {
    case 4: {
      const uint8_t action = get8(ps, 1);
      Dig& d = dig[get8(ps, 0) % 7];
      d.actions.push_back(action);
      switch (action) {
        case 0x0F:
          d.set_up = true;
          d.mode = get8(ps, 2);
          d.lanes = get8(ps, 3);
          d.pixel_clock = get32(ps, 4);
          d.bpc_code = get8(ps, 8);
          break;
        case 0x10: d.panel_mode = get8(ps, 2); break;
        case 0x0C: d.video_on = false; break;
        case 0x0D: d.video_on = true; break;
        default: break;
      }
      return true;
    }
    case 76: {
      const uint8_t action = get8(ps, 1);
      // The eDP panel's power (12 on, 13 off): its hot-plug pin rises a
      // while after the power comes on.
      if (action == 12 || action == 13) {
        set_supply(action == 12);
        return true;
      }
      // The backlight actions (3 on, 2 off) drive the panel's sequencer.
      if ((action == 2 || action == 3) && seq_.cntl) set_target(action == 3);
      Transmitter& t = uniphy[get8(ps, 0) % 7];
      t.actions.push_back(action);
      switch (action) {
        case 0:
          t.enabled = false;
          if (dig_back_end) dig_back_end(get8(ps, 0) % 6, false, -1);
          break;
        case 1:
          t.enabled = true;
          t.mode = get8(ps, 2);
          t.lanes = get8(ps, 3);
          t.symbol_clock_10khz = get32(ps, 4);
          t.dig_mask = 1u << (get8(ps, 9) & 7);
          t.hpd = int(get8(ps, 8)) - 1;
          t.connector = get8(ps, 10);
          if (dig_back_end) dig_back_end(get8(ps, 0) % 6, true, t.hpd);
          break;
        case 7: t.initialised = true; break;
        case 11: t.lane_set = get8(ps, 2); break;
        default: break;
      }
      return true;
    }
    case 12: {
      const uint8_t crtc = get8(ps, 8);
      // A zero clock powers the PLL down, for whichever CRTC it served.
      if (get32(ps, 0) == 0) {
        for (int c = 0; c < 6; ++c)
          if (pixel_pll[c] == get8(ps, 4)) pixel_clock_khz[c] = 0, pixel_pll[c] = -1;
        return true;
      }
      if (crtc >= 6) return false;
      pixel_clock_khz[crtc] = get32(ps, 0) / 10;
      pixel_pll[crtc] = pixel_clock_khz[crtc] ? get8(ps, 4) : -1;
      pixel_clock_misc[crtc] = get8(ps, 7);
      if (crtc_clock && pixel_clock_khz[crtc]) crtc_clock(crtc, pixel_clock_khz[crtc], get8(ps, 4));
      return true;
    }
    case 49: {   // CRTC timing 1.3: active and blank widths, sync offsets and widths, misc, CRTC at 20
      const uint8_t crtc = get8(ps, 20);
      if (crtc >= 6 || !crtc_timing) return false;
      CrtcTiming t;
      t.h_active = get16(ps, 0), t.h_blank = get16(ps, 2), t.v_active = get16(ps, 4), t.v_blank = get16(ps, 6);
      t.h_sync_offset = get16(ps, 8), t.h_sync_width = get16(ps, 10);
      t.v_sync_offset = get16(ps, 12), t.v_sync_width = get16(ps, 14), t.misc = get16(ps, 16);
      crtc_timing(crtc, t);
      return true;
    }
    case 35: {   // enable CRTC 1.1: CRTC, enable
      const uint8_t crtc = get8(ps, 0);
      if (crtc >= 6 || !crtc_enable) return false;
      crtc_enable(crtc, get8(ps, 1) != 0);
      return true;
    }
    case 13:   // display power gating: the pipes are always powered
    case 46:   // display-engine clock: the clock is kept as asked
      return true;
    default: return false;
  }
}

bool BiosDisplay::run(uint32_t table, std::vector<uint8_t>& ps, const std::vector<uint8_t>& fb,
                      std::vector<uint8_t>* reply) {
  calls.push_back({table, ps, fb});
  if (firmware_tables) return run_firmware(table, ps);
  const uint8_t crtc = get8(ps, 0), state = get8(ps, 1);
  switch (table) {
    case 12: pixel_clock(ps); return true;
    case 13:
      if (state != 7) crtc_bits(crtc, r::BIOS_CRTC_CONTROL_GATED, state != 0);
      return true;
    case 33: {
      const uint32_t at = 4 * r::bios_crtc_reg(crtc, r::BIOS_CRTC_CONTROL);
      if (crtc < r::BIOS_CRTC_COUNT)
        regs_.poke(at, (regs_.peek(at) & ~(0xFFu << r::BIOS_CRTC_CONTROL_SCALER_SHIFT)) |
                           uint32_t(state) << r::BIOS_CRTC_CONTROL_SCALER_SHIFT);
      program_scaler(crtc, state);
      return true;
    }
    case 34: crtc_bits(crtc, r::BIOS_CRTC_CONTROL_BLANK, state != 0); return true;
    case 35: crtc_bits(crtc, r::BIOS_CRTC_CONTROL_ENABLE, state != 0); return true;
    case 44: crtc_bits(crtc, r::BIOS_CRTC_CONTROL_LOCK, state != 0); return true;
    case 40: {
      const uint8_t c = get8(ps, 8);
      crtc_reg(c, r::BIOS_CRTC_OVERSCAN_LR, get16(ps, 0) | get16(ps, 2) << 16);
      crtc_reg(c, r::BIOS_CRTC_OVERSCAN_BT, get16(ps, 4) | get16(ps, 6) << 16);
      if (crtc_blocks && c < r::BIOS_CRTC_COUNT) {
        namespace d = orv::regs::dce8;
        const uint32_t off = crtc_blocks[c];
        regs_.poke(4 * (d::mmEXT_OVERSCAN_LEFT_RIGHT + off),
                   (get16(ps, 2) << d::EXT_OVERSCAN_LEFT__SHIFT & d::EXT_OVERSCAN_LEFT_MASK) |
                       (get16(ps, 0) << d::EXT_OVERSCAN_RIGHT__SHIFT & d::EXT_OVERSCAN_RIGHT_MASK));
        regs_.poke(4 * (d::mmEXT_OVERSCAN_TOP_BOTTOM + off),
                   (get16(ps, 6) << d::EXT_OVERSCAN_TOP__SHIFT & d::EXT_OVERSCAN_TOP_MASK) |
                       (get16(ps, 4) << d::EXT_OVERSCAN_BOTTOM__SHIFT & d::EXT_OVERSCAN_BOTTOM_MASK));
      }
      return true;
    }
    case 49: {
      const uint8_t c = get8(ps, 20);
      crtc_reg(c, r::BIOS_CRTC_H_ACTIVE, get16(ps, 0) | get16(ps, 2) << 16);
      crtc_reg(c, r::BIOS_CRTC_V_ACTIVE, get16(ps, 4) | get16(ps, 6) << 16);
      crtc_reg(c, r::BIOS_CRTC_H_SYNC, get16(ps, 8) | get16(ps, 10) << 16);
      crtc_reg(c, r::BIOS_CRTC_V_SYNC, get16(ps, 12) | get16(ps, 14) << 16);
      crtc_reg(c, r::BIOS_CRTC_MISC, get16(ps, 16) | uint32_t(get8(ps, 18)) << 16 | uint32_t(get8(ps, 19)) << 24);
      return true;
    }
    case 46:
      regs_.poke(4 * r::mmBIOS_DISPCLK, get32(ps, 0));
      return true;
    case 65: {
      const uint8_t type = get8(ps, 2);
      const uint32_t pll = (type & 0x4) ? 1 : (type & 0x8) ? 2 : 0;
      regs_.poke(4 * r::bios_ppll_reg(pll, r::BIOS_PPLL_SS), get16(ps, 4) | get16(ps, 6) << 16);
      regs_.poke(4 * r::bios_ppll_reg(pll, r::BIOS_PPLL_SS_CNTL), uint32_t(get8(ps, 3) != 0) | uint32_t(type) << 8);
      return true;
    }
    case 17:
      // The firmware keeps the clock as asked and needs no fixed divider.
      put32(ps, 0, get16(ps, 0));
      if (ps.size() > 5) ps[4] = ps[5] = 0;
      return true;
    case 4: {
      const uint8_t cfg = get8(ps, 2), action = get8(ps, 3);
      Dig& d = dig[(cfg >> 4) & 7];
      d.actions.push_back(action);
      switch (action) {
        case 0x0F:
          d.set_up = true;
          d.mode = get8(ps, 4);
          d.lanes = get8(ps, 5);
          d.link_rate = rate_of_code(cfg & 0xF);
          d.pixel_clock = get16(ps, 0);
          d.bpc_code = get8(ps, 6);
          break;
        case 0x10: d.panel_mode = get8(ps, 4); break;
        case 0x08: d.pattern = 0; break;
        case 0x09: d.pattern = 1; break;
        case 0x0A: d.pattern = 2; break;
        case 0x13: d.pattern = 3; break;
        case 0x14: d.pattern = 4; break;
        case 0x0B: d.pattern = 0; break;
        case 0x0C: d.video_on = false; break;
        case 0x0D: d.video_on = true; break;
        default: break;
      }
      return true;
    }
    case 76: {
      const uint8_t action = get8(ps, 3);
      if (action == 12 || action == 13) {
        set_supply(action == 12);
        return true;
      }
      if ((action == 2 || action == 3) && seq_.cntl) set_target(action == 3);
      const int phy = get8(ps, 2) % 7;
      Transmitter& t = uniphy[phy];
      t.actions.push_back(action);
      // The table switches the DIG back ends the transmitter drives with it:
      // the ones its DIG selection names, or its own for an MST link or a
      // selection of none.
      auto back_ends = [&](bool on) {
        if (!dig_back_end) return;
        const uint32_t be = t.mode == kTransmitterDpMst || !t.dig_mask ? 1u << phy : t.dig_mask;
        for (int k = 0; k < 7; ++k)
          if (be & (1u << k)) dig_back_end(k, on, t.hpd);
      };
      switch (action) {
        case 0:
          if (t.enabled) back_ends(false);
          t.enabled = false;
          break;
        case 1:
          if (t.enabled) back_ends(false);
          t.enabled = true;
          t.symbol_clock_10khz = get16(ps, 0);
          t.lanes = get8(ps, 4);
          t.mode = get8(ps, 6);
          t.connector = get8(ps, 5);
          t.dig_mask = get8(ps, 8);
          t.hpd = int((get8(ps, 7) >> 4) & 7) - 1;
          back_ends(true);
          break;
        case 2: t.backlight = false; break;
        case 3: t.backlight = true; break;
        case 7: t.initialised = true; break;
        case 11: t.lane_set = get8(ps, 9); break;
        default: break;
      }
      return true;
    }
    case 77: {
      const uint8_t action = get8(ps, 3);
      lvtma.actions.push_back(action);
      if (action == 0 || action == 1) lvtma.enabled = action == 1;
      return true;
    }
    case 50: {
      const uint8_t action = get8(ps, 3);
      external_actions.push_back(action);
      // A bridge's load detection (action 0x12) senses its analogue output,
      // CRT1, and answers in scratch 0 as the DAC's table does.
      if (action == 0x12) {
        const uint32_t at = 4 * r::mmBIOS_SCRATCH_0;
        regs_.poke(at, (regs_.peek(at) & ~0x3u) | ((loads & 0x1) ? 0x2 : 0));
      }
      return true;
    }
    case 42:
      if (crtc < 6) crtc_source[crtc] = get8(ps, 1);
      return true;
    case 8:
    case 26: dvo_enabled = get8(ps, 3) == 1; return true;
    case 24:
    case 25: dac_enabled[table - 24] = get8(ps, 3) == 1; return true;
    case 21: {
      // The answer replaces the device's bits of scratch 0.
      const uint32_t device = get16(ps, 0);
      uint32_t mask = 0, found = 0;
      switch (device) {
        case 0x1: mask = 0x3, found = 0x2; break;
        case 0x10: mask = 0x300, found = 0x200; break;
        case 0x100: mask = 0x3030, found = 0x1000; break;
        case 0x4: mask = 0xC0C, found = 0x400; break;
        default: return false;
      }
      const uint32_t at = 4 * r::mmBIOS_SCRATCH_0;
      regs_.poke(at, (regs_.peek(at) & ~mask) | ((loads & device) ? found : 0));
      return true;
    }
    case 78: aux(ps, fb, reply); return true;
    case 79: {
      const uint32_t line = uint32_t(get8(ps, 2)) - r::DDC_LINE_ID0;
      if (get8(ps, 3) == 1 && ps.size() > 4) ps[4] = line < r::DDC_LINE_COUNT ? sink_type[line] : 0;
      return true;
    }
    default: return false;
  }
}

}  // namespace sim
