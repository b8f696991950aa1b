// The pixel clock sources.  The PLLs are programmed through the video
// BIOS's set-pixel-clock command; this file chooses the dividers (DCE 11.0
// and older), reads and applies the board's spread-spectrum data, switches
// the deep-colour resync and programs the DP DTO of the DCN generations.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_clock_source.h"

#include "drivers/gpu/drm/dov/display/dc/bios/command_table.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Colour-depth codes of the BIOS's pixel-clock command.
constexpr u32 TRANSMITTER_COLOR_DEPTH_24 = 0;
constexpr u32 TRANSMITTER_COLOR_DEPTH_30 = 1;
constexpr u32 TRANSMITTER_COLOR_DEPTH_36 = 2;
constexpr u32 TRANSMITTER_COLOR_DEPTH_48 = 3;

constexpr u8 BP_PIXEL_CLOCK_USE_XTALIN_REF = 1u << 6;
constexpr u32 BP_SS_CENTRE_SPREAD = 1u << 0;
constexpr u32 BP_SS_EXTERNAL = 1u << 1;
constexpr u32 BP_SS_DELTA_SIGMA = 1u << 2;

constexpr u32 FPGA_DTO_MODULO = 7000000;
// The limit is compared with the raw percentage number as the BIOS table gives it, before its
// divider is applied.
constexpr u32 HDMI_SS_MAX_PERCENTAGE = 6;

// Each row holds the lowest and highest matching rate in kHz, the nominal rate, and the multiplier
// and divider that turn the nominal rate into the wanted one. In the first row 25200 * 1000 / 1001
// is about 25174.8 kHz, which lies between 25170 and 25180. The last three rows go the other way:
// 27000 * 1001 / 1000 is 27027 kHz. A request carries a rounded rate, so the row restores the
// exact ratio.
constexpr pixel_rate_range_table_entry video_optimized_pixel_rates[] = {
    {25170, 25180, 25200, 1000, 1001},       {59340, 59350, 59400, 1000, 1001},
    {74170, 74180, 74250, 1000, 1001},       {125870, 125880, 126000, 1000, 1001},
    {148350, 148360, 148500, 1000, 1001},    {167830, 167840, 168000, 1000, 1001},
    {222520, 222530, 222750, 1000, 1001},    {257140, 257150, 257400, 1000, 1001},
    {296700, 296710, 297000, 1000, 1001},    {342850, 342860, 343200, 1000, 1001},
    {395600, 395610, 396000, 1000, 1001},    {409090, 409100, 409500, 1000, 1001},
    {445050, 445060, 445500, 1000, 1001},    {467530, 467540, 468000, 1000, 1001},
    {519230, 519240, 519750, 1000, 1001},    {525970, 525980, 526500, 1000, 1001},
    {545450, 545460, 546000, 1000, 1001},    {593400, 593410, 594000, 1000, 1001},
    {623370, 623380, 624000, 1000, 1001},    {692300, 692310, 693000, 1000, 1001},
    {701290, 701300, 702000, 1000, 1001},    {791200, 791210, 792000, 1000, 1001},
    {890100, 890110, 891000, 1000, 1001},    {1186810, 1186820, 1188000, 1000, 1001},
    {27020, 27030, 27000, 1001, 1000},       {54050, 54060, 54000, 1001, 1000},
    {108100, 108110, 108000, 1001, 1000},
};
static_assert(sizeof(video_optimized_pixel_rates) / sizeof(video_optimized_pixel_rates[0]) == 27);

bool is_dp_like(signal_type s) { return dc_is_dp_signal(s); }

// Unpacks an object id packed into a word: the low 8 bits, then two fields of 4 bits. 0x2114 gives
// 0x14, 1 and 2; bits 16 and up are ignored.
graphics_object_id object_id_from_word(u32 w) {
  return dal_graphics_object_id_init(w & 0xFF, (w >> 8) & 0xF, (w >> 12) & 0xF);
}

// The DTO register index of a pipe's request; an index past the record
// means there is no such timing generator.
bool dto_index(u32 controller_id, u32* inst) {
  // Controller ids count from 1 and the register arrays from 0, so id 0 means no controller and id
  // CLK_SRC_MAX_TG maps to the last element. On a refusal *inst is left unwritten, so callers must
  // test the result first.
  if (controller_id == 0 || controller_id > CLK_SRC_MAX_TG) return false;
  *inst = controller_id - 1;
  return true;
}

// A zero register number or a zero mask means the generation lacks the field, and the write is
// silently skipped. That lets the programming paths below run unchanged on register records with
// gaps.
void set_reg_field(const clock_source* cs, u32 reg, u8 shift, u32 mask, u32 value) {
  if (reg && mask) generic_reg_update_ex(cs->ctx, reg, 1, shift, mask, value);
}

void set_reg_whole(const clock_source* cs, u32 reg, u32 value) {
  if (reg) dm_write_reg(cs->ctx, reg, value, "clock_source");
}

// Gives 0 when there is no clock manager yet. The zero travels into the DTO modulo, which is why
// dcn3_dp_dto_can_give tests for it.
int dp_ref_clk_khz(const clock_source* cs) {
  const dc* dc = cs->ctx->dc;
  return dc && dc->clk_mgr ? dc->clk_mgr->dprefclk_khz : 0;
}

// Decides what the DTO modulo means on DCN 2.0. dcn20_program_pix_clk rewrites the modulo under
// this condition and get_pixel_clk_frequency_100hz reads it back under the same one, so the two
// must keep using the same test.
bool vblank_alignment_on(const clock_source* cs) {
  const dc* dc = cs->ctx->dc;
  return dc && dc->hwss.enable_vblanks_synchronization && dc->config.vblank_alignment_max_frame_time_diff > 0;
}

// ---- Divider search ----------------------------------------------------------------------

// One pass at tolerance `tolerance`; true when a pair of dividers matched.
bool calc_fb_divider_checking_tolerance(const calc_pll_clock_source* c, pll_settings* ps, u32 post, u32 ref,
                                        u32 tolerance) {
  // F scales the fractional part of the feedback divider to an integer, and G is the smallest step
  // of that fraction to be kept. The construct below asks for 6 digits at 6 digits of precision,
  // so F is 1000000 and G is 1.
  const u64 F = c->fract_fb_divider_factor;
  const u64 G = c->fract_fb_divider_precision_factor;
  const u64 P = ps->adjusted_pix_clk_100hz;
  // The wanted feedback divider is P * post * ref / (reference in 100 Hz), here scaled by F and by
  // one more decimal digit for rounding. With a 100000 kHz reference, P = 1485000 (148.5 MHz),
  // post 8 and ref 2, q is 237600000.
  u64 q = F * P * 10 * post * ref / (static_cast<u64>(c->ref_freq_khz) * 10);
  // Rounds to the nearest multiple of G and drops the extra digit. In the example r becomes
  // 23760000, which splits into a feedback divider of 23 and a fraction of 760000.
  const u64 r = ((q + 5 * G) / (10 * G)) * G;
  const u64 feedback = r / F;
  const u64 fract = r % F;
  // Works backwards from the rounded divider to the clock the PLL would really give, in units of
  // 100 Hz. The example gives 23760000 * 100000 * 10 / (2 * 8 * 1000000) = 1485000, an exact
  // match.
  const u64 calculated = (feedback * F + fract) * c->ref_freq_khz * 10 / (static_cast<u64>(ref) * post * F);
  u64 allowed = static_cast<u32>(tolerance * ps->adjusted_pix_clk_100hz) / 100000u;
  // At least one 100 Hz step is allowed, because the integer division above cuts off the remainder
  // and could otherwise miss a good pair by one.
  if (allowed == 0) allowed = 1;
  const u64 diff = calculated > P ? calculated - P : P - calculated;
  if (diff > allowed) return false;
  // The settings are written only once a pair has matched, so a rejected pair leaves the pinned
  // dividers and the adjusted clock as the search found them.
  ps->fract_feedback_divider = static_cast<u32>(fract);
  ps->feedback_divider = static_cast<u32>(feedback);
  ps->reference_divider = ref;
  ps->calculated_pix_clk_100hz = static_cast<u32>(calculated);
  ps->reference_freq = c->ref_freq_khz;
  ps->pix_clk_post_divider = post;
  // The VCO runs at the output clock times the post divider; dividing by 10 turns 100 Hz units
  // into kHz. The example gives 1485000 * 8 / 10 = 1188000 kHz.
  ps->vco_freq = static_cast<u32>(calculated * post / 10);
  return true;
}

}  // namespace

