// The build of the CI SMC DPM table and the run-time patches of it: voltage
// tables, graphics, memory, link, ACPI, VCE, ACP and UVD levels, boot
// levels, power-tune and thermal fields, regulator word and pins, the upload,
// the MC register table, the power-tune fuses, the memory-arbiter timings,
// the SCLK threshold, the multimedia boot levels and the profile patches.
// Every multi-byte field of the images is kept in SMC byte order, except
// the two ACPI phase counts, which the firmware reads in host order.
#include <stddef.h>

#include "drivers/gpu/drm/dov/pm/powerkit/ci_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smc_helpers.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"

namespace orv::pk {

using namespace orv::regs;

// One rate-limit state per place the macro is written.
constexpr char kWarnFormat[] = "\0014zeduve: [powerkit] %s\n";
// The message is passed as an argument to one fixed format, so a percent sign inside it is printed
// and not parsed, and the format supplies the level and the line end.
#define CI_WARN(msg) printk_ratelimited(kWarnFormat, msg)

namespace {

constexpr u32 kGpioRegulatorHot = 61;
// Stored in a pin field of the table when the board has no such pin, in place of a real pin
// number.
constexpr u8 kNoGpio = 0x7F;

u32 smc_rreg(pp_hwmgr* h, u32 addr) { return h->device->ops->read_ind_register(h->device, CGS_IND_REG__SMC, addr); }
void smc_wreg(pp_hwmgr* h, u32 addr, u32 v) { h->device->ops->write_ind_register(h->device, CGS_IND_REG__SMC, addr, v); }

ci_smumgr* priv_of(pp_hwmgr* h) { return static_cast<ci_smumgr*>(h->smu_backend); }

// Every block copy from here passes the end of SMC RAM as its limit, so callers give only the
// address, the source and the byte count.
int copy_to_smc(pp_hwmgr* h, u32 addr, const void* src, u32 bytes) {
  return ci_copy_bytes_to_smc(h, addr, static_cast<const u8*>(src), bytes, SMU7_SMC_RAM_END);
}

u32 min_u32(u32 a, u32 b) { return a < b ? a : b; }
// The same conversion serves both directions: ci_update_dpm_settings uses smu7_to_smc32 to bring a
// word to host order and to send it back.
u32 be32(u32 v) { return smu7_to_smc32(v); }
// The argument is cut to its low 16 bits before the conversion. Callers pass u32 products such as
// a voltage times 4, so the product has to stay below 65536: 1200 * 4 = 4800 fits, and the largest
// voltage that does is 16383.
u16 be16(u32 v) { return smu7_to_smc16(u16(v)); }


// The back end's level counts within the firmware's arrays.
u32 sclk_levels(const smu7_hwmgr* d) { return min_u32(d->dpm_table.sclk.count, CI_MAX_GRAPHICS_LEVELS); }
// Both clamps matter wherever the back end's tables index the fixed arrays of the firmware images:
// a longer table is cut to its first levels and does not run past the array.
u32 mclk_levels(const smu7_hwmgr* d) { return min_u32(d->dpm_table.mclk.count, CI_MAX_MEMORY_LEVELS); }

// Without an adapter or PCI device the answer is false, so the level 1 voltage override in
// ci_populate_all_memory_levels is not applied.
bool is_ci_revision_0_part(pp_hwmgr* h) {
  const pci_dev* p = h->adev ? h->adev->pdev : nullptr;
  return p && (p->device == 0x67B0 || p->device == 0x67B1) && p->revision == 0;
}

// The values of a CAC leakage record: three voltages with EVV, else a
// voltage and a leakage.
u32 leakage_first(const phm_cac_leakage_record& e, bool evv) { return evv ? e.vddc1 : e.vddc; }
u32 leakage_second(const phm_cac_leakage_record& e, bool evv) { return evv ? e.vddc2 : e.leakage; }

}  // namespace

// --- Voltage tables ----------------------------------------------------------------

int ci_get_std_voltage_value_sidd(pp_hwmgr* hwmgr, u16 voltage, u16* hi, u16* lo) {
  // The missing-table warning carries a line end of its own.
  const smu7_sidd_rules rules = {
      .missing_fmt = "\0014zeduve: [powerkit] %s\n\n",
      .info_fmt = kWarnFormat,
      .evv_records = phm_cap_enabled(hwmgr, phm_cap_evv),
      .empty_cac_is_none = true,
  };
  return smu7_std_voltage_sidd(hwmgr, voltage, hi, lo, rules);
}

namespace {

// One rail's entries (at most `max`); true when an entry's standard
// voltages could not be looked up (it keeps its own voltage for them).
bool fill_rail(pp_hwmgr* h, const atomctrl_voltage_table& vt, bool gpio, u32 max, ci_smc_voltage_level* levels,
               u32* count, u32* mask, u32* smio) {
  // Entries past the firmware's array are dropped silently, and the count stored below is the
  // clamped one, so count and filled slots agree.
  const u32 n = min_u32(vt.count, max);
  bool failed = false;
  u32 m = 0;
  for (u32 i = 0; i < n; i++) {
    const atomctrl_voltage_table_entry& e = vt.entries[i];
    u16 hi = 0, lo = 0;
    // A failed look-up is only remembered. The entry is still written and the loop goes on, so the
    // firmware gets a complete rail and the caller prints the warning afterwards.
    if (ci_get_std_voltage_value_sidd(h, e.value, &hi, &lo)) failed = true;
    levels[i].voltage = be16(u32(e.value) * 4);
    levels[i].std_voltage_hi_sidd = be16(hi);
    levels[i].std_voltage_lo_sidd = be16(lo);
    // Under GPIO control an entry's smio is its own index, which is also the index of the Smio
    // word that holds its pin pattern. Other control types store 0.
    levels[i].smio = gpio ? u8(i) : 0;
    levels[i].padding = 0;
    if (gpio) {
      // The mask collects the pins used by any entry of this rail. Entries with patterns 0x1, 0x2
      // and 0x3 give a mask of 0x3.
      m |= e.smio_low;
      // The word is ORed and not assigned because the three rails share one Smio array: word 2
      // gathers the pins of entry 2 of each rail under GPIO control. The array must therefore
      // start at zero and stay in host order until the last rail is in.
      smio[i] |= e.smio_low;
    }
  }
  *count = be32(n);
  *mask = be32(m);
  return failed;
}

}  // namespace

// Fills the three rails in turn; a failure in one is printed and does not stop the next. The
// caller must pass a table whose Smio words are zero. They are left in host order here, and
// ci_init_smc_table swaps them later, so a second run on a swapped table would mix byte orders.
void ci_populate_smc_voltage_tables(pp_hwmgr* hwmgr, ci_smc_dpm_table* tab) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  if (fill_rail(hwmgr, d->vddc_voltage_table, d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_GPIO, CI_MAX_VDDC_LEVELS,
                tab->vddc_table, &tab->vddc_count, &tab->smio_mask_vddc, tab->Smio)) {
    CI_WARN("do not populate SMC VDDC voltage table");
    CI_WARN("can not populate VDDC voltage table to SMC");
  }
  if (fill_rail(hwmgr, d->vddci_voltage_table, d->vddci_control == SMU7_VOLTAGE_CONTROL_BY_GPIO,
                CI_MAX_VDDCI_LEVELS, tab->vddci_table, &tab->vddci_count, &tab->smio_mask_vddci, tab->Smio)) {
    CI_WARN("do not populate SMC VDDCI voltage table");
    CI_WARN("can not populate VDDCI voltage table to SMC");
  }
  if (fill_rail(hwmgr, d->mvdd_voltage_table, d->mvdd_control == SMU7_VOLTAGE_CONTROL_BY_GPIO, CI_MAX_MVDD_LEVELS,
                tab->mvdd_table, &tab->mvdd_count, &tab->smio_mask_mvdd, tab->Smio)) {
    CI_WARN("do not populate SMC mvdd voltage table");
    CI_WARN("can not populate MVDD voltage table to SMC");
  }
}

