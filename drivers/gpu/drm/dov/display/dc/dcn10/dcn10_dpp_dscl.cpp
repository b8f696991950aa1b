// DCN 1.0 scaler (also DCN 2.0's): scaler mode, line-buffer configuration,
// ratios and initial phases, taps and the polyphase filters.
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_dpp.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_options.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_reg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_scl_filters.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

// Fits a picture to its place on screen: it picks a scaler mode, divides up the line buffer, and
// loads ratios, start phases, tap counts and filter tables into registers.
// dpp1_get_optimal_number_of_taps has to run first, because it fills in the tap counts and may
// adjust the ratios; dpp1_dscl_set_scaler_manual_scale then takes the same data and drives the
// helpers. The partition calculators are reached through the caps table, so one configuration
// search serves both memory layouts. The dcn10_dpp object remembers the last scaler data and
// filter tables, so unchanged input skips register writes.
#define CTX dpp->base.ctx
#define REG(r) dpp->tf_regs->r
#define FN(f) dpp->tf_fields->f

namespace {

enum dcn10_coef_filter_type_sel : u32 {
  SCL_COEF_LUMA_VERT_FILTER = 0,
  SCL_COEF_LUMA_HORZ_FILTER = 1,
  SCL_COEF_CHROMA_VERT_FILTER = 2,
  SCL_COEF_CHROMA_HORZ_FILTER = 3,
};

bool is_420(pixel_format f) { return f == PIXEL_FORMAT_420BPP8 || f == PIXEL_FORMAT_420BPP10; }
bool is_one(fixed31_32 v) { return v.value == dc_fixpt_one.value; }

// Rounds up by adding one when any of the 32 fraction bits is set: 2.25 gives 3, while 2.0 stays
// 2.
int ceil_int(fixed31_32 v) { return dc_fixpt_floor(v) + ((v.value & 0xFFFFFFFFLL) ? 1 : 0); }

// Luma and chroma are judged separately. A 4:2:0 picture shown 1:1 has a luma ratio of 1 but a
// chroma ratio of 0.5, so it takes the luma bypass mode and still scales chroma.
dscl_mode_sel get_dscl_mode(const dpp* dpp_base, const scaler_data* d, bool always_scale) {
  if (d->format == PIXEL_FORMAT_FP16 && dpp_base->caps->dscl_data_proc_format == DSCL_DATA_PRCESSING_FIXED_FORMAT)
    return DSCL_MODE_DSCL_BYPASS;
  const bool chroma_scaled = !is_one(d->ratios.horz_c) || !is_one(d->ratios.vert_c);
  if (!is_one(d->ratios.horz) || !is_one(d->ratios.vert)) {
    if (!is_420(d->format)) return DSCL_MODE_SCALING_444_RGB_ENABLE;
    return chroma_scaled ? DSCL_MODE_SCALING_420_YCBCR_ENABLE : DSCL_MODE_SCALING_420_CHROMA_BYPASS;
  }
  if (chroma_scaled || always_scale)
    return is_420(d->format) ? DSCL_MODE_SCALING_420_LUMA_BYPASS : DSCL_MODE_SCALING_444_RGB_ENABLE;
  return DSCL_MODE_SCALING_444_BYPASS;
}

// Line sizes of luma and chroma in pixels (0 counts as 1).
void lb_line_sizes(const scaler_data* d, int* y, int* c) {
  *y = d->viewport.width < d->recout.width ? d->viewport.width : d->recout.width;
  *c = d->viewport_c.width < d->recout.width ? d->viewport_c.width : d->recout.width;
  if (*y <= 0) *y = 1;
  if (*c <= 0) *c = 1;
}

// Turns memory sizes into the number of picture lines each plane can hold, rounded down and capped
// at 64.
void lb_partitions(const scaler_data* d, int mem_y, int mem_c, int mem_a, int lines_y, int lines_c, int lines_a,
                   int* num_part_y, int* num_part_c) {
  // A line size can never reach 0 lines, but a division stays guarded.
  if (lines_y <= 0) lines_y = 1;
  if (lines_c <= 0) lines_c = 1;
  if (lines_a <= 0) lines_a = 1;
  *num_part_y = mem_y / lines_y;
  *num_part_c = mem_c / lines_c;
  const int num_part_a = mem_a / lines_a;
  // Alpha needs its own room for each luma line, so the scarcer of the two sets the luma count.
  // Chroma is not limited by it.
  if (d->lb_params.alpha_en && num_part_a < *num_part_y) *num_part_y = num_part_a;
  if (*num_part_y > 64) *num_part_y = 64;
  if (*num_part_c > 64) *num_part_c = 64;
}

// Above a rounded-up ratio of 2, each further step costs one partition. With 10 partitions and a
// ratio of 3.5, r is 4 and at most 10 - 4 + 2 = 8 taps fit.
bool taps_fit(int taps, fixed31_32 ratio, int partitions) {
  const int r = ceil_int(ratio);
  return r <= 2 ? taps <= partitions : taps <= partitions - r + 2;
}

bool lb_config_fits(const dpp* dpp_base, const scaler_data* d, lb_memory_config cfg) {
  int y = 0, c = 0;
  dpp_base->caps->dscl_calc_lb_num_partitions(d, cfg, &y, &c);
  return taps_fit(static_cast<int>(d->taps.v_taps), d->ratios.vert, y) &&
         taps_fit(static_cast<int>(d->taps.v_taps_c), d->ratios.vert_c, c);
}

// Tries the smaller layouts first and falls back to configuration 0. For example, 1920 pixels at
// 30 bpp on the DCN 1.0 calculator give 3 luma partitions in configuration 1 and 4 in
// configuration 2, so 4 unscaled taps settle on configuration 2 if chroma fits too.
lb_memory_config find_lb_memory_config(const dcn10_dpp* dpp, const scaler_data* d) {
  if (dcn_pixel_use_max_lb(CTX)) return is_420(d->format) ? LB_MEMORY_CONFIG_3 : LB_MEMORY_CONFIG_0;
  if (lb_config_fits(&dpp->base, d, LB_MEMORY_CONFIG_1)) return LB_MEMORY_CONFIG_1;
  if (lb_config_fits(&dpp->base, d, LB_MEMORY_CONFIG_2)) return LB_MEMORY_CONFIG_2;
  if (is_420(d->format) && lb_config_fits(&dpp->base, d, LB_MEMORY_CONFIG_3)) return LB_MEMORY_CONFIG_3;
  // Nothing larger is left to try here, so configuration 0 is returned even when the taps do not
  // fit; the warning is the only sign of it.
  WARN_ON_ONCE(!lb_config_fits(&dpp->base, d, LB_MEMORY_CONFIG_0));
  return LB_MEMORY_CONFIG_0;
}

u32 lb_depth_code(lb_pixel_depth depth) {
  switch (depth) {
    case LB_PIXEL_DEPTH_30BPP: return 0;
    case LB_PIXEL_DEPTH_24BPP: return 1;
    case LB_PIXEL_DEPTH_18BPP: return 2;
    case LB_PIXEL_DEPTH_36BPP: return 3;
  }
  WARN_ON_ONCE(true);
  return 0xFFFFFFFFu;  // all ones, cut to the field
}

// Depth, expansion and reduction fields are written only for the fixed data format; otherwise just
// interleave and alpha are set.
void set_lb(dcn10_dpp* dpp, const line_buffer_params* lb, lb_memory_config cfg) {
  if (dpp->base.caps->dscl_data_proc_format == DSCL_DATA_PRCESSING_FIXED_FORMAT) {
    REG_SET_7(LB_DATA_FORMAT, 0, PIXEL_DEPTH, lb_depth_code(lb->depth), PIXEL_EXPAN_MODE, lb->mode,
              PIXEL_REDUCE_MODE, 1, DYNAMIC_PIXEL_DEPTH, lb->dynamic_pixel_depth, DITHER_EN, 0, INTERLEAVE_EN,
              lb->interleave_en, LB_DATA_FORMAT__ALPHA_EN, lb->alpha_en);
  } else {
    REG_SET_2(LB_DATA_FORMAT, 0, INTERLEAVE_EN, lb->interleave_en, LB_DATA_FORMAT__ALPHA_EN, lb->alpha_en);
  }
  REG_SET_2(LB_MEMORY_CTRL, 0, MEMORY_CONFIG, cfg, LB_MAX_PARTITIONS,
            dpp->base.caps->max_lb_partitions == LB_PARTITIONS_31 ? 31 : 63);
}

// A null result means there is no table to load. That is the normal answer for 1 tap, and also
// what an unsupported count gets, so callers must test for it.
const u16* get_filter_coeffs_64p(u32 taps, fixed31_32 ratio) {
  switch (taps) {
    case 8: return get_filter_8tap_64p(ratio);
    case 7: return get_filter_7tap_64p(ratio);
    case 6: return get_filter_6tap_64p(ratio);
    case 5: return get_filter_5tap_64p(ratio);
    case 4: return get_filter_4tap_64p(ratio);
    case 3: return get_filter_3tap_64p(ratio);
    case 2: return get_filter_2tap_64p();
    case 1: return nullptr;
    default:
      PIX_BREAK();
      return nullptr;
  }
}

// The table holds one row of taps coefficients per phase, and the hardware takes them in pairs.
// Five taps make three pairs, the last being row[4] with 0.
void set_scaler_filter(dcn10_dpp* dpp, u32 taps, dcn10_coef_filter_type_sel type, const u16* filter) {
  const int pairs = static_cast<int>((taps + 1) / 2);
  // The position is set once, to pair 0 of phase 0, and not written again in the loop, so the data
  // writes must keep their order: all pairs of a phase, then the next phase.
  REG_SET_3(SCL_COEF_RAM_TAP_SELECT, 0, SCL_COEF_RAM_TAP_PAIR_IDX, 0, SCL_COEF_RAM_PHASE, 0,
            SCL_COEF_RAM_FILTER_TYPE, type);
  for (int phase = 0; phase < SCL_FILTER_64P_ROWS; ++phase) {
    const u16* row = filter + phase * static_cast<int>(taps);
    for (int pair = 0; pair < pairs; ++pair) {
      const u32 even = row[2 * pair];
      const u32 odd = static_cast<u32>(2 * pair + 1) < taps ? row[2 * pair + 1] : 0;
      REG_SET_4(SCL_COEF_RAM_TAP_DATA, 0, SCL_COEF_RAM_EVEN_TAP_COEF, even, SCL_COEF_RAM_EVEN_TAP_COEF_EN, 1,
                SCL_COEF_RAM_ODD_TAP_COEF, odd, SCL_COEF_RAM_ODD_TAP_COEF_EN, 1);
    }
  }
}

void set_scl_filter(dcn10_dpp* dpp, const scaler_data* d, bool chroma_coef_mode) {
  // The built-in 2-tap coefficients apply to a whole direction, so luma and chroma must both use 2
  // taps.
  const bool h_2tap = d->taps.h_taps == 2 && d->taps.h_taps_c == 2;
  const bool v_2tap = d->taps.v_taps == 2 && d->taps.v_taps_c == 2;
  REG_UPDATE_6(DSCL_2TAP_CONTROL, SCL_H_2TAP_HARDCODE_COEF_EN, h_2tap, SCL_H_2TAP_SHARP_EN,
               h_2tap && d->sharpness.horz != 0, SCL_H_2TAP_SHARP_FACTOR, d->sharpness.horz,
               SCL_V_2TAP_HARDCODE_COEF_EN, v_2tap, SCL_V_2TAP_SHARP_EN, v_2tap && d->sharpness.vert != 0,
               SCL_V_2TAP_SHARP_FACTOR, d->sharpness.vert);
  if (h_2tap && v_2tap) return;

  const u16* filter_h = get_filter_coeffs_64p(d->taps.h_taps, d->ratios.horz);
  const u16* filter_v = get_filter_coeffs_64p(d->taps.v_taps, d->ratios.vert);
  const u16* filter_h_c = nullptr;
  const u16* filter_v_c = nullptr;
  if (chroma_coef_mode) {
    filter_h_c = get_filter_coeffs_64p(d->taps.h_taps_c, d->ratios.horz_c);
    filter_v_c = get_filter_coeffs_64p(d->taps.v_taps_c, d->ratios.vert_c);
  }
  // Tables are compared by address, not by content. A missing table never counts as a change, but
  // one new table is enough to reload all that exist.
  const bool changed = (filter_h && filter_h != dpp->filter_h) || (filter_v && filter_v != dpp->filter_v) ||
                       (filter_h_c && filter_h_c != dpp->filter_h_c) || (filter_v_c && filter_v_c != dpp->filter_v_c);
  if (!changed) return;

  // Read after the caller has set DSCL_MODE, so the write at the end carries the new mode back
  // unchanged.
  const u32 scl_mode = REG_READ(SCL_MODE);
  // A direction without a table keeps what its RAM holds.
  if (!h_2tap) {
    if (filter_h) set_scaler_filter(dpp, d->taps.h_taps, SCL_COEF_LUMA_HORZ_FILTER, filter_h);
    if (filter_h_c) set_scaler_filter(dpp, d->taps.h_taps_c, SCL_COEF_CHROMA_HORZ_FILTER, filter_h_c);
  }
  if (!v_2tap) {
    if (filter_v) set_scaler_filter(dpp, d->taps.v_taps, SCL_COEF_LUMA_VERT_FILTER, filter_v);
    if (filter_v_c) set_scaler_filter(dpp, d->taps.v_taps_c, SCL_COEF_CHROMA_VERT_FILTER, filter_v_c);
  }
  // Null pointers are stored too, so chroma tables count as new again when a 4:2:0 picture follows
  // one without chroma filters.
  dpp->filter_h = filter_h;
  dpp->filter_v = filter_v;
  dpp->filter_h_c = filter_h_c;
  dpp->filter_v_c = filter_v_c;

  // The switch to the other coefficient RAM comes last, once the tables are loaded; flipping
  // earlier would select coefficients that are still being written.
  const u32 current = (scl_mode & FN(SCL_COEF_RAM_SELECT_CURRENT).mask) >> FN(SCL_COEF_RAM_SELECT_CURRENT).shift;
  generic_reg_set_ex(CTX, REG(SCL_MODE), scl_mode, 2, PIX_F(SCL_COEF_RAM_SELECT), current ? 0u : 1u,
                     PIX_F(SCL_CHROMA_COEF_MODE), chroma_coef_mode ? 1u : 0u);
}

// A register address of 0 skips that half. The 19 fraction bits are shifted up by 5, so a ratio of
// 1.0 is written as 0x1000000 and an init of 1.5 as fraction 0x800000 with integer 1.
void set_ratio_and_init(dcn10_dpp* dpp, u32 ratio_reg, fixed31_32 ratio, u32 init_reg, fixed31_32 init) {
  if (ratio_reg) generic_reg_set_ex(CTX, ratio_reg, 0, 1, PIX_F(SCL_FILTER_SCALE_RATIO), dc_fixpt_u3d19(ratio) << 5);
  if (init_reg)
    generic_reg_set_ex(CTX, init_reg, 0, 2, PIX_F(SCL_FILTER_INIT_FRAC), dc_fixpt_u0d19(init) << 5,
                       PIX_F(SCL_FILTER_INIT_INT), static_cast<u32>(dc_fixpt_floor(init)));
}

void set_manual_ratio_init(dcn10_dpp* dpp, const scaler_data* d) {
  set_ratio_and_init(dpp, REG(SCL_HORZ_FILTER_SCALE_RATIO), d->ratios.horz, REG(SCL_HORZ_FILTER_INIT), d->inits.h);
  set_ratio_and_init(dpp, REG(SCL_HORZ_FILTER_SCALE_RATIO_C), d->ratios.horz_c, REG(SCL_HORZ_FILTER_INIT_C),
                     d->inits.h_c);
  set_ratio_and_init(dpp, REG(SCL_VERT_FILTER_SCALE_RATIO), d->ratios.vert, REG(SCL_VERT_FILTER_INIT), d->inits.v);
  // The bottom start lies one source step past the top one: init 1.5 with ratio 2 gives 3.5. The
  // ratio register was already written above, hence the 0.
  set_ratio_and_init(dpp, 0, d->ratios.vert, REG(SCL_VERT_FILTER_INIT_BOT), dc_fixpt_add(d->inits.v, d->ratios.vert));
  set_ratio_and_init(dpp, REG(SCL_VERT_FILTER_SCALE_RATIO_C), d->ratios.vert_c, REG(SCL_VERT_FILTER_INIT_C),
                     d->inits.v_c);
  set_ratio_and_init(dpp, 0, d->ratios.vert_c, REG(SCL_VERT_FILTER_INIT_BOT_C),
                     dc_fixpt_add(d->inits.v_c, d->ratios.vert_c));
}

}  // namespace

