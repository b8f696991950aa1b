// The transform and output pixel processor of the DCE 11.0 underlay pipe.
// The transform scales the luma and chroma planes separately (64-phase
// filters, one coefficient set per plane and direction), holds the line
// buffer, the input and output colour converters, denormalisation and the
// regamma curve.  The OPP takes the DCE formatter operations.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_pixel_reg.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_scl_filters.h"
#include "drivers/gpu/drm/dov/display/dc/dce110/dce110_underlay.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_pixel_options.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_underlay.h"
#include "include/drm/drm_print.h"
#include "include/kernel/timer.h"

namespace orv {

namespace ul = regs::dce11_underlay;

namespace {

// Scales, converts and gamma-corrects the underlay plane by writing its transform registers, and
// sets up an OPP that reuses the shared formatter operations. The scaler path turns one
// scaler_data into overscan, tap, ratio, filter and viewport writes, and remembers the last filter
// tables so that unchanged coefficients are not uploaded again. The colour path loads a matrix
// into the coefficient set not in use and then switches to it; input conversion, output mode and
// denormalisation follow in that order. The regamma path wakes its memory, streams the curve and
// then lets the memory power down. Both constructors only fill in objects and write no register.
u32 put(u32 v, ul::field f, u32 value) { return (v & ~f.mask) | ((value << f.shift) & f.mask); }
u32 get(u32 v, ul::field f) { return (v & f.mask) >> f.shift; }

u32 rd(transform* xfm, u32 reg, const char* who) { return dm_read_reg(xfm->ctx, reg, who); }
void wr(transform* xfm, u32 reg, u32 v, const char* who) { dm_write_reg(xfm->ctx, reg, v, who); }
// The callback gets the whole register value and must return the whole new one. The read and the
// write are separate accesses, so nothing else may change the register between them.
template <typename Fn>
void modify(transform* xfm, u32 reg, const char* who, Fn&& fn) {
  wr(xfm, reg, fn(rd(xfm, reg, who)), who);
}

// Coefficient memory: 10 polls 1 us apart; LUT memories: 3 polls 2 us apart.
constexpr int kCoeffMemPolls = 10;
constexpr u32 kCoeffMemPollUs = 1;
constexpr int kLutMemPolls = 3;
constexpr u32 kLutMemPollUs = 2;

// 64-phase tables keep phases 0 to 32.
constexpr int kFilterPhases = SCL_FILTER_64P_ROWS;

// Twelve words form three rows of four. In the RGB pass-through entries 0x2000 sits at words 0, 5
// and 10, the diagonal, and the fourth word of each row is zero.
struct CscEntry {
  dc_color_space color_space;
  u16 words[12];
};

// The input converter's matrices (YCbCr to RGB and RGB pass-through),
// searched in order.
constexpr CscEntry kInputCsc[] = {
    {COLOR_SPACE_SRGB, {0x2000, 0, 0, 0, 0, 0x2000, 0, 0, 0, 0, 0x2000, 0}},
    {COLOR_SPACE_SRGB_LIMITED, {0x2000, 0, 0, 0, 0, 0x2000, 0, 0, 0, 0, 0x2000, 0}},
    {COLOR_SPACE_YCBCR601,
     {0x2CDD, 0x2000, 0, 0xE991, 0xE926, 0x2000, 0xF4FD, 0x10EF, 0, 0x2000, 0x38B4, 0xE3A6}},
    {COLOR_SPACE_YCBCR601_LIMITED,
     {0x3353, 0x2568, 0, 0xE400, 0xE5DC, 0x2568, 0xF367, 0x1108, 0, 0x2568, 0x40DE, 0xDD3A}},
    {COLOR_SPACE_YCBCR709,
     {0x3265, 0x2000, 0, 0xE6CE, 0xF105, 0x2000, 0xFA01, 0xA7D, 0, 0x2000, 0x3B61, 0xE24F}},
    {COLOR_SPACE_YCBCR709_LIMITED,
     {0x39A6, 0x2568, 0, 0xE0D6, 0xEEDD, 0x2568, 0xF925, 0x9A8, 0, 0x2568, 0x43EE, 0xDBB2}},
};

// The first match wins. A null result means that the table has no matrix for the space, and the
// caller has to handle it.
const u16* find_csc(const CscEntry* table, size_t n, dc_color_space space) {
  for (size_t i = 0; i < n; ++i)
    if (table[i].color_space == space) return table[i].words;
  return nullptr;
}

// Six registers from `first`, two words each (the first in the low half).
void write_coefficients(transform* xfm, u32 first, const u16* words, const char* who) {
  // Step i takes words 2i and 2i + 1, so register 2 of the set holds words 4 and 5. The array must
  // therefore hold two words for each register of the set.
  for (int i = 0; i < ul::CSC_REGS_PER_SET; ++i)
    wr(xfm, first + u32(i), put(put(0, ul::CSC_COEF_LOW, words[2 * i]), ul::CSC_COEF_HIGH, words[2 * i + 1]), who);
}

// Even by subtracting the signed remainder (toward zero).
int even(int v) { return v - v % 2; }

}  // namespace

// --- scaler ----------------------------------------------------------------------------------------

static void dce110_xfmv_power_up_line_buffer(transform* xfm) {
  // The size comes from the object, where dce110_transform_v_construct put it; the configuration
  // field is set to 0.
  const int size = TO_DCE110_TRANSFORM_V(xfm)->xfm.lb_memory_size;
  modify(xfm, ul::mmLBV_MEMORY_CTRL, __func__,
         [&](u32 v) { return put(put(v, ul::LBV_MEMORY_CONFIG, 0), ul::LBV_MEMORY_SIZE, u32(size)); });
}

static void program_overscan(transform* xfm, const scaler_data* data) {
  // The border on the far side is what the active area leaves after the output rectangle. With
  // 1920 active pixels, x at 100 and a width of 1280, the left border is 100 and the right one
  // 540. The x and y go into the registers as they are and must not be negative.
  int right = data->h_active - data->recout.x - data->recout.width;
  int bottom = data->v_active - data->recout.y - data->recout.height;
  // Visual confirm widens the right and bottom borders by 2, and this happens before the test for
  // negative values, so a shortfall of up to 2 is absorbed here.
  if (dcn_pixel_visual_confirm(xfm->ctx)) {
    right += 2;
    bottom += 2;
  }
  // A negative border, from a rectangle that reaches past the active area, would turn into a large
  // unsigned value and fill the field with wrong bits; it is reported and replaced by 0.
  if (right < 0) {
    DCE_BREAK();
    right = 0;
  }
  if (bottom < 0) {
    DCE_BREAK();
    bottom = 0;
  }
  wr(xfm, ul::mmSCLV_EXT_OVERSCAN_LEFT_RIGHT,
     put(put(0, ul::SCLV_EXT_OVERSCAN_LEFT_TOP, u32(data->recout.x)), ul::SCLV_EXT_OVERSCAN_RIGHT_BOTTOM, u32(right)),
     __func__);
  wr(xfm, ul::mmSCLV_EXT_OVERSCAN_TOP_BOTTOM,
     put(put(0, ul::SCLV_EXT_OVERSCAN_LEFT_TOP, u32(data->recout.y)), ul::SCLV_EXT_OVERSCAN_RIGHT_BOTTOM,
         u32(bottom)),
     __func__);
}

// Tap counts, scaler mode and control; true when either plane scales.
static bool setup_scaling_configuration(transform* xfm, const scaler_data* data) {
  const char* who = __func__;
  const scaling_taps& t = data->taps;
  // The fields hold the tap count minus one, so 4 taps are written as 3, and the counts must be at
  // least 1.
  u32 taps = 0;
  taps = put(taps, ul::SCLV_V_NUM_OF_TAPS, t.v_taps - 1);
  taps = put(taps, ul::SCLV_H_NUM_OF_TAPS, t.h_taps - 1);
  taps = put(taps, ul::SCLV_V_NUM_OF_TAPS_C, t.v_taps_c - 1);
  taps = put(taps, ul::SCLV_H_NUM_OF_TAPS_C, t.h_taps_c - 1);
  wr(xfm, ul::mmSCLV_TAP_CONTROL, taps, who);
  // One tap in each direction adds up to 2 and means no filtering. A sum of 3 or more means that
  // at least one direction filters. The sum is made in 64 bits so that it cannot wrap.
  const bool luma = u64(t.v_taps) + t.h_taps >= 3;
  const bool chroma = u64(t.v_taps_c) + t.h_taps_c >= 3;
  u32 mode = 0;
  if (luma) mode |= ul::SCLV_MODE_LUMA;
  // In 4:2:0 the chroma plane has its own size and taps, so it is scaled only when its own taps
  // ask for it. In the other formats a scaled luma brings the chroma bit with it.
  if (chroma)
    mode |= ul::SCLV_MODE_CHROMA;
  else if (luma && data->format != PIXEL_FORMAT_420BPP8)
    mode |= ul::SCLV_MODE_CHROMA;  // the chroma follows the luma
  wr(xfm, ul::mmSCLV_MODE, mode, who);
  wr(xfm, ul::mmSCLV_CONTROL, ul::SCLV_CONTROL_ENABLE, who);
  // dce110_xfmv_set_scaler uses this result to decide whether ratios and filters need programming.
  return luma || chroma;
}

static void program_scl_ratios_inits(transform* xfm, const scaler_data* data) {
  const char* who = __func__;
  // The conversion gives 19 fractional bits and the shift raises that to 24. A ratio of 1.5
  // becomes 0xC0000 and then 0x1800000. The mask drops whatever lies above the register's range.
  const auto ratio = [](fixed31_32 r) { return (dc_fixpt_u2d19(r) << 5) & ul::SCLV_RATIO_MASK; };
  wr(xfm, ul::mmSCLV_HORZ_FILTER_SCALE_RATIO, ratio(data->ratios.horz), who);
  wr(xfm, ul::mmSCLV_VERT_FILTER_SCALE_RATIO, ratio(data->ratios.vert), who);
  wr(xfm, ul::mmSCLV_HORZ_FILTER_SCALE_RATIO_C, ratio(data->ratios.horz_c), who);
  wr(xfm, ul::mmSCLV_VERT_FILTER_SCALE_RATIO_C, ratio(data->ratios.vert_c), who);
  // The four initial phases get the same constant, whatever the ratios or tap counts.
  wr(xfm, ul::mmSCLV_HORZ_FILTER_INIT, ul::SCLV_INIT_ONE, who);
  wr(xfm, ul::mmSCLV_VERT_FILTER_INIT, ul::SCLV_INIT_ONE, who);
  wr(xfm, ul::mmSCLV_HORZ_FILTER_INIT_C, ul::SCLV_INIT_ONE, who);
  wr(xfm, ul::mmSCLV_VERT_FILTER_INIT_C, ul::SCLV_INIT_ONE, who);
}

static void program_multi_taps_filter(transform* xfm, int taps, const u16* coeffs, u32 filter_type) {
  // Without a table or taps, both the coefficient memory and its power setting stay as they are.
  if (!coeffs || taps <= 0) return;
  const char* who = __func__;
  // The old power setting is kept so that the last write can restore it exactly.
  const u32 power = rd(xfm, ul::mmDCFEV_MEM_PWR_CTRL, who);
  wr(xfm, ul::mmDCFEV_MEM_PWR_CTRL, put(power, ul::DCFEV_SCL_COEFF_MEM_PWR_DIS, 1), who);
  // The memory wakes within a few microseconds; the upload goes on either way.
  for (int i = 0; i < kCoeffMemPolls; ++i) {
    // State 0 means awake. After ten polls, about 10 us, the loop gives up.
    if (get(rd(xfm, ul::mmDCFEV_MEM_PWR_STATUS, who), ul::DCFEV_SCL_COEFF_MEM_PWR_STATE) == 0) break;
    udelay(kCoeffMemPollUs);
  }
  // Taps are uploaded in pairs, rounded up: 4 taps take 2 pairs, 5 take 3.
  const int pairs = (taps + 1) / 2;
  // The index runs on across phases, so the table must be packed with exactly one word per tap and
  // no padding. With 4 taps and 33 phases it reads 132 words.
  int index = 0;
  for (int phase = 0; phase < kFilterPhases; ++phase) {
    for (int pair = 0; pair < pairs; ++pair) {
      u32 select = put(0, ul::SCLV_C_RAM_FILTER_TYPE, filter_type);
      select = put(select, ul::SCLV_C_RAM_PHASE, u32(phase));
      select = put(select, ul::SCLV_C_RAM_TAP_PAIR_IDX, u32(pair));
      // The select write names the filter, phase and pair that the following data write fills, so
      // it has to come first.
      wr(xfm, ul::mmSCLV_COEF_RAM_SELECT, select, who);
      u32 data = put(0, ul::SCLV_C_RAM_EVEN_TAP_COEF, coeffs[index++]);
      data = put(data, ul::SCLV_C_RAM_EVEN_TAP_COEF_EN, 1);
      // The last pair of an odd count has only an even tap. With 5 taps, pair 2 takes the fifth
      // word of the row and leaves the odd half zero with its enable bit clear; reading another
      // word would take the first one of the next phase.
      if (!(taps % 2 == 1 && pair == pairs - 1)) {
        data = put(data, ul::SCLV_C_RAM_ODD_TAP_COEF, coeffs[index++]);
        data = put(data, ul::SCLV_C_RAM_ODD_TAP_COEF_EN, 1);
      }
      wr(xfm, ul::mmSCLV_COEF_RAM_TAP_DATA, data, who);
    }
  }
  // This must follow the last data write, as the memory may power down again once the saved
  // setting is back.
  wr(xfm, ul::mmDCFEV_MEM_PWR_CTRL, power, who);
}

// Picks the four tables; uploads them when one changed.  True when
// coefficients were written.
static bool program_filters(transform* xfm, const scaler_data* data) {
  // Tables are compared by address, so a table must not change its contents while its pointer is
  // remembered. If one of the four differs, all four are sent, which keeps the check simple and
  // the memory consistent.
  dce110_transform_v* v = TO_DCE110_TRANSFORM_V(xfm);
  const scaling_taps& t = data->taps;
  const u16* fv = get_filter_coeffs_64p(int(t.v_taps), data->ratios.vert);
  const u16* fh = get_filter_coeffs_64p(int(t.h_taps), data->ratios.horz);
  const u16* fv_c = get_filter_coeffs_64p(int(t.v_taps_c), data->ratios.vert_c);
  const u16* fh_c = get_filter_coeffs_64p(int(t.h_taps_c), data->ratios.horz_c);
  if (fv == v->xfm.filter_v && fh == v->xfm.filter_h && fv_c == v->filter_v_c && fh_c == v->filter_h_c)
    return false;
  program_multi_taps_filter(xfm, int(t.v_taps), fv, ul::SCLV_FILTER_LUMA_VERTICAL);
  program_multi_taps_filter(xfm, int(t.v_taps_c), fv_c, ul::SCLV_FILTER_CHROMA_VERTICAL);
  program_multi_taps_filter(xfm, int(t.h_taps), fh, ul::SCLV_FILTER_LUMA_HORIZONTAL);
  program_multi_taps_filter(xfm, int(t.h_taps_c), fh_c, ul::SCLV_FILTER_CHROMA_HORIZONTAL);
  // The pointers are stored only after the upload, and they describe what the coefficient memory
  // holds. dce110_xfmv_reset clears them.
  v->xfm.filter_v = fv;
  v->xfm.filter_h = fh;
  v->filter_v_c = fv_c;
  v->filter_h_c = fh_c;
  return true;
}

static void program_viewport(transform* xfm, const rect& luma, const rect& chroma) {
  const char* who = __func__;
  const auto start = [](const rect& r) {
    return put(put(0, ul::SCLV_VIEWPORT_X_START, u32(r.x)), ul::SCLV_VIEWPORT_Y_START, u32(r.y));
  };
  const auto size = [](const rect& r) {
    return put(put(0, ul::SCLV_VIEWPORT_WIDTH, u32(r.width)), ul::SCLV_VIEWPORT_HEIGHT, u32(r.height));
  };
  // A plane with no width or height keeps its previous viewport, and luma and chroma are judged
  // separately.
  if (luma.width != 0 && luma.height != 0) {
    wr(xfm, ul::mmSCLV_VIEWPORT_START, start(luma), who);
    wr(xfm, ul::mmSCLV_VIEWPORT_SIZE, size(luma), who);
  }
  if (chroma.width != 0 && chroma.height != 0) {
    wr(xfm, ul::mmSCLV_VIEWPORT_START_C, start(chroma), who);
    wr(xfm, ul::mmSCLV_VIEWPORT_SIZE_C, size(chroma), who);
  }
}

// Order matters at the end: ratios, filters and viewports are written before the coefficient
// update is marked complete. A null argument changes nothing.
static void dce110_xfmv_set_scaler(transform* xfm, const scaler_data* data) {
  if (!data) return;
  dce110_xfmv_power_up_line_buffer(xfm);

  // Odd positions and sizes are rounded toward zero: x 101 becomes 100, a width of 1919 becomes
  // 1918 and an x of -3 becomes -2. Even values let the chroma halves below come out exact.
  rect luma = {even(data->viewport.x), even(data->viewport.y), even(data->viewport.width),
               even(data->viewport.height)};
  rect chroma = luma;
  if (data->format == PIXEL_FORMAT_420BPP8) {
    luma.width += luma.width % 2;
    luma.height += luma.height % 2;
    // Chroma has half the resolution in both directions. A luma start of 100 and width of 1918
    // give a chroma start of 50 and width of 959.
    chroma = {luma.x / 2, luma.y / 2, luma.width / 2, luma.height / 2};
  }

  program_overscan(xfm, data);
  bool coefficients_changed = false;
  // When neither plane scales, ratios and filters keep their old values, and the remembered tables
  // still match the coefficient memory for the next scaled frame.
  if (setup_scaling_configuration(xfm, data)) {
    program_scl_ratios_inits(xfm, data);
    coefficients_changed = program_filters(xfm, data);
  }
  program_viewport(xfm, luma, chroma);
  // The flag is raised only after a new upload; an unchanged filter set needs no such signal.
  if (coefficients_changed)
    modify(xfm, ul::mmSCLV_UPDATE, "set_coeff_update_complete",
           [](u32 v) { return put(v, ul::SCLV_COEF_UPDATE_COMPLETE, 1); });
}

// Forgets which filters are loaded without touching the hardware. The next scaled setup then finds
// a table that differs from null and uploads all four, which is needed once the coefficient memory
// may have lost its contents.
static void dce110_xfmv_reset(transform* xfm) {
  dce110_transform_v* v = TO_DCE110_TRANSFORM_V(xfm);
  v->xfm.filter_v = nullptr;
  v->xfm.filter_h = nullptr;
  v->filter_v_c = nullptr;
  v->filter_h_c = nullptr;
}

static void dce110_xfmv_set_pixel_storage_depth(transform* xfm, lb_pixel_depth depth,
                                                const bit_depth_reduction_params* bit_depth_params) {
  (void)bit_depth_params;
  // Starts at 0, the code that is written when the depth matches no case.
  u32 code = 0;
  switch (depth) {
    case LB_PIXEL_DEPTH_18BPP: code = ul::LBV_DEPTH_18BPP; break;
    case LB_PIXEL_DEPTH_24BPP: code = ul::LBV_DEPTH_24BPP; break;
    case LB_PIXEL_DEPTH_30BPP: code = ul::LBV_DEPTH_30BPP; break;
    case LB_PIXEL_DEPTH_36BPP: code = ul::LBV_DEPTH_36BPP; break;
    default: DCE_BREAK(); break;
  }
  wr(xfm, ul::mmLBV_DATA_FORMAT, code, __func__);
  // Depth values double as bits of the capability mask. The check comes after the write, so an
  // unsupported depth is programmed and only warned about.
  if (!(u32(depth) & u32(TO_DCE110_TRANSFORM_V(xfm)->xfm.lb_pixel_depth_supported)))
    DRM_WARN("%s: Capability not supported", __func__);
}

// Does nothing: a remap request is accepted and ignored.
static void dce110_xfmv_set_gamut_remap(transform* xfm, const xfm_grph_csc_adjustment* adjust) {
  (void)xfm, (void)adjust;
}

// --- colour converters -----------------------------------------------------------------------------

// Loads the idle output coefficient set and selects it.
static void program_color_matrix_v(transform* xfm, const u16* words) {
  // The set in use is not overwritten, so pixels are not converted with a half-written matrix.
  // With set A selected, the words go to B and the mode then moves to B. With B or a fixed mode
  // selected, A is loaded and chosen. The mode write has to come last.
  const char* who = __func__;
  const u32 control = rd(xfm, ul::mmCOL_MAN_OUTPUT_CSC_CONTROL, who);
  if (get(control, ul::OUTPUT_CSC_MODE) == ul::OUTPUT_CSC_MODE_SET_A) {
    write_coefficients(xfm, ul::mmOUTPUT_CSC_C11_C12_B, words, who);
    wr(xfm, ul::mmCOL_MAN_OUTPUT_CSC_CONTROL, put(control, ul::OUTPUT_CSC_MODE, ul::OUTPUT_CSC_MODE_SET_B), who);
  } else {
    write_coefficients(xfm, ul::mmOUTPUT_CSC_C11_C12_A, words, who);
    wr(xfm, ul::mmCOL_MAN_OUTPUT_CSC_CONTROL, put(control, ul::OUTPUT_CSC_MODE, ul::OUTPUT_CSC_MODE_SET_A), who);
  }
}

static void program_input_csc(transform* xfm, dc_color_space input_color_space) {
  const char* who = __func__;
  const u16* words = find_csc(kInputCsc, sizeof(kInputCsc) / sizeof(kInputCsc[0]), input_color_space);
  // An input space missing from the table is reported, and the previous input matrix stays in
  // effect.
  if (!words) {
    DCE_BREAK();
    return;
  }
  // The same exchange of sets as on the output side, except that the control register is
  // overwritten with a constant instead of having one field replaced.
  const u32 control = rd(xfm, ul::mmCOL_MAN_INPUT_CSC_CONTROL, who);
  if (get(control, ul::INPUT_CSC_MODE) == ul::INPUT_CSC_MODE_A) {
    write_coefficients(xfm, ul::mmINPUT_CSC_C11_C12_B, words, who);
    wr(xfm, ul::mmCOL_MAN_INPUT_CSC_CONTROL, ul::INPUT_CSC_CONTROL_SET_B, who);
  } else {
    write_coefficients(xfm, ul::mmINPUT_CSC_C11_C12_A, words, who);
    wr(xfm, ul::mmCOL_MAN_INPUT_CSC_CONTROL, ul::INPUT_CSC_CONTROL_SET_A, who);
  }
}

static void configure_graphics_mode_v(transform* xfm, graphics_csc_adjust_type type, dc_color_space space,
                                      bool matrix_programmed) {
  const char* who = __func__;
  // The value is prepared with its mode field cleared; it reaches the hardware only in the write
  // at the end.
  const u32 control = put(rd(xfm, ul::mmCOL_MAN_OUTPUT_CSC_CONTROL, who), ul::OUTPUT_CSC_MODE, 0);
  u32 mode = 0;
  bool write = true;
  switch (type) {
    case GRAPHICS_CSC_ADJUST_TYPE_SW:
      // program_color_matrix_v has just pointed the mode at the new set, and a write here would
      // deselect it.
      if (matrix_programmed) return;  // the mode that selected the matrix stays
      switch (space) {
        case COLOR_SPACE_SRGB: mode = ul::OUTPUT_CSC_MODE_RGB; break;
        case COLOR_SPACE_YCBCR601_LIMITED: mode = ul::OUTPUT_CSC_MODE_YCBCR601; break;
        case COLOR_SPACE_YCBCR709:
        case COLOR_SPACE_YCBCR709_LIMITED: mode = ul::OUTPUT_CSC_MODE_YCBCR709; break;
        // A space without a fixed mode leaves the current one in place. Full-range YCbCr 601 falls
        // here, while the hardware type below maps it to the 601 mode.
        default: write = false; break;
      }
      break;
    // This type ignores matrix_programmed, so a known space replaces the mode even when a matrix
    // was loaded just before.
    case GRAPHICS_CSC_ADJUST_TYPE_HW:
      switch (space) {
        case COLOR_SPACE_SRGB: mode = ul::OUTPUT_CSC_MODE_RGB; break;
        case COLOR_SPACE_YCBCR601:
        case COLOR_SPACE_YCBCR601_LIMITED: mode = ul::OUTPUT_CSC_MODE_YCBCR601; break;
        case COLOR_SPACE_YCBCR709:
        case COLOR_SPACE_YCBCR709_LIMITED: mode = ul::OUTPUT_CSC_MODE_YCBCR709; break;
        default: write = false; break;
      }
      break;
    // Other adjustment types write mode 0.
    default: break;
  }
  if (write) wr(xfm, ul::mmCOL_MAN_OUTPUT_CSC_CONTROL, put(control, ul::OUTPUT_CSC_MODE, mode), who);
}

static void set_Denormalization(transform* xfm, dc_color_depth depth) {
  // Depths of 8, 10 and 12 bits select modes 1, 2 and 3, and another depth keeps the mode already
  // set. The 10-bit output bit is set in every case.
  modify(xfm, ul::mmDENORM_CLAMP_CONTROL, __func__, [&](u32 v) {
    switch (depth) {
      case COLOR_DEPTH_888: v = put(v, ul::DENORM_MODE, 1); break;
      case COLOR_DEPTH_101010: v = put(v, ul::DENORM_MODE, 2); break;
      case COLOR_DEPTH_121212: v = put(v, ul::DENORM_MODE, 3); break;
      default: break;
    }
    return put(v, ul::DENORM_10BIT_OUT, 1);
  });
}

// The matrix comes first because configure_graphics_mode_v has to know whether one was loaded. If
// hardware defaults are forced, or the output space has no matrix, the software type falls back to
// a fixed mode.
static void dce110_opp_v_set_csc_default(transform* xfm, const default_adjustment* adjust) {
  if (!adjust) return;
  bool programmed = false;
  if (!adjust->force_hw_default) {
    const u16* words = dce_transform_output_csc(adjust->out_color_space);
    if (words) {
      program_color_matrix_v(xfm, words);
      programmed = true;
    }
  }
  program_input_csc(xfm, adjust->in_color_space);
  configure_graphics_mode_v(xfm, adjust->csc_adjust_type, adjust->out_color_space, programmed);
  set_Denormalization(xfm, adjust->color_depth);
}

// Uses the same exchange of sets as the default path and leaves input conversion and
// denormalisation alone. A later call to dce110_opp_v_set_csc_default can replace the matrix.
static void dce110_opp_v_set_csc_adjustment(transform* xfm, const out_csc_color_matrix* tbl_entry) {
  if (tbl_entry) program_color_matrix_v(xfm, tbl_entry->regval);
}

// --- regamma ---------------------------------------------------------------------------------------

static void dce110_opp_power_on_regamma_lut_v(transform* xfm, bool power_on) {
  // The sense is inverted: a 1 in the two DIS fields disables powering down and so keeps the
  // memory on. The force bits are cleared in both directions, and there is no wait for the memory
  // to react.
  modify(xfm, ul::mmDCFEV_MEM_PWR_CTRL, __func__, [&](u32 v) {
    v = put(v, ul::DCFEV_LUT_MEM_PWR_FORCE, 0);
    v = put(v, ul::DCFEV_LUT_MEM_PWR_FORCE2, 0);
    v = put(v, ul::DCFEV_LUT_MEM_PWR_DIS, power_on ? 1 : 0);
    return put(v, ul::DCFEV_LUT_MEM_PWR_DIS2, power_on ? 1 : 0);
  });
}

static void regamma_config_regions_and_segments(transform* xfm, const pwl_params* params) {
  const char* who = __func__;
  // Only the red corner points are read, entry 0 for the start and entry 1 for the end, so one set
  // of limits serves the three channels.
  const curve_points& start = params->corner_points[0].red;
  const curve_points& end = params->corner_points[1].red;
  wr(xfm, ul::mmREGAMMA_CNTLA_START_CNTL, start.custom_float_x & ul::REGAMMA_START_MASK, who);
  wr(xfm, ul::mmREGAMMA_CNTLA_SLOPE_CNTL, start.custom_float_slope & ul::REGAMMA_START_MASK, who);
  wr(xfm, ul::mmREGAMMA_CNTLA_END_CNTL1, end.custom_float_x & ul::REGAMMA_END_MASK, who);
  wr(xfm, ul::mmREGAMMA_CNTLA_END_CNTL2,
     put(put(0, ul::REGAMMA_END_SLOPE, end.custom_float_slope), ul::REGAMMA_END_BASE, end.custom_float_y), who);
  // Each register describes two neighbouring regions: k = 3 combines curve points 6 and 7. The
  // array must hold twice as many entries as there are region registers.
  for (int k = 0; k < ul::REGAMMA_REGION_REGS; ++k) {
    const gamma_curve& e = params->arr_curve_points[2 * k];
    const gamma_curve& o = params->arr_curve_points[2 * k + 1];
    u32 v = put(0, ul::REGAMMA_REGION_EVEN_LUT_OFFSET, e.offset);
    v = put(v, ul::REGAMMA_REGION_EVEN_NUM_SEGMENTS, u32(e.segments_num));
    v = put(v, ul::REGAMMA_REGION_ODD_LUT_OFFSET, o.offset);
    v = put(v, ul::REGAMMA_REGION_ODD_NUM_SEGMENTS, u32(o.segments_num));
    wr(xfm, ul::mmREGAMMA_CNTLA_REGION_0_1 + u32(k), v, who);
  }
}

// Changes a single DIS bit, then polls for both of them to read back set. The second bit belongs
// to dce110_opp_power_on_regamma_lut_v. If it is clear, the loop runs through its three delays,
// about 6 us, and carries on.
static void power_on_lut(transform* xfm, bool on) {
  const char* who = __func__;
  modify(xfm, ul::mmDCFEV_MEM_PWR_CTRL, who, [&](u32 v) { return put(v, ul::DCFEV_LUT_MEM_PWR_DIS, on ? 1 : 0); });
  for (int i = 0; i < kLutMemPolls; ++i) {
    const u32 v = rd(xfm, ul::mmDCFEV_MEM_PWR_CTRL, who);
    if (get(v, ul::DCFEV_LUT_MEM_PWR_DIS) && get(v, ul::DCFEV_LUT_MEM_PWR_DIS2)) break;
    udelay(kLutMemPollUs);
  }
}

static void program_pwl(transform* xfm, const pwl_params* params) {
  const char* who = __func__;
  wr(xfm, ul::mmCOL_MAN_REGAMMA_LUT_WRITE_EN_MASK, ul::REGAMMA_LUT_WRITE_ALL, who);
  // The index is set once and the data port is then written repeatedly, so the order of the words
  // below decides where they land.
  wr(xfm, ul::mmCOL_MAN_REGAMMA_LUT_INDEX, 0, who);
  // Caps the upload at MAX_NUM_HW_POINTS if the parameters claim more.
  const u32 n = params->hw_points_num < u32(MAX_NUM_HW_POINTS) ? params->hw_points_num : u32(MAX_NUM_HW_POINTS);
  for (u32 i = 0; i < n; ++i) {
    const pwl_result_data& p = params->rgb_resulted[i];
    // Six words per point, the three values before the three deltas; 100 points make 600 writes.
    const u32 words[6] = {p.red_reg, p.green_reg, p.blue_reg, p.delta_red_reg, p.delta_green_reg, p.delta_blue_reg};
    for (u32 w : words) wr(xfm, ul::mmCOL_MAN_REGAMMA_LUT_DATA, w, who);
  }
}

// The memory must be kept on before the table is written and may be released only after the last
// word. A null argument keeps the present curve.
static void dce110_opp_program_regamma_pwl_v(transform* xfm, const pwl_params* params) {
  if (!params) return;
  regamma_config_regions_and_segments(xfm, params);
  modify(xfm, ul::mmCOL_MAN_INPUT_GAMMA_CONTROL1, "set_bypass_input_gamma",
         [](u32 v) { return put(v, ul::INPUT_GAMMA_MODE, 0); });
  power_on_lut(xfm, true);
  program_pwl(xfm, params);
  wr(xfm, ul::mmCOL_MAN_REGAMMA_CONTROL, 0, "configure_regamma_mode");
  power_on_lut(xfm, false);
}

// The requested mode is ignored; dce110_opp_program_regamma_pwl_v writes the regamma control
// itself.
static void dce110_opp_set_regamma_mode_v(transform* xfm, u32 mode) { (void)xfm, (void)mode; }

namespace {

constexpr transform_funcs dce110_xfmv_funcs = {
    .transform_reset = dce110_xfmv_reset,
    .transform_set_scaler = dce110_xfmv_set_scaler,
    .transform_set_pixel_storage_depth = dce110_xfmv_set_pixel_storage_depth,
    .transform_get_optimal_number_of_taps = dce_transform_get_optimal_number_of_taps,
    .transform_set_gamut_remap = dce110_xfmv_set_gamut_remap,
    .opp_set_csc_default = dce110_opp_v_set_csc_default,
    .opp_set_csc_adjustment = dce110_opp_v_set_csc_adjustment,
    .opp_power_on_regamma_lut = dce110_opp_power_on_regamma_lut_v,
    .opp_program_regamma_pwl = dce110_opp_program_regamma_pwl_v,
    .opp_set_regamma_mode = dce110_opp_set_regamma_mode_v,
};

// The underlay OPP has no formatter registers of its own: all-absent
// records make the shared formatter operations leave the hardware alone
// should they ever be called on it.
constexpr dce_opp_registers kNoOppRegs = {};
constexpr dce_opp_shift kNoOppShift = {};
constexpr dce_opp_mask kNoOppMask = {};

// These shared operations work on the register records held in the OPP object, so the records
// installed by dce110_opp_v_construct decide what they reach.
constexpr opp_funcs dce110_opp_v_funcs = {
    .opp_program_fmt = dce110_opp_program_fmt,
    .opp_set_dyn_expansion = dce110_opp_set_dyn_expansion,
    .opp_program_bit_depth_reduction = dce110_opp_program_bit_depth_reduction,
    .opp_destroy = dce110_opp_destroy,
};

}  // namespace

// The remembered filter pointers are not set here, so the object must start out zeroed or go
// through dce110_xfmv_reset before the first scaler setup compares them.
void dce110_transform_v_construct(dce110_transform_v* xfm, dc_context* ctx) {
  if (!xfm) return;
  xfm->xfm.base.funcs = &dce110_xfmv_funcs;
  xfm->xfm.base.ctx = ctx;
  // The mask lists the same four depths that dce110_xfmv_set_pixel_storage_depth can encode; the
  // two should be changed together.
  xfm->xfm.lb_pixel_depth_supported = LB_PIXEL_DEPTH_BIT_18BPP | LB_PIXEL_DEPTH_BIT_24BPP |
                                      LB_PIXEL_DEPTH_BIT_30BPP | LB_PIXEL_DEPTH_BIT_36BPP;
  xfm->xfm.lb_memory_size = DCE110_UNDERLAY_LB_MEMORY_SIZE;
  xfm->xfm.lb_bits_per_entry = DCE110_UNDERLAY_LB_BITS_PER_ENTRY;
  xfm->xfm.prescaler_on = true;
}

void dce110_opp_v_construct(dce110_opp* opp, dc_context* ctx) {
  if (!opp) return;
  opp->base.ctx = ctx;
  opp->base.funcs = &dce110_opp_v_funcs;
  // The records are static constants shared by the OPPs built here. They stay valid for the life
  // of the program, and the object does not own them.
  opp->regs = &kNoOppRegs;
  opp->opp_shift = &kNoOppShift;
  opp->opp_mask = &kNoOppMask;
}

}  // namespace orv