// Searches post and reference dividers for a pair whose feedback divider gives the adjusted clock.
// The caller must have set adjusted_pix_clk_100hz; a non-zero post or reference divider in ps pins
// that divider to one value. On success the result is the tolerance of the matching pass, not a
// divider, and the dividers themselves are in ps.
u32 calculate_pixel_clock_pll_dividers(const calc_pll_clock_source* c, pll_settings* ps) {
  const u32 P = ps->adjusted_pix_clk_100hz;
  if (P == 0) {
    DRM_ERROR("%s Bad requested pixel clock", "calculate_pixel_clock_pll_dividers");
    return CLK_SRC_INVALID_DIVIDERS;
  }
  u32 min_post, max_post;
  if (ps->pix_clk_post_divider) {
    min_post = max_post = ps->pix_clk_post_divider;
  } else {
    // The post divider must keep the VCO, clock times divider, inside its limits, so the lower
    // bound is rounded up and the upper one down. For 148.5 MHz and a VCO range of 600000 to
    // 1200000 kHz, 6000000 / 1485000 rounds up to 5 and 12000000 / 1485000 rounds down to 8.
    min_post = c->min_pix_clock_pll_post_divider;
    if (static_cast<u64>(min_post) * P < static_cast<u64>(c->min_vco_khz) * 10)
      min_post = static_cast<u32>((static_cast<u64>(c->min_vco_khz) * 10 + P - 1) / P);
    max_post = c->max_pix_clock_pll_post_divider;
    if (static_cast<u64>(max_post) * P > static_cast<u64>(c->max_vco_khz) * 10)
      max_post = static_cast<u32>(static_cast<u64>(c->max_vco_khz) * 10 / P);
  }
  // The range is empty when no whole post divider puts the VCO inside its limits, for instance
  // when the clock itself is above the VCO maximum and the upper bound falls to 0.
  if (min_post > max_post || min_post == 0) {
    DRM_ERROR("%s Post divider range is invalid", "calculate_pixel_clock_pll_dividers");
    return CLK_SRC_INVALID_DIVIDERS;
  }
  u32 min_ref, max_ref;
  if (ps->reference_divider) {
    min_ref = max_ref = ps->reference_divider;
  } else {
    // The construct refuses zero input limits; a record built elsewhere
    // with one gets the range check's answer instead of a division trap.
    const u32 lo = c->max_pll_input_freq_khz ? c->ref_freq_khz / c->max_pll_input_freq_khz : 0;
    const u32 hi = c->min_pll_input_freq_khz ? c->ref_freq_khz / c->min_pll_input_freq_khz : 0;
    // The reference divider must bring the crystal into the PLL's input range. A 100000 kHz
    // crystal with input limits of 4000 and 10000 kHz allows 10 to 25, further narrowed by the
    // limits of the divider itself.
    min_ref = c->min_pll_ref_divider > lo ? c->min_pll_ref_divider : lo;
    max_ref = c->max_pll_ref_divider < hi ? c->max_pll_ref_divider : hi;
  }
  if (min_ref > max_ref || min_ref == 0 || c->ref_freq_khz == 0 || c->fract_fb_divider_factor == 0 ||
      c->fract_fb_divider_precision_factor == 0) {
    DRM_ERROR("%s Reference divider range is invalid", "calculate_pixel_clock_pll_dividers");
    return CLK_SRC_INVALID_DIVIDERS;
  }

  u32 tolerance = 0xFFFFFFFF;
  for (u32 pass = 0; pass < CLK_SRC_MAX_SEARCH_PASSES; ++pass) {
    // The largest post divider, and so the highest VCO frequency, is tried first, and for each one
    // the smallest reference divider. The first match wins, so changing this order changes which
    // dividers are chosen for a clock.
    for (u32 post = max_post; post >= min_post; --post) {
      for (u32 ref = min_ref; ref <= max_ref; ++ref) {
        if (calc_fb_divider_checking_tolerance(c, ps, post, ref, tolerance)) return tolerance;
        // Without this stop a max_ref of 0xFFFFFFFF would make ref wrap to 0, and the loop would
        // never end.
        if (ref == 0xFFFFFFFF) break;
      }
      if (post == 0 || post == min_post) break;
    }
    tolerance += tolerance > 10 ? tolerance / 10 : 1;
  }
  DRM_ERROR("%s No dividers within tolerance", "calculate_pixel_clock_pll_dividers");
  return CLK_SRC_INVALID_DIVIDERS;
}

// Fills the search limits from the firmware information, letting non-zero overrides replace the
// PLL input limits. Fields are written as they are checked, so after a false return the record is
// partly filled and must not be used for a search.
bool calc_pll_construct(calc_pll_clock_source* c, const calc_pll_clock_source_init_data* init) {
  if (!c || !init || !init->bp) return false;
  const dc_bios* bp = init->bp;
  if (!bp->fw_info_valid) return false;
  const dc_firmware_info& fw = bp->fw_info;
  c->ctx = init->ctx;
  c->ref_freq_khz = fw.crystal_frequency;
  c->min_vco_khz = fw.min_output_pxl_clk_pll_frequency;
  c->max_vco_khz = fw.max_output_pxl_clk_pll_frequency;
  c->min_pll_input_freq_khz =
      init->min_override_input_pxl_clk_pll_freq_khz ? init->min_override_input_pxl_clk_pll_freq_khz
                                                     : fw.min_input_pxl_clk_pll_frequency;
  c->max_pll_input_freq_khz =
      init->max_override_input_pxl_clk_pll_freq_khz ? init->max_override_input_pxl_clk_pll_freq_khz
                                                     : fw.max_input_pxl_clk_pll_frequency;
  c->min_pix_clock_pll_post_divider = init->min_pix_clk_pll_post_divider;
  c->max_pix_clock_pll_post_divider = init->max_pix_clk_pll_post_divider;
  c->min_pll_ref_divider = init->min_pll_ref_divider;
  c->max_pll_ref_divider = init->max_pll_ref_divider;

  const u32 points = init->num_fract_fb_divider_decimal_point;
  const u32 precision = init->num_fract_fb_divider_decimal_point_precision;
  // The kept precision cannot exceed the number of fractional digits; otherwise points - precision
  // below would wrap around as an unsigned number.
  if (points == 0 || points < precision) {
    DRM_ERROR("The dec point num or precision is incorrect!");
    return false;
  }
  if (precision == 0) {
    DRM_ERROR("Incorrect fract feedback divider precision num!");
    return false;
  }
  // 10^9 is the largest power of ten a 32-bit factor holds.
  if (points > 9) {
    DRM_ERROR("The dec point num or precision is incorrect!");
    return false;
  }
  // The crystal and the PLL input limits come from the video BIOS; the
  // search divides by each of them.
  if (c->ref_freq_khz == 0 || c->min_pll_input_freq_khz == 0 || c->max_pll_input_freq_khz == 0) {
    DRM_ERROR("The PLL reference or input limits are zero!");
    return false;
  }
  c->fract_fb_divider_decimal_points_num = points;
  c->fract_fb_divider_precision = precision;
  // f becomes ten to the power of the digit count, and g ten to the power of the digits not kept.
  // Six digits with a precision of 4 would give 1000000 and 100, so fractions would move in steps
  // of 100.
  u32 f = 1;
  for (u32 i = 0; i < points; ++i) f *= 10;
  u32 g = 1;
  for (u32 i = 0; i < points - precision; ++i) g *= 10;
  c->fract_fb_divider_factor = f;
  c->fract_fb_divider_precision_factor = g;
  return true;
}