// Counts memory lines per picture line, rounded up, with luma and chroma packed by bit depth and
// alpha at 6 pixels per line. 1920 pixels at 30 bpp need 267 lines for luma and 320 for alpha.
void dpp1_dscl_calc_lb_num_partitions(const scaler_data* d, lb_memory_config cfg, int* num_part_y, int* num_part_c) {
  int line_y = 0, line_c = 0;
  lb_line_sizes(d, &line_y, &line_c);
  int bits = 0;
  switch (d->lb_params.depth) {
    case LB_PIXEL_DEPTH_30BPP: bits = 10; break;
    case LB_PIXEL_DEPTH_24BPP: bits = 8; break;
    case LB_PIXEL_DEPTH_18BPP: bits = 6; break;
    case LB_PIXEL_DEPTH_36BPP: bits = 12; break;
    // If execution goes on past the break, bits stays 0, both line counts come out as 0, and
    // lb_partitions raises them to 1.
    default:
      PIX_BREAK();
      break;
  }
  const int lines_y = (line_y * bits + 71) / 72;
  const int lines_c = (line_c * bits + 71) / 72;
  const int lines_a = (line_y + 5) / 6;
  int mem_y = 2752, mem_c = 2752, mem_a = 2752;
  switch (cfg) {
    case LB_MEMORY_CONFIG_1: mem_y = 816; mem_c = 816; mem_a = 984; break;
    case LB_MEMORY_CONFIG_2: mem_y = 1088; mem_c = 1088; mem_a = 1312; break;
    // This layout gives luma 4448 lines and chroma 1904, which suits 4:2:0, where chroma lines are
    // shorter; find_lb_memory_config offers it to no other format.
    case LB_MEMORY_CONFIG_3: mem_y = 816 + 1088 + 848 + 848 + 848; mem_c = 816 + 1088; mem_a = 984 + 1312 + 456; break;
    default: break;
  }
  lb_partitions(d, mem_y, mem_c, mem_a, lines_y, lines_c, lines_a, num_part_y, num_part_c);
}

