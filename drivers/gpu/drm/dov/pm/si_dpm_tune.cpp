// SI power tune: the per-chip power-tune and DTE data and their choice, the
// hardware CAC register lists, the CAC configuration table with its leakage
// lookup table (32.32 fixed point, no floating point), the DTE table, the TDP
// limits, the per-level containment and SQ-ramping values, and the messages
// that switch CAC, DTE and containment.
#include "drivers/gpu/drm/dov/pm/si_dpm.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Power-tune data per chip.  The VEZIZU and ROVAZAZI rows are the boards'
// own; the VODEZ, RIZOV (with its alternate set) and DAZEVO rows keep the
// ROVAZAZI window and leakage coefficients and differ in their long-term
// average window, shift and operating temperature.
constexpr si_power_tune_data vezizu_power_tune = {
    92563, 6, 0, 4, 95, {0, 0, 4521550, 309631529, -1270850, 4513710, 40}, 595000000, 12, {0}, true};
constexpr si_power_tune_data rovazazi_power_tune = {
    92563, 5, 0, 9, 105, {0, 0, 7194395, 309631529, -1270850, 4513710, 100}, 117830498, 12, {0}, true};
constexpr si_power_tune_data vodez_power_tune = {
    92563, 5, 0, 8, 100, {0, 0, 7194395, 309631529, -1270850, 4513710, 100}, 117830498, 12, {0}, true};
constexpr si_power_tune_data rizov_power_tune = {
    92563, 5, 0, 7, 100, {0, 0, 7194395, 309631529, -1270850, 4513710, 100}, 117830498, 12, {0}, true};
constexpr si_power_tune_data rizov_alt_power_tune = {
    92563, 4, 0, 7, 95, {0, 0, 7194395, 309631529, -1270850, 4513710, 100}, 117830498, 12, {0}, true};
constexpr si_power_tune_data dazevo_power_tune = {
    92563, 4, 0, 6, 90, {0, 0, 7194395, 309631529, -1270850, 4513710, 100}, 117830498, 12, {0}, true};

// The CAC register lists: {offset, mask, shift, value, type}.  Type 1 is an
// SMC register of the CAC block.
constexpr si_cac_config_reg cac_end = {SI_CAC_END, 0, 0, 0, 0};
constexpr si_cac_config_reg vezizu_lcac[] = {
    {0x8, 0x0001ffff, 0, 0x9, SISLANDS_CACCONFIG_CGIND},
    {0x14, 0x0001ffff, 0, 0x8, SISLANDS_CACCONFIG_CGIND},
    cac_end};
constexpr si_cac_config_reg vezizu_override[] = {cac_end};
constexpr si_cac_config_reg rovazazi_lcac[] = {
    {0x8, 0x0001ffff, 0, 0x6, SISLANDS_CACCONFIG_CGIND},
    cac_end};
constexpr si_cac_config_reg rovazazi_override[] = {cac_end};
constexpr si_cac_config_reg vodez_lcac[] = {
    {0x8, 0x0001ffff, 0, 0x5, SISLANDS_CACCONFIG_CGIND},
    {0x14, 0x0001ffff, 0, 0x4, SISLANDS_CACCONFIG_CGIND},
    cac_end};
constexpr si_cac_config_reg vodez_override[] = {cac_end};
constexpr si_cac_config_reg rizov_lcac[] = {
    {0x8, 0x0001ffff, 0, 0x3, SISLANDS_CACCONFIG_CGIND},
    {0x20, 0x0001ffff, 0, 0x2, SISLANDS_CACCONFIG_CGIND},
    cac_end};
constexpr si_cac_config_reg rizov_alt_lcac[] = {
    {0x8, 0x0001ffff, 0, 0x2, SISLANDS_CACCONFIG_CGIND},
    cac_end};
constexpr si_cac_config_reg rizov_override[] = {cac_end};

// CAC weight sets.  Each writes the first two weight registers' low halves
// with values of its own, so the sets stay apart on the SMC.
#define SI_WEIGHTS(name, w0, w1)                             \
  constexpr si_cac_config_reg name[] = {                     \
      {0x0, 0x0000ffff, 0, w0, SISLANDS_CACCONFIG_CGIND},    \
      {0x0, 0xffff0000, 16, 0x0, SISLANDS_CACCONFIG_CGIND},  \
      {0x1, 0x0000ffff, 0, w1, SISLANDS_CACCONFIG_CGIND},    \
      cac_end}
