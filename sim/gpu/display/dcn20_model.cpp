// DCN 2.0 hub and timing model (see dcn20_model.h).
#include "sim/gpu/display/dcn20_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hwseq.h"


#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_dpp.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_enc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_afmt.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_dio_enc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_optc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_vpg.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/register_file.h"
#include "sim/machine.h"

namespace sim {

using namespace orv::regs::dcn20;

namespace {

// Virtual time in nanoseconds, or 0 when no machine is current. The raster positions are all
// derived from this clock, so nothing has to tick.
uint64_t now() { return Machine::current() ? Machine::current()->now_ns() : 0; }

uint32_t field(uint32_t v, uint32_t shift, uint32_t mask) { return (v & mask) >> shift; }
// Sets or clears the whole mask. The read hooks use it to lay computed status bits over the stored
// value.
uint32_t with(uint32_t v, uint32_t mask, bool on) { return on ? v | mask : v & ~mask; }

// The rate in use until a pixel clock is set or a DP DTO takes over.
constexpr uint32_t kDefaultPixelClockKhz = 148500;
// The bit of the hub's debug data that install_hub() sets or clears on each read.
constexpr uint32_t kPstateAllowBit = 1u << 30;

}  // namespace

// clock_khz_ is the programmed clock and run_khz_ the rate the raster counts at. They start equal,
// so a first retime() with the same rate changes nothing. The hooks installed here capture this
// object, which ties its lifetime to that of the registers.
Dcn20Model::Dcn20Model(RegisterFile& regs, uint32_t seg2) : regs_(regs), seg2_(seg2) {
  for (uint32_t& c : clock_khz_) c = kDefaultPixelClockKhz;
  for (uint32_t& c : run_khz_) c = kDefaultPixelClockKhz;
  for (int i = 0; i < int(OTG_COUNT); ++i) install_otg(i);
  for (int i = 0; i < int(HUBP_COUNT); ++i) install_hubp(i);
  install_hub();
  for (int i = 0; i < int(DIG_COUNT); ++i) install_dig(i);
  for (int i = 0; i < int(MPCC_COUNT); ++i) install_mpcc(i);
  for (int i = 0; i < int(DPP_COUNT); ++i) install_dpp(i);
}

Dcn20Model::~Dcn20Model() = default;

// The GPU owns its model, so a model never outlives the registers it
// hooks (a table keyed by the GPU's address would hand a later GPU at the
// same address the freed one's model).
Dcn20Model& Dcn20Model::attach(Gpu& gpu) { return gpu.dcn20_model(); }

// The register helpers return dword indices; the register file is addressed in bytes, hence the
// factor of 4 in these functions.
uint32_t Dcn20Model::otg_byte(int inst, uint32_t rel) const { return 4 * otg_reg(seg2_, uint32_t(inst), rel); }
uint32_t Dcn20Model::hubp_byte(int inst, uint32_t rel) const { return 4 * hubp_reg(seg2_, uint32_t(inst), rel); }
uint32_t Dcn20Model::peek_otg(int inst, uint32_t rel) const { return regs_.peek(otg_byte(inst, rel)); }

// Stores the clock for use while no valid DP DTO drives the OTG; with one running,
// pixel_clock_khz() goes on returning the DTO's rate and retime() finds nothing to change.
void Dcn20Model::set_pixel_clock_khz(int otg, uint32_t khz) {
  if (otg < 0 || otg >= int(OTG_COUNT)) return;
  clock_khz_[otg] = khz;
  retime(otg);
}

void Dcn20Model::bios_pixel_clock(int otg, uint32_t khz, bool pll) {
  if (otg < 0 || otg >= int(OTG_COUNT)) return;
  // The firmware puts the OTG on the PLL it programmed: the DCCG's DP DTO
  // no longer clocks it.
  if (pll) {
    const uint32_t at = 4 * dccg_reg(seg2_, DCCG_OTG0_PIXEL_RATE_CNTL + uint32_t(otg));
    // This must come before the clock is set below, whose retime() would otherwise still see the
    // DTO enabled and keep its rate.
    regs_.poke(at, regs_.peek(at) & ~orv::regs::dcn20_hwseq::DP_DTO_ENABLE.mask);
  }
  set_pixel_clock_khz(otg, khz);
}

// Picks the clock source: the DP reference scaled by phase / modulo while the DTO is enabled and
// valid, otherwise the stored clock. With a reference of 600000 kHz, phase 148500 and modulo
// 600000 the result is 148500 kHz. The index is not checked here, so callers pass a valid OTG.
uint32_t Dcn20Model::pixel_clock_khz(int inst) const {
  const uint32_t rate = regs_.peek(4 * dccg_reg(seg2_, DCCG_OTG0_PIXEL_RATE_CNTL + uint32_t(inst)));
  const uint32_t phase = regs_.peek(4 * (seg2_ + orv::regs::dcn20_hwseq::dp_dto_phase(uint32_t(inst))));
  const uint32_t modulo = regs_.peek(4 * (seg2_ + orv::regs::dcn20_hwseq::dp_dto_modulo(uint32_t(inst))));
  // A modulo of 0 would divide by zero and a phase above the modulo would exceed the reference, so
  // both fall back to the stored clock. The product is formed in 64 bits: 600000 * 148500 is
  // already beyond 32.
  if (dp_ref_khz_ && (rate & orv::regs::dcn20_hwseq::DP_DTO_ENABLE.mask) && modulo && phase <= modulo)
    return uint32_t(uint64_t(dp_ref_khz_) * phase / modulo);
  return clock_khz_[inst];
}

// Reports the DTO settings that pixel_clock_khz() silently replaces with the stored clock, so that
// a caller can tell a bad DTO from a missing one.
std::string Dcn20Model::clock_problem(int inst) const {
  if (inst < 0 || inst >= 6 || !dp_ref_khz_) return "";
  const uint32_t rate = regs_.peek(4 * dccg_reg(seg2_, DCCG_OTG0_PIXEL_RATE_CNTL + uint32_t(inst)));
  const uint32_t phase = regs_.peek(4 * (seg2_ + orv::regs::dcn20_hwseq::dp_dto_phase(uint32_t(inst))));
  const uint32_t modulo = regs_.peek(4 * (seg2_ + orv::regs::dcn20_hwseq::dp_dto_modulo(uint32_t(inst))));
  // Nothing is reported for a disabled DTO, whatever its phase and modulo hold.
  if (!(rate & orv::regs::dcn20_hwseq::DP_DTO_ENABLE.mask) || (modulo && phase <= modulo)) return "";
  return "OTG " + std::to_string(inst) + ": DP DTO phase " + std::to_string(phase) + " above its modulo " +
         std::to_string(modulo) + " (at most the " + std::to_string(dp_ref_khz_) + " kHz reference)";
}

// The OTG's clock carries one, two or four pixels per cycle (two pixels
// per container, ODM combine): its raster counts that many per cycle.
uint32_t Dcn20Model::pixel_rate_khz(int inst) const {
  const uint32_t div = peek_otg(inst, OTG_OTG_H_TIMING_CNTL);
  const uint32_t mode = field(div, orv::regs::dcn30::OTG_H_TIMING_CNTL__OTG_H_TIMING_DIV_MODE__SHIFT,
                              orv::regs::dcn30::OTG_H_TIMING_CNTL__OTG_H_TIMING_DIV_MODE_MASK);
  // The divide-by-2 bit takes precedence over the mode field. After it, mode 3 counts four pixels
  // per cycle, mode 1 two and other modes one: a 148500 kHz clock in mode 1 moves the raster at
  // 297000 kHz.
  const uint32_t per_cycle = (div & OTG_H_TIMING_CNTL__OTG_H_TIMING_DIV_BY2_MASK) ? 2 : mode == 3 ? 4 : mode == 1 ? 2 : 1;
  return pixel_clock_khz(inst) * per_cycle;
}

// A running raster keeps its place when its clock changes: the pixels
// counted so far stay counted and the count goes on at the new rate.
void Dcn20Model::retime(int inst) {
  const uint32_t khz = pixel_rate_khz(inst);
  // An unchanged rate returns early, so repeated writes neither move the base, which would lose a
  // fraction of a pixel each time, nor notify the listener.
  if (khz == run_khz_[inst]) return;
  if (started_[inst]) {
    // The order matters: pixels() still has to see the old start time and the old rate, so the
    // base is taken first, then the start time, and run_khz_ last.
    base_pixels_[inst] = pixels(inst);
    start_ns_[inst] = now();
  }
  run_khz_[inst] = khz;
  changed(inst);
}

// The inverse of pixels_at(): the virtual time at which the raster reaches pixel p, counted from
// the last start or rate change. A pixel at or before the base maps to the start time.
uint64_t Dcn20Model::ns_at_pixel(int inst, uint64_t p) const {
  const uint64_t khz = run_khz_[inst];
  // With no clock the pixel is never reached, which the largest time expresses.
  if (khz == 0) return UINT64_MAX;
  // Whole milliseconds and the remainder are converted apart to keep the products small. At 148500
  // kHz a frame of 2200 x 1125 = 2475000 pixels is 16 ms plus 99000 pixels, giving 16666667 ns.
  const uint64_t d = p > base_pixels_[inst] ? p - base_pixels_[inst] : 0;
  // Rounded up, so that pixels() has reached p by then.
  return start_ns_[inst] + d / khz * 1000000u + (d % khz * 1000000u + khz - 1) / khz;
}

// Pixels counted by time t, rounded down. At 148500 kHz, 16666667 ns gives 16 * 148500 + 99000 =
// 2475000 pixels, the same count ns_at_pixel() started from. A time before the start yields the
// base count.
uint64_t Dcn20Model::pixels_at(int inst, uint64_t t) const {
  const uint64_t elapsed = t > start_ns_[inst] ? t - start_ns_[inst] : 0;
  const uint64_t khz = run_khz_[inst];
  // elapsed ns x kHz / 10^6 without passing 64 bits.
  return base_pixels_[inst] + elapsed / 1000000u * khz + elapsed % 1000000u * khz / 1000000u;
}

// Looks at the registers as they are now, whereas started_ holds the state the raster was last
// switched to; otg_control_written() brings the two together.
bool Dcn20Model::otg_running(int inst) const {
  const uint32_t ctl = peek_otg(inst, OTG_OTG_CONTROL);
  const uint32_t clk = peek_otg(inst, OTG_OTG_CLOCK_CONTROL);
  const uint32_t in = peek_otg(inst, OTG_OPTC_INPUT_CLOCK_CONTROL);
  return (ctl & OTG_CONTROL__OTG_MASTER_EN_MASK) && (clk & OTG_CLOCK_CONTROL__OTG_CLOCK_EN_MASK) &&
         (in & OPTC_INPUT_CLOCK_CONTROL__OPTC_INPUT_CLK_EN_MASK);
}

// Counts from the last start and not from the start of a frame; raster() divides it into frames,
// lines and pixels.
uint64_t Dcn20Model::pixels(int inst) const { return started_[inst] ? pixels_at(inst, now()) : 0; }

Dcn20Model::Raster Dcn20Model::raster(int inst) const {
  Raster r;
  const OtgState t = otg(inst);
  // A stopped OTG sits at the default position but keeps its frame count, so the count does not
  // fall back to 0 when the raster is switched off.
  if (!started_[inst] || t.h_total == 0 || t.v_total == 0) {
    r.frame = frames_before_[inst];
    return r;
  }
  const uint64_t p = pixels(inst);
  const uint64_t frame_pixels = uint64_t(t.h_total) * t.v_total;
  // Pixels restart at 0 with each start, so frames of earlier runs are added from frames_before_.
  r.frame = frames_before_[inst] + p / frame_pixels;
  const uint64_t in_frame = p % frame_pixels;
  r.line = uint32_t(in_frame / t.h_total);
  r.pixel = uint32_t(in_frame % t.h_total);
  r.vblank = r.line >= t.v_blank_start || r.line < t.v_blank_end;
  return r;
}

// Decodes the timing registers afresh on each call, so a changed timing applies to the next
// raster() without any hook. An index out of range returns the default state.
Dcn20Model::OtgState Dcn20Model::otg(int inst) const {
  OtgState s;
  if (inst < 0 || inst >= int(OTG_COUNT)) return s;
  s.running = otg_running(inst);
  // The total registers hold the last position, one less than the total: 2199 means 2200 pixels
  // per line.
  s.h_total = field(peek_otg(inst, OTG_OTG_H_TOTAL), 0, OTG_H_TOTAL__OTG_H_TOTAL_MASK) + 1;
  s.v_total = field(peek_otg(inst, OTG_OTG_V_TOTAL), 0, OTG_V_TOTAL__OTG_V_TOTAL_MASK) + 1;
  const uint32_t hb = peek_otg(inst, OTG_OTG_H_BLANK_START_END);
  const uint32_t vb = peek_otg(inst, OTG_OTG_V_BLANK_START_END);
  s.h_blank_start = field(hb, OTG_H_BLANK_START_END__OTG_H_BLANK_START__SHIFT, OTG_H_BLANK_START_END__OTG_H_BLANK_START_MASK);
  s.h_blank_end = field(hb, OTG_H_BLANK_START_END__OTG_H_BLANK_END__SHIFT, OTG_H_BLANK_START_END__OTG_H_BLANK_END_MASK);
  s.v_blank_start = field(vb, OTG_V_BLANK_START_END__OTG_V_BLANK_START__SHIFT, OTG_V_BLANK_START_END__OTG_V_BLANK_START_MASK);
  s.v_blank_end = field(vb, OTG_V_BLANK_START_END__OTG_V_BLANK_END__SHIFT, OTG_V_BLANK_START_END__OTG_V_BLANK_END_MASK);
  // The active part runs from blank end to blank start: a vertical blank end of 41 and start of
  // 1121 leave 1080 lines. The subtraction is unsigned and expects start to be at or after end.
  s.h_active = s.h_blank_start - s.h_blank_end;
  s.v_active = s.v_blank_start - s.v_blank_end;
  s.blanked = peek_otg(inst, OTG_OTG_BLANK_CONTROL) & OTG_BLANK_CONTROL__OTG_BLANK_DATA_EN_MASK;
  // This is the clock itself; the raster moves at pixel_rate_khz(), which can be two or four times
  // as fast.
  s.pixel_clock_khz = pixel_clock_khz(inst);
  return s;
}

void Dcn20Model::otg_control_written(int inst) {
  const bool run = otg_running(inst);
  // Writes to any of the three enable registers arrive here, and many leave the combined state as
  // it was. Returning then keeps a running raster from being restarted.
  if (run == started_[inst]) return;
  // The frame count has to be saved while started_ is still true, because raster() reports the old
  // saved count for a stopped OTG.
  if (started_[inst]) frames_before_[inst] = raster(inst).frame;
  started_[inst] = run;
  if (run) {
    // A start begins at pixel 0 of a frame at the current time, with the rate read again from the
    // registers.
    start_ns_[inst] = now();
    base_pixels_[inst] = 0;
    run_khz_[inst] = pixel_rate_khz(inst);
  }
  changed(inst);
}

// Time until the next vertical blank start, with 0 reserved for "none will come": a bad index, a
// stopped OTG, no clock or a timing without a reachable blank.
uint64_t Dcn20Model::ns_to_vblank(int inst) const {
  if (inst < 0 || inst >= int(OTG_COUNT) || !started_[inst] || run_khz_[inst] == 0) return 0;
  const OtgState t = otg(inst);
  // A blank start at or past the last line is never reached by the raster.
  if (t.h_total == 0 || t.v_total == 0 || t.v_blank_start >= t.v_total) return 0;
  const uint64_t frame = uint64_t(t.h_total) * t.v_total, vbs = uint64_t(t.v_blank_start) * t.h_total;
  // A position exactly at the blank start counts as past it, so the next one is a whole frame
  // away. For 2200 x 1125 with blank start 1121 the starts are at pixels 2466200, 4941200 and so
  // on; a timer firing at the first is given the second.
  const uint64_t p = pixels(inst);
  // The first vertical blank start after the current pixel.
  const uint64_t next = p < vbs ? vbs : vbs + ((p - vbs) / frame + 1) * frame;
  const uint64_t at = ns_at_pixel(inst, next), t_now = now();
  // At least 1 ns, since 0 would tell the caller that no blank is coming.
  return at > t_now ? at - t_now : 1;
}

// Returns -1 for a bad HUBP. The selector field itself is not checked against OTG_COUNT, so a
// caller that indexes with the result has to do that.
int Dcn20Model::hubp_otg(int h) const {
  if (h < 0 || h >= int(HUBP_COUNT)) return -1;
  return int(field(regs_.peek(hubp_byte(h, HUBP_DCHUBP_CNTL)), DCHUBP_CNTL__HUBP_VTG_SEL__SHIFT,
                   DCHUBP_CNTL__HUBP_VTG_SEL_MASK));
}

// Latching is evaluated on demand: a flip whose blank has passed is completed here before the
// answer is given. That is why this query is not const.
bool Dcn20Model::flip_pending(int h) {
  if (h < 0 || h >= int(HUBP_COUNT)) return false;
  latch_flip(h);
  return pending_[h];
}

// Sets the underflow state that the OPTC status read reports until the driver writes the clear
// bit.
void Dcn20Model::set_otg_underflow(int otg, bool on) {
  if (otg >= 0 && otg < int(OTG_COUNT)) otg_underflow_[otg] = on;
}

void Dcn20Model::set_hubp_underflow(int hubp, uint32_t status) {
  // Cut to three bits, because the DCHUBP_CNTL read shifts the value into its status field without
  // masking it.
  if (hubp >= 0 && hubp < int(HUBP_COUNT)) hubp_underflow_[hubp] = status & 7;
}

void Dcn20Model::set_hubp_power_gated(int hubp, bool gated) {
  // While gated, reads of DCHUBP_CNTL return 0; the stored register is untouched and shows again
  // afterwards.
  if (hubp >= 0 && hubp < int(HUBP_COUNT)) hubp_gated_[hubp] = gated;
}

void Dcn20Model::install_otg(int i) {
  // The written value is ignored: otg_control_written() peeks all three enable registers, so the
  // driver may set them in any order and the last one starts the raster.
  auto started = [this, i](uint32_t, uint32_t, uint32_t) { otg_control_written(i); };
  regs_.on_write(otg_byte(i, OTG_OTG_CONTROL), started);
  regs_.on_write(otg_byte(i, OTG_OTG_CLOCK_CONTROL), started);
  regs_.on_write(otg_byte(i, OTG_OPTC_INPUT_CLOCK_CONTROL), started);
  // The DCCG's clock selection and DP DTO of this OTG, and its pixels per cycle.
  auto clock = [this, i](uint32_t, uint32_t, uint32_t) { retime(i); };
  // Clock select, phase and modulo are separate writes, and each one retimes. An incomplete
  // combination falls back to the stored clock in pixel_clock_khz().
  regs_.on_write(4 * dccg_reg(seg2_, DCCG_OTG0_PIXEL_RATE_CNTL + uint32_t(i)), clock);
  regs_.on_write(4 * (seg2_ + orv::regs::dcn20_hwseq::dp_dto_phase(uint32_t(i))), clock);
  regs_.on_write(4 * (seg2_ + orv::regs::dcn20_hwseq::dp_dto_modulo(uint32_t(i))), clock);
  regs_.on_write(otg_byte(i, OTG_OTG_H_TIMING_CNTL), clock);
  regs_.on_read(otg_byte(i, OTG_OTG_CONTROL), [this, i](uint32_t, uint32_t v) {
    // The current state reads as enabled when all three enables are set, and not on the master
    // enable alone.
    return with(v, OTG_CONTROL__OTG_CURRENT_MASTER_EN_STATE_MASK, otg_running(i));
  });
  regs_.on_read(otg_byte(i, OTG_OTG_CLOCK_CONTROL), [this, i](uint32_t, uint32_t v) {
    // Clock-on follows its own enable bit at once, while busy below needs the whole OTG running.
    v = with(v, OTG_CLOCK_CONTROL__OTG_CLOCK_ON_MASK, v & OTG_CLOCK_CONTROL__OTG_CLOCK_EN_MASK);
    return with(v, OTG_CLOCK_CONTROL__OTG_BUSY_MASK, otg_running(i));
  });
  regs_.on_read(otg_byte(i, OTG_OPTC_INPUT_CLOCK_CONTROL), [](uint32_t, uint32_t v) {
    return with(v, OPTC_INPUT_CLOCK_CONTROL__OPTC_INPUT_CLK_ON_MASK, v & OPTC_INPUT_CLOCK_CONTROL__OPTC_INPUT_CLK_EN_MASK);
  });
  regs_.on_read(otg_byte(i, OTG_OTG_MASTER_UPDATE_LOCK), [](uint32_t, uint32_t v) {
    // The lock is granted immediately, so a driver polling the status after taking it sees it on
    // the next read.
    return with(v, OTG_MASTER_UPDATE_LOCK__UPDATE_LOCK_STATUS_MASK, v & OTG_MASTER_UPDATE_LOCK__OTG_MASTER_UPDATE_LOCK_MASK);
  });
  // The old value is passed on, because the release is recognised by the lock bit going from set
  // to clear.
  regs_.on_write(otg_byte(i, OTG_OTG_MASTER_UPDATE_LOCK),
                 [this, i](uint32_t, uint32_t v, uint32_t old) { lock_written(i, v, old); });
  regs_.on_write(otg_byte(i, OTG_OTG_FORCE_COUNT_NOW_CNTL),
                 [this, i](uint32_t, uint32_t v, uint32_t) { force_count_written(i, v); });
  regs_.on_read(otg_byte(i, OTG_OTG_FORCE_COUNT_NOW_CNTL), [this, i](uint32_t, uint32_t v) {
    // Reading the register is what evaluates the reset, so polling drives reset_occurred().
    return with(v, OTG_FORCE_COUNT_NOW_CNTL__OTG_FORCE_COUNT_NOW_OCCURRED_MASK, reset_occurred(i));
  });
  regs_.on_read(otg_byte(i, OTG_OTG_BLANK_CONTROL), [](uint32_t, uint32_t v) {
    // Blanking takes effect at once, without waiting for a frame boundary.
    return with(v, OTG_BLANK_CONTROL__OTG_CURRENT_BLANK_STATE_MASK, v & OTG_BLANK_CONTROL__OTG_BLANK_DATA_EN_MASK);
  });
  regs_.on_read(otg_byte(i, OTG_OTG_STATUS), [this, i](uint32_t, uint32_t v) {
    const Raster r = raster(i);
    const bool run = started_[i];
    // With the OTG stopped neither the blank nor the active bit is set; while running exactly one
    // of them is.
    v = with(v, OTG_STATUS__OTG_V_BLANK_MASK, run && r.vblank);
    return with(v, OTG_STATUS__OTG_V_ACTIVE_DISP_MASK, run && !r.vblank);
  });
  regs_.on_read(otg_byte(i, OTG_OTG_STATUS_POSITION), [this, i](uint32_t, uint32_t) {
    const Raster r = raster(i);
    // Line and pixel come from one raster() result, so the two halves of the register belong to
    // the same moment.
    return (r.line << OTG_STATUS_POSITION__OTG_VERT_COUNT__SHIFT & OTG_STATUS_POSITION__OTG_VERT_COUNT_MASK) |
           (r.pixel << OTG_STATUS_POSITION__OTG_HORZ_COUNT__SHIFT & OTG_STATUS_POSITION__OTG_HORZ_COUNT_MASK);
  });
  regs_.on_read(otg_byte(i, OTG_OTG_NOM_VERT_POSITION), [this, i](uint32_t, uint32_t) {
    return raster(i).line & OTG_NOM_VERT_POSITION__OTG_VERT_COUNT_NOM_MASK;
  });
  regs_.on_read(otg_byte(i, OTG_OTG_STATUS_FRAME_COUNT), [this, i](uint32_t, uint32_t) {
    // The 64-bit frame count is cut to the field and so wraps as a counter of that width does.
    return uint32_t(raster(i).frame) & OTG_STATUS_FRAME_COUNT__OTG_FRAME_COUNT_MASK;
  });
  regs_.on_read(otg_byte(i, OTG_OTG_STEREO_STATUS), [this, i](uint32_t, uint32_t v) {
    const bool stereo = peek_otg(i, OTG_OTG_STEREO_CONTROL) & OTG_STEREO_CONTROL__OTG_STEREO_EN_MASK;
    // With stereo on the eye alternates with each frame, odd frames setting the bit; with stereo
    // off it reads 0.
    return with(v, OTG_STEREO_STATUS__OTG_STEREO_CURRENT_EYE_MASK, stereo && (raster(i).frame & 1));
  });
  regs_.on_read(otg_byte(i, OTG_OPTC_INPUT_GLOBAL_CONTROL), [this, i](uint32_t, uint32_t v) {
    return with(v, OPTC_INPUT_GLOBAL_CONTROL__OPTC_UNDERFLOW_OCCURRED_STATUS_MASK, otg_underflow_[i]);
  });
  regs_.on_write(otg_byte(i, OTG_OPTC_INPUT_GLOBAL_CONTROL), [this, i](uint32_t off, uint32_t v, uint32_t) {
    // The clear acts on the state kept by the model, since the status bit is supplied on read and
    // not taken from the stored value.
    if (v & OPTC_INPUT_GLOBAL_CONTROL__OPTC_UNDERFLOW_CLEAR_MASK) otg_underflow_[i] = false;
    // The clear bit is a pulse.
    regs_.poke(off, v & ~OPTC_INPUT_GLOBAL_CONTROL__OPTC_UNDERFLOW_CLEAR_MASK);
  });
}

// The reset trigger.  A force-count mode arms it: the OTG is then reset at
// the next vertical sync (the start of a frame, where the counters start)
// of the OTG its trigger A selects, restarts its frame in step with that
// OTG and reports that the reset occurred until the clear bit is written.
void Dcn20Model::force_count_written(int inst, uint32_t value) {
  const uint32_t off = otg_byte(inst, OTG_OTG_FORCE_COUNT_NOW_CNTL);
  // The clear is handled before the mode, so one write can drop an old result and arm the trigger.
  if (value & OTG_FORCE_COUNT_NOW_CNTL__OTG_FORCE_COUNT_NOW_CLEAR_MASK) reset_occurred_[inst] = false;
  const bool arm = value & OTG_FORCE_COUNT_NOW_CNTL__OTG_FORCE_COUNT_NOW_MODE_MASK;
  // The time is taken when the trigger goes from unarmed to armed. Writing the mode again while
  // armed keeps the first time, so repeated writes do not push the reset to a later frame.
  if (arm && !reset_armed_[inst]) reset_armed_at_[inst] = now();
  reset_armed_[inst] = arm;
  // The occurred bit is read only, the clear bit a pulse.
  regs_.poke(off, value & OTG_FORCE_COUNT_NOW_CNTL__OTG_FORCE_COUNT_NOW_MODE_MASK);
}

bool Dcn20Model::reset_occurred(int inst) {
  // Once reported, the reset stays reported until cleared. An unarmed trigger or a stopped
  // follower has nothing to evaluate.
  if (reset_occurred_[inst] || !reset_armed_[inst] || !started_[inst]) return reset_occurred_[inst];
  const uint32_t trig = peek_otg(inst, OTG_OTG_TRIGA_CNTL);
  const uint32_t source = field(trig, OTG_TRIGA_CNTL__OTG_TRIGA_SOURCE_SELECT__SHIFT,
                                OTG_TRIGA_CNTL__OTG_TRIGA_SOURCE_SELECT_MASK);
  const int master = int(field(trig, OTG_TRIGA_CNTL__OTG_TRIGA_SOURCE_PIPE_SELECT__SHIFT,
                               OTG_TRIGA_CNTL__OTG_TRIGA_SOURCE_PIPE_SELECT_MASK));
  const bool edge = trig & (OTG_TRIGA_CNTL__OTG_TRIGA_RISING_EDGE_DETECT_CNTL_MASK |
                            OTG_TRIGA_CNTL__OTG_TRIGA_FALLING_EDGE_DETECT_CNTL_MASK);
  // Source 20: the vertical sync of another OTG.
  constexpr uint32_t kSourceOtgVsync = 20;
  // The trigger works with an edge selected and with another running OTG as master; an OTG cannot
  // follow itself.
  if (source != kSourceOtgVsync || !edge || master == inst || master >= int(OTG_COUNT) || !started_[master])
    return false;
  const OtgState t = otg(master);
  // Without a frame size or a rate the master has no frame start to wait for, and the division
  // below needs a nonzero frame.
  if (t.h_total == 0 || t.v_total == 0 || run_khz_[master] == 0) return false;
  // The master's first frame start after the trigger was armed.
  const uint64_t frame = uint64_t(t.h_total) * t.v_total;
  // The master's position when the trigger was armed, not now. Armed at pixel 3000000 with frames
  // of 2475000 pixels, the follower is reset at the start of the next frame, pixel 4950000.
  const uint64_t p = pixels_at(master, reset_armed_at_[inst]);
  const uint64_t at = ns_at_pixel(master, (p / frame + 1) * frame);
  if (now() < at) return false;
  // The follower's frame restarts with the master's.
  frames_before_[inst] = raster(inst).frame;
  // The restart is dated back to the master's frame start instead of the time of this read, so a
  // late poll still leaves both rasters aligned. The frame count above had to be taken before the
  // start time moves.
  start_ns_[inst] = at;
  base_pixels_[inst] = 0;
  reset_occurred_[inst] = true;
  // The follower's blanks have moved, so whoever times them is told.
  changed(inst);
  return true;
}

void Dcn20Model::lock_written(int inst, uint32_t value, uint32_t old) {
  // Releasing the lock lets the held flips of this OTG's pipes wait for
  // the next vertical blank from now on.
  if ((old & OTG_MASTER_UPDATE_LOCK__OTG_MASTER_UPDATE_LOCK_MASK) &&
      !(value & OTG_MASTER_UPDATE_LOCK__OTG_MASTER_UPDATE_LOCK_MASK)) {
    // Pipes are found by their timing selector, since one OTG may feed several HUBPs.
    for (int h = 0; h < int(HUBP_COUNT); ++h) {
      const uint32_t cntl = regs_.peek(hubp_byte(h, HUBP_DCHUBP_CNTL));
      // Moving the reference to the release keeps a blank that passed under the lock from
      // counting. Otherwise a flip held across such a blank would latch the moment the lock opens
      // instead of at the next blank.
      if (pending_[h] && int(field(cntl, DCHUBP_CNTL__HUBP_VTG_SEL__SHIFT, DCHUBP_CNTL__HUBP_VTG_SEL_MASK)) == inst)
        pending_pixels_[h] = pixels(inst);
    }
    // Flips that were held can now complete at a blank, so the listener gets to schedule one.
    changed(inst);
  }
}

// Completes a pending flip if its condition is met by now. No event triggers it at the blank
// itself; each path that reports flip state calls it first, so the result looks as if it had
// happened on time.
void Dcn20Model::latch_flip(int h) {
  if (!pending_[h]) return;
  const uint32_t cntl = regs_.peek(hubp_byte(h, HUBP_DCHUBP_CNTL));
  const int o = int(field(cntl, DCHUBP_CNTL__HUBP_VTG_SEL__SHIFT, DCHUBP_CNTL__HUBP_VTG_SEL_MASK));
  // An immediate flip needs neither a blank nor an unlocked or running OTG.
  const bool immediate = regs_.peek(hubp_byte(h, HUBP_DCSURF_FLIP_CONTROL)) & DCSURF_FLIP_CONTROL__SURFACE_FLIP_TYPE_MASK;
  bool latch = immediate;
  // A selector beyond the last OTG names no timing, so a flip that is not immediate stays pending.
  if (!latch && o < int(OTG_COUNT)) {
    const bool locked = peek_otg(o, OTG_OTG_MASTER_UPDATE_LOCK) & OTG_MASTER_UPDATE_LOCK__OTG_MASTER_UPDATE_LOCK_MASK;
    // Both conditions are needed: the update lock is open and a blank has started since the flip
    // was requested or the lock was released.
    latch = !locked && vblank_since(o, pending_pixels_[h]);
  }
  if (!latch) return;
  pending_[h] = false;
  // The in-use address is copied from the address registers as they are at the latch. If the
  // driver writes two addresses before the blank, the second is the one shown.
  regs_.poke(hubp_byte(h, HUBP_DCSURF_SURFACE_INUSE), regs_.peek(hubp_byte(h, HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS)));
  regs_.poke(hubp_byte(h, HUBP_DCSURF_SURFACE_INUSE_HIGH),
             regs_.peek(hubp_byte(h, HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH)) &
                 DCSURF_SURFACE_INUSE_HIGH__SURFACE_INUSE_ADDRESS_HIGH_MASK);
}

// Tells whether a vertical blank has started since a recorded pixel count. A stopped or invalid
// OTG has no blanks and gives false.
bool Dcn20Model::vblank_since(int o, uint64_t since_pixels) const {
  if (o < 0 || o >= int(OTG_COUNT) || !started_[o]) return false;
  const OtgState t = otg(o);
  if (!t.h_total || !t.v_total) return false;
  const uint64_t frame = uint64_t(t.h_total) * t.v_total, vbs = uint64_t(t.v_blank_start) * t.h_total;
  // Counts the blank starts up to pixel p: 0 before the first, 1 from it on, 2 one frame later.
  // Comparing two counts catches a blank that began and ended between two reads, which the current
  // line would not show.
  auto starts = [&](uint64_t p) { return p >= vbs ? (p - vbs) / frame + 1 : 0; };
  const uint64_t p_now = pixels(o);
  // A count below the recorded one means that the raster restarted in between, by a stop and start
  // or a triggered reset. That is treated as a passed blank, so a flip does not wait for the old
  // count to be reached again.
  return p_now < since_pixels || starts(p_now) > starts(since_pixels);
}

void Dcn20Model::dmdata_updated(int h) {
  const int o = hubp_otg(h);
  // A new update replaces one still waiting: the done state is dropped and the wait starts over at
  // the current pixel.
  dmdata_pending_[h] = true;
  dmdata_done_[h] = false;
  // With no valid OTG the reference is 0; vblank_since() is false for such an OTG, so the update
  // stays pending.
  dmdata_pixels_[h] = o >= 0 && o < int(OTG_COUNT) ? pixels(o) : 0;
}

void Dcn20Model::install_hubp(int h) {
  // Dynamic metadata: an update (hardware or software mode) is sent in the
  // next vertical blank of the HUBP's OTG; the done bit reads 1 from then
  // on until the next update.
  regs_.on_write(hubp_byte(h, HUBP_DMDATA_CNTL), [this, h](uint32_t, uint32_t v, uint32_t) {
    if (v & DMDATA_CNTL__DMDATA_UPDATED_MASK) dmdata_updated(h);
  });
  regs_.on_write(hubp_byte(h, HUBP_DMDATA_SW_CNTL), [this, h](uint32_t, uint32_t v, uint32_t) {
    if (v & DMDATA_SW_CNTL__DMDATA_SW_UPDATED_MASK) dmdata_updated(h);
  });
  regs_.on_read(hubp_byte(h, HUBP_DMDATA_STATUS), [this, h](uint32_t, uint32_t v) {
    // The transmission is settled when the status is read, in the same way as a flip. The result
    // is kept in dmdata_done_, so it no longer depends on the raster.
    if (dmdata_pending_[h] && vblank_since(hubp_otg(h), dmdata_pixels_[h])) {
      dmdata_pending_[h] = false;
      dmdata_done_[h] = true;
    }
    return with(v, DMDATA_STATUS__DMDATA_DONE_MASK, dmdata_done_[h]);
  });
  regs_.on_write(hubp_byte(h, HUBP_DMDATA_STATUS), [this](uint32_t off, uint32_t v, uint32_t) {
    // The done bit is supplied on read, so a written copy of it is not stored.
    regs_.poke(off, v & ~DMDATA_STATUS__DMDATA_DONE_MASK);
  });
  // The write to the low address requests the flip. The high address has no hook, so it has to be
  // written first: an immediate flip copies both halves during this very write.
  regs_.on_write(hubp_byte(h, HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS), [this, h](uint32_t, uint32_t, uint32_t) {
    const uint32_t cntl = regs_.peek(hubp_byte(h, HUBP_DCHUBP_CNTL));
    const int o = int(field(cntl, DCHUBP_CNTL__HUBP_VTG_SEL__SHIFT, DCHUBP_CNTL__HUBP_VTG_SEL_MASK));
    pending_[h] = true;
    pending_pixels_[h] = o < int(OTG_COUNT) ? pixels(o) : 0;
    // An immediate flip completes here, before the listener is told, and so is no longer pending
    // when it looks.
    latch_flip(h);
    if (o < int(OTG_COUNT)) changed(o);
  });
  regs_.on_read(hubp_byte(h, HUBP_DCSURF_FLIP_CONTROL), [this, h](uint32_t, uint32_t v) {
    // Latching comes before the pending bit is composed, so the first read after the blank already
    // shows it clear.
    latch_flip(h);
    return with(v, DCSURF_FLIP_CONTROL__SURFACE_FLIP_PENDING_MASK, pending_[h]);
  });
  auto in_use = [this, h](uint32_t off, uint32_t) {
    latch_flip(h);
    // The register is read again instead of using the value passed in, because latch_flip() may
    // just have stored a new address in it.
    return regs_.peek(off);
  };
  regs_.on_read(hubp_byte(h, HUBP_DCSURF_SURFACE_INUSE), in_use);
  regs_.on_read(hubp_byte(h, HUBP_DCSURF_SURFACE_INUSE_HIGH), in_use);
  regs_.on_read(hubp_byte(h, HUBP_DCHUBP_CNTL), [this, h](uint32_t, uint32_t v) {
    // A gated HUBP reads as all zeros, before any status is laid over the value.
    if (hubp_gated_[h]) return 0u;
    // Blanking is immediate and a blanked HUBP has no requests in flight, so both status bits
    // follow the blank enable.
    const bool blank = v & DCHUBP_CNTL__HUBP_BLANK_EN_MASK;
    v = with(v, DCHUBP_CNTL__HUBP_IN_BLANK_MASK, blank);
    v = with(v, DCHUBP_CNTL__HUBP_NO_OUTSTANDING_REQ_MASK, blank);
    return (v & ~DCHUBP_CNTL__HUBP_UNDERFLOW_STATUS_MASK) |
           (hubp_underflow_[h] << DCHUBP_CNTL__HUBP_UNDERFLOW_STATUS__SHIFT);
  });
  regs_.on_write(hubp_byte(h, HUBP_DCHUBP_CNTL), [this, h](uint32_t off, uint32_t v, uint32_t) {
    // The clear resets the underflow state in the model; the next line then drops the pulse and
    // the status bits from the stored value.
    if (v & DCHUBP_CNTL__HUBP_UNDERFLOW_CLEAR_MASK) hubp_underflow_[h] = 0;
    regs_.poke(off, v & ~(DCHUBP_CNTL__HUBP_UNDERFLOW_CLEAR_MASK | DCHUBP_CNTL__HUBP_UNDERFLOW_STATUS_MASK));
  });
}

Dcn20Model::HubpState Dcn20Model::hubp(int h) {
  HubpState s;
  if (h < 0 || h >= int(HUBP_COUNT)) return s;
  // Settles a flip that is due, so the in-use address and flip_pending below agree with the
  // current time.
  latch_flip(h);
  auto rd = [&](uint32_t rel) { return regs_.peek(hubp_byte(h, rel)); };
  // Addresses are 48 bits: 16 from the high register above 32 from the low one.
  s.requested_address = uint64_t(rd(HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH) & 0xFFFF) << 32 |
                        rd(HUBP_DCSURF_PRIMARY_SURFACE_ADDRESS);
  s.in_use_address = uint64_t(rd(HUBP_DCSURF_SURFACE_INUSE_HIGH) & 0xFFFF) << 32 | rd(HUBP_DCSURF_SURFACE_INUSE);
  s.flip_pending = pending_[h];
  // The pitch field holds the pitch less one: 1919 means 1920.
  s.pitch = field(rd(HUBP_DCSURF_SURFACE_PITCH), 0, DCSURF_SURFACE_PITCH__PITCH_MASK) + 1;
  s.pixel_format = field(rd(HUBP_DCSURF_SURFACE_CONFIG), 0, DCSURF_SURFACE_CONFIG__SURFACE_PIXEL_FORMAT_MASK);
  const uint32_t dim = rd(HUBP_DCSURF_PRI_VIEWPORT_DIMENSION), start = rd(HUBP_DCSURF_PRI_VIEWPORT_START);
  s.viewport_width = field(dim, 0, DCSURF_PRI_VIEWPORT_DIMENSION__PRI_VIEWPORT_WIDTH_MASK);
  s.viewport_height = field(dim, 16, DCSURF_PRI_VIEWPORT_DIMENSION__PRI_VIEWPORT_HEIGHT_MASK);
  s.viewport_x = field(start, 0, DCSURF_PRI_VIEWPORT_START__PRI_VIEWPORT_X_START_MASK);
  s.viewport_y = field(start, 16, DCSURF_PRI_VIEWPORT_START__PRI_VIEWPORT_Y_START_MASK);
  s.swizzle = field(rd(HUBP_DCSURF_TILING_CONFIG), 0, DCSURF_TILING_CONFIG__SW_MODE_MASK);
  const uint32_t cntl = rd(HUBP_DCHUBP_CNTL);
  s.blanked = cntl & DCHUBP_CNTL__HUBP_BLANK_EN_MASK;
  // The raw selector, which may name an OTG that does not exist.
  s.otg = int(field(cntl, DCHUBP_CNTL__HUBP_VTG_SEL__SHIFT, DCHUBP_CNTL__HUBP_VTG_SEL_MASK));
  s.clock_on = rd(HUBP_HUBP_CLK_CNTL) & HUBP_CLK_CNTL__HUBP_CLOCK_ENABLE_MASK;
  return s;
}

void Dcn20Model::install_hub() {
  regs_.on_read(4 * hubbub_reg(seg2_, HUBBUB_DCHUBBUB_TEST_DEBUG_DATA), [this](uint32_t, uint32_t v) {
    // A set number of reads first see the allow bit clear, which lets a caller exercise a polling
    // loop. With a count of 2 the third read is the first that can show it set.
    if (pstate_delay_reads_ > 0) {
      --pstate_delay_reads_;
      return v & ~kPstateAllowBit;
    }
    // Once the delay is used up the bit reads set unless the hold keeps it clear for good.
    return hold_pstate_ ? v & ~kPstateAllowBit : v | kPstateAllowBit;
  });
  for (uint32_t id = 0; id < VMID_COUNT; ++id) {
    regs_.on_write(4 * vmid_reg(seg2_, id, VMID_PAGE_TABLE_BASE_ADDR_LO32), [this](uint32_t off, uint32_t v, uint32_t) {
      // The context takes its new table at once; bit 0 reports it.
      if (!hold_vmid_) regs_.poke(off, v | 1u);
    });
  }
}

void Dcn20Model::install_mpcc(int j) {
  // An MPCC that takes no DPP is disabled and idle (a removal finishes at
  // once, the end of frame not being modelled); one that takes a DPP is
  // busy blending.  The status bits are the hardware's: writes do not
  // store them.
  constexpr uint32_t status_bits = MPCC_IDLE_MASK | MPCC_BUSY_MASK | MPCC_DISABLED_MASK;
  const uint32_t top_sel = 4 * (seg2_ + mpcc_reg(uint32_t(j), mmMPCC_TOP_SEL));
  const uint32_t status = 4 * (seg2_ + mpcc_reg(uint32_t(j), mmMPCC_STATUS));
  regs_.on_read(status, [this, top_sel](uint32_t, uint32_t v) {
    // A selector field of all ones means that no DPP is connected.
    const bool none = field(regs_.peek(top_sel), MPCC_TOP_SEL__SHIFT, MPCC_TOP_SEL_MASK) == MPCC_TOP_SEL_MASK;
    // The hardware bits are cleared before the computed ones are added, so idle and busy are never
    // reported together.
    v &= ~status_bits;
    return none ? v | MPCC_IDLE_MASK | MPCC_DISABLED_MASK : v | MPCC_BUSY_MASK;
  });
  regs_.on_write(status, [this](uint32_t off, uint32_t v, uint32_t) { regs_.poke(off, v & ~status_bits); });
}

void Dcn20Model::install_dpp(int d) {
  // The input gamma LUT configuration status reports which RAM the
  // degamma curve is taken from: 10 while the degamma LUT mode selects
  // RAM B (mode 4); no other configuration is modelled (it reads 0).
  const uint32_t dgam = 4 * (seg2_ + dpp_reg(uint32_t(d), mmCM_DGAM_CONTROL));
  regs_.on_read(4 * (seg2_ + dpp_reg(uint32_t(d), mmCM_IGAM_LUT_RW_CONTROL)), [this, dgam](uint32_t, uint32_t v) {
    // The degamma mode is peeked at each read, so a mode change shows without a hook on that
    // register.
    const bool ram_b = field(regs_.peek(dgam), CM_DGAM_LUT_MODE__SHIFT, CM_DGAM_LUT_MODE_MASK) == 4;
    return (v & ~CM_IGAM_LUT_CONFIG_STATUS_MASK) | (ram_b ? 10u << CM_IGAM_LUT_CONFIG_STATUS__SHIFT : 0u);
  });
  regs_.on_write(4 * (seg2_ + dpp_reg(uint32_t(d), mmCM_IGAM_LUT_RW_CONTROL)), [this](uint32_t off, uint32_t v, uint32_t) {
    // Driver code that reads, modifies and writes this register hands the status back, so it is
    // removed before storing.
    regs_.poke(off, v & ~CM_IGAM_LUT_CONFIG_STATUS_MASK);
  });
}

uint32_t Dcn20Model::dig_byte(int inst, uint32_t rel) const { return 4 * dig_reg(seg2_, uint32_t(inst), rel); }

void Dcn20Model::install_dig(int k) {
  // Status bits are the hardware's: a write (a read-modify-write of a
  // status the driver read) does not store them.
  const struct {
    uint32_t rel, mask;
  } read_only[] = {
      {DIG_DP_VID_STREAM_CNTL, DP_VID_STREAM_CNTL__DP_VID_STREAM_STATUS_MASK},
      {DIG_AFMT_VBI_PACKET_CONTROL1, AFMT_VBI_PACKET_CONTROL1__AFMT_GENERIC4_IMMEDIATE_UPDATE_PENDING_MASK},
      {DIG_DP_SEC_CNTL2, DP_SEC_CNTL2__SEC_GSP4_SEND_PENDING_MASK},
      {DIG_DP_MSE_RATE_UPDATE, DP_MSE_RATE_UPDATE__DP_MSE_RATE_UPDATE_PENDING_MASK},
      {DIG_DP_DPHY_CNTL, DP_DPHY_CNTL__DPHY_FEC_ACTIVE_STATUS_MASK},
  };
  for (const auto& ro : read_only) {
    // The hook outlives both the table and the loop variable, so it captures a copy of the mask
    // and not a reference.
    const uint32_t mask = ro.mask;
    regs_.on_write(dig_byte(k, ro.rel), [this, mask](uint32_t off, uint32_t v, uint32_t) { regs_.poke(off, v & ~mask); });
  }
  // The moment the video stream starts (its enable set from clear), which
  // is when the sink begins to decode it.
  regs_.on_write(dig_byte(k, DIG_DP_VID_STREAM_CNTL), [this, k](uint32_t off, uint32_t v, uint32_t old) {
    // Removes the status bit itself, as the hook from the table above does for the same register.
    regs_.poke(off, v & ~DP_VID_STREAM_CNTL__DP_VID_STREAM_STATUS_MASK);
    // Writing the enable again while it is set keeps the first start time; clearing and setting it
    // records a new one.
    if ((v & DP_VID_STREAM_CNTL__DP_VID_STREAM_ENABLE_MASK) && !(old & DP_VID_STREAM_CNTL__DP_VID_STREAM_ENABLE_MASK))
      dp_video_started_ns_[k] = now();
  });
  // A DP stream stops and starts at once (a frame boundary is not modelled).
  regs_.on_read(dig_byte(k, DIG_DP_VID_STREAM_CNTL), [this, k](uint32_t, uint32_t v) {
    // Holding the DIG busy keeps the stream status set after the enable is cleared, so a wait for
    // the stream to stop can be made to time out.
    const bool on = (v & DP_VID_STREAM_CNTL__DP_VID_STREAM_ENABLE_MASK) || dig_busy_[k];
    return with(v, DP_VID_STREAM_CNTL__DP_VID_STREAM_STATUS_MASK, on);
  });
  regs_.on_read(dig_byte(k, DIG_AFMT_VBI_PACKET_CONTROL), [this, k](uint32_t, uint32_t v) {
    // The lock status stands for a conflict on the packet memory and is seen while the DIG is held
    // busy.
    return with(v, AFMT_VBI_PACKET_CONTROL__AFMT_GENERIC_LOCK_STATUS_MASK, dig_busy_[k]);
  });
  regs_.on_write(dig_byte(k, DIG_AFMT_VBI_PACKET_CONTROL), [this](uint32_t off, uint32_t v, uint32_t) {
    // The conflict clear is a pulse and the lock status is computed on read, so neither is stored.
    regs_.poke(off, v & ~(AFMT_VBI_PACKET_CONTROL__AFMT_GENERIC_CONFLICT_CLR_MASK |
                          AFMT_VBI_PACKET_CONTROL__AFMT_GENERIC_LOCK_STATUS_MASK));
  });
  // The packet memory: the header and payload registers write the slot
  // the packet control's index selects.
  for (uint32_t w = 0; w < 9; ++w)
    regs_.on_write(dig_byte(k, DIG_AFMT_GENERIC_HDR + w), [this, k, w](uint32_t off, uint32_t v, uint32_t) {
      regs_.poke(off, v);
      // The index is taken at the moment of each write, so the driver has to select the slot
      // before writing its words. Word 0 is the header and words 1 to 8 are the payload.
      const uint32_t index = field(regs_.peek(dig_byte(k, DIG_AFMT_VBI_PACKET_CONTROL)),
                                   AFMT_VBI_PACKET_CONTROL__AFMT_GENERIC_INDEX__SHIFT,
                                   AFMT_VBI_PACKET_CONTROL__AFMT_GENERIC_INDEX_MASK);
      // The mask keeps the index within 16 slots.
      generic_[k][index & 15][w] = v;
    });
  regs_.on_read(dig_byte(k, DIG_AFMT_VBI_PACKET_CONTROL1), [this, k](uint32_t, uint32_t v) {
    // This and the next two pending bits read clear unless the DIG is held busy, so updates
    // normally finish at once.
    return with(v, AFMT_VBI_PACKET_CONTROL1__AFMT_GENERIC4_IMMEDIATE_UPDATE_PENDING_MASK, dig_busy_[k]);
  });
  regs_.on_read(dig_byte(k, DIG_DP_SEC_CNTL2), [this, k](uint32_t, uint32_t v) {
    return with(v, DP_SEC_CNTL2__SEC_GSP4_SEND_PENDING_MASK, dig_busy_[k]);
  });
  regs_.on_read(dig_byte(k, DIG_DP_MSE_RATE_UPDATE), [this, k](uint32_t, uint32_t v) {
    return with(v, DP_MSE_RATE_UPDATE__DP_MSE_RATE_UPDATE_PENDING_MASK, dig_busy_[k]);
  });
  // An allocation update completes at once unless the DIG is held busy.
  regs_.on_write(dig_byte(k, DIG_DP_MSE_SAT_UPDATE), [this, k](uint32_t off, uint32_t v, uint32_t) {
    v &= ~DP_MSE_SAT_UPDATE__DP_MSE_16_MTP_KEEPOUT_MASK;
    // Clearing the update field tells the driver that the allocation was taken; while held busy
    // the field stays as written and the driver keeps polling.
    regs_.poke(off, dig_busy_[k] ? v : v & ~DP_MSE_SAT_UPDATE__DP_MSE_SAT_UPDATE_MASK);
  });
  regs_.on_read(dig_byte(k, DIG_DP_MSE_SAT_UPDATE), [this, k](uint32_t, uint32_t v) {
    return with(v, DP_MSE_SAT_UPDATE__DP_MSE_16_MTP_KEEPOUT_MASK, dig_busy_[k]);
  });
  regs_.on_read(dig_byte(k, DIG_DP_DPHY_CNTL), [](uint32_t, uint32_t v) {
    // FEC is active when it is enabled and the ready bit is set as well; either one alone leaves
    // the status clear.
    const bool active = (v & DP_DPHY_CNTL__DPHY_FEC_EN_MASK) && (v & DP_DPHY_CNTL__DPHY_FEC_READY_SHADOW_MASK);
    return with(v, DP_DPHY_CNTL__DPHY_FEC_ACTIVE_STATUS_MASK, active);
  });
}

void Dcn20Model::install_vpg() {
  namespace v3 = orv::regs::dcn30;
  // From here on the packet and audio readers take their data from the VPG and AFMT blocks instead
  // of the DIG's own registers.
  vpg_ = true;
  for (uint32_t k = 0; k < v3::VPG_COUNT && k < 6; ++k) {
    const uint32_t ctrl = 4 * v3::vpg_reg(seg2_, k, v3::VPG_GENERIC_PACKET_ACCESS_CTRL_OFFSET);
    const uint32_t data = 4 * v3::vpg_reg(seg2_, k, v3::VPG_GENERIC_PACKET_DATA_OFFSET);
    regs_.on_write(data, [this, k, ctrl](uint32_t off, uint32_t v, uint32_t) {
      regs_.poke(off, v);
      // The low 8 bits of the access control register are a dword index into this VPG's packet
      // memory.
      const uint32_t c = regs_.peek(ctrl), index = c & 0xFF;
      vpg_data_[k][index] = v;
      // The index advances after each data write, so a packet is loaded by setting the index once
      // and writing its words in a row. It wraps from 255 to 0, and the other control bits are
      // kept.
      regs_.poke(ctrl, (c & ~0xFFu) | ((index + 1) & 0xFF));
    });
  }
}

// Rebuilds the infoframe bytes from generic packet 0, the slot whose send bit is tested here. The
// result is empty when that packet is not being sent.
std::vector<uint8_t> Dcn20Model::hdmi_avi_infoframe(int inst) const {
  std::vector<uint8_t> out;
  if (inst < 0 || inst >= int(DIG_COUNT)) return out;
  const uint32_t control = regs_.peek(dig_byte(inst, DIG_HDMI_GENERIC_PACKET_CONTROL0));
  if (!(control & HDMI_GENERIC_PACKET_CONTROL0__HDMI_GENERIC0_SEND_MASK)) return out;
  // Slot 0 starts at the first dword in both memories, so the rest of the code need not know which
  // one it reads.
  const uint32_t* slot = vpg_ ? vpg_data_[inst] : generic_[inst][0];
  // Words hold bytes lowest first. The header is three bytes, and the top byte of the first word
  // is left out.
  for (int i = 0; i < 3; ++i) out.push_back(uint8_t(slot[0] >> (8 * i)));
  for (int w = 1; w < 9; ++w)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(slot[w] >> (8 * i)));
  // The eight payload words give 32 bytes, of which 28 are kept: 31 bytes in all with the header.
  out.resize(3 + 28);
  return out;
}