// ---- Spread spectrum ---------------------------------------------------------------------

namespace {

// Reads the BIOS spread-spectrum rows for one signal type into a newly allocated table. It is all
// or nothing: on failure the outputs stay null and 0, which clk_src_find_ss_data takes as no
// spread spectrum. The old pointer is overwritten, not freed, so release an earlier table first.
// The table handed out belongs to the clock source.
void clk_src_read_ss_info(clock_source* cs, as_signal_type as_signal, spread_spectrum_data** out_array,
                          u32* out_count) {
  if (!out_count) {
    DRM_DEBUG_KMS("Invalid entry !!!\n");
    return;
  }
  if (!out_array) {
    DRM_DEBUG_KMS("Invalid array pointer!!!\n");
    return;
  }
  *out_array = nullptr;
  *out_count = 0;
  dc_bios* bp = cs->bios;
  if (!bp->funcs->get_ss_entry_number || !bp->funcs->get_spread_spectrum_info) return;
  const u32 count = bp->funcs->get_ss_entry_number(bp, as_signal);
  if (count == 0) return;

  bios_ss_info* info = static_cast<bios_ss_info*>(kcalloc(count, sizeof(bios_ss_info), GFP_KERNEL));
  if (!info) return;
  spread_spectrum_data* data =
      static_cast<spread_spectrum_data*>(kcalloc(count, sizeof(spread_spectrum_data), GFP_KERNEL));
  if (!data) {
    kfree(info);
    return;
  }
  for (u32 i = 0; i < count; ++i) {
    // A single unreadable row drops the whole table, since the lookup depends on the rows being
    // complete and in order.
    if (bp->funcs->get_spread_spectrum_info(bp, as_signal, i, &info[i]) != BP_RESULT_OK) {
      kfree(data);
      kfree(info);
      return;
    }
  }
  for (u32 i = 0; i < count; ++i) {
    const bios_ss_info& in = info[i];
    spread_spectrum_data& out = data[i];
    // Rows that carry step and delay values are not in the form this code converts, so one of them
    // rejects the table.
    if (in.flags & BIOS_SS_STEP_AND_DELAY_VALID) {
      DRM_DEBUG_KMS("Invalid ATOMROM SS Table!!!\n");
      kfree(data);
      kfree(info);
      return;
    }
    // The skipped row keeps its place and its zeroes from kcalloc. Its range of 0 kHz makes the
    // lookup pass over it for a non-zero clock, and the count still matches the number of rows.
    if (as_signal == AS_SIGNAL_TYPE_HDMI && in.spread_spectrum_percentage > HDMI_SS_MAX_PERCENTAGE) {
      DRM_DEBUG_KMS("Invalid SS percentage ");
      DRM_DEBUG_KMS("for HDMI in ATOMROM info Table!!!\n");
      continue;
    }
    u32 percentage = in.spread_spectrum_percentage;
    u32 divider = in.spread_percentage_divider;
    // Brings thousandths down to hundredths with integer division: 300 over 1000 becomes 30 over
    // 100, while 375 becomes 37 and loses its last digit. Other dividers are kept as they are.
    if (divider == 1000) {
      percentage /= 10;
      divider = 100;
    }
    out.percentage = percentage;
    out.percentage_divider = divider;
    out.modulation_freq_hz = in.spread_spectrum_range;
    out.freq_range_khz = in.target_clock_range;
    out.flags.CENTER_SPREAD = (in.flags & BIOS_SS_CENTRE_SPREAD) ? 1 : 0;
    out.flags.EXTERNAL_SS = (in.flags & BIOS_SS_EXTERNAL) ? 1 : 0;
  }
  *out_array = data;
  *out_count = count;
  kfree(info);
}

// The four reads are independent: a signal type without usable data gets an empty table and does
// not stop the others.
void ss_info_from_bios_create(clock_source* cs) {
  clk_src_read_ss_info(cs, AS_SIGNAL_TYPE_DISPLAY_PORT, &cs->dp_ss_params, &cs->dp_ss_params_cnt);
  clk_src_read_ss_info(cs, AS_SIGNAL_TYPE_HDMI, &cs->hdmi_ss_params, &cs->hdmi_ss_params_cnt);
  clk_src_read_ss_info(cs, AS_SIGNAL_TYPE_DVI, &cs->dvi_ss_params, &cs->dvi_ss_params_cnt);
  clk_src_read_ss_info(cs, AS_SIGNAL_TYPE_LVDS, &cs->lvds_ss_params, &cs->lvds_ss_params_cnt);
}

}  // namespace

// Frees the tables and resets pointers and counts, so it may be called again or on a source whose
// tables were never read, as kfree accepts null.
void dce110_clk_src_release_ss_tables(clock_source* cs) {
  spread_spectrum_data** tables[] = {&cs->dp_ss_params, &cs->hdmi_ss_params, &cs->dvi_ss_params,
                                     &cs->lvds_ss_params};
  u32* counts[] = {&cs->dp_ss_params_cnt, &cs->hdmi_ss_params_cnt, &cs->dvi_ss_params_cnt,
                   &cs->lvds_ss_params_cnt};
  for (u32 i = 0; i < 4; ++i) {
    kfree(*tables[i]);
    *tables[i] = nullptr;
    *counts[i] = 0;
  }
}

