// The DCE sequencer object: its per-generation register tables, its
// creation, and the blender, lock, front-end clock and pixel-rate helpers.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_hwseq.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_pixel_reg.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_clk_src.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_hwseq.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

namespace rh = regs::dce_hwseq;

// The pixel-rate controls are the clock sources' registers: one layout.
static_assert(rh::mmPIXEL_RATE_CNTL0 == regs::dce11_clk_src::mmPIXEL_RATE_CNTL0);
// Equal bases prove the match for pipe 0 only; equal strides extend it to the other pipes.
static_assert(rh::kPixelRateStride == regs::dce11_clk_src::kDtoStride);
// dce_crtc_switch_to_clk_src turns this bit on and off, so its position has to agree as well.
static_assert(rh::DP_DTO0_ENABLE.mask == regs::dce11_clk_src::DP_DTO0_ENABLE.mask &&
              rh::DP_DTO0_ENABLE.shift == regs::dce11_clk_src::DP_DTO0_ENABLE.shift);

// What a generation's register table holds.
struct hwseq_layout {
  // Must hold at least as many entries as make_regs reads, which is the smaller of pipes and
  // DCE_HWSEQ_MAX_PIPES.
  const u32* crtc_offsets;
  u32 pipes;
  // This and the following addresses are those of pipe 0; make_regs adds the pipe's offset to the
  // clock, blender, lock and blank registers, but uses mem_pwr and the underlay addresses as they
  // are.
  u32 dcfe_clock;
  u32 blnd_control;
  u32 blnd_lock;
  u32 h_blank;
  u32 mem_pwr;
  u32 dcfev_clock;  // 0: no underlay
  u32 blndv_control;
  bool phypll;  // PHY-PLL pixel-rate controls
};

// Expands a layout into one address per pipe at compile time. The record starts zeroed, so entries
// past l.pipes stay 0, which the code below reads as a register that does not exist.
constexpr dce_hwseq_registers make_regs(const hwseq_layout& l) {
  dce_hwseq_registers r{};
  for (u32 i = 0; i < l.pipes && i < static_cast<u32>(DCE_HWSEQ_MAX_PIPES); ++i) {
    const u32 off = l.crtc_offsets[i];
    r.DCFE_CLOCK_CONTROL[i] = l.dcfe_clock + off;
    r.BLND_V_UPDATE_LOCK[i] = l.blnd_lock + off;
    r.BLND_CONTROL[i] = l.blnd_control + off;
    r.CRTC_H_BLANK_START_END[i] = l.h_blank + off;
    // The pixel-rate registers follow their own stride, not the CRTC offsets, so they are computed
    // from the pipe index.
    r.PIXEL_RATE_CNTL[i] = rh::pixel_rate_cntl(i);
    // Left at 0 without PHY-PLL controls; dce_crtc_switch_to_clk_src tests for that before using
    // the register.
    if (l.phypll) r.PHYPLL_PIXEL_RATE_CNTL[i] = rh::phypll_pixel_rate_cntl(i);
  }
  r.DC_MEM_GLOBAL_PWR_REQ_CNTL = l.mem_pwr;
  r.DCFEV_CLOCK_CONTROL = l.dcfev_clock;
  r.BLNDV_CONTROL = l.blndv_control;
  return r;
}

// The initialisers are positional, so their order must follow hwseq_layout. The two zeros near the
// end mean no underlay clock or blender.
constexpr hwseq_layout kDce8Layout = {regs::dce8::CRTC_OFFSETS,   6, rh::mmDCFE_CLOCK_CONTROL,
                                      rh::mmBLND_CONTROL,         rh::mmBLND_V_UPDATE_LOCK,
                                      regs::dce8::mmCRTC_H_BLANK_START_END,
                                      rh::mmDC_MEM_GLOBAL_PWR_REQ_CNTL, 0, 0, false};
constexpr hwseq_layout kDce10Layout = {regs::dce10::CRTC_OFFSETS,  6, rh::mmDCFE_CLOCK_CONTROL,
                                       rh::mmBLND_CONTROL,         rh::mmBLND_V_UPDATE_LOCK,
                                       regs::dce8::mmCRTC_H_BLANK_START_END,
                                       rh::mmDC_MEM_GLOBAL_PWR_REQ_CNTL, 0, 0, false};