// Collects what the stream encoder sends as audio for one DIG. The link type and the TMDS clock
// are not read from registers but passed in by the caller and handed on.
AudioSignal Dcn20Model::audio_signal(int inst, AudioSignal::Link link, uint32_t tmds_khz) const {
  namespace a3 = orv::regs::dcn30;
  AudioSignal s;
  s.link = link;
  // For a bad index the result carries the link type and defaults, without the TMDS clock.
  if (inst < 0 || inst >= int(DIG_COUNT)) return s;
  const auto dig = [&](uint32_t rel) { return regs_.peek(dig_byte(inst, rel)); };
  // The audio formatter registers are in the DIG or, after install_vpg(), in a block of their own.
  // Each use names both offsets, and the same field masks serve either source.
  const auto afmt = [&](uint32_t dig_rel, uint32_t afmt3_off) {
    return vpg_ ? regs_.peek(4 * a3::afmt_reg(seg2_, uint32_t(inst), afmt3_off)) : dig(dig_rel);
  };
  s.endpoint = int(afmt(DIG_AFMT_AUDIO_SRC_CONTROL, a3::AFMT_AUDIO_SRC_CONTROL_OFFSET) &
                   AFMT_AUDIO_SRC_CONTROL__AFMT_AUDIO_SRC_SELECT_MASK);
  s.samples = afmt(DIG_AFMT_AUDIO_PACKET_CONTROL, a3::AFMT_AUDIO_PACKET_CONTROL_OFFSET) &
              AFMT_AUDIO_PACKET_CONTROL__AFMT_AUDIO_SAMPLE_SEND_MASK;
  s.channels = (afmt(DIG_AFMT_AUDIO_PACKET_CONTROL2, a3::AFMT_AUDIO_PACKET_CONTROL2_OFFSET) &
                AFMT_AUDIO_PACKET_CONTROL2__AFMT_AUDIO_CHANNEL_ENABLE_MASK) >>
               AFMT_AUDIO_PACKET_CONTROL2__AFMT_AUDIO_CHANNEL_ENABLE__SHIFT;
  s.av_mute = dig(DIG_HDMI_GC) & HDMI_GC__HDMI_GC_AVMUTE_MASK;
  const uint32_t acr = dig(DIG_HDMI_ACR_PACKET_CONTROL);
  // Automatic sending and the source of CTS are independent bits, so a software CTS can be
  // selected while nothing is sent.
  s.acr_sent = acr & HDMI_ACR_PACKET_CONTROL__HDMI_ACR_AUTO_SEND_MASK;
  s.acr_software_cts = acr & HDMI_ACR_PACKET_CONTROL__HDMI_ACR_SOURCE_MASK;
  // Index 0, 1 and 2 stand for the 32, 44.1 and 48 kHz families, in cts and in n alike.
  s.cts[0] = (dig(DIG_HDMI_ACR_32_0) & HDMI_ACR_32_0__HDMI_ACR_CTS_32_MASK) >> HDMI_ACR_32_0__HDMI_ACR_CTS_32__SHIFT;
  s.cts[1] = (dig(DIG_HDMI_ACR_44_0) & HDMI_ACR_44_0__HDMI_ACR_CTS_44_MASK) >> HDMI_ACR_44_0__HDMI_ACR_CTS_44__SHIFT;
  s.cts[2] = (dig(DIG_HDMI_ACR_48_0) & HDMI_ACR_48_0__HDMI_ACR_CTS_48_MASK) >> HDMI_ACR_48_0__HDMI_ACR_CTS_48__SHIFT;
  s.n[0] = dig(DIG_HDMI_ACR_32_1) & HDMI_ACR_32_1__HDMI_ACR_N_32_MASK;
  s.n[1] = dig(DIG_HDMI_ACR_44_1) & HDMI_ACR_44_1__HDMI_ACR_N_44_MASK;
  s.n[2] = dig(DIG_HDMI_ACR_48_1) & HDMI_ACR_48_1__HDMI_ACR_N_48_MASK;
  s.audio_infoframe = dig(DIG_HDMI_INFOFRAME_CONTROL0) & HDMI_INFOFRAME_CONTROL0__HDMI_AUDIO_INFO_SEND_MASK;
  s.audio_infoframe_update = afmt(DIG_AFMT_INFOFRAME_CONTROL0, a3::AFMT_INFOFRAME_CONTROL0_OFFSET) &
                             AFMT_INFOFRAME_CONTROL0__AFMT_AUDIO_INFO_UPDATE_MASK;
  s.audio_infoframe_line = (dig(DIG_HDMI_INFOFRAME_CONTROL1) & HDMI_INFOFRAME_CONTROL1__HDMI_AUDIO_INFO_LINE_MASK) >>
                           HDMI_INFOFRAME_CONTROL1__HDMI_AUDIO_INFO_LINE__SHIFT;
  const uint32_t sec = dig(DIG_DP_SEC_CNTL);
  // DP audio needs the secondary stream and its audio sample packets enabled; one bit alone sends
  // nothing.
  s.dp_secondary = (sec & DP_SEC_CNTL__SEC_STREAM_ENABLE_MASK) && (sec & DP_SEC_CNTL__SEC_ASP_ENABLE_MASK);
  s.tmds_khz = tmds_khz;
  return s;
}