// --- Graphics levels ---------------------------------------------------------------

namespace {

// The engine PLL words of a level; without dividers they stay 0.
void calculate_sclk_params(pp_hwmgr* h, u32 clock, ci_smc_graphics_level* l) {
  // Starts from the PLL register values saved in clock_registers and replaces only the fields that
  // depend on the clock, so the other bits keep their saved setting. Nothing is written to the
  // hardware here; the words only go into the level.
  const smu7_hwmgr* d = smu7_priv(h);
  atomctrl_sclk_dividers_vi div{};
  if (atomctrl_compute_sclk_vi(h, clock, &div)) {
    CI_WARN("Error retrieving Engine Clock dividers from VBIOS.");
    l->cg_spll_func_cntl_3 = l->cg_spll_func_cntl_4 = 0;
    l->spll_spread_spectrum = l->spll_spread_spectrum2 = 0;
    l->sclk_did = 0;
    return;
  }
  const u32* s = d->clock_registers;
  const u32 fb = div.ul_fb_div & 0x3FFFFFFu;
  // These saved values are what the level gets if the capability is off, the BIOS has no entry, or
  // a computed rate is zero.
  u32 ss = s[SMU7_CLK_SPLL_SPREAD_SPECTRUM], ss2 = s[SMU7_CLK_SPLL_SPREAD_SPECTRUM_2];
  if (phm_cap_enabled(h, phm_cap_engine_spread_spectrum)) {
    atomctrl_ss_info info{};
    // The spread-spectrum entry is looked up by the clock before the post divider, hence the
    // multiplication: a clock of 100000 with a post divider of 2 is looked up as 200000.
    if (!atomctrl_engine_clock_ss(h, clock * div.uc_pll_post_div, &info)) {
      // The rate comes from the BIOS: without one there is no modulation.
      const u32 den = info.speed_spectrum_rate * (u32(div.uc_pll_ref_div) + 1);
      // With a reference clock of 10000, a rate of 25 and a reference divider field of 1, den is
      // 25 * 2 = 50 and clk_s is 50000 / 50 = 1000. A large den can round clk_s down to 0, which
      // the next test catches before it is used as a divisor.
      const u32 clk_s = den ? atomctrl_reference_clock(h) * 5 / den : 0;
      if (clk_s) {
        // The product is formed in 64 bits because the 26-bit feedback divider times the
        // percentage can exceed 32 bits. With a percentage of 50, fb 1048576 and clk_s 1000 it is
        // 209715200 / 10000000 = 20.
        const u32 clk_v = u32(u64{4} * info.speed_spectrum_percentage * fb / (u64{clk_s} * 10000));
        // clk_s goes into bits 4 to 15 and the enable bit is set together with it, so modulation
        // is on only when both values were computed. A clk_s of 1000 (0x3E8) gives 0x3E80 in that
        // field.
        ss = (ss & ~0xFFF0u) | ((clk_s << 4) & 0xFFF0u) | CG_SPLL_SPREAD_SPECTRUM__SSEN;
        ss2 = (ss2 & ~0x3FFFFFFu) | (clk_v & 0x3FFFFFFu);
      }
    }
  }
  // The top six bits come from the saved register, the low 26 are the feedback divider, and bit 28
  // is set whatever the saved value held.
  l->cg_spll_func_cntl_3 = be32((s[SMU7_CLK_SPLL_FUNC_CNTL_3] & 0xFC000000u) | fb | 0x10000000u);
  l->cg_spll_func_cntl_4 = be32(s[SMU7_CLK_SPLL_FUNC_CNTL_4]);
  l->spll_spread_spectrum = be32(ss);
  l->spll_spread_spectrum2 = be32(ss2);
  l->sclk_did = u8(div.pll_post_divider);
}

// Fills one level as if it were an ordinary middle one. What depends on its position (the top
// watermark, the activity flag of level 0, no deep sleep above level 1) is set by
// ci_populate_all_graphic_levels afterwards, so a level filled here alone is not finished.
int populate_single_graphic_level(pp_hwmgr* h, u32 clock, ci_smc_graphics_level* l) {
  const smu7_hwmgr* d = smu7_priv(h);
  const phm_clock_voltage_dependency_table* dep = h->vddc_dependency_on_sclk;
  if (!dep || !dep->count) {
    printk("\0013zeduve: [powerkit] vdd_dep_on_sclk table is NULL\n");
    return -EINVAL;
  }
  calculate_sclk_params(h, clock, l);
  const smu7_profile_setting& p = d->current_profile_setting;
  l->flags = 0;
  u32 vddc = 0;
  (void)smu7_dependency_voltage(dep, clock, &vddc);   // checked above: the table has records
  // Voltages go to the firmware in quarter units: a table voltage of 1100 is stored as 4400.
  l->min_vddc = be32(vddc * 4);
  l->min_vddc_phases = be32(smu7_vddc_phases(h, clock, false));
  l->sclk_frequency = be32(clock);
  l->activity_level = be16(p.sclk_activity);
  l->ccw_ctrl = 0;
  l->sclk_frequency2 = 0;
  l->display_watermark = 0;
  l->enabled_for_activity = 0;
  l->enabled_for_throttle = 1;
  l->up_hyst = p.sclk_up_hyst;
  l->down_hyst = p.sclk_down_hyst;
  l->voltage_down_hyst = 0;
  l->power_throttle = 0;
  l->deep_sleep_div_id =
      phm_cap_enabled(h, phm_cap_sclk_deep_sleep) ? ci_get_sleep_divider_id_from_clock(clock) : 0;
  return 0;
}

}  // namespace

// Rebuilds the graphics levels in the driver's copy of the table and uploads just that array. The
// level count and the enable mask are updated only on the driver's side here; this upload does not
// carry them.
int ci_populate_all_graphic_levels(pp_hwmgr* hwmgr) {
  ci_smumgr* priv = priv_of(hwmgr);
  smu7_hwmgr* d = smu7_priv(hwmgr);
  ci_smc_dpm_table& tab = priv->smc_state_table;
  ci_smc_graphics_level* levels = tab.sclk_level;
  // The whole array is uploaded whatever the number of levels in use, so stale levels from an
  // earlier build have to be cleared first.
  memset(levels, 0, sizeof(tab.sclk_level));
  const u32 n = sclk_levels(d);
  for (u32 i = 0; i < n; i++) {
    const int r = populate_single_graphic_level(hwmgr, d->dpm_table.sclk.levels[i].value, &levels[i]);
    // Leaves before the upload: the SMC keeps its old levels, while the driver's copy is already
    // cleared and partly filled.
    if (r) return r;
    // Only levels 0 and 1 keep the deep-sleep divider computed for their clock.
    if (i > 1) levels[i].deep_sleep_div_id = 0;
  }
  // The test on n keeps n - 1 from wrapping around when the clock table is empty.
  if (n) levels[n - 1].display_watermark = 1;
  levels[0].enabled_for_activity = 1;
  tab.sclk_level_count = u8(n);
  d->dpm_level_enable_mask.sclk_dpm_enable_mask = phm_get_dpm_level_enable_mask_value(smu7_vi_table(d->dpm_table.sclk));
  return copy_to_smc(hwmgr, priv->dpm_table_start + offsetof(ci_smc_dpm_table, sclk_level), levels,
                     sizeof(tab.sclk_level));
}

// --- Memory levels -----------------------------------------------------------------