// The one layout here with underlay registers. It has three pipes, and the two-pipe variant is
// derived from it below.
constexpr hwseq_layout kDce11Layout = {regs::dce10::CRTC_OFFSETS,
                                       3,
                                       rh::DCE11_mmDCFE_CLOCK_CONTROL,
                                       rh::mmBLND_CONTROL,
                                       rh::mmBLND_V_UPDATE_LOCK,
                                       regs::dce8::mmCRTC_H_BLANK_START_END,
                                       rh::mmDC_MEM_GLOBAL_PWR_REQ_CNTL,
                                       rh::DCE11_mmDCFEV_CLOCK_CONTROL,
                                       rh::DCE11_mmBLNDV_CONTROL,
                                       false};
// Works on a copy, so the layout passed in keeps its own pipe count.
constexpr hwseq_layout with_pipes(hwseq_layout l, u32 pipes) {
  l.pipes = pipes;
  return l;
}
constexpr hwseq_layout kDce112Layout = {regs::dce10::CRTC_OFFSETS, 6, rh::DCE11_mmDCFE_CLOCK_CONTROL,
                                        rh::mmBLND_CONTROL,        rh::mmBLND_V_UPDATE_LOCK,
                                        regs::dce8::mmCRTC_H_BLANK_START_END,
                                        rh::mmDC_MEM_GLOBAL_PWR_REQ_CNTL, 0, 0, true};
constexpr hwseq_layout kDce12Layout = {regs::dce12::CRTC_OFFSETS,
                                       6,
                                       rh::DCE12_mmDCFE0_DCFE_CLOCK_CONTROL,
                                       rh::DCE12_mmBLND0_BLND_CONTROL,
                                       rh::DCE12_mmBLND0_BLND_V_UPDATE_LOCK,
                                       regs::dce12::mmCRTC0_CRTC_H_BLANK_START_END,
                                       rh::DCE12_mmDC_MEM_GLOBAL_PWR_REQ_CNTL,
                                       0,
                                       0,
                                       true};

// Field records.  `blnd_lock`: the blender lock and lock mode exist;
// `blnd_modes`: feed-through, alpha and multiplied modes exist; `phypll`:
// the PHY-PLL pixel-rate fields exist.
struct field_set {
  bool blnd_lock;
  bool blnd_modes;
  bool phypll;
};

// Lists of field names that make_fields expands with its own X. Each name must exist in the
// register namespace and, spelled the same, in both the shift and the mask record.
#define DCE_HWSEQ_ALWAYS(X)                                                                    \
  X(DCFE_CLOCK_ENABLE) X(DC_MEM_GLOBAL_PWR_REQ_DIS) X(DCFEV_CLOCK_ENABLE)                      \
  X(BLND_DCP_GRPH_V_UPDATE_LOCK) X(BLND_SCL_V_UPDATE_LOCK) X(BLND_MODE) X(DP_DTO0_ENABLE)      \
  X(PIXEL_RATE_SOURCE)
#define DCE_HWSEQ_LOCK(X) X(BLND_BLND_V_UPDATE_LOCK) X(BLND_V_UPDATE_LOCK_MODE)
#define DCE_HWSEQ_MODES(X) X(BLND_FEEDTHROUGH_EN) X(BLND_ALPHA_MODE) X(BLND_MULTIPLIED_MODE)
#define DCE_HWSEQ_PHYPLL(X) X(PHYPLL_PIXEL_RATE_SOURCE) X(PIXEL_RATE_PLL_SOURCE)

// One pass over the generation's fields fills either record: the shifts or
// the masks, as `pick` takes them from each field.
template <typename Record, typename Pick>
constexpr Record make_fields(field_set f, Pick pick) {
  Record r{};
#define X(n) r.n = pick(rh::n);
  DCE_HWSEQ_ALWAYS(X)
  if (f.blnd_lock) {
    // One list expands to several statements, so the braces are needed to keep all of them under
    // the condition.
    DCE_HWSEQ_LOCK(X)
  }
  if (f.blnd_modes) {
    DCE_HWSEQ_MODES(X)
  }
  if (f.phypll) {
    DCE_HWSEQ_PHYPLL(X)
  }
#undef X
  return r;
}

// The generic lambda accepts whatever type each field constant has, as long as it has a shift
// member.
constexpr dce_hwseq_shift make_shift(field_set f) {
  return make_fields<dce_hwseq_shift>(f, [](auto field) { return field.shift; });
}