SI_WEIGHTS(vezizu_weights, 0xc, 0x101);
SI_WEIGHTS(rovazazi_weights, 0x11, 0x5);
SI_WEIGHTS(vodez_weights_v0, 0x10, 0x4);
SI_WEIGHTS(vodez_weights_v1, 0xe, 0x6);
SI_WEIGHTS(vodez_weights_v2, 0xd, 0x7);
SI_WEIGHTS(vodez_weights_v3, 0xb, 0x8);
SI_WEIGHTS(vodez_weights_v4, 0xa, 0x9);
SI_WEIGHTS(rizov_weights_o0, 0x9, 0x3);
SI_WEIGHTS(rizov_weights_o1, 0x8, 0x4);
SI_WEIGHTS(rizov_weights_o2, 0x7, 0x5);
SI_WEIGHTS(rizov_weights_o3, 0x6, 0x6);
SI_WEIGHTS(rizov_weights_o4, 0x5, 0x7);
SI_WEIGHTS(dazevo_weights, 0x4, 0x2);
#undef SI_WEIGHTS

// DTE sets, each switched on by default.  T0 and T1 keep two stages with
// fixed R; the sets refreshed from PL2 have five stages whose R the refresh
// computes, and three temperature-dependent steps.
constexpr si_dte_data dte_t0 = {{1159409, 0, 0, 0, 0}, {777, 0, 0, 0, 0}, 2, 5000, 2700, 1, 0, 1, 0,
                                {0}, {0}, {0}, 0, true};
constexpr si_dte_data dte_t1 = {{1159409, 0, 0, 0, 0}, {794, 0, 0, 0, 0}, 2, 5000, 2700, 1, 0, 1, 0,
                                {0}, {0}, {0}, 0, true};
#define SI_DTE5(name, t0, t1, t2, t3, t4, max_t)                                           \
  constexpr si_dte_data name = {{t0, t1, t2, t3, t4}, {0, 0, 0, 0, 0}, 5, 5000, max_t, 1, 0, 1, 0, \
                                {85, 95, 105}, {1000, 1000, 1000}, {0}, 0, true}
SI_DTE5(dte_t2, 2000, 1500, 1000, 500, 250, 2700);
SI_DTE5(dte_t3, 2000, 1500, 1000, 500, 250, 2800);
SI_DTE5(dte_t4, 2000, 1500, 1000, 500, 250, 2900);
SI_DTE5(dte_s, 1800, 1200, 900, 450, 200, 2600);
SI_DTE5(dte_o, 1600, 1100, 800, 400, 200, 2800);
#undef SI_DTE5
constexpr si_dte_data dte_p1 = {{15000, 15000, 0, 0, 0}, {600, 600, 0, 0, 0}, 2, 5000, 3000, 1, 0, 1, 0,
                                {0}, {0}, {0}, 0, true};
constexpr si_dte_data dte_p2 = {{15000, 15000, 0, 0, 0}, {650, 650, 0, 0, 0}, 2, 5000, 3200, 1, 0, 1, 0,
                                {0}, {0}, {0}, 0, true};
constexpr si_dte_data dte_va = {{9000, 9000, 0, 0, 0}, {700, 700, 0, 0, 0}, 2, 5000, 3000, 1, 0, 1, 0,
                                {0}, {0}, {0}, 0, true};
constexpr si_dte_data dte_vb = {{9000, 9000, 0, 0, 0}, {720, 720, 0, 0, 0}, 2, 5000, 3000, 1, 0, 1, 0,
                                {0}, {0}, {0}, 0, true};
constexpr si_dte_data dte_vc = {{9000, 9000, 0, 0, 0}, {740, 740, 0, 0, 0}, 2, 5000, 3000, 1, 0, 1, 0,
                                {0}, {0}, {0}, 0, true};
constexpr si_dte_data dte_off = {};