// Returns the first row whose range is at or above the clock, so a row is a ceiling and the rows
// must run from low to high. With rows at 165000 and 340000 kHz, 148500 takes the first, 200000
// the second and 400000 none. The pointer points into the source's own table and dies with
// dce110_clk_src_release_ss_tables.
const spread_spectrum_data* clk_src_find_ss_data(const clock_source* cs, signal_type signal, u32 pix_clk_khz) {
  const spread_spectrum_data* table = nullptr;
  u32 count = 0;
  switch (signal) {
    case SIGNAL_TYPE_HDMI_TYPE_A:
      table = cs->hdmi_ss_params;
      count = cs->hdmi_ss_params_cnt;
      break;
    case SIGNAL_TYPE_DVI_SINGLE_LINK:
    case SIGNAL_TYPE_DVI_DUAL_LINK:
      table = cs->dvi_ss_params;
      count = cs->dvi_ss_params_cnt;
      break;
    case SIGNAL_TYPE_LVDS:
      table = cs->lvds_ss_params;
      count = cs->lvds_ss_params_cnt;
      break;
    case SIGNAL_TYPE_DISPLAY_PORT:
    case SIGNAL_TYPE_DISPLAY_PORT_MST:
    case SIGNAL_TYPE_EDP:
    case SIGNAL_TYPE_VIRTUAL:
      table = cs->dp_ss_params;
      count = cs->dp_ss_params_cnt;
      break;
    default:
      return nullptr;
  }
  if (!table) return nullptr;
  for (u32 i = 0; i < count; ++i)
    if (table[i].freq_range_khz >= pix_clk_khz) return &table[i];
  return nullptr;
}

// Turns a spread percentage into the feedback divider change the BIOS command takes, split into a
// whole part, one decimal digit and the rest in 65536ths. With a feedback divider of 60 and 30
// over 100, that is 0.3 percent, the change is 0.18: the amounts are 0, 1 and 52428.
delta_sigma_data calculate_ss_delta_sigma(const pll_settings* ps, const spread_spectrum_data* ss) {
  delta_sigma_data d{};
  // The denominator 1000000 has to match the six fractional digits that dce110_clk_src_construct
  // sets up; another digit count there would need another number here.
  fixed31_32 fb = dc_fixpt_from_fraction(ps->fract_feedback_divider, 1000000);
  fb = dc_fixpt_add_int(fb, static_cast<int>(ps->feedback_divider));
  // The percentage is divided by its divider and by a further 100 to turn percent into a plain
  // fraction: 30 / (100 * 100) = 0.003.
  fixed31_32 ss_amount = dc_fixpt_mul(fb, dc_fixpt_from_fraction(ss->percentage, static_cast<s64>(ss->percentage_divider) * 100));
  d.feedback_amount = static_cast<u32>(dc_fixpt_floor(ss_amount));
  fixed31_32 x = dc_fixpt_mul_int(dc_fixpt_sub(ss_amount, dc_fixpt_from_int(static_cast<int>(d.feedback_amount))), 10);
  d.nfrac_amount = static_cast<u32>(dc_fixpt_floor(x));
  x = dc_fixpt_mul_int(dc_fixpt_sub(x, dc_fixpt_from_int(static_cast<int>(d.nfrac_amount))), 65536);
  d.ds_frac_amount = static_cast<u32>(dc_fixpt_floor(x));
  // This is the number of PLL input cycles in one modulation period. A 100000 kHz reference,
  // reference divider 2 and 25000 Hz modulation give 2000 cycles; a quarter of them, 500, is used
  // for centre spread and half, 1000, otherwise.
  fixed31_32 modulation_time = dc_fixpt_from_fraction(static_cast<s64>(ps->reference_freq) * 1000,
                                                      static_cast<s64>(ps->reference_divider) * ss->modulation_freq_hz);
  modulation_time = dc_fixpt_div_int(modulation_time, ss->flags.CENTER_SPREAD ? 4 : 2);
  fixed31_32 size = dc_fixpt_div(ss_amount, modulation_time);
  // The scale of 655360 is 10 * 65536, matching the digit and 65536ths split above. A change of
  // 0.18 over 1000 cycles gives a step of 117 after rounding down.
  size = dc_fixpt_mul_int(size, 655360);
  d.ds_frac_size = static_cast<u32>(dc_fixpt_floor(size));
  return d;
}

// ---- Dividers ----------------------------------------------------------------------------