namespace {

// The minimum voltage x4 of a memory clock from one rail's table: 0 without
// the table, an error for a table without records.
int memory_voltage(const phm_clock_voltage_dependency_table* t, u32 clock, u32* out) {
  *out = 0;
  // A rail without a table is not an error: the level then asks for a minimum voltage of 0 on it.
  // The caller fails only when a table exists but gives no voltage.
  if (!t) return 0;
  u32 v = 0;
  if (smu7_dependency_voltage(t, clock, &v)) return -EINVAL;
  *out = v * 4;
  return 0;
}

// Unlike the engine clock, a failed divider look-up is passed up here and ends the build of the
// memory levels.
int calculate_mclk_params(pp_hwmgr* h, u32 clock, ci_smc_memory_level* l, bool strobe, bool dll_on) {
  const smu7_hwmgr* d = smu7_priv(h);
  atomctrl_mpll_params p{};
  const int r = atomctrl_compute_mpll_si(h, clock, &p, strobe);
  if (r) {
    CI_WARN("Error retrieving Memory Clock Parameters from VBIOS.");
    return r;
  }
  const u32* s = d->clock_registers;
  const u32 post = p.mpll_post_divider & 0x7;
  u32 ss1 = s[SMU7_CLK_MPLL_SS1], ss2 = s[SMU7_CLK_MPLL_SS2];
  if (phm_cap_enabled(h, phm_cap_memory_spread_spectrum)) {
    // The effective data clock before the post divider: four times the memory clock in QDR mode,
    // otherwise twice, shifted up by the divider. A clock of 125000 in QDR mode with a post
    // divider of 1 gives 500000 << 1 = 1000000.
    const u32 nominal = (p.qdr ? clock * 4 : clock * 2) << post;
    const u32 ref = atomctrl_mpll_reference_clock(h);
    atomctrl_ss_info info{};
    // Rate and reference come from the BIOS: without them there is no
    // modulation to compute.
    if (nominal && ref && !atomctrl_memory_clock_ss(h, nominal, &info) && info.speed_spectrum_rate) {
      // Both divisions round down. With nominal 500000, reference 10000, percentage 50 and rate
      // 30, t is 50, the bracket is 196500 / 100 = 1965, and clk_v is 2500 * 1965 / 500000 = 9. t
      // is 64 bits wide so that its square and the product do not overflow 32 bits.
      const u64 t = nominal / ref;
      const u64 clk_v = t * t * (u64{info.speed_spectrum_percentage} * info.speed_spectrum_rate * 131 / 100) / nominal;
      // With the reference at 10000 and a rate of 30 this gives 50000 / 30 = 1666. The result is
      // cut to the 12-bit field below, as clk_v is to its 26 bits.
      const u32 clk_s = ref * 5 / info.speed_spectrum_rate;
      ss1 = (ss1 & ~0x3FFFFFFu) | (u32(clk_v) & 0x3FFFFFFu);
      ss2 = (ss2 & ~0xFFFu) | (clk_s & 0xFFFu);
    }
  }
  smu7_ci_mpll_words(d, p, dll_on, ss1, ss2, l);
  return 0;
}

int populate_single_memory_level(pp_hwmgr* h, u32 clock, ci_smc_memory_level* l) {
  const smu7_hwmgr* d = smu7_priv(h);
  u32 vddc = 0, vddci = 0, mvdd = 0;
  // The three rails are looked up before anything is written to the level, so a voltage failure
  // leaves it untouched.
  if (memory_voltage(h->vddc_dependency_on_mclk, clock, &vddc)) {
    CI_WARN("can not find MinVddc voltage value from memory VDDC voltage dependency table");
    return -EINVAL;
  }
  if (memory_voltage(h->vddci_dependency_on_mclk, clock, &vddci)) {
    CI_WARN("can not find MinVddci voltage value from memory VDDCI voltage dependency table");
    return -EINVAL;
  }
  if (memory_voltage(h->mvdd_dependency_on_mclk, clock, &mvdd)) {
    CI_WARN("can not find MinVddci voltage value from memory MVDD voltage dependency table");
    return -EINVAL;
  }
  const smu7_profile_setting& p = d->current_profile_setting;
  const bool gddr5 = d->is_gddr5;
  // 40000 is the border between two modes. At or below it the level uses strobe mode and no error
  // detection; above it strobe is off, and GDDR5 turns error detection on for reads and writes.
  // The two are not on together.
  const bool edc = gddr5 && clock > 40000;
  // memory_voltage has already multiplied by 4, so the rail values are only swapped here, unlike
  // in the graphics levels.
  l->min_vddc = be32(vddc);
  l->min_vddc_phases = be32(smu7_vddc_phases(h, clock, true));
  l->min_vddci = be32(vddci);
  l->min_mvdd = be32(mvdd);
  l->mclk_frequency = be32(clock);
  l->edc_read_enable = l->edc_write_enable = edc ? 1 : 0;
  l->rtt_enable = 0;
  l->stutter_enable = 0;
  l->strobe_enable = clock <= 40000 ? 1 : 0;
  l->strobe_ratio = ci_get_mclk_frequency_ratio(clock, gddr5);
  l->enabled_for_throttle = 1;
  l->enabled_for_activity = 0;
  l->up_hyst = p.mclk_up_hyst;
  l->down_hyst = p.mclk_down_hyst;
  l->voltage_down_hyst = 0;
  l->activity_level = be16(p.mclk_activity);
  l->display_watermark = 0;
  const bool dll_on = smu7_mclk_dll_on(h, clock, gddr5, d->dll_default_on);
  // Comes last because it takes the strobe flag set above, which selects how the memory PLL
  // parameters are computed.
  return calculate_mclk_params(h, clock, l, l->strobe_enable, dll_on);
}

}  // namespace

int ci_populate_all_memory_levels(pp_hwmgr* hwmgr) {
  ci_smumgr* priv = priv_of(hwmgr);
  smu7_hwmgr* d = smu7_priv(hwmgr);
  ci_smc_dpm_table& tab = priv->smc_state_table;
  ci_smc_memory_level* levels = tab.mclk_level;
  memset(levels, 0, sizeof(tab.mclk_level));
  const u32 n = mclk_levels(d);
  for (u32 j = 0; j < n; j++) {
    const u32 clock = d->dpm_table.mclk.levels[j].value;
    // A zero clock ends the build before the upload.
    if (!clock) {
      CI_WARN("can not populate memory level as memory clock is zero");
      return -EINVAL;
    }
    const int r = populate_single_memory_level(hwmgr, clock, &levels[j]);
    if (r) return r;
  }
  // With memory DPM off, every level below the top becomes a copy of the top one, so whichever
  // level is selected gives the same clock and voltages: with n = 3, levels 0 and 1 copy level 2.
  // The copy has to precede the level 0 settings below, which it would otherwise overwrite.
  if (d->mclk_dpm_disabled && n >= 2)
    for (u32 j = 0; j + 1 < n; j++) {
      levels[j] = levels[n - 1];
      // Set by hand because the top level gets its own watermark only at the end of the function,
      // after it has been copied.
      levels[j].display_watermark = 1;
    }
  levels[0].enabled_for_activity = 1;
  // On these parts level 1 takes the minimum VDDC and phase count of level 0 in place of its own.
  // This has to follow the loop and the copy above, since both write these fields.
  if (n >= 2 && is_ci_revision_0_part(hwmgr)) {
    levels[1].min_vddc = levels[0].min_vddc;
    levels[1].min_vddc_phases = levels[0].min_vddc_phases;
  }
  // Level 0 gets a fixed activity value of 31 in place of the one from the profile that
  // populate_single_memory_level stored.
  levels[0].activity_level = be16(0x1F);
  tab.mclk_level_count = u8(n);
  d->dpm_level_enable_mask.mclk_dpm_enable_mask = phm_get_dpm_level_enable_mask_value(smu7_vi_table(d->dpm_table.mclk));
  if (n) levels[n - 1].display_watermark = 1;
  return copy_to_smc(hwmgr, priv->dpm_table_start + offsetof(ci_smc_dpm_table, mclk_level), levels,
                     sizeof(tab.mclk_level));
}

// --- Link, ACPI and multimedia levels ------------------------------------------------