// One chip's own data and lists, and its alternate set where it has one.
struct chip_tune {
  u32 chip;
  const si_power_tune_data* data;
  const si_cac_config_reg* lcac;
  const si_cac_config_reg* override_list;
  const si_power_tune_data* alt_data;
  const si_cac_config_reg* alt_lcac;
};
constexpr chip_tune chip_tunes[] = {
    {CHIP_VEZIZU, &vezizu_power_tune, vezizu_lcac, vezizu_override, nullptr, nullptr},
    {CHIP_ROVAZAZI, &rovazazi_power_tune, rovazazi_lcac, rovazazi_override, nullptr, nullptr},
    {CHIP_VODEZ, &vodez_power_tune, vodez_lcac, vodez_override, nullptr, nullptr},
    {CHIP_RIZOV, &rizov_power_tune, rizov_lcac, rizov_override, &rizov_alt_power_tune, rizov_alt_lcac},
    {CHIP_DAZEVO, &dazevo_power_tune, rizov_alt_lcac, rizov_override, nullptr, nullptr},
};

// The choice by chip and device.  A row with no device ids takes the
// chip's other devices; the rows of a chip end with that row.
struct tune_row {
  u32 chip;
  u16 devices[6];   // 0 ends the list
  const char* weights_name;
  const si_cac_config_reg* weights;
  const char* dte_name;
  const si_dte_data* dte;
  bool refresh;
  bool alternate;   // the chip's alternate list and data
};
constexpr tune_row tune_rows[] = {
    {CHIP_VEZIZU, {0x6798}, "Vezizu", vezizu_weights, "T0", &dte_t0, false, false},
    {CHIP_VEZIZU, {0x6799}, "Vezizu", vezizu_weights, "T1", &dte_t1, false, false},
    {CHIP_VEZIZU, {0x6790, 0x6791, 0x6792, 0x679e}, "Vezizu", vezizu_weights, "T2", &dte_t2, true, false},
    {CHIP_VEZIZU, {0x679a}, "Vezizu", vezizu_weights, "T3", &dte_t3, true, false},
    {CHIP_VEZIZU, {0x679b}, "Vezizu", vezizu_weights, "T4", &dte_t4, true, false},
    {CHIP_VEZIZU, {}, "Vezizu", vezizu_weights, "T0", &dte_t0, false, false},
    {CHIP_ROVAZAZI, {0x6800, 0x6806}, "Rovazazi", rovazazi_weights, "P1", &dte_p1, true, false},
    {CHIP_ROVAZAZI, {0x6810, 0x6811, 0x6818, 0x6819}, "Rovazazi", rovazazi_weights, "P2", &dte_p2, true, false},
    {CHIP_ROVAZAZI, {}, "Rovazazi", rovazazi_weights, "off", &dte_off, false, false},
    {CHIP_VODEZ, {0x6820}, "V1", vodez_weights_v1, "V-a", &dte_va, false, false},
    {CHIP_VODEZ, {0x6821}, "V1", vodez_weights_v1, "V-b", &dte_vb, false, false},
    {CHIP_VODEZ, {0x6822, 0x6823, 0x682a, 0x682b}, "V2", vodez_weights_v2, "V-c", &dte_vc, false, false},
    {CHIP_VODEZ, {0x6824, 0x682d}, "V3", vodez_weights_v3, "off", &dte_off, false, false},
    {CHIP_VODEZ, {0x6825, 0x6827}, "V1", vodez_weights_v1, "off", &dte_off, false, false},
    {CHIP_VODEZ, {0x6829, 0x6835, 0x683b, 0x683f}, "V4", vodez_weights_v4, "off", &dte_off, false, false},
    {CHIP_VODEZ, {0x682c}, "V4", vodez_weights_v4, "S", &dte_s, true, false},
    {CHIP_VODEZ, {0x682f}, "V2", vodez_weights_v2, "off", &dte_off, false, false},
    {CHIP_VODEZ, {}, "V0", vodez_weights_v0, "off", &dte_off, false, false},
    {CHIP_RIZOV, {0x6600, 0x6604, 0x6606, 0x6620}, "O1", rizov_weights_o1, "O", &dte_o, true, false},
    {CHIP_RIZOV, {0x6601, 0x6603, 0x6605, 0x6621}, "O2", rizov_weights_o2, "O", &dte_o, true, false},
    {CHIP_RIZOV, {0x6608, 0x6611, 0x6613}, "O3", rizov_weights_o3, "O", &dte_o, true, false},
    {CHIP_RIZOV, {0x6610}, "O4", rizov_weights_o4, "O", &dte_o, true, false},
    {CHIP_RIZOV, {}, "O0", rizov_weights_o0, "off", &dte_off, false, true},
    {CHIP_DAZEVO, {}, "Dazevo", dazevo_weights, "S", &dte_s, true, false},
};