// The DCN 2.0 calculator: 6 pixels per memory line for every plane.
void dpp2_dscl_calc_lb_num_partitions(const scaler_data* d, lb_memory_config cfg, int* num_part_y, int* num_part_c) {
  int line_y = 0, line_c = 0;
  lb_line_sizes(d, &line_y, &line_c);
  // Bit depth plays no part here: 1920 pixels take 320 lines at any depth, which leaves 3
  // partitions in configuration 1 and 8 in configuration 0.
  const int lines_y = (line_y + 5) / 6;
  const int lines_c = (line_c + 5) / 6;
  const int lines_a = (line_y + 5) / 6;
  int mem_y = 2744, mem_c = 2744, mem_a = 2744;
  switch (cfg) {
    case LB_MEMORY_CONFIG_1: mem_y = 970; mem_c = 970; mem_a = 970; break;
    case LB_MEMORY_CONFIG_2: mem_y = 1290; mem_c = 1290; mem_a = 1290; break;
    case LB_MEMORY_CONFIG_3: mem_y = 970 + 1290 + 3 * 484; mem_c = 970 + 1290; mem_a = 2744; break;
    default: break;
  }
  lb_partitions(d, mem_y, mem_c, mem_a, lines_y, lines_c, lines_a, num_part_y, num_part_c);
}