// Returns the 128 bytes of the DSC picture parameter set as the DP secondary packet carries them,
// or nothing when the packet is not enabled, not marked as a PPS or has another type in its
// header.
std::vector<uint8_t> Dcn20Model::dp_pps_packet(int inst) const {
  namespace v3 = orv::regs::dcn30;
  std::vector<uint8_t> out;
  if (inst < 0 || inst >= int(DIG_COUNT)) return out;
  const uint32_t* slots[4];
  // The PPS fills four slots in a row. With a VPG these are generic packets 11 to 14, otherwise 7
  // to 10, and the enable and PPS bits tested are those of the first one.
  if (vpg_) {
    const bool on = (regs_.peek(dig_byte(inst, v3::DIG_DP_GSP11_CNTL)) & v3::DP_GSP11_CNTL__DP_SEC_GSP11_ENABLE_MASK) &&
                    (regs_.peek(dig_byte(inst, v3::DIG_DP_SEC_CNTL5)) & v3::DP_SEC_CNTL5__SEC_GSP11_PPS_MASK);
    if (!on) return out;
    for (uint32_t i = 0; i < 4; ++i) slots[i] = &vpg_data_[inst][(11 + i) * v3::VPG_DWORDS_PER_SLOT];
  } else {
    const bool on = (regs_.peek(dig_byte(inst, DIG_DP_SEC_CNTL)) & DP_SEC_CNTL__SEC_GSP7_ENABLE_MASK) &&
                    (regs_.peek(dig_byte(inst, DIG_DP_SEC_CNTL2)) & DP_SEC_CNTL2__SEC_GSP7_PPS_MASK);
    if (!on) return out;
    for (uint32_t i = 0; i < 4; ++i) slots[i] = generic_[inst][7 + i];
  }
  // The packet's header names the PPS (type 0x10, 128 bytes).
  if ((slots[0][0] >> 8 & 0xFF) != 0x10) return out;
  // Word 0 of each slot is skipped as header, which leaves 4 slots * 8 words * 4 bytes = 128
  // bytes, lowest byte of each word first.
  for (const uint32_t* slot : slots)
    for (int w = 1; w < 9; ++w)
      for (int i = 0; i < 4; ++i) out.push_back(uint8_t(slot[w] >> (8 * i)));
  return out;
}