bool row_takes(const tune_row& r, u32 device) {
  if (!r.devices[0]) return true;
  for (u16 d : r.devices)
    if (d && d == device) return true;
  return false;
}

void refresh_dte_from_pl2(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  const u32 p_limit1 = adev->pm.dpm.tdp_limit;
  const u32 p_limit2 = adev->pm.dpm.near_tdp_limit;
  static constexpr u32 t_split[5] = {10, 15, 20, 25, 30};
  if (p_limit2 != 0 && p_limit2 <= p_limit1) {
    si_dte_data& d = pi->dte_data;
    d.tdep_count = 3;
    u32 r[5] = {};
    const u32 k = d.k < 5 ? d.k : 5;
    for (u32 i = 0; i < k; ++i) {
      const u64 span = d.max_t > d.t0 / 1000 ? d.max_t - d.t0 / 1000 : 0;
      r[i] = static_cast<u32>((t_split[i] * span * 16384ull) / (static_cast<u64>(p_limit2) * 100));
      d.r[i] = r[i];
    }
    d.tdep_r[1] = 2 * r[4];
    for (u32 i = 2; i < 16; ++i) d.tdep_r[i] = r[4];
  } else {
    DRM_ERROR("Invalid PL2! DTE will not be updated.\n");
  }
}

// m(x): the highest bit from 62 down to 1 that differs from the sign bit.
int msb_of(s64 x) {
  const u64 u = static_cast<u64>(x);
  const u64 sign = u >> 63;
  for (int b = 62; b >= 1; --b)
    if (((u >> b) & 1) != sign) return b;
  return 0;
}

}  // namespace

s64 si_fixed_from_int(s64 n) { return static_cast<s64>(static_cast<u64>(n) << 32); }
s64 si_fixed_div_int(s64 a, s64 n) { return n ? a / n : 0; }

s64 si_fixed_mul(s64 a, s64 b) {
  int s = msb_of(a) + msb_of(b) - 61;
  if (s > 0) {
    a >>= (s + 1) / 2;
    b >>= s / 2;
  } else {
    s = 0;
  }
  const s64 p = a * b;
  if (s > 32) return static_cast<s64>(static_cast<u64>(p) << (s - 32));
  return p >> (32 - s);
}

s64 si_fixed_div(s64 a, s64 b) {
  const int k = 62 - msb_of(a);
  a = static_cast<s64>(static_cast<u64>(a) << k);
  if (k < 32) b >>= 32 - k;
  if (b == 0) return 0;   // a divisor that vanished in the scaling
  s64 q = a / b;
  if (k > 32) q >>= k - 32;
  return q;
}

s64 si_fixed_exp(s64 x) {
  const s64 one = si_fixed_from_int(1);
  const s64 y = x < 0 ? -x : x;
  const s64 tolerance = one / 1000000;
  s64 sum = one, term = y;
  s64 n = 1;
  while (term >= tolerance) {
    sum += term;
    ++n;
    term = si_fixed_mul(term, y / n);
  }
  return x < 0 ? si_fixed_div(one, sum) : sum;
}

u32 si_calculate_leakage(u32 cac_leakage, const si_leakage_coefficients* coeff, u16 v_mv, int t_millideg) {
  const s64 i_leakage = si_fixed_div_int(si_fixed_from_int(cac_leakage), 100);
  const s64 v = si_fixed_div_int(si_fixed_from_int(v_mv), 1000);
  const s64 t = si_fixed_div_int(si_fixed_from_int(t_millideg), 1000);
  const s64 t_slope = si_fixed_div_int(si_fixed_from_int(coeff->t_slope), 100000000);
  const s64 t_intercept = si_fixed_div_int(si_fixed_from_int(coeff->t_intercept), 100000000);
  const s64 av = si_fixed_div_int(si_fixed_from_int(coeff->av), 100000000);
  const s64 bv = si_fixed_div_int(si_fixed_from_int(coeff->bv), 100000000);
  const s64 t_ref = si_fixed_from_int(coeff->t_ref);
  const s64 a = si_fixed_mul(t_slope, v) + t_intercept;
  const s64 kt = si_fixed_div(si_fixed_exp(si_fixed_mul(a, t)), si_fixed_exp(si_fixed_mul(a, t_ref)));
  const s64 kv = si_fixed_mul(av, si_fixed_exp(si_fixed_mul(bv, v)));
  const s64 leakage = si_fixed_mul(si_fixed_mul(si_fixed_mul(i_leakage, kt), kv), v);
  const s64 scaled = leakage * 1000;
  const s64 whole = scaled >> 32;
  return whole < 0 ? 0 : static_cast<u32>(whole);
}