// Works on d in place: it settles the tap counts and may lower ratios, so the caller must pass
// this same data on to the programming step. On false the taps are left as they were.
bool dpp1_get_optimal_number_of_taps(dpp* dpp_base, scaler_data* d, const scaling_taps* in_taps) {
  if (d->format == PIXEL_FORMAT_FP16 && dpp_base->caps->dscl_data_proc_format == DSCL_DATA_PRCESSING_FIXED_FORMAT &&
      !is_one(d->ratios.horz) && !is_one(d->ratios.vert))
    return false;
  const u32 max_src = dcn_pixel_max_downscale_src_width(dpp_base->ctx);
  // The width limit applies only when the source is wider than the active area, and a limit of 0
  // turns it off.
  if (d->viewport.width > d->h_active && max_src != 0 && static_cast<u32>(d->viewport.width) > max_src) return false;

  // 4.0 itself cannot be programmed: one step below it.
  const fixed31_32 four = dc_fixpt_from_int(4);
  fixed31_32* const ratios[] = {&d->ratios.horz, &d->ratios.vert, &d->ratios.horz_c, &d->ratios.vert_c};
  for (fixed31_32* r : ratios)
    if (r->value == four.value) r->value -= 1;

  // Zero asks for the default, 4 taps for luma and 2 for chroma. Horizontal chroma accepts 1 or an
  // even count, so 5 becomes 4.
  d->taps.h_taps = in_taps->h_taps ? in_taps->h_taps : 4;
  d->taps.v_taps = in_taps->v_taps ? in_taps->v_taps : 4;
  d->taps.v_taps_c = in_taps->v_taps_c ? in_taps->v_taps_c : 2;
  if (in_taps->h_taps_c == 0)
    d->taps.h_taps_c = 2;
  else if ((in_taps->h_taps_c % 2) != 0 && in_taps->h_taps_c != 1)
    d->taps.h_taps_c = in_taps->h_taps_c - 1;
  else
    d->taps.h_taps_c = in_taps->h_taps_c;

  if (!dcn_pixel_always_scale(dpp_base->ctx)) {
    constexpr u32 kOne2d19 = 1u << 19;
    // The comparison drops everything below 19 fraction bits, so a ratio a hair above 1 also gets
    // a single tap, though get_dscl_mode, which compares exactly, still sees scaling.
    if (dc_fixpt_u2d19(d->ratios.horz) == kOne2d19) d->taps.h_taps = 1;
    if (dc_fixpt_u2d19(d->ratios.vert) == kOne2d19) d->taps.v_taps = 1;
    if (dc_fixpt_u2d19(d->ratios.horz_c) == kOne2d19) d->taps.h_taps_c = 1;
    if (dc_fixpt_u2d19(d->ratios.vert_c) == kOne2d19) d->taps.v_taps_c = 1;
  }
  return true;
}