namespace {

void populate_link_levels(pp_hwmgr* h, ci_smc_dpm_table* tab) {
  smu7_hwmgr* d = smu7_priv(h);
  const smu7_single_dpm_table& pcie = d->dpm_table.pcie_speed;
  // Entry n is the boot entry; the firmware's eight link levels hold it too.
  const u32 n = min_u32(pcie.count, CI_MAX_LINK_LEVELS - 1);
  // The loop includes n on purpose: with 6 speeds it fills entries 0 to 6, the last being the boot
  // entry. The level count stays 6 and so leaves the boot entry out, while ci_init_smc_table uses
  // the same clamped number as the boot level's index.
  for (u32 i = 0; i <= n; i++) {
    ci_smc_link_level& l = tab->pcie_level[i];
    l.pcie_gen_speed = u8(pcie.levels[i].value);
    l.pcie_lane_count = u8(encode_pcie_lane_width(pcie.levels[i].param));
    l.enabled_for_activity = 1;
    l.padding = 0;
    l.down_t = be32(5);
    l.up_t = be32(30);
    l.reserved = 0;
  }
  tab->pcie_level_count = u8(n);
  d->dpm_level_enable_mask.pcie_dpm_enable_mask = phm_get_dpm_level_enable_mask_value(smu7_vi_table(pcie));
}

// Fills the engine and the memory level used in the ACPI state. The engine runs from the reference
// clock and the memory clock is 0. Fields not assigned here rely on the table having been cleared.
int populate_acpi_levels(pp_hwmgr* h, ci_smc_dpm_table* tab) {
  const smu7_hwmgr* d = smu7_priv(h);
  ci_smc_acpi_level& a = tab->sclk_acpi_level;
  // A board without a VDDC of its own for this state falls back to the lowest one in its
  // power-play table. Both levels use the result.
  const u32 vddc = u32(d->acpi_vddc ? d->acpi_vddc : d->min_vddc_in_pptable) * 4;
  // The firmware reads the two phase counts in host order.
  const u32 phases = d->vddc_phase_shed_control ? 0 : 1;
  const u32 ref = atomctrl_reference_clock(h);
  a.flags = 0;
  a.min_vddc = be32(vddc);
  a.min_vddc_phases = phases;
  a.sclk_frequency = be32(ref);
  atomctrl_sclk_dividers_vi div{};
  const int r = atomctrl_compute_sclk_vi(h, ref, &div);
  // On this path the memory ACPI level below is left unfilled; ci_init_smc_table then gives up
  // before the table upload.
  if (r) {
    CI_WARN("Error retrieving Engine Clock dividers from VBIOS.");
    return r;
  }
  a.sclk_did = u8(div.pll_post_divider);
  a.display_watermark = 0;
  a.deep_sleep_div_id = 0;
  a.ccw_ctrl = 0;
  a.sclk_frequency2 = 0;

  ci_smc_memory_level& m = tab->mclk_acpi_level;
  m.min_vddc = be32(vddc);
  m.min_vddc_phases = phases;
  // If VDDCI is not controlled separately, the level asks for the VDDC value on that rail too.
  m.min_vddci = d->vddci_control != SMU7_VOLTAGE_CONTROL_NONE
                    ? be32(u32(d->acpi_vddci ? d->acpi_vddci : d->min_vddci_in_pptable) * 4)
                    : be32(vddc);
  u32 mvdd = 0;
  // The lowest MVDD entry is used, but only if the MVDD dependency table has records. Otherwise a
  // warning is printed, the minimum stays 0 and the build goes on.
  if (d->mvdd_control != SMU7_VOLTAGE_CONTROL_NONE) {
    const phm_clock_voltage_dependency_table* t = h->mvdd_dependency_on_mclk;
    if (t && t->count)
      mvdd = u32(d->mvdd_voltage_table.entries[0].value) * 4;
    else
      CI_WARN("MVDD Voltage is outside the supported range.");
  }
  m.min_mvdd = be32(mvdd);
  m.mclk_frequency = 0;
  m.edc_read_enable = m.edc_write_enable = m.rtt_enable = m.stutter_enable = 0;
  m.strobe_enable = m.strobe_ratio = 0;
  m.enabled_for_throttle = m.enabled_for_activity = 0;
  m.up_hyst = 0;
  m.down_hyst = 100;
  m.voltage_down_hyst = 0;
  m.padding = 0;
  m.activity_level = be16(d->current_profile_setting.mclk_activity);
  m.display_watermark = 0;
  // Fills the PLL words of both levels from the saved clock registers.
  smu7_ci_acpi_clock_words(d, &a, &m);
  return 0;
}

// The DFS post divider of a multimedia clock; 0 or the look-up's error.
int dfs_divider(pp_hwmgr* h, u32 clock, u8* divider) {
  atomctrl_sclk_dividers_vi div{};
  const int r = atomctrl_compute_dfs_vi(h, clock, &div);
  // On an error the caller's divider is left as it was, and the callers stop the build.
  if (!r) *divider = u8(div.pll_post_divider);
  return r;
}

int populate_vce_levels(pp_hwmgr* h, ci_smc_dpm_table* tab) {
  const phm_vce_clock_voltage_dependency_table* t = h->vce_clock_voltage_dependency_table;
  // A missing or empty VCE table fails the whole table build, and the ACP table is treated the
  // same way. The UVD table may be missing: it then gives zero levels and success.
  if (!t || !t->count) return -EINVAL;
  const u32 n = min_u32(t->count, CI_MAX_VCE_LEVELS);
  tab->vce_level_count = u8(n);
  for (u32 i = 0; i < n; i++) {
    ci_smc_ext_clock_level& l = tab->vce_level[i];
    l.frequency = be32(t->entries[i].evclk);
    // min_voltage is a 16-bit field here, unlike the 32-bit minimum voltages of the graphics and
    // memory levels, so it needs be16.
    l.min_voltage = be16(u32(t->entries[i].v) * 4);
    l.min_phases = 1;
    const int r = dfs_divider(h, t->entries[i].evclk, &l.divider);
    if (r) {
      CI_WARN("can not find divide id for VCE engine clock");
      return r;
    }
  }
  return 0;
}

int populate_acp_levels(pp_hwmgr* h, ci_smc_dpm_table* tab) {
  const phm_acp_clock_voltage_dependency_table* t = h->acp_clock_voltage_dependency_table;
  if (!t || !t->count) return -EINVAL;
  const u32 n = min_u32(t->count, CI_MAX_ACP_LEVELS);
  tab->acp_level_count = u8(n);
  for (u32 i = 0; i < n; i++) {
    ci_smc_ext_clock_level& l = tab->acp_level[i];
    l.frequency = be32(t->entries[i].acpclk);
    l.min_voltage = be16(t->entries[i].v);   // as the table stores it
    l.min_phases = 1;
    const int r = dfs_divider(h, t->entries[i].acpclk, &l.divider);
    if (r) {
      CI_WARN("can not find divide id for engine clock");
      return r;
    }
  }
  return 0;
}

int populate_uvd_levels(pp_hwmgr* h, ci_smc_dpm_table* tab) {
  const phm_uvd_clock_voltage_dependency_table* t = h->uvd_clock_voltage_dependency_table;
  const u32 n = t ? min_u32(t->count, CI_MAX_UVD_LEVELS) : 0;
  tab->uvd_level_count = u8(n);
  for (u32 i = 0; i < n; i++) {
    ci_smc_uvd_level& l = tab->uvd_level[i];
    l.vclk_frequency = be32(t->entries[i].vclk);
    l.dclk_frequency = be32(t->entries[i].dclk);
    l.min_voltage = be16(u32(t->entries[i].v) * 4);
    l.min_phases = 1;
    // The two UVD clocks of a level have separate dividers, so each needs its own look-up, and a
    // failure of either stops the build.
    int r = dfs_divider(h, t->entries[i].vclk, &l.vclk_divider);
    if (r) {
      CI_WARN("can not find divide id for Vclk clock");
      return r;
    }
    r = dfs_divider(h, t->entries[i].dclk, &l.dclk_divider);
    if (r) {
      CI_WARN("can not find divide id for Dclk clock");
      return r;
    }
  }
  return 0;
}

// The ULV level from the back-bias time of the VezerIvir table.
int populate_ulv_level(pp_hwmgr* h, ci_smc_dpm_table* tab) {
  bool have = false;
  u32 offset = 0;
  const int r = smu7_ulv_voltage_offset(h, kWarnFormat, &have, &offset);
  // Success without a voltage offset also returns here and leaves the ULV level as
  // ci_init_smc_table cleared it.
  if (r || !have) return r;
  ci_smc_ulv_level& l = tab->ulv_level;
  l.cc_pwr_dyn_rm = 0;
  l.cc_pwr_dyn_rm1 = 0;
  smu7_set_ulv_offset(smu7_priv(h), offset, &l);
  return 0;
}

// The boot level of a clock: the DPM level that holds it, then the first
// dependency record at or above it (within the firmware's levels).
u8 boot_level(const smu7_single_dpm_table& dpm, const phm_clock_voltage_dependency_table* dep, u32 clock,
              bool memory) {
  // Two look-ups, where the second wins if it finds a usable record. The DPM table gives a first
  // answer, or level 0 with a printed message if it does not hold the boot clock.
  u32 level = 0;
  if (phm_find_boot_level(smu7_vi_table(dpm), clock, &level)) {
    if (memory)
      printk("\0013zeduve: [powerkit] VBIOS did not find boot engine clock value in dependency table. Using Memory "
             "DPM level 0!\n");
    else
      printk("\0013zeduve: [powerkit] VBIOS did not find boot engine clock value in dependency table. Using "
             "Graphics DPM level 0!\n");
    level = 0;
  }
  // A record past the firmware's levels names no level of it.
  const u32 max = memory ? CI_MAX_MEMORY_LEVELS : CI_MAX_GRAPHICS_LEVELS;
  // Takes the first record that reaches the clock, which relies on the records rising by clock.
  // With records at 20000, 35000 and 50000 and a boot clock of 30000 the level becomes 1, whatever
  // the DPM table said. Without a table, or with no record high enough, the first answer stays.
  for (u32 i = 0; dep && i < dep->count; i++)
    if (dep->entries[i].clk >= clock) {
      // The search ends at the first match even if its index is too large; the level from the DPM
      // table is then kept.
      if (i < max) level = i;
      break;
    }
  return u8(level);
}

void populate_boot_levels(pp_hwmgr* h, ci_smc_dpm_table* tab) {
  const smu7_hwmgr* d = smu7_priv(h);
  const smu7_vbios_boot_state& b = d->vbios_boot_state;
  tab->sclk_boot_level = boot_level(d->dpm_table.sclk, h->vddc_dependency_on_sclk, b.sclk_bootup_value, false);
  tab->mclk_boot_level = boot_level(d->dpm_table.mclk, h->vddc_dependency_on_mclk, b.mclk_bootup_value, true);
  tab->boot_vddc = be16(u32(b.vddc_bootup_value) * 4);
  tab->boot_vddci = be16(u32(b.vddci_bootup_value) * 4);
  tab->boot_mvdd = be16(u32(b.mvdd_bootup_value) * 4);
}

// Builds one word from the control type of each rail. VDDC and VDDCI on SVI2 with MVDD on GPIO
// give 0x100 + 0x2 + 0x20000 + 0x4000000 = 0x4020102. A rail with another control type adds no
// bits.
void populate_vr_config(pp_hwmgr* h, ci_smc_dpm_table* tab) {
  smu7_hwmgr* d = smu7_priv(h);
  u32 config = 0x100;
  if (d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_SVID2)
    config |= 0x2;
  else
    printk("\0016zeduve: [powerkit] VDDCshould be on SVI2 controller!");
  if (d->vddci_control == SMU7_VOLTAGE_CONTROL_BY_SVID2)
    config |= 0x20000;
  else if (d->vddci_control == SMU7_VOLTAGE_CONTROL_BY_GPIO)
    config |= 0x30000;
  if (d->mvdd_control == SMU7_VOLTAGE_CONTROL_BY_GPIO) config |= 0x4000000;
  tab->vr_config = be32(config);
  // The back end keeps the word in host order, while the table above holds it in SMC order.
  d->vr_config = config;
}

// The MC register table image: the address pairs of the registers that
// change between memory clocks, and one data set per memory level.
int populate_initial_mc_reg_table(pp_hwmgr* h) {
  ci_smumgr* priv = priv_of(h);
  const ci_mc_reg_table& t = priv->mc_reg_table;
  ci_smc_mc_registers& img = priv->mc_regs;
  // Registers and memory levels that are not in use must read as zero, since the full image is
  // uploaded at the end.
  memset(&img, 0, sizeof(img));
  int r = smu7_ci_mc_reg_addresses(t, img.address, CI_MAX_MC_REGISTERS, &img.last, kWarnFormat,
                                   "Failed to initialize MCRegTable for the MC register addresses!");
  if (r) return r;
  r = ci_convert_mc_reg_table_to_smc(h, &img);
  if (r) {
    CI_WARN("Failed to initialize MCRegTable for driver state!");
    return r;
  }
  // This upload carries the register addresses along with the data. The run-time path in
  // ci_update_sclk_threshold sends only the data sets and depends on the addresses written here.
  return copy_to_smc(h, priv->mc_reg_table_start, &img, sizeof(img));
}

}  // namespace

