// DCN 1.0 hub arbiter: watermark programming by the raise-now, lower-when-
// safe rule, self-refresh and p-state controls, the DCHUB apertures and the
// DCC capability answer.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hubbub.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "include/drm/drm_print.h"
#include "include/kernel/timer.h"
#include "include/kernel/printk.h"

namespace orv {

// Keeps the display hub's memory arbitration in step with the current clocks: it writes
// watermarks, controls self-refresh and p-state changes, sets the memory apertures and reports
// which compression block sizes a surface can use. Watermark requests pass from
// hubbub1_program_watermarks through three group functions to program_one, which compares them
// with the values remembered in the hubbub object. A true result means some reduction was held
// back, so the caller has to ask again once lowering is safe. hubbub1_construct must run first,
// since the register macros rely on the pointers it stores.
#define CTX hubbub1->base.ctx
#define REG(reg) hubbub1->regs->reg
// Expands to two arguments, shift and mask, and ignores reg; fields are found by name alone.
#define FN(reg, field) hubbub1->shifts->field, hubbub1->masks->field
#define DECLARE_HUBBUB dcn10_hubbub* hubbub1 = TO_DCN10_HUBBUB(hubbub)

namespace {

// The largest value written to a watermark register: 21 one bits, or 2097151 clock cycles.
constexpr u32 kWmClamp = 0x1FFFFF;
constexpr u32 kDetileBufSize = 164 * 1024;

// Shared by every call (and every pool): whether the last check forced the
// p-state, and the longest wait seen (kept for diagnosis).
constinit bool forced_pstate_allow = false;
constinit unsigned int max_sampled_pstate_wait_us = 0;

// One watermark by the rule: raise at once; lower only when safe, else
// leave it pending; an equal value does nothing.
bool program_one(dcn10_hubbub* hubbub1, u32 new_ns, u32* programmed, u32 reg, u8 shift, u32 mask, bool whole,
                 u32 refclk_mhz, bool safe_to_lower) {
  // With safe_to_lower set, the value is written even if it is equal. Otherwise only a raise gets
  // through: with 4000 ns programmed, a request for 3000 changes nothing and returns true, while
  // 5000 is written at once.
  if (safe_to_lower || new_ns > *programmed) {
    *programmed = new_ns;
    // Only the register value is clamped. The remembered value stays in unclamped nanoseconds, so
    // later comparisons use the figures as requested.
    const u32 value = hubbub1_convert_and_clamp(new_ns, refclk_mhz, kWmClamp);
    if (whole)
      dm_write_reg(CTX, reg, value, "hubbub1_program_watermarks");
    else
      generic_reg_set_ex(CTX, reg, 0, 1, shift, mask, value);
    return false;
  }
  return new_ns < *programmed;
}

}  // namespace

// Nanoseconds times MHz, divided by 1000, gives reference clock cycles, rounded down: 4000 ns at
// 48 MHz is 192. The product must fit in 32 bits, which at 48 MHz allows about 89 ms.
u32 hubbub1_convert_and_clamp(u32 wm_ns, u32 refclk_mhz, u32 clamp_value) {
  u32 ret = wm_ns * refclk_mhz / 1000;
  if (ret > clamp_value) ret = clamp_value;
  return ret;
}

// Uses the caller's locals hubbub1, watermarks, refclk_mhz, safe_to_lower and pending. The |=
// keeps an earlier pending result and still runs every write, which a short-circuiting || would
// not.
#define WM_ONE(set, field_ns, REGNAME, whole)                                                                   \
  pending |= program_one(hubbub1, watermarks->set.field_ns, &hubbub1->watermarks.set.field_ns, REG(REGNAME), \
                         FN(REGNAME, REGNAME), whole, refclk_mhz, safe_to_lower)

bool hubbub1_program_urgent_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                                       bool safe_to_lower) {
  DECLARE_HUBBUB;
  bool pending = false;
  // The PTE/meta register has no field: it is written whole.
#define URGENT(set, S)                                                                                          \
  WM_ONE(set, urgent_ns, DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_##S, false);                                      \
  pending |= program_one(hubbub1, watermarks->set.pte_meta_urgent_ns, &hubbub1->watermarks.set.pte_meta_urgent_ns, \
                         REG(DCHUBBUB_ARB_PTE_META_URGENCY_WATERMARK_##S), 0, 0xFFFFFFFFu, true, refclk_mhz,      \
                         safe_to_lower)
  // All four sets are programmed on each call, and one held-back value in any of them makes the
  // whole call pending.
  URGENT(a, A);
  URGENT(b, B);
  URGENT(c, C);
  URGENT(d, D);
#undef URGENT
  return pending;
}

bool hubbub1_program_stutter_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks,
                                        unsigned int refclk_mhz, bool safe_to_lower) {
  DECLARE_HUBBUB;
  bool pending = false;
// The enter watermark covers entering plus leaving self-refresh, the exit watermark only leaving
// it.
#define STUTTER(set, S)                                                                   \
  WM_ONE(set, cstate_enter_plus_exit_ns, DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_##S, false); \
  WM_ONE(set, cstate_exit_ns, DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_##S, false)
  STUTTER(a, A);
  STUTTER(b, B);
  STUTTER(c, C);
  STUTTER(d, D);
#undef STUTTER
  return pending;
}

bool hubbub1_program_pstate_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                                       bool safe_to_lower) {
  DECLARE_HUBBUB;
  bool pending = false;
  WM_ONE(a, pstate_change_ns, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_A, false);
  WM_ONE(b, pstate_change_ns, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_B, false);
  WM_ONE(c, pstate_change_ns, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_C, false);
  WM_ONE(d, pstate_change_ns, DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_D, false);
  return pending;
}
#undef WM_ONE

namespace {

// Each group is called in its own statement, so a pending result in one does not keep the next
// from being programmed.
bool hubbub1_program_watermarks(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                                bool safe_to_lower) {
  DECLARE_HUBBUB;
  bool pending = false;
  if (hubbub1_program_urgent_watermarks(hubbub, watermarks, refclk_mhz, safe_to_lower)) pending = true;
  if (hubbub1_program_stutter_watermarks(hubbub, watermarks, refclk_mhz, safe_to_lower)) pending = true;
  if (hubbub1_program_pstate_watermarks(hubbub, watermarks, refclk_mhz, safe_to_lower)) pending = true;
  // Scales with the reference clock, 2880 at 48 MHz, and is rewritten on every call whether or not
  // a watermark changed.
  REG_UPDATE(DCHUBBUB_ARB_SAT_LEVEL, DCHUBBUB_ARB_SAT_LEVEL, 60 * refclk_mhz);
  REG_UPDATE(DCHUBBUB_ARB_DF_REQ_OUTSTAND, DCHUBBUB_ARB_MIN_REQ_OUTSTAND, 68);
  // The debug option decides again on each call, so a setting made earlier through
  // hubbub1_set_self_refresh_allowed lasts only until the next watermark update.
  hubbub1_set_self_refresh_allowed(hubbub, !CTX->dc->debug.disable_stutter);
  return pending;
}

void hubbub1_update_dchub(hubbub* hubbub, dchub_init_data* dh_data) {
  DECLARE_HUBBUB;
  // An address of 0 means the register is not available; the function then leaves dh_data
  // untouched, so it is not marked as initialized.
  if (REG(DCHUBBUB_SDPIF_FB_TOP) == 0) {
    WARN_ON_ONCE(true);
    return;
  }
  switch (dh_data->fb_mode) {
    case FRAME_BUFFER_MODE_ZFB_ONLY:
      // The base above the top marks the local frame buffer as absent.
      REG_UPDATE(DCHUBBUB_SDPIF_FB_TOP, SDPIF_FB_TOP, 0);
      REG_UPDATE(DCHUBBUB_SDPIF_FB_BASE, SDPIF_FB_BASE, 0xFFFF);
      [[fallthrough]];
    case FRAME_BUFFER_MODE_MIXED_ZFB_AND_LOCAL:
      // The registers count in units of 4 MiB, hence the shift by 22. The top is the last unit
      // inside the range: a base of 4 GiB with 256 MiB gives bottom 0x400 and top 0x43F.
      REG_UPDATE(DCHUBBUB_SDPIF_AGP_BASE, SDPIF_AGP_BASE, dh_data->zfb_phys_addr_base >> 22);
      REG_UPDATE(DCHUBBUB_SDPIF_AGP_BOT, SDPIF_AGP_BOT, dh_data->zfb_mc_base_addr >> 22);
      REG_UPDATE(DCHUBBUB_SDPIF_AGP_TOP, SDPIF_AGP_TOP,
                 (dh_data->zfb_mc_base_addr + dh_data->zfb_size_in_byte - 1) >> 22);
      break;
    case FRAME_BUFFER_MODE_LOCAL_ONLY:
      REG_UPDATE(DCHUBBUB_SDPIF_AGP_BASE, SDPIF_AGP_BASE, 0);
      // A bottom above the top leaves the aperture empty, so no address falls into it.
      REG_UPDATE(DCHUBBUB_SDPIF_AGP_BOT, SDPIF_AGP_BOT, 0x03FFFF);
      REG_UPDATE(DCHUBBUB_SDPIF_AGP_TOP, SDPIF_AGP_TOP, 0);
      break;
    default: break;
  }
  dh_data->dchub_initialized = true;
  // Marks the data as used up; the caller has to set the flag again when it supplies new settings.
  dh_data->dchub_info_valid = false;
}

// Each step feeds the next: the format gives the element size, size and swizzle give the segment
// orders, and these with the surface size give the request mode. Output is cleared first, so a
// refusal reports no capability.
bool hubbub1_get_dcc_compression_cap(hubbub* hubbub, const dc_dcc_surface_param* input, dc_surface_dcc_cap* output) {
  DECLARE_HUBBUB;
  const dc* dc = CTX->dc;
  *output = {};
  if (dc->debug.disable_dcc == DCC_DISABLE) return false;
  unsigned int bpe = 0;
  if (!hubbub1_dcc_support_pixel_format(input->format, &bpe)) return false;
  segment_order horz = segment_order__na, vert = segment_order__na;
  if (!hubbub1_dcc_support_swizzle(input->swizzle_mode, bpe, &horz, &vert)) return false;
  const dcc_request_mode mode = hubbub1_dcc_request_mode(input, bpe, horz, vert, kDetileBufSize);
  // This debug setting accepts only full 256-byte requests and refuses surfaces that would need
  // smaller ones.
  if (dc->debug.disable_dcc == DCC_HALF_REQ_DISALBE && mode != dcc_req_256_256) return false;
  hubbub1_dcc_fill_cap(mode, output);
  output->capable = true;
  output->const_color_support = false;
  return true;
}

}  // namespace

// Elements of 2, 4 or 8 bytes are accepted. On false the size is not written, so the caller must
// not use it.
bool hubbub1_dcc_support_pixel_format(u32 format, unsigned int* bytes_per_element) {
  switch (format) {
    case 1: case 2: *bytes_per_element = 2; return true;
    case 3: case 4: case 5: case 6: *bytes_per_element = 4; return true;
    case 8: case 9: case 10: case 11: *bytes_per_element = 8; return true;
    default: return false;
  }
}

// Tells whether the 128-byte halves of a block are contiguous in each scan direction. Standard
// swizzles work with every size listed, display swizzles only with 8 bytes; on false the outputs
// are unchanged.
bool hubbub1_dcc_support_swizzle(u32 swizzle, unsigned int bytes_per_element, segment_order* segment_order_horz,
                                 segment_order* segment_order_vert) {
  bool standard = false, display = false;
  switch (swizzle) {
    case 5: case 9: case 13: case 21: case 25: case 29: standard = true; break;
    case 6: case 10: case 14: case 22: case 26: case 30: display = true; break;
    default: break;
  }
  if (bytes_per_element == 1 && standard) {
    *segment_order_horz = segment_order__contiguous;
    *segment_order_vert = segment_order__na;
    return true;
  }
  if ((bytes_per_element == 2 || bytes_per_element == 4) && standard) {
    *segment_order_horz = segment_order__non_contiguous;
    *segment_order_vert = segment_order__contiguous;
    return true;
  }
  if (bytes_per_element == 8 && standard) {
    *segment_order_horz = segment_order__na;
    *segment_order_vert = segment_order__contiguous;
    return true;
  }
  if (bytes_per_element == 8 && display) {
    *segment_order_horz = segment_order__contiguous;
    *segment_order_vert = segment_order__non_contiguous;
    return true;
  }
  return false;
}

// Full requests are possible while two swaths fit in the detile buffer. At 4 bytes per element a
// horizontal swath is width * 8 * 4 bytes, so a width of 2624 just fills the 167936 bytes and
// still passes, while 3840 needs 245760 and does not.
dcc_request_mode hubbub1_dcc_request_mode(const dc_dcc_surface_param* input, unsigned int bpe, segment_order horz,
                                          segment_order vert, u32 detile_buf_size) {
  // The 256-byte block in elements.
  u32 blk_w = 8, blk_h = 4;
  switch (bpe) {
    // Width times height times element size is 256 bytes in each case, for example 16 * 8 * 2; the
    // initial 8 by 4 serves 8-byte elements.
    case 1: blk_w = 16; blk_h = 16; break;
    case 2: blk_w = 16; blk_h = 8; break;
    case 4: blk_w = 8; blk_h = 8; break;
    default: break;
  }
  const u32 swath_bytes_horz = static_cast<u32>(input->surface_width) * blk_h * bpe;
  const u32 swath_bytes_vert = static_cast<u32>(input->surface_height) * blk_w * bpe;
  const bool req128_horz = 2 * swath_bytes_horz > detile_buf_size;
  const bool req128_vert = 2 * swath_bytes_vert > detile_buf_size;
  if (!req128_horz && !req128_vert) return dcc_req_256_256;
  // With a known scan direction only that direction's swath matters, so a surface too tall for
  // vertical scanning can still use full requests horizontally.
  if (input->scan == SCAN_DIRECTION_HORIZONTAL) {
    if (!req128_horz) return dcc_req_256_256;
    return horz == segment_order__contiguous ? dcc_req_128_128 : dcc_req_256_64;
  }
  if (input->scan == SCAN_DIRECTION_VERTICAL) {
    if (!req128_vert) return dcc_req_256_256;
    return vert == segment_order__contiguous ? dcc_req_128_128 : dcc_req_256_64;
  }
  // With no single direction given, the answer has to suit both, so one oversized direction with
  // non-contiguous segments is enough to require 64-byte blocks.
  if ((req128_horz && horz == segment_order__non_contiguous) || (req128_vert && vert == segment_order__non_contiguous))
    return dcc_req_256_64;
  return dcc_req_128_128;
}

// Only the 256/64 mode needs independent 64-byte blocks. Only these three fields are written; the
// caller sets the rest.
void hubbub1_dcc_fill_cap(dcc_request_mode mode, dc_surface_dcc_cap* output) {
  switch (mode) {
    case dcc_req_256_256:
      output->grph.max_uncompressed_blk_size = 256;
      output->grph.max_compressed_blk_size = 256;
      output->grph.independent_64b_blks = false;
      break;
    case dcc_req_128_128:
      output->grph.max_uncompressed_blk_size = 128;
      output->grph.max_compressed_blk_size = 128;
      output->grph.independent_64b_blks = false;
      break;
    case dcc_req_256_64:
      output->grph.max_uncompressed_blk_size = 256;
      output->grph.max_compressed_blk_size = 64;
      output->grph.independent_64b_blks = true;
      break;
  }
}

bool hubbub1_is_allow_self_refresh_enabled(hubbub* hubbub) {
  DECLARE_HUBBUB;
  u32 enable = 0;
  REG_GET(DCHUBBUB_ARB_DRAM_STATE_CNTL, DCHUBBUB_ARB_ALLOW_SELF_REFRESH_FORCE_ENABLE, &enable);
  return enable != 0;
}

// The forced value is always 0, meaning no self-refresh; allow only decides whether the force
// applies. Allowing lifts the force and leaves the choice to the hardware.
void hubbub1_set_self_refresh_allowed(hubbub* hubbub, bool allow) {
  DECLARE_HUBBUB;
  REG_UPDATE_2(DCHUBBUB_ARB_DRAM_STATE_CNTL, DCHUBBUB_ARB_ALLOW_SELF_REFRESH_FORCE_VALUE, 0,
               DCHUBBUB_ARB_ALLOW_SELF_REFRESH_FORCE_ENABLE, allow ? 0 : 1);
}

// Polls a hardware status bit for up to 200 rounds with a 1 us delay between them. False means it
// never rose and the p-state is now being forced.
bool hubbub1_verify_allow_pstate_change_high(hubbub* hubbub) {
  DECLARE_HUBBUB;
  constexpr unsigned int kTimeoutUs = 200;
  // A force left by an earlier failed check must be lifted before polling, or this check could see
  // the forced state instead of the real one.
  if (forced_pstate_allow) {
    REG_UPDATE_2(DCHUBBUB_ARB_DRAM_STATE_CNTL, DCHUBBUB_ARB_ALLOW_PSTATE_CHANGE_FORCE_VALUE, 0,
                 DCHUBBUB_ARB_ALLOW_PSTATE_CHANGE_FORCE_ENABLE, 0);
    forced_pstate_allow = false;
  }
  // The index selects what the data register shows, so it has to be written before the first read.
  REG_WRITE(DCHUBBUB_TEST_DEBUG_INDEX, hubbub1->debug_test_index_pstate);
  u32 debug_data = 0;
  for (unsigned int i = 0; i < kTimeoutUs; ++i) {
    debug_data = REG_READ(DCHUBBUB_TEST_DEBUG_DATA);
    if (debug_data & (1u << 30)) {
      // Warns from round 181 on, when the wait came close to the limit. In the string, \001 is one
      // octal escape and the 4 after it is the kernel's warning level.
      if (i > kTimeoutUs - 20) printk("\0014[drm] pstate took longer than expected ~%dus\n", static_cast<int>(i));
      return true;
    }
    // Reached only after a failed round, so success in round 5 records 4, and a full timeout
    // records 199.
    if (max_sampled_pstate_wait_us < i) max_sampled_pstate_wait_us = i;
    udelay(1);
  }
  // Force the p-state so the display keeps running; released next call.
  REG_UPDATE_2(DCHUBBUB_ARB_DRAM_STATE_CNTL, DCHUBBUB_ARB_ALLOW_PSTATE_CHANGE_FORCE_VALUE, 1,
               DCHUBBUB_ARB_ALLOW_PSTATE_CHANGE_FORCE_ENABLE, 1);
  forced_pstate_allow = true;
  printk("\0014[drm] pstate TEST_DEBUG_DATA: 0x%X\n", debug_data);
  return false;
}

void hubbub1_soft_reset(hubbub* hubbub, bool reset) {
  DECLARE_HUBBUB;
  REG_UPDATE(DCHUBBUB_SOFT_RESET, DCHUBBUB_GLOBAL_SOFT_RESET, reset ? 1 : 0);
}

// Writes 0 and then 1 so that the request bit sees a rising edge even if it was already set. The
// second write builds on the value returned by the first, which keeps the other fields, and the
// bit stays at 1.
void hubbub1_pulse_watermark_change_request(hubbub* hubbub) {
  DECLARE_HUBBUB;
  const u32 v = REG_UPDATE(DCHUBBUB_ARB_WATERMARK_CHANGE_CNTL, DCHUBBUB_ARB_WATERMARK_CHANGE_REQUEST, 0);
  REG_SET(DCHUBBUB_ARB_WATERMARK_CHANGE_CNTL, v, DCHUBBUB_ARB_WATERMARK_CHANGE_REQUEST, 1);
}

void hubbub1_wm_read_state(hubbub* hubbub, dcn_hubbub_wm* wm) {
  DECLARE_HUBBUB;
  *wm = {};
// Reads raw register contents, so the results are in clock cycles, not nanoseconds. Where the
// self-refresh enter register has no address, both self-refresh values stay 0.
#define READ_SET(i, S)                                                                   \
  wm->sets[i].wm_set = i;                                                                \
  wm->sets[i].data_urgent = REG_READ(DCHUBBUB_ARB_DATA_URGENCY_WATERMARK_##S);           \
  wm->sets[i].pte_meta_urgent = REG_READ(DCHUBBUB_ARB_PTE_META_URGENCY_WATERMARK_##S);   \
  if (REG(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_##S)) {                                  \
    wm->sets[i].sr_enter = REG_READ(DCHUBBUB_ARB_ALLOW_SR_ENTER_WATERMARK_##S);          \
    wm->sets[i].sr_exit = REG_READ(DCHUBBUB_ARB_ALLOW_SR_EXIT_WATERMARK_##S);            \
  }                                                                                      \
  wm->sets[i].dram_clk_chanage = REG_READ(DCHUBBUB_ARB_ALLOW_DRAM_CLK_CHANGE_WATERMARK_##S)
  READ_SET(0, A);
  READ_SET(1, B);
  READ_SET(2, C);
  READ_SET(3, D);
#undef READ_SET
}

namespace {

constexpr hubbub_funcs hubbub1_funcs = {
    .update_dchub = hubbub1_update_dchub,
    .get_dcc_compression_cap = hubbub1_get_dcc_compression_cap,
    .dcc_support_swizzle = hubbub1_dcc_support_swizzle,
    .dcc_support_pixel_format = hubbub1_dcc_support_pixel_format,
    .wm_read_state = hubbub1_wm_read_state,
    .program_watermarks = hubbub1_program_watermarks,
    .is_allow_self_refresh_enabled = hubbub1_is_allow_self_refresh_enabled,
    .set_self_refresh_allowed = hubbub1_set_self_refresh_allowed,
    .verify_allow_pstate_change_high = hubbub1_verify_allow_pstate_change_high,
};

}  // namespace

// Stores the register tables by pointer, so they must outlive the hubbub. The remembered
// watermarks are not touched here; they must start at zero for the first request to count as a
// raise and reach the registers.
void hubbub1_construct(hubbub* hubbub, dc_context* ctx, const dcn_hubbub_registers* regs,
                       const dcn_hubbub_shift* hubbub_shift, const dcn_hubbub_mask* hubbub_mask) {
  DECLARE_HUBBUB;
  hubbub1->base.ctx = ctx;
  hubbub1->base.funcs = &hubbub1_funcs;
  hubbub1->regs = regs;
  hubbub1->shifts = hubbub_shift;
  hubbub1->masks = hubbub_mask;
  // The three-pipe DCN 1.0 variant has its p-state flag at another index.
  hubbub1->debug_test_index_pstate = ctx->dce_version == DCN_VERSION_1_01 ? 0xB : 0x7;
}

}  // namespace orv