void Dcn20Model::hold_dig_busy(int dig, bool hold) {
  // One switch covers the stream status, the packet lock, the pending bits and the allocation
  // update of this DIG.
  if (dig >= 0 && dig < int(DIG_COUNT)) dig_busy_[dig] = hold;
}

void Dcn20Model::set_usbc(int dig, bool alt_mode, bool four_lanes) {
  if (dig < 0 || dig >= int(DIG_COUNT)) return;
  uint32_t v = regs_.peek(dig_byte(dig, DIG_PHY_USBC_CNTL));
  // The register bit is a disable, so it is set when alternate mode is off.
  v = with(v, PHY_USBC_CNTL__PHY_DPALT_DISABLE_MASK, !alt_mode);
  v = with(v, PHY_USBC_CNTL__PHY_DPALT_DP4_MASK, four_lanes);
  regs_.poke(dig_byte(dig, DIG_PHY_USBC_CNTL), v);
}

void Dcn20Model::set_dig_be_enabled(int dig, bool on, int hpd) {
  if (dig < 0 || dig >= int(DIG_COUNT)) return;
  const uint32_t off = dig_byte(dig, DIG_DIG_BE_EN_CNTL);
  regs_.poke(off, with(regs_.peek(off), DIG_BE_EN_CNTL__DIG_ENABLE_MASK, on));
  // An hpd outside 0 to 5 leaves the current hot-plug selection as it is, which lets a caller
  // change the enable alone.
  if (hpd >= 0 && hpd < 6) {
    const uint32_t cntl = dig_byte(dig, DIG_DIG_BE_CNTL);
    // The old selection is cleared before the new one is merged in, as the two would otherwise be
    // combined.
    regs_.poke(cntl, (regs_.peek(cntl) & ~DIG_BE_CNTL__DIG_HPD_SELECT_MASK) |
                         uint32_t(hpd) << DIG_BE_CNTL__DIG_HPD_SELECT__SHIFT);
  }
}