int ci_convert_mc_reg_table_to_smc(pp_hwmgr* hwmgr, ci_smc_mc_registers* img) {
  const ci_mc_reg_table& t = priv_of(hwmgr)->mc_reg_table;
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  // Data set j belongs to memory level j, with its values chosen by that level's clock, so this
  // has to run again whenever the memory clocks change.
  for (u32 j = 0; j < mclk_levels(d); j++)
    smu7_ci_mc_reg_data_set(t, d->dpm_table.mclk.levels[j].value, img->data[j].value);
  return 0;
}

// Rebuilds and uploads the arbiter timing table, which has one entry for each pair of engine and
// memory level. A change of either clock table therefore makes it out of date.
int ci_program_memory_timing_parameters(pp_hwmgr* hwmgr) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  ci_smc_arb_table arb{};
  const int r = smu7_read_arb_timings(
      hwmgr, sclk_levels(d), mclk_levels(d), kWarnFormat,
      [](void* ctx, u32 i, u32 j, const smu7_arb_words& w) {
        // The callback gets its target through ctx. Pairs it is not called for stay zero from the
        // initialiser of arb and are uploaded like that.
        ci_smc_arb_entry& e = static_cast<ci_smc_arb_table*>(ctx)->entries[i][j];
        e.mc_arb_dram_timing = be32(w.dram_timing);
        e.mc_arb_dram_timing2 = be32(w.dram_timing2);
        e.mc_arb_burst_time = u8(w.burst_time & 0x1F);
      },
      &arb);
  if (r) return r;
  return copy_to_smc(hwmgr, priv_of(hwmgr)->arb_table_start, &arb, sizeof(arb));
}

// --- Power tune --------------------------------------------------------------------

namespace {

constinit const phm_cac_tdp_limits kNoLimits = {};
// Without a limits table the callers read zeros, so they need no null test and the power limits in
// the images become 0.
const phm_cac_tdp_limits& limits_of(const pp_hwmgr* h) { return h->dyn_cac_dtp_table ? *h->dyn_cac_dtp_table : kNoLimits; }

}  // namespace