constexpr dce_hwseq_mask make_mask(field_set f) {
  return make_fields<dce_hwseq_mask>(f, [](auto field) { return field.mask; });
}
#undef DCE_HWSEQ_ALWAYS
#undef DCE_HWSEQ_LOCK
#undef DCE_HWSEQ_MODES
#undef DCE_HWSEQ_PHYPLL

// No optional group at all: the blender has only its basic mode field, which sends
// dce_set_blender_mode down its single-field path.
constexpr field_set kDce60Fields = {false, false, false};
constexpr field_set kDce80Fields = {false, true, false};
constexpr field_set kDceFields = {true, true, false};
constexpr field_set kDce112Fields = {true, true, true};

}  // namespace

constinit const dce_hwseq_registers kDce60HwseqRegs = make_regs(kDce8Layout);
constinit const dce_hwseq_registers kDce80HwseqRegs = make_regs(kDce8Layout);
constinit const dce_hwseq_registers kDce100HwseqRegs = make_regs(kDce10Layout);
constinit const dce_hwseq_registers kDce110HwseqRegs = make_regs(kDce11Layout);
// Same addresses as the table above, with the entries from pipe 2 on left at 0.
constinit const dce_hwseq_registers kDce110HwseqRegs2Pipes = make_regs(with_pipes(kDce11Layout, 2));
constinit const dce_hwseq_registers kDce112HwseqRegs = make_regs(kDce112Layout);
constinit const dce_hwseq_registers kDce120HwseqRegs = make_regs(kDce12Layout);
constinit const dce_hwseq_shift kDce60HwseqShift = make_shift(kDce60Fields);
constinit const dce_hwseq_mask kDce60HwseqMask = make_mask(kDce60Fields);
constinit const dce_hwseq_shift kDce80HwseqShift = make_shift(kDce80Fields);
constinit const dce_hwseq_mask kDce80HwseqMask = make_mask(kDce80Fields);
// One shift table can serve several generations because the mask decides whether a field exists;
// paired with kDceHwseqMask, the PHY-PLL shifts have zero masks beside them.
constinit const dce_hwseq_shift kDceHwseqShift = make_shift(kDce112Fields);  // shifts of every field
constinit const dce_hwseq_mask kDceHwseqMask = make_mask(kDceFields);
constinit const dce_hwseq_mask kDce112HwseqMask = make_mask(kDce112Fields);

// Returns null when the allocation fails. The tables are kept by pointer, which suits the
// constants above since they live as long as the program. Zeroed memory leaves the workaround
// flags off unless a creator sets them.
dce_hwseq* dce_hwseq_create(dc_context* ctx, const dce_hwseq_registers* regs, const dce_hwseq_shift* shifts,
                            const dce_hwseq_mask* masks) {
  auto* hws = static_cast<dce_hwseq*>(kzalloc(sizeof(dce_hwseq), GFP_KERNEL));
  if (!hws) return nullptr;
  hws->ctx = ctx;
  hws->regs = regs;
  hws->shifts = shifts;
  hws->masks = masks;
  return hws;
}

dce_hwseq* dce60_hwseq_create(dc_context* ctx) {
  return dce_hwseq_create(ctx, &kDce60HwseqRegs, &kDce60HwseqShift, &kDce60HwseqMask);
}
dce_hwseq* dce80_hwseq_create(dc_context* ctx) {
  return dce_hwseq_create(ctx, &kDce80HwseqRegs, &kDce80HwseqShift, &kDce80HwseqMask);
}
dce_hwseq* dce100_hwseq_create(dc_context* ctx) {
  return dce_hwseq_create(ctx, &kDce100HwseqRegs, &kDceHwseqShift, &kDceHwseqMask);
}
// Picks the table by chip revision: 0x61 to 0xFE inclusive get two pipes, the others three, so
// 0x60 still has three. A null ctx counts as revision 0.
dce_hwseq* dce110_hwseq_create(dc_context* ctx) {
  const u32 rev = ctx ? ctx->asic_id.hw_internal_rev : 0;
  const bool two_pipes = rev >= 0x61 && rev <= 0xFE;
  dce_hwseq* hws =
      dce_hwseq_create(ctx, two_pipes ? &kDce110HwseqRegs2Pipes : &kDce110HwseqRegs, &kDceHwseqShift, &kDceHwseqMask);
  // Set by this creator only; it makes dce_pipe_control_lock write the horizontal blank back after
  // an unlock.
  if (hws) hws->wa.blender_crtc_trigger = 1;
  return hws;
}
dce_hwseq* dce112_hwseq_create(dc_context* ctx) {
  return dce_hwseq_create(ctx, &kDce112HwseqRegs, &kDceHwseqShift, &kDce112HwseqMask);
}
// Has its own register table but shares the DCE 11.2 masks, as both have all the optional fields.
dce_hwseq* dce120_hwseq_create(dc_context* ctx) {
  return dce_hwseq_create(ctx, &kDce120HwseqRegs, &kDceHwseqShift, &kDce112HwseqMask);
}