namespace {

// Returns true for a bad request, and runs before the callers clear ps, so a refused call leaves
// the old settings untouched.
bool params_invalid(const pixel_clk_params* p, const pll_settings* ps, const char* who) {
  if (!p || !ps || p->requested_pix_clk_100hz == 0) {
    DRM_ERROR("%s: Invalid parameters!!\n", who);
    return true;
  }
  return false;
}

// HDMI sends deeper colour by running the link clock faster, in proportion to the bits per
// component. A request of 1485000 becomes 1856250 at 10 bits, 2227500 at 12 and 2970000 at 16.
u32 hdmi_deep_colour_clock(u32 requested, dc_color_depth depth) {
  switch (depth) {
    case COLOR_DEPTH_101010: return requested * 5 / 4;
    case COLOR_DEPTH_121212: return requested * 6 / 4;
    case COLOR_DEPTH_161616: return requested * 2;
    default: return requested;
  }
}

// Asks the BIOS which clock the PLL should really produce, and which dividers it insists on.
// Non-zero dividers it returns pin the later search. The BIOS call takes and returns kHz while the
// settings count in 100 Hz, hence the factors of 10.
void dce110_get_pix_clk_dividers_helper(clock_source* cs, pll_settings* ps, pixel_clk_params* p) {
  const u32 requested = p->requested_pix_clk_100hz;
  u32 bios_clock_khz;
  if (is_dp_like(p->signal_type)) {
    ps->actual_pix_clk_100hz = requested;
    // The PLL of a DisplayPort link runs from the symbol clock, not from the pixel clock, so the
    // BIOS is given that one.
    bios_clock_khz = p->requested_sym_clk;
  } else if (dc_is_hdmi_signal(p->signal_type) && p->pixel_encoding != PIXEL_ENCODING_YCBCR422) {
    ps->actual_pix_clk_100hz = hdmi_deep_colour_clock(requested, p->color_depth);
    bios_clock_khz = ps->actual_pix_clk_100hz / 10;
  } else {
    ps->actual_pix_clk_100hz = requested;
    bios_clock_khz = requested / 10;
  }
  bios_adjust_pixel_clock_params bp{};
  bp.signal_type = p->signal_type;
  bp.encoder_object_id = object_id_from_word(p->encoder_object_id);
  bp.pixel_clock = bios_clock_khz;
  bp.ss_enable = p->flags.ENABLE_SS;
  dc_bios* bios = cs->bios;
  if (bios->funcs->adjust_pixel_clock && bios->funcs->adjust_pixel_clock(bios, &bp) == BP_RESULT_OK) {
    ps->adjusted_pix_clk_100hz = bp.adjusted_pixel_clock * 10;
    ps->reference_divider = bp.reference_divider;
    ps->pix_clk_post_divider = bp.pixel_clock_post_divider;
    return;
  }
  // The fallback keeps going with the requested clock and both dividers still zero, so the search
  // uses its full range. For DisplayPort it takes 1000000, which is 100 MHz.
  DRM_ERROR("%s: Failed to adjust pixel clock!!", "dce110_get_pix_clk_dividers_helper");
  ps->actual_pix_clk_100hz = requested;
  ps->adjusted_pix_clk_100hz = requested;
  if (is_dp_like(p->signal_type)) ps->adjusted_pix_clk_100hz = 1000000;
}

// Fills ps for dce110_program_pix_clk, which takes its dividers and clocks from it. The steps
// build on each other: the BIOS adjustment sets the clock, the spread-spectrum lookup uses that
// clock, and the divider search comes last.
u32 dce110_get_pix_clk_dividers(clock_source* cs, pixel_clk_params* p, pll_settings* ps) {
  if (params_invalid(p, ps, "dce110_get_pix_clk_dividers")) return CLK_SRC_INVALID_DIVIDERS;
  memset(ps, 0, sizeof(*ps));
  // These sources have no PLL to divide, so the external clock is reported, changed from kHz to
  // 100 Hz, and no search is made.
  if (cs->id == CLOCK_SOURCE_ID_EXTERNAL || cs->id == CLOCK_SOURCE_ID_DP_DTO) {
    ps->adjusted_pix_clk_100hz = cs->ext_clk_khz * 10;
    ps->calculated_pix_clk_100hz = cs->ext_clk_khz * 10;
    ps->actual_pix_clk_100hz = p->requested_pix_clk_100hz;
    return 0;
  }
  u32 ref_src = 0;
  if (cs->regs->PLL_CNTL && cs->cs_mask->PLL_REF_DIV_SRC)
    generic_reg_get(cs->ctx, cs->regs->PLL_CNTL, cs->cs_shift->PLL_REF_DIV_SRC, cs->cs_mask->PLL_REF_DIV_SRC,
                    &ref_src);
  // If the register or field is absent ref_src stays 0, and the external clock is taken as not in
  // use.
  ps->use_external_clk = ref_src > 1;

  dce110_get_pix_clk_dividers_helper(cs, ps, p);
  if (p->flags.ENABLE_SS || is_dp_like(p->signal_type)) {
    const spread_spectrum_data* ss = clk_src_find_ss_data(cs, p->signal_type, ps->adjusted_pix_clk_100hz / 10);
    // enable_spread_spectrum treats a percentage of 0 as nothing to do, so storing it here is what
    // arms the spreading for the programming step.
    if (ss) ps->ss_percentage = ss->percentage;
  }
  // HDMI has its own search record, whose reference divider limits the construct narrows.
  const calc_pll_clock_source* c = dc_is_hdmi_signal(p->signal_type) ? &cs->calc_pll_hdmi : &cs->calc_pll;
  return calculate_pixel_clock_pll_dividers(c, ps);
}

// No divider search here: the divider fields stay 0 and dce112_program_pix_clk passes only the
// target clock to the BIOS.
u32 dce112_get_pix_clk_dividers(clock_source* cs, pixel_clk_params* p, pll_settings* ps) {
  if (params_invalid(p, ps, "dce112_get_pix_clk_dividers")) return CLK_SRC_INVALID_DIVIDERS;
  memset(ps, 0, sizeof(*ps));
  if (cs->id == CLOCK_SOURCE_ID_EXTERNAL || cs->id == CLOCK_SOURCE_ID_DP_DTO) {
    ps->adjusted_pix_clk_100hz = cs->ext_clk_khz * 10;
    ps->calculated_pix_clk_100hz = cs->ext_clk_khz * 10;
    ps->actual_pix_clk_100hz = p->requested_pix_clk_100hz;
    // The clocks are filled in, yet the result still says that there are no dividers;
    // dce110_get_pix_clk_dividers returns 0 in the same case.
    return CLK_SRC_INVALID_DIVIDERS;
  }
  const u32 requested = p->requested_pix_clk_100hz;
  u32 actual = requested;
  if (dc_is_hdmi_signal(p->signal_type)) {
    switch (p->color_depth) {
      // The remainder is cut so that the clock is a whole number of kHz. A request of 1483516 at
      // 10 bits gives 1854395 and is lowered to 1854390.
      case COLOR_DEPTH_101010: actual = requested * 5 / 4; actual -= actual % 10; break;
      case COLOR_DEPTH_121212: actual = requested * 6 / 4; actual -= actual % 10; break;
      case COLOR_DEPTH_161616: actual = requested * 2; break;
      default: break;
    }
  }
  ps->actual_pix_clk_100hz = actual;
  ps->adjusted_pix_clk_100hz = actual;
  ps->calculated_pix_clk_100hz = requested;
  return 0;
}

u32 dcn3_get_pix_clk_dividers(clock_source*, pixel_clk_params* p, pll_settings* ps) {
  if (params_invalid(p, ps, "dcn3_get_pix_clk_dividers")) return CLK_SRC_INVALID_DIVIDERS;
  memset(ps, 0, sizeof(*ps));
  // The 64-bit value keeps the multiplications by 5 and 6 from overflowing. Unlike the DCE 11.2
  // variant, the result is not cut to whole kHz, and the calculated clock includes the deep-colour
  // factor.
  u64 actual = p->requested_pix_clk_100hz;
  if (dc_is_hdmi_signal(p->signal_type)) {
    switch (p->color_depth) {
      case COLOR_DEPTH_101010: actual = actual * 5 / 4; break;
      case COLOR_DEPTH_121212: actual = actual * 6 / 4; break;
      case COLOR_DEPTH_161616: actual = actual * 2; break;
      default: break;
    }
  }
  ps->actual_pix_clk_100hz = static_cast<u32>(actual);
  ps->adjusted_pix_clk_100hz = static_cast<u32>(actual);
  ps->calculated_pix_clk_100hz = static_cast<u32>(actual);
  return 0;
}

// ---- Programming -------------------------------------------------------------------------

bool ss_switch_needed(const clock_source* cs, const pixel_clk_params* p) {
  return cs->id != CLOCK_SOURCE_ID_EXTERNAL && !is_dp_like(p->signal_type) &&
         cs->ctx->dce_version <= DCE_VERSION_11_0;
}

// The result is ignored on purpose of the sequence: the new clock is set next whether or not the
// BIOS offers or accepts this command.
void disable_spread_spectrum(clock_source* cs) {
  bios_ss_params bp{};
  bp.pll_id = static_cast<u32>(cs->id);
  if (cs->bios->funcs->enable_spread_spectrum_on_ppll)
    (void)cs->bios->funcs->enable_spread_spectrum_on_ppll(cs->bios, &bp, false);
}

// True also means that there was nothing to do: no matching row, or no percentage stored in ps. A
// row with a zero percentage, a missing BIOS command or a refused one gives false. The row is
// looked up by the calculated clock, so the divider search must have filled ps before this runs.
bool enable_spread_spectrum(clock_source* cs, signal_type signal, const pll_settings* ps) {
  const spread_spectrum_data* ss = clk_src_find_ss_data(cs, signal, ps->calculated_pix_clk_100hz / 10);
  if (!ss || ps->ss_percentage == 0) return true;
  if (ss->percentage == 0) return false;
  const delta_sigma_data d = calculate_ss_delta_sigma(ps, ss);
  bios_ss_params bp{};
  bp.pll_id = static_cast<u32>(cs->id);
  bp.percentage = ss->percentage;
  bp.fractional_amount = d.ds_frac_amount;
  bp.ds_frac.feedback_amount = d.feedback_amount;
  bp.ds_frac.fraction_amount = d.nfrac_amount;
  bp.ds_frac.fractional_size = d.ds_frac_size;
  bp.flags = BP_SS_DELTA_SIGMA | (ss->flags.CENTER_SPREAD ? BP_SS_CENTRE_SPREAD : 0) |
             (ss->flags.EXTERNAL_SS ? BP_SS_EXTERNAL : 0);
  if (!cs->bios->funcs->enable_spread_spectrum_on_ppll) return false;
  return cs->bios->funcs->enable_spread_spectrum_on_ppll(cs->bios, &bp, true) == BP_RESULT_OK;
}

u32 transmitter_color_depth(dc_color_depth depth) {
  switch (depth) {
    case COLOR_DEPTH_101010: return TRANSMITTER_COLOR_DEPTH_30;
    case COLOR_DEPTH_121212: return TRANSMITTER_COLOR_DEPTH_36;
    case COLOR_DEPTH_161616: return TRANSMITTER_COLOR_DEPTH_48;
    default: return TRANSMITTER_COLOR_DEPTH_24;
  }
}

// The deep-colour resync code of an HDMI pipe: 0 for 8 bpc and depths the
// resync does not know.
u32 hdmi_resync_code(dc_color_depth depth) {
  switch (depth) {
    case COLOR_DEPTH_101010: return 1;
    case COLOR_DEPTH_121212: return 2;
    case COLOR_DEPTH_161616: return 3;
    default: return 0;
  }
}

bool set_pixel_clock(clock_source* cs, bios_pixel_clock_params* bp) {
  return cs->bios->funcs->set_pixel_clock && cs->bios->funcs->set_pixel_clock(cs->bios, bp) == BP_RESULT_OK;
}

// The order matters: spreading is switched off first, the BIOS then sets the new clock, and
// spreading returns only with the new divider values, which would not fit the old clock. ps must
// come from dce110_get_pix_clk_dividers for the same request.
bool dce110_program_pix_clk(clock_source* cs, pixel_clk_params* p, pll_settings* ps) {
  if (ss_switch_needed(cs, p)) disable_spread_spectrum(cs);
  bios_pixel_clock_params bp{};
  bp.controller_id = p->controller_id;
  bp.pll_id = static_cast<u32>(cs->id);
  bp.signal_type = p->signal_type;
  bp.target_pixel_clock_100hz = ps->actual_pix_clk_100hz;
  bp.reference_divider = ps->reference_divider;
  bp.feedback_divider = ps->feedback_divider;
  bp.fractional_feedback_divider = ps->fract_feedback_divider;
  bp.pixel_clock_post_divider = ps->pix_clk_post_divider;
  bp.encoder_object_id = object_id_from_word(p->encoder_object_id);
  bp.flags = ps->use_external_clk ? BP_PIXEL_CLOCK_SET_EXTERNAL_REF_DIV_SRC : 0;
  bp.color_depth = transmitter_color_depth(p->color_depth);
  if (!set_pixel_clock(cs, &bp)) return false;
  // DisplayPort and external sources need neither the PLL spreading nor the HDMI resync, so they
  // are finished here.
  if (cs->id == CLOCK_SOURCE_ID_EXTERNAL || is_dp_like(p->signal_type)) return true;
  if (p->flags.ENABLE_SS && !enable_spread_spectrum(cs, p->signal_type, ps)) return false;
  // Clearing first makes a change from deep-colour HDMI to DVI leave no old code behind; an HDMI
  // signal then gets its own.
  set_reg_field(cs, cs->regs->RESYNC_CNTL, cs->cs_shift->DCCG_DEEP_COLOR_CNTL1, cs->cs_mask->DCCG_DEEP_COLOR_CNTL1, 0);
  if (dc_is_hdmi_signal(p->signal_type))
    set_reg_field(cs, cs->regs->RESYNC_CNTL, cs->cs_shift->DCCG_DEEP_COLOR_CNTL1, cs->cs_mask->DCCG_DEEP_COLOR_CNTL1,
                  hdmi_resync_code(p->color_depth));
  return true;
}

// Sets a clock by giving the BIOS the target frequency, without dividers. In environment 1 the
// BIOS is passed over and the DTO registers are written directly.
bool dce112_program_pix_clk(clock_source* cs, pixel_clk_params* p, pll_settings* ps) {
  if (cs->ctx->dce_environment == 1) {
    u32 inst;
    if (!dto_index(p->controller_id, &inst)) return false;
    set_reg_whole(cs, cs->regs->PHASE[inst], ps->actual_pix_clk_100hz);
    set_reg_whole(cs, cs->regs->MODULO[inst], FPGA_DTO_MODULO);
    // The DTO is enabled last, once phase and modulo are both in place.
    set_reg_field(cs, cs->regs->PIXEL_RATE_CNTL[inst], cs->cs_shift->DP_DTO0_ENABLE, cs->cs_mask->DP_DTO0_ENABLE, 1);
    return true;
  }
  if (ss_switch_needed(cs, p)) disable_spread_spectrum(cs);
  bios_pixel_clock_params bp{};
  bp.controller_id = p->controller_id;
  bp.pll_id = static_cast<u32>(cs->id);
  bp.signal_type = p->signal_type;
  bp.target_pixel_clock_100hz = ps->actual_pix_clk_100hz;
  bp.encoder_object_id = object_id_from_word(p->encoder_object_id);
  // The reference and 4:2:0 flags describe a PLL, so a request to the DP DTO goes out with no
  // flags.
  if (cs->id != CLOCK_SOURCE_ID_DP_DTO) {
    bp.flags = ps->use_external_clk ? BP_PIXEL_CLOCK_SET_GENLOCK_REF_DIV_SRC : BP_PIXEL_CLOCK_USE_XTALIN_REF;
    if (p->flags.SUPPORT_YCBCR420) bp.flags |= BP_PIXEL_CLOCK_SUPPORT_YUV_420;
  }
  if (!set_pixel_clock(cs, &bp)) return false;
  if (cs->id == CLOCK_SOURCE_ID_DP_DTO) return true;
  u32 deep_colour = 0, double_rate = 0;
  // Signals other than HDMI keep both values at 0, and writing them below clears what an earlier
  // HDMI mode left.
  if (dc_is_hdmi_signal(p->signal_type)) {
    deep_colour = hdmi_resync_code(p->color_depth);
    double_rate = p->flags.SUPPORT_YCBCR420 ? 1 : 0;
  }
  const u32 reg = cs->regs->PIXCLK_RESYNC_CNTL;
  // Both fields share one register, so they change in a single update where the double-rate field
  // exists; otherwise the depth code is written alone.
  if (reg && cs->cs_mask->PHYPLLA_PIXCLK_DOUBLE_RATE_ENABLE)
    generic_reg_update_ex(cs->ctx, reg, 2, cs->cs_shift->PHYPLLA_DCCG_DEEP_COLOR_CNTL,
                          cs->cs_mask->PHYPLLA_DCCG_DEEP_COLOR_CNTL, deep_colour,
                          cs->cs_shift->PHYPLLA_PIXCLK_DOUBLE_RATE_ENABLE,
                          cs->cs_mask->PHYPLLA_PIXCLK_DOUBLE_RATE_ENABLE, double_rate);
  else
    set_reg_field(cs, reg, cs->cs_shift->PHYPLLA_DCCG_DEEP_COLOR_CNTL, cs->cs_mask->PHYPLLA_DCCG_DEEP_COLOR_CNTL,
                  deep_colour);
  return true;
}

bool dcn20_program_pix_clk(clock_source* cs, pixel_clk_params* p, pll_settings* ps) {
  (void)dce112_program_pix_clk(cs, p, ps);
  u32 inst;
  // This comes after the BIOS command so that its modulo is the one that stays. The modulo becomes
  // the DP reference in hertz: 600000 kHz gives 600000000. The 32-bit product holds references up
  // to 4294967 kHz.
  if (vblank_alignment_on(cs) && dto_index(p->controller_id, &inst))
    set_reg_whole(cs, cs->regs->MODULO[inst], static_cast<u32>(dp_ref_clk_khz(cs)) * 1000u);
  return true;
}

// The DP DTO's phase and modulo for a request: the video-optimised row's
// ratio, else the pixel clock in hertz over the DP reference in hertz.
struct dto_ratio {
  // Both parts are 64 bits wide so that dcn3_dp_dto_can_give can compare them before
  // dcn3_program_pix_clk cuts them to the 32-bit registers.
  u64 phase;
  u64 modulo;
};
// The DTO gives reference * phase / modulo. A request of 1483516 is looked up as 148351 kHz and
// finds the 148500 row; with a 600000 kHz reference the ratio is 148500000 / 600600000, about
// 148.3516 MHz. A request of 1485000 matches no row and gives 148500000 / 600000000.
dto_ratio dcn3_dto_ratio(const clock_source* cs, const pixel_clk_params* p) {
  const u64 dp_ref = static_cast<u32>(dp_ref_clk_khz(cs));
  const pixel_rate_range_table_entry* row = dcn3_find_optimized_rate(p->requested_pix_clk_100hz / 10);
  if (row) return {u64{row->target_pixel_rate_khz} * row->mult_factor, dp_ref * row->div_factor};
  return {u64{p->requested_pix_clk_100hz} * 100, dp_ref * 1000};
}

// DisplayPort clocks are written straight to the DTO without the BIOS; other signals take the DCE
// 11.2 path. That path's result is dropped, so for them true does not prove that the BIOS accepted
// the clock.
bool dcn3_program_pix_clk(clock_source* cs, pixel_clk_params* p, pll_settings* ps) {
  if (!is_dp_like(p->signal_type)) {
    (void)dce112_program_pix_clk(cs, p, ps);
    return true;
  }
  u32 inst;
  if (!dto_index(p->controller_id, &inst)) return false;
  const dto_ratio r = dcn3_dto_ratio(cs, p);
  set_reg_whole(cs, cs->regs->PHASE[inst], static_cast<u32>(r.phase));
  set_reg_whole(cs, cs->regs->MODULO[inst], static_cast<u32>(r.modulo));
  set_reg_field(cs, cs->regs->PIXEL_RATE_CNTL[inst], cs->cs_shift->DP_DTO0_ENABLE, cs->cs_mask->DP_DTO0_ENABLE, 1);
  return true;
}

// Here inst is the register index, counted from 0, not a controller id. The DTO is switched off
// while phase and modulo change, so it never runs on a new phase with an old modulo.
bool dcn20_override_dp_pix_clk(clock_source* cs, unsigned int inst, unsigned int pixel_clk, unsigned int ref_clk) {
  if (inst >= CLK_SRC_MAX_TG) return false;
  set_reg_field(cs, cs->regs->PIXEL_RATE_CNTL[inst], cs->cs_shift->DP_DTO0_ENABLE, cs->cs_mask->DP_DTO0_ENABLE, 0);
  set_reg_whole(cs, cs->regs->PHASE[inst], pixel_clk);
  set_reg_whole(cs, cs->regs->MODULO[inst], ref_clk);
  set_reg_field(cs, cs->regs->PIXEL_RATE_CNTL[inst], cs->cs_shift->DP_DTO0_ENABLE, cs->cs_mask->DP_DTO0_ENABLE, 1);
  return true;
}

// Reads the DTO back as a clock in 100 Hz units. False means that there is no DTO to read, and
// *pixel_clk is then left alone.
bool get_pixel_clk_frequency_100hz(const clock_source* cs, unsigned int inst, unsigned int* pixel_clk) {
  if (cs->id != CLOCK_SOURCE_ID_DP_DTO || !pixel_clk || inst >= CLK_SRC_MAX_TG || !cs->regs->PHASE[inst]) return false;
  const u32 phase = dm_read_reg(cs->ctx, cs->regs->PHASE[inst], "get_pixel_clk_frequency_100hz");
  if (vblank_alignment_on(cs)) {
    // With vblank alignment the clock is worked out from the ratio: 148500000 * 600000 * 10 /
    // 600000000 = 1485000. A missing or zero modulo gives 0 instead of a division by zero. Without
    // alignment the phase is taken as hertz, and dividing by 100 is enough.
    const u32 modulo = cs->regs->MODULO[inst] ? dm_read_reg(cs->ctx, cs->regs->MODULO[inst], "get_pixel_clk_frequency_100hz") : 0;
    *pixel_clk = modulo ? static_cast<unsigned int>(static_cast<u64>(phase) * static_cast<u32>(dp_ref_clk_khz(cs)) * 10 / modulo) : 0;
  } else {
    *pixel_clk = phase / 100;
  }
  return true;
}

// Powers the PLL down by asking the BIOS for a zero clock with no controller, using the force
// flag. The DP clock source is left running and reported as a success.
bool dce110_cs_power_down(clock_source* cs) {
  if (cs->dp_clk_src) return true;
  bios_pixel_clock_params bp{};
  bp.controller_id = 0;
  bp.pll_id = static_cast<u32>(cs->id);
  bp.target_pixel_clock_100hz = 0;
  bp.flags = BP_PIXEL_CLOCK_FORCE_PROGRAMMING;
  return set_pixel_clock(cs, &bp);
}

// The register, shift and mask records are kept by pointer, not copied, so they must outlive the
// clock source. The constructs call this before they check the BIOS, so even a refused source has
// its context and function table.
void store_arguments(clock_source* cs, dc_context* ctx, dc_bios* bios, clock_source_id id,
                     const dce110_clk_src_regs* regs, const dce110_clk_src_shift* cs_shift,
                     const dce110_clk_src_mask* cs_mask, const clock_source_funcs* funcs) {
  cs->ctx = ctx;
  cs->bios = bios;
  cs->id = id;
  cs->regs = regs;
  cs->cs_shift = cs_shift;
  cs->cs_mask = cs_mask;
  cs->funcs = funcs;
}

// Warns with the caller's line number and returns false, so a construct can report and refuse in
// one return statement.
bool clk_src_fw_info_invalid(int line) {
  warn_at(__FILE__, line, 9, nullptr);
  return false;
}

}  // namespace