int si_leakage_lut_range(u16 min_vddc, u16 max_vddc, u32 v0_percent, u32* v0, u32* step, u32* max) {
  if (v0_percent > 100) return -EINVAL;
  const u32 min = static_cast<u32>(min_vddc) * (100 - v0_percent) / 100;
  if (min > max_vddc || !min || !max_vddc) return -EINVAL;
  *step = (max_vddc - min + 31) / 32;
  if (31 * *step > max_vddc) return -EINVAL;
  *v0 = max_vddc - 31 * *step;
  *max = max_vddc;
  return 0;
}

bool si_power_tune_choice_for(u32 asic_type, u32 device, si_power_tune_choice* out) {
  const chip_tune* chip = nullptr;
  for (const chip_tune& c : chip_tunes)
    if (c.chip == asic_type) chip = &c;
  if (!chip) return false;
  for (const tune_row& r : tune_rows) {
    if (r.chip != asic_type || !row_takes(r, device)) continue;
    const bool alt = r.alternate && chip->alt_data;
    *out = {alt ? chip->alt_data : chip->data, alt ? chip->alt_lcac : chip->lcac, chip->override_list,
            r.weights_name, r.weights, r.dte_name, r.dte, r.refresh};
    return true;
  }
  return false;
}

void si_initialize_power_tune_defaults(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  si_power_tune_choice c{};
  bool update_dte_from_pl2 = false;
  pi->dte_data = dte_off;
  if (si_power_tune_choice_for(adev->asic_type, adev->pdev->device, &c)) {
    pi->power_tune_data = c.data;
    pi->lcac_config = c.lcac_config;
    pi->cac_override = c.cac_override;
    pi->cac_weights = c.cac_weights;
    pi->dte_data = *c.dte;
    update_dte_from_pl2 = c.refresh_dte_from_pl2;
    // The Vezizu fallback row keeps T0 but never switches it on.
    if (adev->asic_type == CHIP_VEZIZU && c.dte == &dte_t0 && adev->pdev->device != 0x6798 &&
        pi->dte_data.enable_dte_by_default) {
      DRM_ERROR("DTE is not enabled!\n");
      pi->dte_data.enable_dte_by_default = false;
    }
  } else {
    DRM_ERROR("Unknown SI asic revision, failed to initialize power-tune!\n");
    pi->power_tune_data = nullptr;
  }
  pi->enable_power_containment = pi->enable_cac = pi->enable_sq_ramping = pi->enable_dte = false;
  if (pi->power_tune_data && pi->power_tune_data->enable_power_tune_by_default) {
    pi->enable_power_containment = true;
    pi->enable_cac = true;
    pi->enable_sq_ramping = true;
    if (pi->dte_data.enable_dte_by_default) {
      pi->enable_dte = true;
      if (update_dte_from_pl2) refresh_dte_from_pl2(adev);
    }
  }
  pi->driver_calculate_cac_leakage = true;
  pi->cac_configuration_required = true;
  pi->support_cac_long_term_average = true;
  if (pi->power_tune_data) {
    pi->l2_lta_window_size = pi->power_tune_data->l2_lta_window_size_default;
    pi->lts_truncate = pi->power_tune_data->lts_truncate_default;
  }
}