// A snapshot of front end, link and back end settings, read from the stored registers. Status bits
// computed by the read hooks are not laid over these values, so the enables are what the driver
// wrote.
Dcn20Model::DigState Dcn20Model::dig(int k) const {
  DigState s;
  if (k < 0 || k >= int(DIG_COUNT)) return s;
  auto rd = [&](uint32_t rel) { return regs_.peek(dig_byte(k, rel)); };
  const uint32_t fe = rd(DIG_DIG_FE_CNTL), pf = rd(DIG_DP_PIXEL_FORMAT), hdmi = rd(DIG_HDMI_CONTROL);
  const uint32_t be = rd(DIG_DIG_BE_CNTL), phy = rd(DIG_DP_DPHY_CNTL);
  s.fe_source_otg = int(field(fe, DIG_FE_CNTL__DIG_SOURCE_SELECT__SHIFT, DIG_FE_CNTL__DIG_SOURCE_SELECT_MASK));
  s.tmds_ycbcr422 = fe & DIG_FE_CNTL__TMDS_PIXEL_ENCODING_MASK;
  s.dp_stream_enabled = rd(DIG_DP_VID_STREAM_CNTL) & DP_VID_STREAM_CNTL__DP_VID_STREAM_ENABLE_MASK;
  s.dp_pixel_encoding = field(pf, DP_PIXEL_FORMAT__DP_PIXEL_ENCODING__SHIFT, DP_PIXEL_FORMAT__DP_PIXEL_ENCODING_MASK);
  s.dp_component_depth =
      field(pf, DP_PIXEL_FORMAT__DP_COMPONENT_DEPTH__SHIFT, DP_PIXEL_FORMAT__DP_COMPONENT_DEPTH_MASK);
  // The one value here that is not in a register: the virtual time recorded when the stream enable
  // last went from clear to set.
  s.dp_video_started_ns = dp_video_started_ns_[k];
  s.dp_vid_m = rd(DIG_DP_VID_M) & DP_VID_M__DP_VID_M_MASK;
  s.dp_vid_n = rd(DIG_DP_VID_N) & DP_VID_N__DP_VID_N_MASK;
  // The raw multiplier field, not yet applied to dp_vid_n.
  s.dp_vid_n_multiply = field(rd(DIG_DP_VID_TIMING), DP_VID_TIMING__DP_VID_N_MUL__SHIFT, DP_VID_TIMING__DP_VID_N_MUL_MASK);
  s.hdmi_scrambling = hdmi & HDMI_CONTROL__HDMI_DATA_SCRAMBLE_EN_MASK;
  s.hdmi_clock_rate_quarter = hdmi & HDMI_CONTROL__HDMI_CLOCK_CHANNEL_RATE_MASK;
  s.hdmi_deep_color = hdmi & HDMI_CONTROL__HDMI_DEEP_COLOR_ENABLE_MASK;
  s.hdmi_deep_color_depth =
      field(hdmi, HDMI_CONTROL__HDMI_DEEP_COLOR_DEPTH__SHIFT, HDMI_CONTROL__HDMI_DEEP_COLOR_DEPTH_MASK);
  s.be_enabled = rd(DIG_DIG_BE_EN_CNTL) & DIG_BE_EN_CNTL__DIG_ENABLE_MASK;
  s.be_mode = field(be, DIG_BE_CNTL__DIG_MODE__SHIFT, DIG_BE_CNTL__DIG_MODE_MASK);
  // The front end feeding this back end, as its raw selector field. fe_source_otg above belongs to
  // the front end of the same index, which need not be the one selected here.
  s.fe_select = field(be, DIG_BE_CNTL__DIG_FE_SOURCE_SELECT__SHIFT, DIG_BE_CNTL__DIG_FE_SOURCE_SELECT_MASK);
  // The field holds the lane count less one: 3 means four lanes.
  s.lane_count = (rd(DIG_DP_CONFIG) & DP_CONFIG__DP_UDI_LANES_MASK) + 1;
  s.training_pattern = rd(DIG_DP_DPHY_TRAINING_PATTERN_SEL) & DP_DPHY_TRAINING_PATTERN_SEL__DPHY_TRAINING_PATTERN_SEL_MASK;
  s.training_complete = rd(DIG_DP_LINK_CNTL) & DP_LINK_CNTL__DP_LINK_TRAINING_COMPLETE_MASK;
  // The enable alone; the active status that the driver reads also needs the ready bit.
  s.fec_enabled = phy & DP_DPHY_CNTL__DPHY_FEC_EN_MASK;
  const uint32_t dsc = rd(DIG_DP_DSC_CNTL);
  s.dp_dsc_mode = field(dsc, DP_DSC_CNTL__DSC_MODE__SHIFT, DP_DSC_CNTL__DSC_MODE_MASK);
  s.dp_dsc_slice_width = field(dsc, DP_DSC_CNTL__DSC_SLICE_WIDTH__SHIFT, DP_DSC_CNTL__DSC_SLICE_WIDTH_MASK);
  return s;
}

}  // namespace sim