// Both ends of a range count as a match. Null is the normal answer for other rates, including the
// nominal ones such as 148500 kHz, which need no correction.
const pixel_rate_range_table_entry* dcn3_find_optimized_rate(unsigned int pixel_rate_khz) {
  for (const pixel_rate_range_table_entry& e : video_optimized_pixel_rates)
    if (pixel_rate_khz >= e.range_min_khz && pixel_rate_khz <= e.range_max_khz) return &e;
  return nullptr;
}

constexpr clock_source_funcs dce110_clk_src_funcs = {
    .cs_power_down = dce110_cs_power_down,
    .program_pix_clk = dce110_program_pix_clk,
    .get_pix_clk_dividers = dce110_get_pix_clk_dividers,
    .get_pixel_clk_frequency_100hz = get_pixel_clk_frequency_100hz,
    .override_dp_pix_clk = nullptr,
};
constexpr clock_source_funcs dce112_clk_src_funcs = {
    .cs_power_down = dce110_cs_power_down,
    .program_pix_clk = dce112_program_pix_clk,
    .get_pix_clk_dividers = dce112_get_pix_clk_dividers,
    .get_pixel_clk_frequency_100hz = get_pixel_clk_frequency_100hz,
    .override_dp_pix_clk = nullptr,
};
// This is the one table here with a DP clock override; the slot is null in the other three, so it
// has to be tested before use.
constexpr clock_source_funcs dcn20_clk_src_funcs = {
    .cs_power_down = dce110_cs_power_down,
    .program_pix_clk = dcn20_program_pix_clk,
    .get_pix_clk_dividers = dce112_get_pix_clk_dividers,
    .get_pixel_clk_frequency_100hz = get_pixel_clk_frequency_100hz,
    .override_dp_pix_clk = dcn20_override_dp_pix_clk,
};
// The address of this table also marks the generation: dcn3_dp_dto_can_give compares funcs with
// it, so a copy of the table would not be recognised.
constexpr clock_source_funcs dcn3_clk_src_funcs = {
    .cs_power_down = dce110_cs_power_down,
    .program_pix_clk = dcn3_program_pix_clk,
    .get_pix_clk_dividers = dcn3_get_pix_clk_dividers,
    .get_pixel_clk_frequency_100hz = get_pixel_clk_frequency_100hz,
    .override_dp_pix_clk = nullptr,
};