int si_initialize_smc_cac_tables(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  if (!pi->enable_cac || !pi->power_tune_data) return 0;
  const si_power_tune_data* pt = pi->power_tune_data;
  const zeduve_cac_leakage_table& leak = adev->pm.dpm.dyn_state.cac_leakage_table;
  WREG32(si_mmCG_CAC_CTRL, (RREG32(si_mmCG_CAC_CTRL) & ~0xFFFFFFu) | (pt->cac_window & 0xFFFFFF));
  pi->cac_leakage = adev->pm.dpm.cac_leakage;
  pi->dc_pwr_value = pt->dc_cac[0];
  const u32 xclk = adev->asic_funcs->get_xclk(adev);
  const u32 ticks = (pt->cac_window & 0xFFFF) * ((pt->cac_window >> 16) & 0xFF);
  pi->wintime = xclk ? ticks * 100 / xclk : 0;
  pi->shift_n = pt->shift_n_default;
  pi->leakage_minimum_temperature = 80000;
  u16 max = 0, min = 0xFFFF;
  for (u32 i = 0; i < leak.count; ++i) {
    if (leak.entries[i].vddc > max) max = leak.entries[i].vddc;
    if (leak.entries[i].vddc < min) min = leak.entries[i].vddc;
  }
  if (!leak.count) min = 0;
  u32 v0, step, vmax;
  int r = si_leakage_lut_range(min, max, pt->lkge_lut_v0_percent, &v0, &step, &vmax);
  u8* t = nullptr;
  if (!r) {
    t = static_cast<u8*>(kzalloc(SI_CAC_TABLE_BYTES, GFP_KERNEL));
    if (!t) r = -ENOMEM;
  }
  if (!r) {
    for (u32 i = 0; i < 16; ++i) {
      const int temp = static_cast<int>(1000 * (4 * i + 60));
      for (u32 j = 0; j < 32; ++j) {
        const u16 v = static_cast<u16>(vmax - step * j);
        u32 value = si_calculate_leakage(pi->cac_leakage, &pt->leakage_coefficients, v, temp) / 4;
        if (value > 0xFFFF) value = 0xFFFF;
        si_put16(t + 2 * (32 * i + (31 - j)), value);
      }
    }
    si_put32(t + 1024, v0);
    si_put32(t + 1028, step);
    si_put32(t + 1032, pi->wintime);
    si_put32(t + 1036, (static_cast<u32>(adev->pm.dpm.load_line_slope) << 12) / 100);
    si_put32(t + 1040, 2);
    si_put32(t + 1044, pi->l2_lta_window_size);
    si_put32(t + 1048, 0);
    t[1052] = pi->lts_truncate;
    t[1053] = static_cast<u8>(pi->shift_n);
    t[1054] = 12;
    t[1055] = pt->operating_temp;
    si_put32(t + 1056, 60);
    si_put32(t + 1060, 4);
    r = zeduve_si_copy_bytes_to_smc(adev, pi->cac_table_start, t, SI_CAC_TABLE_BYTES, pi->sram_end);
  }
  if (!r) r = si_write_smc_soft_register(adev, SI_SOFT_TICKS_PER_US, xclk / 100);
  kfree(t);
  if (r) {
    pi->enable_cac = false;
    pi->enable_power_containment = false;
  }
  return r;
}

namespace {

int program_cac_config_registers(zeduve_device* adev, const si_cac_config_reg* list) {
  if (!list) return -EINVAL;
  for (; list->offset != SI_CAC_END; ++list) {
    if (list->type == SISLANDS_CACCONFIG_CGIND) {
      const u32 addr = si_ixSMC_CAC_BASE + list->offset;
      if (addr >= si_ixSMC_CAC_END) continue;
      u32 v = adev->smc_rreg(adev, addr);
      v = (v & ~list->mask) | ((list->value << list->shift) & list->mask);
      adev->smc_wreg(adev, addr, v);
    } else {
      u32 v = RREG32(list->offset);
      v = (v & ~list->mask) | ((list->value << list->shift) & list->mask);
      WREG32(list->offset, v);
    }
  }
  return 0;
}

}  // namespace

int si_initialize_hardware_cac_manager(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  if (!pi->enable_cac || !pi->cac_configuration_required) return 0;
  int r = program_cac_config_registers(adev, pi->lcac_config);
  if (!r) r = program_cac_config_registers(adev, pi->cac_override);
  if (!r) r = program_cac_config_registers(adev, pi->cac_weights);
  return r;
}