void ci_populate_dpm_power_tune_fields(pp_hwmgr* hwmgr, ci_smc_dpm_table* tab) {
  // The board defaults are read through a pointer that ci_init_smc_table sets in its first step,
  // so this must not run before that.
  const ci_power_tune_defaults& def = *priv_of(hwmgr)->power_tune_defaults;
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_cac_tdp_limits& cac = limits_of(hwmgr);
  const phm_ppm_parameters* ppm = hwmgr->ppm_parameter_table;
  const u32 high = d->thermal_temp_setting.temperature_high;
  // Power limits are stored with 8 fraction bits: a TDP of 200 becomes 200 * 256 = 51200.
  tab->default_tdp = be16(u32(cac.tdp) * 256);
  tab->target_tdp = be16(u32(cac.configurable_tdp) * 256);
  // dgpu_tdp is in thousandths, so 35000 becomes 35000 * 256 / 1000 = 8960, which is 35 with 8
  // fraction bits. The product is formed in 64 bits so that it cannot overflow.
  tab->ppm_pkg_power_limit = ppm ? be16(u32(u64{ppm->dgpu_tdp} * 256 / 1000)) : 0;
  tab->ppm_temp_limit = ppm ? be16(ppm->tj_max * 256) : 0;
  tab->dte_ambient_temp_base = def.dte_ambient_temp_base;
  tab->dte_tj_offset = 0;
  // The back end's temperatures are in thousandths of a degree: 95000 is stored as 95.
  tab->gpu_tj_max = u8(high / 1000);
  tab->gpu_tj_hyst = 8;
  tab->bapm_temp_gradient = be32(def.bapm_temp_gradient);
  for (u32 i = 0; i < CI_BAPM_COEFFICIENTS; i++) {
    tab->bapm_coeff_a[i] = be16(def.bapmti_r[i]);
    tab->bapm_coeff_b[i] = be16(def.bapmti_rc[i]);
  }
}

// Builds the power-tune fuse image and uploads it to the address the firmware's header names.
// After that address is read, a failing step only records an error, so the later steps still run
// and print their own warnings; the upload takes place only if none failed.
int ci_populate_pm_fuses(pp_hwmgr* hwmgr) {
  ci_smumgr* priv = priv_of(hwmgr);
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  const ci_power_tune_defaults& def = *priv->power_tune_defaults;
  ci_smc_pm_fuses& pt = priv->power_tune_table;
  u32 fuse = 0;
  if (ci_read_smc_sram_dword(hwmgr, SMU7_FIRMWARE_HEADER_LOCATION + SMU7_HEADER_PM_FUSE_TABLE, &fuse,
                             SMU7_SMC_RAM_END)) {
    printk("\0013zeduve: [powerkit] Attempt to get pm_fuse_table_offset Failed!\n");
    return -EINVAL;
  }
  fuse = smu7_bound_smc_address(fuse);
  memset(&pt, 0, sizeof(pt));
  int result = 0;

  // BAPM VIDs of the CAC leakage records, one per SCLK record.
  const phm_cac_leakage_table* cac = hwmgr->cac_leakage_table;
  const phm_clock_voltage_dependency_table* dep = hwmgr->vddc_dependency_on_sclk;
  const bool evv = phm_cap_enabled(hwmgr, phm_cap_evv);
  if (!cac) {
    CI_WARN("The CAC Leakage table does not exist!");
    result = -EINVAL;
  } else if (cac->count > CI_BAPM_VID_ENTRIES) {
    CI_WARN("There should never be more than 8 entries for BapmVddcVid!!!");
    // The first test that applies decides. The count must fit the VID arrays and also equal the
    // number of SCLK records, where a missing SCLK table counts as 0.
    result = -EINVAL;
  } else if (cac->count != (dep ? dep->count : 0)) {
    CI_WARN("CACLeakageTable->count and VddcDependencyOnSCLk->count not equal");
    result = -EINVAL;
  } else {
    for (u32 i = 0; i < cac->count; i++) {
      const phm_cac_leakage_record& e = cac->entries[i];
      pt.bapm_vddc_vid_lo[i] = convert_to_vid(u16(leakage_first(e, evv)));
      pt.bapm_vddc_vid_hi[i] = convert_to_vid(u16(leakage_second(e, evv)));
      pt.bapm_vddc_vid_hi2[i] = evv ? convert_to_vid(e.vddc3) : 0;
    }
  }

  // A longer VDDC table is refused and not cut short, so VddcVid is either complete or left zero.
  if (d->vddc_voltage_table.count > CI_BAPM_VID_ENTRIES) {
    CI_WARN("There should never be more than 8 entries for VddcVid!!!");
    result = -EINVAL;
  } else {
    for (u32 i = 0; i < d->vddc_voltage_table.count; i++)
      pt.VddcVid[i] = convert_to_vid(d->vddc_voltage_table.entries[i].value);
  }

  pt.SviLoadLineEn = def.svi_load_line_en;
  pt.svi_load_line_vddc = def.svi_load_line_vddc;
  pt.svi_load_line_trim = 3;
  pt.svi_load_line_offset = 0;

  const phm_cac_tdp_limits& limits = limits_of(hwmgr);
  pt.tdc_vddc_pkg_limit = be16(u32(limits.tdc) * 256);
  pt.tdc_vddc_throttle_release_pct = def.tdc_vddc_throttle_release_limit_perc;
  pt.tdc_mawt = def.tdc_mawt;

  // Bytes 32 to 35 are the firmware's; the waterfall control replaces the first.
  u32 dw8 = 0;
  if (ci_read_smc_sram_dword(hwmgr, fuse + offsetof(ci_smc_pm_fuses, TdcWaterfallCtl), &dw8, SMU7_SMC_RAM_END)) {
    CI_WARN("Attempt to read PmFuses.DW6 (SviLoadLineEn) from SMC Failed!");
    result = -EINVAL;
  } else {
    // The word's first byte sits in its top bits. For 0x12345678 the minimum becomes 0x34, the
    // maximum 0x56 and the reserved byte 0x78, while 0x12 is dropped for the default waterfall
    // control. Reading the word first keeps the firmware's three bytes unchanged when the image is
    // written over them.
    pt.LPMLTemperatureMin = u8(dw8 >> 16);
    pt.LPMLTemperatureMax = u8(dw8 >> 8);
    pt.reserved = u8(dw8);
    pt.TdcWaterfallCtl = def.tdc_waterfall_ctl;
  }

  // A sensitivity of 0 or below (a signed field) means none: the default.
  const pp_fan_info& fan = hwmgr->fan_control_parameters;
  const int16_t sensitivity = int16_t(fan.usFanOutputSensitivity);
  // The field is tested as signed but stored unsigned: 0xFFFF reads as -1 and selects the default.
  pt.fan_pwm_delta = be16(sensitivity > 0 ? fan.usFanOutputSensitivity : fan.usDefaultFanOutputSensitivity);

  u8 lo = 0xFF, hi = 0;
  for (u32 i = 0; i < 2 * CI_BAPM_VID_ENTRIES; i++) {
    const u8 v = i < CI_BAPM_VID_ENTRIES ? pt.bapm_vddc_vid_hi[i] : pt.bapm_vddc_vid_lo[i - CI_BAPM_VID_ENTRIES];
    // A VID of 0 marks an unused slot; counting it would pull the minimum down to 0. VIDs of 0x30,
    // 0x28 and 0 give a maximum of 0x30 and a minimum of 0x28.
    if (!v) continue;
    if (v > hi) hi = v;
    if (v < lo) lo = v;
  }
  // No VID above 0 was found, for example because the leakage table was missing or refused above,
  // so there is no range to give.
  if (!hi) {
    result = -EINVAL;
  } else {
    pt.lpml_max_vid = hi;
    pt.lpml_min_vid = lo;
  }

  // The division comes first and drops the remainder: 1250 becomes 12, stored as 12 * 256 = 3072.
  pt.bapm_vddc_base_leakage_hi = be16(u32(limits.high_cac_leakage / 100) * 256);
  pt.bapm_vddc_base_leakage_lo = be16(u32(limits.low_cac_leakage / 100) * 256);

  if (result) return result;
  return copy_to_smc(hwmgr, fuse, &pt, sizeof(pt));
}

// --- The whole table -----------------------------------------------------------------