// Sets up a PLL source whose dividers are searched in this file: spread-spectrum tables first,
// then one search record for general use and one for HDMI. An external source needs neither and
// returns early. A false return after the tables were read leaves them allocated, so the owner
// still has to call dce110_clk_src_release_ss_tables.
bool dce110_clk_src_construct(clock_source* cs, dc_context* ctx, dc_bios* bios, clock_source_id id,
                              const dce110_clk_src_regs* regs, const dce110_clk_src_shift* cs_shift,
                              const dce110_clk_src_mask* cs_mask) {
  store_arguments(cs, ctx, bios, id, regs, cs_shift, cs_mask, &dce110_clk_src_funcs);
  if (!bios || !bios->fw_info_valid) return clk_src_fw_info_invalid(__LINE__);
  cs->ext_clk_khz = bios->fw_info.external_clock_source_frequency_for_dp;
  cs->ref_freq_khz = bios->fw_info.crystal_frequency;
  if (id == CLOCK_SOURCE_ID_EXTERNAL) return true;

  ss_info_from_bios_create(cs);

  calc_pll_clock_source_init_data init{};
  init.bp = bios;
  init.min_pix_clk_pll_post_divider = 1;
  // The field's mask serves as the largest divider, which is right for a field that starts at bit
  // 0, where the mask equals its highest value. The reference divider limit works the same way.
  init.max_pix_clk_pll_post_divider = cs_mask->PLL_POST_DIV_PIXCLK;
  init.min_pll_ref_divider = 1;
  init.max_pll_ref_divider = cs_mask->PLL_REF_DIV;
  init.num_fract_fb_divider_decimal_point = 6;
  init.num_fract_fb_divider_decimal_point_precision = 6;
  init.ctx = ctx;
  if (!calc_pll_construct(&cs->calc_pll, &init)) {
    WARN_ON(true);
    return false;
  }
  // For HDMI the PLL input may lie between half the crystal frequency and the full one, which
  // limits the reference divider to 1 or 2. A 27000 kHz crystal gives 27000 / 27000 = 1 and 27000
  // / 13500 = 2. The other limits carry over from the first use of init.
  init.min_override_input_pxl_clk_pll_freq_khz = cs->ref_freq_khz / 2;
  init.max_override_input_pxl_clk_pll_freq_khz = cs->ref_freq_khz;
  if (!calc_pll_construct(&cs->calc_pll_hdmi, &init)) {
    WARN_ON(true);
    return false;
  }
  return true;
}