void dpp1_dscl_set_scaler_manual_scale(dpp* dpp_base, const scaler_data* d) {
  dcn10_dpp* dpp = TO_DCN10_DPP(dpp_base);
  const dscl_mode_sel mode = get_dscl_mode(dpp_base, d, dcn_pixel_always_scale(CTX));
  // Compares every byte with the last programmed data and leaves before touching a register. If
  // the hardware loses its state, the stored copy must be changed too, or the same data will not
  // be written again.
  if (memcmp(&dpp->scl_data, d, sizeof(*d)) == 0) return;
  dpp->scl_data = *d;

  const bool low_power = dcn_pixel_scl_memory_low_power(CTX) && REG(DSCL_MEM_PWR_CTRL) && REG(DSCL_MEM_PWR_STATUS);
  // The memory has to be awake before set_scl_filter loads coefficients, so its forced power state
  // is lifted and the change awaited first.
  if (low_power && mode != DSCL_MODE_DSCL_BYPASS) {
    REG_UPDATE(DSCL_MEM_PWR_CTRL, LUT_MEM_PWR_FORCE, 0);
    REG_WAIT(DSCL_MEM_PWR_STATUS, LUT_MEM_PWR_STATE, 0, 1, 5);
  }

  REG_SET_3(DSCL_AUTOCAL, 0, AUTOCAL_MODE, 0, AUTOCAL_NUM_PIPE, 0, AUTOCAL_PIPE_ID, 0);

  int height = d->recout.height;
  // Leaves room below the picture that grows with the pipe number: pipe 0 gives up 2 lines, pipe 3
  // gives up 8.
  if (dcn_pixel_visual_confirm(CTX)) height -= 2 * (dpp_base->inst + 1);
  REG_SET_2(RECOUT_START, 0, RECOUT_START_X, d->recout.x, RECOUT_START_Y, d->recout.y);
  REG_SET_2(RECOUT_SIZE, 0, RECOUT_WIDTH, d->recout.width, RECOUT_HEIGHT, height);
  REG_SET_2(MPC_SIZE, 0, MPC_WIDTH, d->h_active, MPC_HEIGHT, d->v_active);
  REG_UPDATE(SCL_MODE, DSCL_MODE, mode);

  if (mode == DSCL_MODE_DSCL_BYPASS) {
    // Powered down only after the bypass mode is written, when the scaler no longer needs its
    // coefficients.
    if (low_power) REG_UPDATE(DSCL_MEM_PWR_CTRL, LUT_MEM_PWR_FORCE, 3);
    return;
  }

  set_lb(dpp, &d->lb_params, find_lb_memory_config(dpp, d));
  // An unscaled picture still needs the line buffer set up, but ratios, taps and filters keep
  // their old register values.
  if (mode == DSCL_MODE_SCALING_444_BYPASS) return;

  if (REG(SCL_BLACK_OFFSET)) {
    if (is_420(d->format))
      REG_SET_2(SCL_BLACK_OFFSET, 0, SCL_BLACK_OFFSET_RGB_Y, 0, SCL_BLACK_OFFSET_CBCR, 0x8000);
    else
      REG_SET_2(SCL_BLACK_OFFSET, 0, SCL_BLACK_OFFSET_RGB_Y, 0, SCL_BLACK_OFFSET_CBCR, 0);
  }
  set_manual_ratio_init(dpp, d);
  // The fields hold the count minus one, so 1 tap is written as 0. A count of 0 would wrap around.
  REG_SET_4(SCL_TAP_CONTROL, 0, SCL_V_NUM_TAPS, d->taps.v_taps - 1, SCL_H_NUM_TAPS, d->taps.h_taps - 1,
            SCL_V_NUM_TAPS_C, d->taps.v_taps_c - 1, SCL_H_NUM_TAPS_C, d->taps.h_taps_c - 1);
  set_scl_filter(dpp, d, is_420(d->format));
}

}  // namespace orv