// --- Helpers -------------------------------------------------------------------

#define CTX hws->ctx
// These shorthands, like CTX, need a local variable named hws in the function that uses them, and
// are undefined again after the last helper.
#define REG(r) hws->regs->r
#define SH(f) hws->shifts->f
#define MK(f) hws->masks->f

void dce_enable_fe_clock(dce_hwseq* hws, unsigned int fe_inst, bool enable) {
  if (!hws || fe_inst >= static_cast<unsigned>(DCE_HWSEQ_MAX_PIPES)) return;
  DCE_UPDATE(DCFE_CLOCK_CONTROL[fe_inst], DCE_F(DCFE_CLOCK_ENABLE, enable ? 1 : 0));
}

// Turns a blend mode into up to four field values. The underlay blender has a register of its own
// and is recognised first; other indexes are checked against the pipe limit before they reach the
// array.
void dce_set_blender_mode(dce_hwseq* hws, unsigned int blnd_inst, u32 mode) {
  if (!hws) return;
  const bool underlay = blnd_inst == DCE_HWSEQ_UNDERLAY_BLENDER;
  u32 reg = 0;
  if (underlay) reg = REG(BLNDV_CONTROL);
  else if (blnd_inst < static_cast<unsigned>(DCE_HWSEQ_MAX_PIPES)) reg = REG(BLND_CONTROL[blnd_inst]);
  // Starting from zero means a mode names only the fields it needs, and the update clears what an
  // earlier mode had set in the others.
  u32 blend = 0, feedthrough = 0, alpha = 0, multiplied = 0;
  switch (mode) {
    case BLND_MODE_OTHER_PIPE: blend = 1; break;
    case BLND_MODE_BLENDING:
      blend = 2;
      multiplied = 1;
      break;
    // Other modes show the current pipe: blend stays 0 and alpha is 2, so blender 1 gets
    // feed-through 1 and blender 0 gets 0.
    default:
      alpha = 2;
      // Blender 0 and the underlay's have nothing below to feed through.
      feedthrough = (blnd_inst == 0 || underlay) ? 0 : 1;
      break;
  }
  // One mask answers for the whole group, because make_fields fills the alpha, feed-through and
  // multiplied fields together. Without them only the mode itself is written.
  if (MK(BLND_ALPHA_MODE))
    dce_reg_update(CTX, reg, DCE_F(BLND_MODE, blend), DCE_F(BLND_FEEDTHROUGH_EN, feedthrough),
                   DCE_F(BLND_ALPHA_MODE, alpha), DCE_F(BLND_MULTIPLIED_MODE, multiplied));
  else
    dce_reg_update(CTX, reg, DCE_F(BLND_MODE, blend));
}