// Reads no spread-spectrum tables and builds no search records, since this generation's functions
// hand the divider choice to the BIOS.
bool dce112_clk_src_construct(clock_source* cs, dc_context* ctx, dc_bios* bios, clock_source_id id,
                              const dce110_clk_src_regs* regs, const dce110_clk_src_shift* cs_shift,
                              const dce110_clk_src_mask* cs_mask) {
  store_arguments(cs, ctx, bios, id, regs, cs_shift, cs_mask, &dce112_clk_src_funcs);
  if (!bios || !bios->fw_info_valid) return clk_src_fw_info_invalid(__LINE__);
  cs->ext_clk_khz = bios->fw_info.external_clock_source_frequency_for_dp;
  return true;
}

bool dcn20_clk_src_construct(clock_source* cs, dc_context* ctx, dc_bios* bios, clock_source_id id,
                             const dce110_clk_src_regs* regs, const dce110_clk_src_shift* cs_shift,
                             const dce110_clk_src_mask* cs_mask) {
  const bool ok = dce112_clk_src_construct(cs, ctx, bios, id, regs, cs_shift, cs_mask);
  // The DCE 11.2 construct has just stored its own function table, so the replacement must follow
  // it. It happens on failure too.
  cs->funcs = &dcn20_clk_src_funcs;
  return ok;
}

bool dcn301_clk_src_construct(clock_source* cs, dc_context* ctx, dc_bios* bios, clock_source_id id,
                              const dce110_clk_src_regs* regs, const dce110_clk_src_shift* cs_shift,
                              const dce110_clk_src_mask* cs_mask) {
  const bool ok = dce112_clk_src_construct(cs, ctx, bios, id, regs, cs_shift, cs_mask);
  cs->funcs = &dcn3_clk_src_funcs;
  return ok;
}

bool dcn3_clk_src_construct(clock_source* cs, dc_context* ctx, dc_bios* bios, clock_source_id id,
                            const dce110_clk_src_regs* regs, const dce110_clk_src_shift* cs_shift,
                            const dce110_clk_src_mask* cs_mask) {
  return dcn301_clk_src_construct(cs, ctx, bios, id, regs, cs_shift, cs_mask);
}

// Tells whether a DisplayPort clock is within reach of the DTO, using the same ratio
// dcn3_program_pix_clk would write. Missing arguments, other generations and other signals give
// true, since this limit does not apply to them, and *ref_khz is then not written.
bool dcn3_dp_dto_can_give(const clock_source* cs, const pixel_clk_params* params, int* ref_khz) {
  if (!cs || !params || cs->funcs != &dcn3_clk_src_funcs || !is_dp_like(params->signal_type)) return true;
  if (ref_khz) *ref_khz = dp_ref_clk_khz(cs);
  const dto_ratio r = dcn3_dto_ratio(cs, params);
  // The DTO cannot run faster than its reference, so the phase may at most equal the modulo. With
  // a 600000 kHz reference, 594 MHz passes and 693 MHz does not. A zero modulo means that the
  // reference is unknown, and the clock is not refused on that ground.
  return r.modulo == 0 || r.phase <= r.modulo;
}

}  // namespace orv