int si_initialize_smc_dte_tables(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  if (!pi->enable_dte) return 0;
  const si_dte_data& d = pi->dte_data;
  if (d.k == 0) return -EINVAL;
  u8* t = static_cast<u8*>(kzalloc(SI_DTE_TABLE_BYTES, GFP_KERNEL));
  if (!t) {
    pi->enable_dte = false;
    return -ENOMEM;
  }
  u32 k = d.k > 5 ? 5 : d.k;
  const u32 tdep = d.tdep_count > 16 ? 16 : d.tdep_count;
  const u32 copies = tdep ? k - 1 : k;
  for (u32 i = 0; i < copies; ++i) {
    si_put32(t + 4 * i, d.tau[i]);
    si_put32(t + 20 + 4 * i, d.r[i]);
  }
  si_put32(t + 40, k);
  si_put32(t + 44, d.t0);
  si_put32(t + 48, d.max_t);
  t[52] = d.window_size;
  t[53] = static_cast<u8>(tdep);
  t[54] = d.temp_select;
  t[55] = d.dte_mode;
  si_put32(t + 200, d.t_threshold);
  for (u32 i = 0; i < tdep; ++i) {
    t[56 + i] = d.t_limits[i];
    si_put32(t + 72 + 4 * i, d.tdep_tau[i]);
    si_put32(t + 136 + 4 * i, d.tdep_r[i]);
  }
  const int r = zeduve_si_copy_bytes_to_smc(adev, pi->dte_table_start, t, SI_DTE_TABLE_BYTES, pi->sram_end);
  kfree(t);
  return r;
}

int si_calculate_tdp_limits(u32 tdp_limit, u32 near_tdp_limit_adjusted, u32 tdp_adjustment, u32 tdp_od_limit,
                            u32* tdp, u32* near, u32* safe) {
  if (tdp_adjustment > tdp_od_limit || tdp_adjustment > 100) return -EINVAL;
  const u32 t = static_cast<u32>((100ull - tdp_adjustment) * tdp_limit / 100);
  const u32 delta = tdp_limit - t;
  if (delta >= near_tdp_limit_adjusted) return -EINVAL;
  const u32 n = near_tdp_limit_adjusted - delta;
  if (t == 0 || t > 2ull * tdp_limit || n > t) return -EINVAL;
  *tdp = t;
  *near = n;
  *safe = n * 80 / 100;
  return 0;
}

int si_populate_smc_tdp_limits(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  if (!pi->enable_power_containment) return 0;
  const struct zeduve_dpm& dpm = adev->pm.dpm;
  u32 tdp, near, safe;
  if (si_calculate_tdp_limits(dpm.tdp_limit, dpm.near_tdp_limit_adjusted, dpm.tdp_adjustment, dpm.tdp_od_limit, &tdp,
                              &near, &safe))
    return -EINVAL;
  u32 v[3] = {tdp * 1000, near * 1000, safe * 1000};
  if (adev->asic_type == CHIP_RIZOV && adev->pdev->device == 0x6611 && adev->pdev->revision == 0x87) {
    v[0] = 32000;
    v[1] = 28000;
    v[2] = 22000;
  }
  u8* p = pi->smc_statetable + SI_STATE_DPM2_PARAMS;
  for (u32 i = 0; i < 3; ++i) si_put32(p + 4 * i, v[i]);
  return zeduve_si_copy_bytes_to_smc(adev, pi->state_table_start + SI_STATE_DPM2_PARAMS, p, 12, pi->sram_end);
}

int si_populate_smc_tdp_limits_2(zeduve_device* adev) {
  si_power_info* pi = si_get_pi(adev);
  if (!pi->enable_power_containment) return 0;
  return zeduve_si_copy_bytes_to_smc(adev, pi->state_table_start + SI_STATE_DPM2_PARAMS + 4,
                                     pi->smc_statetable + SI_STATE_DPM2_PARAMS + 4, 8, pi->sram_end);
}