int ci_init_smc_table(pp_hwmgr* hwmgr) {
  ci_smumgr* priv = priv_of(hwmgr);
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (!priv || !d) return -EINVAL;
  ci_smc_dpm_table& tab = priv->smc_state_table;
  int r;
  // 1. Defaults of the board; a clean table.
  const pci_dev* pdev = hwmgr->adev ? hwmgr->adev->pdev : nullptr;
  // Has to precede the power-tune fields and the fuses, which both read through this pointer.
  // Without a PCI device the defaults are those for device id 0.
  priv->power_tune_defaults = ci_power_tune_defaults_for(pdev ? u16(pdev->device) : 0);
  // Later steps depend on this: the voltage rails OR into the Smio words, and several levels leave
  // unused fields untouched.
  memset(&tab, 0, sizeof(tab));

  // 2. Voltage tables (their failures are only printed).
  if (d->vddc_control != SMU7_VOLTAGE_CONTROL_NONE) ci_populate_smc_voltage_tables(hwmgr, &tab);

  // 3. System flags.
  u32 flags = 0;
  if (phm_cap_enabled(hwmgr, phm_cap_automatic_dc_transition)) flags |= 1u << 0;
  if (phm_cap_enabled(hwmgr, phm_cap_step_vddc)) flags |= 1u << 1;
  if (d->is_gddr5) flags |= 1u << 2;
  tab.sys_flags = be32(flags);

  // 4. ULV.
  if (d->ulv_supported) {
    if ((r = populate_ulv_level(hwmgr, &tab))) {
      CI_WARN("Failed to initialize ULV state!");
      return r;
    }
    // Written only if ULV is supported and its level could be built.
    smc_wreg(hwmgr, ci_ixCG_ULV_PARAMETER, CI_ULV_PARAMETER_DEFAULT);
  }

  // 5-12. The levels and the arbiter timings.
  if ((r = ci_populate_all_graphic_levels(hwmgr))) {
    CI_WARN("Failed to initialize Graphics Level!");
    return r;
  }
  if ((r = ci_populate_all_memory_levels(hwmgr))) {
    CI_WARN("Failed to initialize Memory Level!");
    return r;
  }
  populate_link_levels(hwmgr, &tab);
  if ((r = populate_acpi_levels(hwmgr, &tab))) {
    CI_WARN("Failed to initialize ACPI Level!");
    return r;
  }
  if ((r = populate_vce_levels(hwmgr, &tab))) {
    CI_WARN("Failed to initialize VCE Level!");
    return r;
  }
  if ((r = populate_acp_levels(hwmgr, &tab))) {
    CI_WARN("Failed to initialize ACP Level!");
    return r;
  }
  if ((r = ci_program_memory_timing_parameters(hwmgr))) {
    CI_WARN("Failed to Write ARB settings for the initial state.");
    return r;
  }
  if ((r = populate_uvd_levels(hwmgr, &tab))) {
    CI_WARN("Failed to initialize UVD Level!");
    return r;
  }

  // 13-14. Boot levels and voltages, power tune.
  populate_boot_levels(hwmgr, &tab);
  ci_populate_dpm_power_tune_fields(hwmgr, &tab);

  // 15. Fixed settings and thermal limits.
  tab.uvd_boot_level = tab.vce_boot_level = tab.acp_boot_level = tab.samu_boot_level = 0;
  for (u8& s : tab.sclk_settings) s = 1;
  for (u8& s : tab.sclk_settings2) s = 1;
  for (u8& s : tab.mclk_settings) s = 1;
  tab.mclk_setting_words[0] = be16(4000);
  const u32 high = d->thermal_temp_setting.temperature_high, low = d->thermal_temp_setting.temperature_low;
  // Thousandths of a degree become degrees with 8 fraction bits: 95000 * 256 / 1000 = 24320, which
  // is 95 * 256. The 64-bit product avoids an overflow.
  tab.temp_limit_high = be16(u32(u64{high} * 256 / 1000));
  tab.temp_limit_low = be16(u32(u64{low} * 256 / 1000));
  const u32 pcie = min_u32(d->dpm_table.pcie_speed.count, CI_MAX_LINK_LEVELS - 1);
  // With no link speed there is no valid boot link level, so the build stops before the table
  // upload.
  if (!pcie) {
    CI_WARN("There must be 1 or more PCIE levels defined in PPTable.");
    return -EINVAL;
  }
  tab.pcie_boot_level = u8(pcie);
  tab.pcie_setting = 1;

  // 16. Regulator word, pins, SMIO words.
  populate_vr_config(hwmgr, &tab);
  tab.svi2_enable = d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_SVID2 ? 1 : 0;
  // The one swap of the Smio words. It has to come after every rail has added its pins in host
  // order and before the upload.
  for (u32& w : tab.Smio) w = be32(w);
  tab.therm_gpio = 17;
  tab.sclk_step_size = be32(0x4000);
  atomctrl_gpio_pin pin{};
  // The capability follows the pin, so the rest of the driver sees regulator-hot support only if
  // the BIOS assigns a pin to it.
  if (atomctrl_get_pp_assign_pin(hwmgr, kGpioRegulatorHot, &pin)) {
    tab.vr_hot_gpio = pin.uc_gpio_pin_bit_shift;
    phm_cap_set(hwmgr, phm_cap_regulator_hot);
  } else {
    tab.vr_hot_gpio = kNoGpio;
    phm_cap_unset(hwmgr, phm_cap_regulator_hot);
  }
  tab.AcDcGpio = kNoGpio;

  // 17. Upload from the flags word to the table's end.
  const u8* from = reinterpret_cast<const u8*>(&tab) + CI_DPM_TABLE_UPLOAD_START;
  // The part of the table before the upload start is left alone in SMC RAM.
  if ((r = copy_to_smc(hwmgr, priv->dpm_table_start + CI_DPM_TABLE_UPLOAD_START, from,
                       u32(sizeof(tab) - CI_DPM_TABLE_UPLOAD_START)))) {
    CI_WARN("Failed to upload dpm data to SMC memory!");
    return r;
  }

  // 18. MC register table.
  if ((r = populate_initial_mc_reg_table(hwmgr))) {
    CI_WARN("Failed to populate initialize MC Reg table!");
    return r;
  }

  // 19. Power-tune fuses.
  if (phm_cap_enabled(hwmgr, phm_cap_power_containment) && (r = ci_populate_pm_fuses(hwmgr))) {
    CI_WARN("Failed to  populate PM fuses to SMC memory!");
    return r;
  }

  // 20. Start the SMC.
  return ci_start_smc(hwmgr);
}

// --- Run-time patches ------------------------------------------------------------------

int ci_update_sclk_threshold(pp_hwmgr* hwmgr) {
  ci_smumgr* priv = priv_of(hwmgr);
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  // A threshold of 0 means none is set, and the field in SMC RAM is then left as it is.
  if (phm_cap_enabled(hwmgr, phm_cap_sclk_throttle_low_notification) && d->low_sclk_interrupt_threshold) {
    priv->smc_state_table.low_sclk_int_threshold = be32(d->low_sclk_interrupt_threshold);
    (void)copy_to_smc(hwmgr, priv->dpm_table_start + offsetof(ci_smc_dpm_table, low_sclk_int_threshold),
                      &priv->smc_state_table.low_sclk_int_threshold, sizeof(u32));
  }
  if (d->need_update_dpm_table & DPMTABLE_OD_UPDATE_MCLK) {
    // The whole image is cleared but only the data sets are refilled. That is enough because the
    // upload below starts at data and covers just the memory levels in use, leaving the addresses
    // in SMC RAM as the first build wrote them.
    memset(&priv->mc_regs, 0, sizeof(priv->mc_regs));
    int r = ci_convert_mc_reg_table_to_smc(hwmgr, &priv->mc_regs);
    if (!r)
      r = copy_to_smc(hwmgr, priv->mc_reg_table_start + offsetof(ci_smc_mc_registers, data), priv->mc_regs.data,
                      mclk_levels(d) * u32(sizeof(priv->mc_regs.data[0])));
    if (r) {
      CI_WARN("Failed to upload MC reg table!");
      return r;
    }
  }
  // Either clock change needs new arbiter timings, since that table is indexed by engine and
  // memory level together.
  if (d->need_update_dpm_table & (DPMTABLE_OD_UPDATE_SCLK | DPMTABLE_OD_UPDATE_MCLK)) {
    const int r = ci_program_memory_timing_parameters(hwmgr);
    if (r) {
      CI_WARN("Failed to program memory timing parameters!");
      return r;
    }
  }
  return 0;
}