// Holds back or releases double-buffered updates of one pipe, so that changes to several registers
// take effect together. Call it with lock true before the changes and false after them. Only
// locking is skipped on a blanked pipe; an unlock goes through, so a lock taken before blanking is
// still released.
void dce_pipe_control_lock(dc* dc, pipe_ctx* pipe, bool lock) {
  if (!dc || !pipe) return;
  dce_hwseq* hws = dc->hwseq;
  timing_generator* tg = pipe->stream_res.tg;
  // inst is signed, so both ends are checked before it indexes the register arrays.
  if (!hws || !tg || tg->inst < 0 || tg->inst >= DCE_HWSEQ_MAX_PIPES) return;
  const int inst = tg->inst;
  // A blanked pipe shows nothing an update could tear.
  if (lock && tg->funcs && tg->funcs->is_blanked && tg->funcs->is_blanked(tg)) return;
  const u32 reg = REG(BLND_V_UPDATE_LOCK[inst]);
  if (reg) {
    const u32 v = lock ? 1 : 0;
    u32 val = dm_read_reg(CTX, reg, "dce_pipe_control_lock");
    // The graphics and scaler locks are set first. The result is kept in val so that the second
    // set builds on these bits and does not put their old values back.
    val = generic_reg_set_ex(CTX, reg, val, 2, SH(BLND_DCP_GRPH_V_UPDATE_LOCK), MK(BLND_DCP_GRPH_V_UPDATE_LOCK), v,
                             SH(BLND_SCL_V_UPDATE_LOCK), MK(BLND_SCL_V_UPDATE_LOCK), v);
    if (MK(BLND_BLND_V_UPDATE_LOCK))
      generic_reg_set_ex(CTX, reg, val, 2, SH(BLND_BLND_V_UPDATE_LOCK), MK(BLND_BLND_V_UPDATE_LOCK), v,
                         SH(BLND_V_UPDATE_LOCK_MODE), MK(BLND_V_UPDATE_LOCK_MODE), v);
  }
  // Writing the horizontal blank back triggers the pending update on the
  // generations that latch the blender with the CRTC.
  if (!lock && hws->wa.blender_crtc_trigger) {
    // The value is written back unchanged; the write is what counts. It comes after the lock has
    // been released, when the pending update is free to go through.
    const u32 hb = REG(CRTC_H_BLANK_START_END[inst]);
    if (hb) dm_write_reg(CTX, hb, dm_read_reg(CTX, hb, "dce_pipe_control_lock"), "dce_pipe_control_lock");
  }
}

// Routes a timing generator's pixel clock in one of three ways: the DP DTO, a numbered PLL or a
// combo PHY PLL. Both PLL routes also turn the DTO off, as it may still be on from an earlier DP
// use.
void dce_crtc_switch_to_clk_src(dce_hwseq* hws, clock_source* clk_src, unsigned int tg_inst) {
  if (!hws || !clk_src || tg_inst >= static_cast<unsigned>(DCE_HWSEQ_MAX_PIPES)) return;
  const u32 id = clk_src->id;
  // Tested first, so a source flagged dp_clk_src uses the DTO whatever its id.
  if (id == CLOCK_SOURCE_ID_DP_DTO || clk_src->dp_clk_src) {
    DCE_UPDATE(PIXEL_RATE_CNTL[tg_inst], DCE_F(DP_DTO0_ENABLE, 1));
  } else if (id >= CLOCK_SOURCE_ID_PLL0 && id <= CLOCK_SOURCE_ID_PLL2) {
    // The field takes the PLL's index, so CLOCK_SOURCE_ID_PLL0 gives 0 and the next id gives 1.
    DCE_UPDATE(PIXEL_RATE_CNTL[tg_inst], DCE_F(PIXEL_RATE_SOURCE, id - CLOCK_SOURCE_ID_PLL0),
               DCE_F(DP_DTO0_ENABLE, 0));
    // Where PHY-PLL controls exist, the selector has to be set to 1 for the numbered PLL; the
    // combo PHY branch sets it to 0. Older generations have address 0 here and skip it.
    if (REG(PHYPLL_PIXEL_RATE_CNTL[tg_inst]))
      DCE_UPDATE(PHYPLL_PIXEL_RATE_CNTL[tg_inst], DCE_F(PIXEL_RATE_PLL_SOURCE, 1));
  } else if (id >= CLOCK_SOURCE_COMBO_PHY_PLL0) {
    // The PHY PLL is selected before the DTO is turned off, so the new source is already chosen
    // when the old one goes.
    DCE_UPDATE(PHYPLL_PIXEL_RATE_CNTL[tg_inst], DCE_F(PHYPLL_PIXEL_RATE_SOURCE, id - CLOCK_SOURCE_COMBO_PHY_PLL0),
               DCE_F(PIXEL_RATE_PLL_SOURCE, 0));
    DCE_UPDATE(PIXEL_RATE_CNTL[tg_inst], DCE_F(DP_DTO0_ENABLE, 0));
  } else {
    // An id outside the known ranges leaves the routing registers as they were.
    DRM_ERROR("Unknown clock source. clk_src id: %d, TG_inst: %d", static_cast<int>(id), static_cast<int>(tg_inst));
    DCE_BREAK();
  }
}

#undef CTX
#undef REG
#undef SH
#undef MK

// Only these two 8-bit-per-channel layouts qualify; other formats, including other 32-bit ones,
// return false.
bool dce_format_uses_input_lut(surface_pixel_format format) {
  return format == SURFACE_PIXEL_FORMAT_GRPH_ARGB8888 || format == SURFACE_PIXEL_FORMAT_GRPH_ABGR8888;
}

}  // namespace orv