int si_enable_smc_cac(zeduve_device* adev, bool enable) {
  si_power_info* pi = si_get_pi(adev);
  if (!pi->enable_cac) return 0;
  if (enable) {
    if (pi->support_cac_long_term_average &&
        zeduve_si_send_msg_to_smc(adev, SI_MSG_EnableLongTermAvg) != SI_SMC_RESULT_OK)
      pi->support_cac_long_term_average = false;
    const u32 res = zeduve_si_send_msg_to_smc(adev, SI_MSG_EnableCac);
    pi->cac_enabled = res == SI_SMC_RESULT_OK;
    if (!pi->cac_enabled) return -EINVAL;
    if (pi->enable_dte && zeduve_si_send_msg_to_smc(adev, SI_MSG_EnableDTE) != SI_SMC_RESULT_OK) return -EINVAL;
  } else if (pi->cac_enabled) {
    if (pi->enable_dte) (void)zeduve_si_send_msg_to_smc(adev, SI_MSG_DisableDTE);
    (void)zeduve_si_send_msg_to_smc(adev, SI_MSG_DisableCac);
    pi->cac_enabled = false;
    if (pi->support_cac_long_term_average) (void)zeduve_si_send_msg_to_smc(adev, SI_MSG_DisableLongTermAvg);
  }
  return 0;
}

int si_enable_power_containment(zeduve_device* adev, bool enable) {
  si_power_info* pi = si_get_pi(adev);
  if (!pi->enable_power_containment) return 0;
  if (enable) {
    pi->pc_enabled = zeduve_si_send_msg_to_smc(adev, SI_MSG_TDPClampingActive) == SI_SMC_RESULT_OK;
    return pi->pc_enabled ? 0 : -EINVAL;
  }
  const u32 res = zeduve_si_send_msg_to_smc(adev, SI_MSG_TDPClampingInactive);
  pi->pc_enabled = false;
  return res == SI_SMC_RESULT_OK ? 0 : -EINVAL;
}

int si_populate_power_containment_values(zeduve_device* adev, zeduve_ps* rps, u8* levels) {
  si_power_info* pi = si_get_pi(adev);
  if (!pi->enable_power_containment) return 0;
  const si_ps* ps = si_get_ps(rps);
  const u32 n = ps->performance_level_count;
  if (!n) return -EINVAL;
  if (n != *(levels - SI_SW_STATE_HEADER + 1)) return -EINVAL;
  memset(levels + 132, 0, 16);
  for (u32 i = 1; i < n; ++i) {
    u8* l = levels + SI_LEVEL_BYTES * i;
    const u32 prev = ps->performance_levels[i - 1].sclk;
    const u32 max = ps->performance_levels[i].sclk;
    if (prev > max) return -EINVAL;
    u32 min;
    if (prev == max) min = max;
    else min = i == 1 ? prev : prev * 99 / 100;
    if (min < ps->performance_levels[0].sclk) min = ps->performance_levels[0].sclk;
    if (!min || !max) return -EINVAL;
    const u32 p = si_get32(levels + SI_LEVEL_BYTES * (i - 1) + 96) >> 16;
    const u32 c = si_get32(l + 96) >> 16;
    u32 ratio = 0;
    if (p && c) {
      const u64 num = 1024ull * c * c * 1010 / 1000;
      const u64 q = num / (static_cast<u64>(p) * p);
      ratio = q > 0xFFFF ? 0 : static_cast<u32>(q);
    }
    memset(l + 132, 0, 16);
    l[132] = static_cast<u8>(256 * (max - min) / max);
    l[137] = 10;
    l[138] = 5;
    l[139] = 20;
    si_put16(l + 142, ratio);
  }
  return 0;
}

int si_populate_sq_ramping_values(zeduve_device* adev, zeduve_ps* rps, u8* levels) {
  si_power_info* pi = si_get_pi(adev);
  const si_ps* ps = si_get_ps(rps);
  const u32 n = ps->performance_level_count;
  if (!pi->enable_sq_ramping) return 0;
  if (!n || n != *(levels - SI_SW_STATE_HEADER + 1) || !adev->pm.dpm.sq_ramping_threshold) {
    pi->enable_sq_ramping = false;
    return 0;
  }
  for (u32 i = 0; i < n; ++i) {
    u8* l = levels + SI_LEVEL_BYTES * i;
    const bool ramp = ps->performance_levels[i].sclk >= adev->pm.dpm.sq_ramping_threshold;
    si_put32(l + 104, ramp ? 0x3FFF0012 : 0x3FFF3FFF);
    si_put32(l + 108, ramp ? 0x781E0015 : 0x7BFF3FFF);
  }
  return 0;
}

}  // namespace orv