namespace {

// The levels a multimedia block may use: from the top record down, those
// whose voltage the limit allows; only the top one without DPM for the
// block or with a profile level forced.
template <typename Table>
u32 mm_level_mask(pp_hwmgr* h, const Table* t, u32 limit, bool dpm) {
  const u32 n = t ? min_u32(t->count, CI_MAX_UVD_LEVELS) : 0;
  u32 mask = 0;
  for (u32 i = n; i-- > 0;) {
    // With voltages 900, 1000, 1100 and 1200 and a limit of 1100, bit 3 stays clear and bits 2 to
    // 0 are set, so the mask is 7.
    if (limit >= t->entries[i].v) mask |= 1u << i;
    // Ends the loop after the top record. If that record's voltage is above the limit, the mask is
    // 0 and no lower level takes its place.
    if ((h->dpm_level & 0xF0) || !dpm) break;
  }
  return mask;
}

u32 mm_voltage_limit(pp_hwmgr* h) {
  const bool ac = h->adev && h->adev->pm.ac_power;
  // Without an adapter the limit for battery power applies.
  return ac ? h->max_clock_voltage_on_ac.vddc : h->max_clock_voltage_on_dc.vddc;
}

}  // namespace

// Type 0 updates UVD and type 1 VCE; other types change nothing and return 0. For both, the boot
// level is written before the message that tells the firmware which levels are enabled.
int ci_update_smc_table(pp_hwmgr* hwmgr, u32 type) {
  ci_smumgr* priv = priv_of(hwmgr);
  smu7_hwmgr* d = smu7_priv(hwmgr);
  if (type == 0) {
    const phm_uvd_clock_voltage_dependency_table* t = hwmgr->uvd_clock_voltage_dependency_table;
    const u32 n = t ? min_u32(t->count, CI_MAX_UVD_LEVELS) : 0;
    const bool dpm = phm_cap_enabled(hwmgr, phm_cap_uvd_dpm);
    // With UVD DPM the block starts at level 0. Without it the top level is used, matching the
    // single level that mm_level_mask then considers: with 4 records that is level 3.
    const u32 level = dpm || !n ? 0 : n - 1;
    priv->smc_state_table.uvd_boot_level = u8(level);
    // The word holds the boot levels of several blocks, so only the top byte is replaced: level 3
    // gives 0x03 there and leaves the other three bytes alone.
    smc_wreg(hwmgr, CI_SMC_DPM_BOOT_LEVELS, (smc_rreg(hwmgr, CI_SMC_DPM_BOOT_LEVELS) & 0x00FFFFFFu) | level << 24);
    const u32 mask = mm_level_mask(hwmgr, t, mm_voltage_limit(hwmgr), dpm);
    d->dpm_level_enable_mask.uvd_dpm_enable_mask = mask;
    smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_uvd_dpm_enabled_mask, mask, nullptr);
  } else if (type == 1) {
    priv->smc_state_table.vce_boot_level = 0;
    // Clearing bits 16 to 23 sets the VCE boot level to 0, in step with the driver's copy above.
    smc_wreg(hwmgr, CI_SMC_DPM_BOOT_LEVELS, smc_rreg(hwmgr, CI_SMC_DPM_BOOT_LEVELS) & 0xFF00FFFFu);
    const u32 mask = mm_level_mask(hwmgr, hwmgr->vce_clock_voltage_dependency_table, mm_voltage_limit(hwmgr),
                                   phm_cap_enabled(hwmgr, phm_cap_vce_dpm));
    d->dpm_level_enable_mask.vce_dpm_enable_mask = mask;
    smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_vce_dpm_enabled_mask, mask, nullptr);
  }
  return 0;
}

// Patches activity and hysteresis in the running firmware's levels without a new table upload.
// Each field is compared with the driver's copy of the table, so that copy has to match SMC RAM; a
// second call with the same profile writes no level fields.
int ci_update_dpm_settings(pp_hwmgr* hwmgr, void* profile_setting) {
  if (!profile_setting) return -EINVAL;
  const auto* s = static_cast<const smu7_profile_setting*>(profile_setting);
  ci_smumgr* priv = priv_of(hwmgr);
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  ci_smc_dpm_table& t = priv->smc_state_table;
  const u32 base = priv->dpm_table_start;
  // The SMC word that holds a field, in host order, and its write back.
  auto read_word = [&](u32 addr) { return smu7_to_smc32(smc_rreg(hwmgr, addr & ~3u)); };
  // SMC RAM is accessed in whole aligned words, so the low two address bits are dropped here and
  // used only to place the field inside the word.
  auto write_word = [&](u32 addr, u32 host) { smc_wreg(hwmgr, addr & ~3u, smu7_to_smc32(host)); };
  auto patch = [&](u32 at_activity, u16 activity, u32 at_hyst, u8 up, u8 down, u16* cur_activity, u8* cur_up,
                   u8* cur_down) {
    // Both sides of the comparison are in SMC byte order: the callers pass be16 values and the
    // cached level fields are stored that way.
    if (*cur_activity != activity) {
      *cur_activity = activity;
      const u32 addr = base + at_activity;
      write_word(addr, phm_set_field_to_u32(addr, read_word(addr), activity, 2));
    }
    if (*cur_up != up || *cur_down != down) {
      *cur_up = up;
      *cur_down = down;
      const u32 addr = base + at_hyst;
      // One read and one write cover both hysteresis bytes. This relies on down_hyst following
      // up_hyst directly and lying in the same 32-bit word.
      u32 w = phm_set_field_to_u32(addr, read_word(addr), up, 1);
      w = phm_set_field_to_u32(addr + 1, w, down, 1);
      write_word(addr, w);
    }
  };
  if (s->bupdate_sclk) {
    // The levels are frozen while their words are rewritten one by one and released after the
    // loop, so the firmware does not act on a half-changed set. With DPM disabled for the clock
    // both messages are left out, but the fields are still patched.
    if (!d->sclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_freeze_sclk_levels, nullptr);
    // The count comes from the last build of the graphics levels; before one has run it is 0 in a
    // cleared table and nothing is patched.
    const u32 n = min_u32(t.sclk_level_count, CI_MAX_GRAPHICS_LEVELS);
    for (u32 i = 0; i < n; i++) {
      ci_smc_graphics_level& l = t.sclk_level[i];
      const u32 at = u32(offsetof(ci_smc_dpm_table, sclk_level) + i * sizeof(ci_smc_graphics_level));
      patch(at + offsetof(ci_smc_graphics_level, activity_level), be16(s->sclk_activity),
            at + offsetof(ci_smc_graphics_level, up_hyst), s->sclk_up_hyst, s->sclk_down_hyst, &l.activity_level,
            &l.up_hyst, &l.down_hyst);
    }
    if (!d->sclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_unfreeze_sclk_levels, nullptr);
  }
  if (s->bupdate_mclk) {
    if (!d->mclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_freeze_mclk_levels, nullptr);
    const u32 n = min_u32(t.mclk_level_count, CI_MAX_MEMORY_LEVELS);
    for (u32 i = 0; i < n; i++) {
      ci_smc_memory_level& l = t.mclk_level[i];
      const u32 at = u32(offsetof(ci_smc_dpm_table, mclk_level) + i * sizeof(ci_smc_memory_level));
      // This covers level 0 as well, so the fixed activity value it got in
      // ci_populate_all_memory_levels gives way to the profile's.
      patch(at + offsetof(ci_smc_memory_level, activity_level), be16(s->mclk_activity),
            at + offsetof(ci_smc_memory_level, up_hyst), s->mclk_up_hyst, s->mclk_down_hyst, &l.activity_level,
            &l.up_hyst, &l.down_hyst);
    }
    if (!d->mclk_dpm_disabled) smum_send_msg_to_smc(hwmgr, smc_msg_unfreeze_mclk_levels, nullptr);
  }
  return 0;
}

}  // namespace orv::pk
