#include "sim/gpu/display/dce12_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_dmcu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_link_enc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_stream_enc.h"
#include "sim/gpu/display/bios_display.h"
#include "sim/gpu/gpu.h"
#include "sim/os/kernel.h"

namespace sim {

namespace d8 = orv::regs::dce8;   // the fields DCE 12 keeps
namespace d12 = orv::regs::dce12;
namespace le = orv::regs::dce_link_enc;
namespace se = orv::regs::dce_senc;

namespace {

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

std::string Dce12Model::path_state(int crtc, int* pin) const {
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
  return "";
}

ScanoutPicture Dce12Model::render(int crtc) const {
  ScanoutPicture pic;
  pic.crtc = crtc;
  pic.dark = path_state(crtc, &pic.pin);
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
  // The Display Core's DCE 12 pool programs no input gamma table: the
  // surface reaches the output as it is.
  s.bypass = true;
  // The scaler and the overscan borders keep their DCE 11 fields: the
  // viewport fills the active area less the borders while the scaler is on.
  const uint32_t lr = reg(d12::mmEXT_OVERSCAN_LEFT_RIGHT + off), tb = reg(d12::mmEXT_OVERSCAN_TOP_BOTTOM + off);
  s.left = (lr & d8::EXT_OVERSCAN_LEFT_MASK) >> d8::EXT_OVERSCAN_LEFT__SHIFT;
  s.right = (lr & d8::EXT_OVERSCAN_RIGHT_MASK) >> d8::EXT_OVERSCAN_RIGHT__SHIFT;
  s.top = (tb & d8::EXT_OVERSCAN_TOP_MASK) >> d8::EXT_OVERSCAN_TOP__SHIFT;
  s.bottom = (tb & d8::EXT_OVERSCAN_BOTTOM_MASK) >> d8::EXT_OVERSCAN_BOTTOM__SHIFT;
  s.scaler = reg(d12::mmSCL_MODE + off) & d8::SCL_MODE_MASK;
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
