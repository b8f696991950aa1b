// The build of the Vivur SMC DPM table: voltage tables, link, graphics,
// memory, ACPI, VCE, ACP and UVD levels, boot levels, BAPM and clock
// stretcher data, regulator configuration and GPIO pins, then the upload
// with the arbiter set, the PM fuses and the MC register table.  Every
// multi-byte field of the images is stored in SMC byte order.
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_smc_helpers.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/pm/powerkit/vivur_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7_pm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vivur_smu.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"

namespace orv::pk {

using namespace orv::regs;

constexpr char kWarnFormat[] = "\0014zeduve: %s\n";
#define VIVUR_WARN(msg) printk_ratelimited(kWarnFormat, msg)

// Clock window in MHz, then the LDO reference selection and the low-frequency flag. The stretch
// amount picks the row: 1, 2 and 5 take the first, 3 and 4 the second.
constinit const vivur_cks_range vivur_cks_range_table[2] = {{600, 1050, 3, 0}, {600, 1050, 6, 1}};
// Indexed by the low-frequency flag, then by the stretch amount 0 to 5. The amount is checked
// before the lookup, so no column past the sixth is reached.
constinit const u8 vivur_cks_amount_map[2][6] = {{0, 1, 3, 2, 4, 5}, {0, 2, 4, 5, 6, 5}};
// The first index is the part kind found from the fuses, the second the row. Bounds are in MHz
// while the SCLK levels are in 10 kHz, so they are multiplied by 100 before comparing.
constinit const vivur_cks_ddt_row vivur_cks_ddt_table[2][4] = {
    {{265, 529, 120, 128}, {325, 650, 96, 119}, {430, 860, 32, 95}, {0, 0, 0, 31}},
    {{275, 550, 104, 112}, {319, 638, 96, 103}, {360, 720, 64, 95}, {384, 768, 32, 63}},
};

namespace {

constexpr u32 kGpioRegulatorHot = 61, kGpioAcDc = 60, kGpioThermalOut = 65;

u32 rreg(pp_hwmgr* h, u32 reg) { return h->device->ops->read_register(h->device, reg); }
u32 smc_rreg(pp_hwmgr* h, u32 addr) { return h->device->ops->read_ind_register(h->device, CGS_IND_REG__SMC, addr); }
void smc_wreg(pp_hwmgr* h, u32 addr, u32 v) { h->device->ops->write_ind_register(h->device, CGS_IND_REG__SMC, addr, v); }
void smc_update(pp_hwmgr* h, u32 addr, u32 clear, u32 set) { smc_wreg(h, addr, (smc_rreg(h, addr) & ~clear) | set); }

int copy_to_smc(pp_hwmgr* h, u32 addr, const void* src, u32 bytes) {
  return smu7_copy_bytes_to_smc(h, addr, static_cast<const u8*>(src), bytes, SMU7_SMC_RAM_END);
}

u32 min_u32(u32 a, u32 b) { return a < b ? a : b; }


// Stands in for missing limits. It has static storage, so limits_of() can return a reference that
// stays valid and callers read zeros without testing for null.
constinit const phm_cac_tdp_limits kNoLimits = {};
const phm_cac_tdp_limits& limits_of(const phm_ppt_v1_table_info* t) {
  return t && t->cac_dtp_table ? *t->cac_dtp_table : kNoLimits;
}

// A board without this lookup table gets index 0.
u8 lookup_index(const phm_ppt_v1_voltage_lookup_table* lookup, u16 voltage) {
  return lookup ? phm_get_voltage_index(lookup, voltage) : 0;
}

// --- Voltage tables ----------------------------------------------------------------

void populate_cac_tables(const phm_ppt_v1_table_info* t, const smu7_hwmgr* d, vivur_smc_dpm_table* tab,
                         u32 vddc_levels, u32 vddgfx_levels) {
  // Gives each VDDC and VDDGFX level its three leakage voltages as VIDs. The record is found by
  // voltage, not by position, because the lookup table and the level table need not line up.
  // Without a lookup the entries stay as the build zeroed them.
  const phm_ppt_v1_voltage_lookup_table* vddc = t ? t->vddc_lookup_table : nullptr;
  const phm_ppt_v1_voltage_lookup_table* vddgfx = t ? t->vddgfx_lookup_table : nullptr;
  for (u32 i = 0; vddc && vddc->count && i < vddc_levels; i++) {
    const phm_ppt_v1_voltage_lookup_record& r =
        vddc->entries[phm_get_voltage_index(vddc, d->vddc_voltage_table.entries[i].value)];
    tab->bapm_vddc_vid_lo_sidd[i] = convert_to_vid(r.us_cac_low);
    tab->bapm_vddc_vid_hi_sidd[i] = convert_to_vid(r.us_cac_mid);
    tab->bapm_vddc_vid_hi_sidd2[i] = convert_to_vid(r.us_cac_high);
  }
  if (d->vddgfx_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) {
    for (u32 i = 0; vddgfx && vddgfx->count && i < vddgfx_levels; i++) {
      const phm_ppt_v1_voltage_lookup_record& r =
          vddgfx->entries[phm_get_voltage_index(vddgfx, d->vddgfx_voltage_table.entries[i].value)];
      tab->bapm_vddgfx_vid_hi_sidd2[i] = convert_to_vid(r.us_cac_high);
    }
  } else {
    // With a merged rail, VDDGFX follows VDDC, so its entries are copied over. This relies on the
    // VDDC loop above having run.
    for (u32 i = 0; i < vddc_levels; i++) {
      tab->bapm_vddgfx_vid_lo_sidd[i] = tab->bapm_vddc_vid_lo_sidd[i];
      tab->bapm_vddgfx_vid_hi_sidd[i] = tab->bapm_vddc_vid_hi_sidd[i];
      tab->bapm_vddgfx_vid_hi_sidd2[i] = tab->bapm_vddc_vid_hi_sidd2[i];
    }
  }
}

// Fills the level arrays for the rails under driver control. A rail set by SVID2 gives voltages
// only; one set by GPIO also gives the pin pattern of each voltage. Voltages are stored in quarter
// units: 900 becomes 3600.
void populate_smc_voltage_tables(pp_hwmgr* h, vivur_smc_dpm_table* tab) {
  const smu7_hwmgr* d = smu7_priv(h);
  // These counts stay 0 for a rail that SVID2 does not drive, so populate_cac_tables() never reads
  // a voltage table that was not set up.
  u32 vddc_levels = 0, vddgfx_levels = 0;
  if (d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) {
    vddc_levels = min_u32(d->vddc_voltage_table.count, VIVUR_MAX_VDDC_LEVELS);
    tab->vddc_level_count = smu7_to_smc32(vddc_levels);
    for (u32 i = 0; i < vddc_levels; i++)
      tab->vddc_table[i] = smu7_to_smc16(u16(d->vddc_voltage_table.entries[i].value * 4));
  }
  if (d->vddci_control != SMU7_VOLTAGE_CONTROL_NONE) {
    const u32 n = min_u32(d->vddci_voltage_table.count, VIVUR_MAX_VDDCI_LEVELS);
    tab->vddci_level_count = smu7_to_smc32(n);
    for (u32 i = 0; i < n; i++) {
      const atomctrl_voltage_table_entry& e = d->vddci_voltage_table.entries[i];
      tab->vddci_table[i] = smu7_to_smc16(u16(e.value * 4));
      if (d->vddci_control == SMU7_VOLTAGE_CONTROL_BY_GPIO) {
        // Four patterns fit; the back end's GPIO tables keep to them.
        if (i < VIVUR_MAX_SMIO_PATTERNS) {
          tab->smio_table_vddci[i].voltage = smu7_to_smc16(u16(e.value * 4));
          tab->smio_table_vddci[i].smio = u8(i);
        }
        // OR, not assignment, because the VDDCI and MVDD patterns share the same words. They stay
        // in host order here, as do the masks, and are swapped once at the end of
        // vivur_init_smc_table().
        tab->smio[i] |= e.smio_low;
      }
    }
    tab->smio_mask_vddci = d->vddci_voltage_table.mask_low;
  }
  if (d->vddgfx_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) {
    vddgfx_levels = min_u32(d->vddgfx_voltage_table.count, VIVUR_MAX_VDDGFX_LEVELS);
    tab->vddgfx_level_count = smu7_to_smc32(vddgfx_levels);
    for (u32 i = 0; i < vddgfx_levels; i++)
      tab->vddgfx_table[i] = smu7_to_smc16(u16(d->vddgfx_voltage_table.entries[i].value * 4));
  }
  if (d->mvdd_control == SMU7_VOLTAGE_CONTROL_BY_GPIO) {
    // Every MVDD level needs a pattern slot, so the count is limited by the number of patterns.
    const u32 n = min_u32(d->mvdd_voltage_table.count, VIVUR_MAX_SMIO_PATTERNS);
    tab->mvdd_level_count = smu7_to_smc32(n);
    for (u32 i = 0; i < n; i++) {
      const atomctrl_voltage_table_entry& e = d->mvdd_voltage_table.entries[i];
      tab->smio_table_mvdd[i].voltage = smu7_to_smc16(u16(e.value * 4));
      tab->smio_table_mvdd[i].smio = u8(i);
      tab->smio[i] |= e.smio_low;
    }
    tab->smio_mask_mvdd = d->mvdd_voltage_table.mask_low;
  }
  populate_cac_tables(smu7_v1_tables(h), d, tab, vddc_levels, vddgfx_levels);
}

// --- Graphics levels ---------------------------------------------------------------

void calculate_sclk_params(pp_hwmgr* h, u32 clock, vivur_smc_graphics_level* level) {
  // Works out the PLL words for one engine clock, in host order; populate_single_graphic_level()
  // swaps them. If the BIOS gives no dividers, it warns and leaves the words as they were, zero
  // after the caller's memset, and the level is still built.
  const smu7_hwmgr* d = smu7_priv(h);
  atomctrl_sclk_dividers_vi div{};
  if (atomctrl_compute_sclk_vi(h, clock, &div)) {
    VIVUR_WARN("Error retrieving Engine Clock dividers from VBIOS.");
    return;
  }
  const u32 fb = div.ul_fb_div & 0x3FFFFFF;
  u32 ss = 0, ss2 = 0;
  smu7_engine_spread_words(h, clock, div, &ss, &ss2);
  // The feedback divider takes the low 26 bits of the saved register and bit 28 is set with it;
  // the remaining bits keep the values saved in clock_registers.
  level->cg_spll_func_cntl_3 = (d->clock_registers[SMU7_CLK_SPLL_FUNC_CNTL_3] & ~0x3FFFFFFu) | fb | 1u << 28;
  level->cg_spll_func_cntl_4 = d->clock_registers[SMU7_CLK_SPLL_FUNC_CNTL_4];
  level->spll_spread_spectrum = ss;
  level->spll_spread_spectrum_2 = ss2;
  level->sclk_did = u8(div.pll_post_divider);
}

// Builds one SCLK level: PLL words, minimum voltage, then policy fields from the current profile.
// It works in host order and swaps the multi-byte fields last. Activity and watermark stay off
// here, since only the caller knows a level's place in the table.
int populate_single_graphic_level(pp_hwmgr* h, u32 clock, vivur_smc_graphics_level* level) {
  smu7_hwmgr* d = smu7_priv(h);
  const phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  calculate_sclk_params(h, clock, level);
  // With overdrive on, the voltages come from the user-adjustable table, otherwise from the
  // board's. If neither exists the lookup below returns -EINVAL.
  const phm_ppt_v1_clock_voltage_table* dep =
      h->od_enabled ? smu7_v1_dep_table(d->odn_table.vdd_dep_on_sclk) : t ? t->vdd_dep_on_sclk : nullptr;
  u32 mvdd = 0;
  const int r = vivur_get_dependency_volt_by_clk(t, d, dep, clock, &level->min_voltage, &mvdd);
  if (r) {
    VIVUR_WARN("can not find VDDC voltage value for VDDC engine clock dependency table");
    return r;
  }
  const smu7_profile_setting& p = d->current_profile_setting;
  level->sclk_frequency = clock;
  level->activity_level = p.sclk_activity;
  level->cc_pwr_dyn_rm = 0;
  level->cc_pwr_dyn_rm1 = 0;
  level->enabled_for_activity = 0;
  level->enabled_for_throttle = 1;
  level->up_hyst = p.sclk_up_hyst;
  level->down_hyst = p.sclk_down_hyst;
  level->voltage_down_hyst = 0;
  level->power_throttle = 0;
  level->display_watermark = 0;
  // Kept in the back end record as well as used here; without a display configuration the minimum
  // clock is 0.
  d->display_timing.min_clock_in_sr = h->display_config ? h->display_config->min_engine_clock_in_sr : 0;
  if (phm_cap_enabled(h, phm_cap_sclk_deep_sleep))
    level->deep_sleep_div_id = u8(smu7_get_sleep_divider_id_from_clock(clock, d->display_timing.min_clock_in_sr));
  // Swapping comes last because the code above still reads and writes these fields as numbers; a
  // second swap would undo the first.
  level->sclk_frequency = smu7_to_smc32(level->sclk_frequency);
  level->activity_level = smu7_to_smc16(level->activity_level);
  level->cg_spll_func_cntl_3 = smu7_to_smc32(level->cg_spll_func_cntl_3);
  level->cg_spll_func_cntl_4 = smu7_to_smc32(level->cg_spll_func_cntl_4);
  level->spll_spread_spectrum = smu7_to_smc32(level->spll_spread_spectrum);
  level->spll_spread_spectrum_2 = smu7_to_smc32(level->spll_spread_spectrum_2);
  level->cc_pwr_dyn_rm = smu7_to_smc32(level->cc_pwr_dyn_rm);
  level->cc_pwr_dyn_rm1 = smu7_to_smc32(level->cc_pwr_dyn_rm1);
  return 0;
}

// --- Memory levels -----------------------------------------------------------------

int calculate_mclk_params(pp_hwmgr* h, u32 clock, vivur_smc_memory_level* level, bool strobe, bool dll_on) {
  // Computes the memory PLL words for one clock by laying the BIOS parameters over the saved
  // register values, so unnamed bits keep their boot settings. Output is in host order; the caller
  // swaps it.
  const smu7_hwmgr* d = smu7_priv(h);
  atomctrl_mpll_params p{};
  const int r = atomctrl_compute_mpll_si(h, clock, &p, strobe);
  if (r) {
    VIVUR_WARN("Error retrieving Memory Clock Parameters from VBIOS.");
    return r;
  }
  const u32* s = d->clock_registers;
  const u32 post = p.mpll_post_divider & 0x7;
  level->mpll_func_cntl = (s[SMU7_CLK_MPLL_FUNC_CNTL] & ~(0xFFu << 20)) | (p.bw_ctrl & 0xFF) << 20;
  // The feedback divider is split: its low 12 bits go to bits 16 to 27, the next 12 to bits 4 to
  // 15. A divider of 0x00A064 puts 0x064 in the upper field and 0x00A in the lower one.
  level->mpll_func_cntl_1 = (s[SMU7_CLK_MPLL_FUNC_CNTL_1] & ~(0xFFFu << 16 | 0xFFFu << 4 | 0x3u)) |
                            (p.mpll_fb_divider & 0xFFF) << 16 | ((p.mpll_fb_divider >> 12) & 0xFFF) << 4 |
                            (p.vco_mode & 0x3);
  level->mpll_func_cntl_2 = s[SMU7_CLK_MPLL_FUNC_CNTL_2];
  level->mpll_ad_func_cntl = (s[SMU7_CLK_MPLL_AD_FUNC_CNTL] & ~0x7u) | post;
  u32 dq = s[SMU7_CLK_MPLL_DQ_FUNC_CNTL];
  // The data-side PLL takes the post divider and the clock selection only for GDDR5; other memory
  // keeps the saved word.
  if (d->is_gddr5) dq = (dq & ~0x17u) | post | (p.yclk_sel & 1) << 4;
  level->mpll_dq_func_cntl = dq;
  u32 ss1 = s[SMU7_CLK_MPLL_SS1], ss2 = s[SMU7_CLK_MPLL_SS2];
  if (phm_cap_enabled(h, phm_cap_memory_spread_spectrum)) {
    // The PLL's own frequency: four or two times the memory clock, then multiplied back by the
    // post divider. A QDR clock of 100000 with post divider 0 gives 400000.
    const u32 nominal = (p.qdr ? clock * 4 : clock * 2) << post;
    atomctrl_ss_info info{};
    const u32 ref = atomctrl_mpll_reference_clock(h);
    // Rate, reference and clock come from the BIOS and the tables: without
    // them there is no modulation to compute.
    if (nominal && ref && !atomctrl_memory_clock_ss(h, nominal, &info) && info.speed_spectrum_rate) {
      // In 64 bits: the BIOS percentage and rate with the clock ratio squared
      // pass 32.
      const u64 t = nominal / ref;
      // With percentage 50, rate 3000, reference 2700 and nominal 400000, t is 148 and the product
      // 196500 * 148 * 148 is 4304136000, just past 32 bits. Dividing by the nominal clock gives
      // 10760, which fits the 26-bit field.
      const u32 clk_v =
          u32(((u64(131) * info.speed_spectrum_percentage * info.speed_spectrum_rate / 100) * t * t) / nominal);
      // Same numbers: 2700 * 5 / 3000 gives 4. The rate was checked to be nonzero in the condition
      // above.
      const u32 clk_s = ref * 5 / info.speed_spectrum_rate;
      ss1 = (ss1 & ~0x3FFFFFFu) | (clk_v & 0x3FFFFFFu);
      ss2 = (ss2 & ~0xFFFu) | (clk_s & 0xFFFu);
    }
  }
  level->mpll_ss1 = ss1;
  level->mpll_ss2 = ss2;
  // The mask 0x31F frees bits 0 to 4 for the DLL speed and bits 8 and 9 for the DLL switches,
  // which are set or cleared together.
  level->mclk_pwrmgt_cntl = (s[SMU7_CLK_MCLK_PWRMGT_CNTL] & ~0x31Fu) | (p.dll_speed & 0x1F) | (dll_on ? 0x300u : 0u);
  level->dll_cntl = s[SMU7_CLK_DLL_CNTL];
  level->mclk_frequency = clock;
  return 0;
}

// Builds one MCLK level: voltages, profile fields, then the features that depend on clock
// thresholds, and last the PLL words. Clocks are in 10 kHz, so 30000 and 40000 stand for 300 and
// 400 MHz. All multi-byte fields are swapped at the end, after the PLL step has succeeded.
int populate_single_memory_level(pp_hwmgr* h, u32 clock, vivur_smc_memory_level* level) {
  smu7_hwmgr* d = smu7_priv(h);
  const phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  const phm_ppt_v1_clock_voltage_table* dep =
      h->od_enabled ? smu7_v1_dep_table(d->odn_table.vdd_dep_on_mclk) : t ? t->vdd_dep_on_mclk : nullptr;
  u32 mvdd = 0;
  // A missing dependency table is accepted here, unlike for SCLK: the minimum voltage stays zero
  // and mvdd stays 0. A table that is present but empty is still an error.
  if (dep) {
    const int r = vivur_get_dependency_volt_by_clk(t, d, dep, clock, &level->min_voltage, &mvdd);
    if (r) {
      VIVUR_WARN("can not find MinVddc voltage value from memory VDDC voltage dependency table");
      return r;
    }
  }
  const smu7_profile_setting& p = d->current_profile_setting;
  // If nothing controls MVDD, the value found at boot is the only one possible and is used for
  // each level.
  level->min_mvdd = d->mvdd_control == SMU7_VOLTAGE_CONTROL_NONE ? d->vbios_boot_state.mvdd_bootup_value : mvdd;
  level->enabled_for_throttle = 1;
  level->enabled_for_activity = 0;
  level->up_hyst = p.mclk_up_hyst;
  level->down_hyst = p.mclk_down_hyst;
  level->voltage_down_hyst = 0;
  level->activity_level = p.mclk_activity;
  level->stutter_enable = level->strobe_enable = level->edc_read_enable = level->edc_write_enable = 0;
  level->rtt_enable = 0;
  level->display_watermark = 0;
  const u32 displays = h->display_config ? h->display_config->num_display : 0;
  d->display_timing.num_existing_displays = displays;
  d->display_timing.vrefresh = h->display_config ? h->display_config->vrefresh : 0;
  // Stutter needs all of these: a clock of at most 300 MHz, UVD idle, the pipe's stutter bit set,
  // and one or two displays. With no display the flag stays 0.
  if (clock <= 30000 && !d->is_uvd_enabled && (rreg(h, vivur_mmDPG_PIPE_STUTTER_CONTROL) & 1) &&
      (displays == 1 || displays == 2))
    level->stutter_enable = 1;
  // Up to 400 MHz the memory runs in strobe mode; above it GDDR5 gets error detection on reads and
  // writes instead. The strobe flag also goes to the PLL computation below, so it has to be
  // settled first.
  level->strobe_enable = clock <= 40000 ? 1 : 0;
  level->strobe_ratio = ci_get_mclk_frequency_ratio(clock, d->is_gddr5);
  if (d->is_gddr5 && clock > 40000) level->edc_read_enable = level->edc_write_enable = 1;
  // Stops the build if these registers ever move away from the CI addresses, so that code using
  // either set of names reads the same ones.
  static_assert(vivur_mmMC_SEQ_MISC5 == ci_mmMC_SEQ_MISC5 && vivur_mmMC_SEQ_MISC6 == ci_mmMC_SEQ_MISC6 &&
                vivur_mmMC_SEQ_MISC7 == ci_mmMC_SEQ_MISC7);
  const bool dll_on = smu7_mclk_dll_on(h, clock, d->is_gddr5, d->dll_default_on);
  const int r = calculate_mclk_params(h, clock, level, level->strobe_enable, dll_on);
  if (r) return r;
  level->min_mvdd = smu7_to_smc32(level->min_mvdd);
  level->mclk_frequency = smu7_to_smc32(level->mclk_frequency);
  level->activity_level = smu7_to_smc16(level->activity_level);
  level->mpll_func_cntl = smu7_to_smc32(level->mpll_func_cntl);
  level->mpll_func_cntl_1 = smu7_to_smc32(level->mpll_func_cntl_1);
  level->mpll_func_cntl_2 = smu7_to_smc32(level->mpll_func_cntl_2);
  level->mpll_ad_func_cntl = smu7_to_smc32(level->mpll_ad_func_cntl);
  level->mpll_dq_func_cntl = smu7_to_smc32(level->mpll_dq_func_cntl);
  level->mclk_pwrmgt_cntl = smu7_to_smc32(level->mclk_pwrmgt_cntl);
  level->dll_cntl = smu7_to_smc32(level->dll_cntl);
  level->mpll_ss1 = smu7_to_smc32(level->mpll_ss1);
  level->mpll_ss2 = smu7_to_smc32(level->mpll_ss2);
  return 0;
}

// --- The other levels --------------------------------------------------------------

void populate_smc_link_levels(pp_hwmgr* h, vivur_smc_dpm_table* tab) {
  // Writes the PCIe link levels and stores the enable mask that
  // vivur_populate_all_graphic_levels() may use to assign link levels, so this runs before it.
  smu7_hwmgr* d = smu7_priv(h);
  const smu7_single_dpm_table& pcie = d->dpm_table.pcie_speed;
  // Entry n is the boot entry, which the SMC's eight link levels also hold.
  const u32 n = min_u32(pcie.count, VIVUR_MAX_LINK_LEVELS - 1);
  // The bound is inclusive: three speeds fill entries 0 to 3, while link_level_count is stored as
  // 3. Limiting n to one below the array size keeps the extra entry inside it.
  for (u32 i = 0; i <= n; i++) {
    vivur_smc_link_level& l = tab->link_levels[i];
    l.pcie_gen_speed = u8(pcie.levels[i].value);
    l.pcie_lane_count = u8(encode_pcie_lane_width(pcie.levels[i].param));
    l.enabled_for_activity = 1;
    l.spc = u8(d->pcie_spc_cap & 0xFF);
    l.down_threshold = smu7_to_smc32(5);
    l.up_threshold = smu7_to_smc32(30);
  }
  tab->link_level_count = u8(n);
  d->dpm_level_enable_mask.pcie_dpm_enable_mask = phm_get_dpm_level_enable_mask_value(smu7_vi_table(pcie));
}

// Builds the SCLK and MCLK levels for the ACPI state. Both borrow their minimum voltage from level
// 0 of the normal tables, so the graphics and memory levels must already be built.
int populate_smc_acpi_level(pp_hwmgr* h, vivur_smc_dpm_table* tab) {
  const smu7_hwmgr* d = smu7_priv(h);
  const phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  const u32* s = d->clock_registers;
  vivur_smc_acpi_level& a = tab->acpi_level;
  a.flags = 0;
  a.min_voltage = tab->graphics_levels[0].min_voltage;
  // The engine runs at the reference clock here. It is kept in host order until the dividers have
  // been computed and is swapped afterwards.
  a.sclk_frequency = atomctrl_reference_clock(h);
  atomctrl_sclk_dividers_vi div{};
  const int r = atomctrl_compute_sclk_vi(h, a.sclk_frequency, &div);
  if (r) {
    VIVUR_WARN("Error retrieving Engine Clock dividers from VBIOS.");
    return r;
  }
  a.sclk_did = u8(div.pll_post_divider);
  a.display_watermark = 0;
  a.deep_sleep_div_id = 0;
  // Sets bit 0 and clears bit 1 of the saved PLL control, and the next line puts 4 in the low nine
  // bits of the second control word. The other PLL words are passed on as saved.
  a.cg_spll_func_cntl = smu7_to_smc32((s[SMU7_CLK_SPLL_FUNC_CNTL] & ~0x2u) | 0x1u);
  a.cg_spll_func_cntl_2 = smu7_to_smc32((s[SMU7_CLK_SPLL_FUNC_CNTL_2] & ~0x1FFu) | 4);
  a.cg_spll_func_cntl_3 = smu7_to_smc32(s[SMU7_CLK_SPLL_FUNC_CNTL_3]);
  a.cg_spll_func_cntl_4 = smu7_to_smc32(s[SMU7_CLK_SPLL_FUNC_CNTL_4]);
  a.spll_spread_spectrum = smu7_to_smc32(s[SMU7_CLK_SPLL_SPREAD_SPECTRUM]);
  a.spll_spread_spectrum_2 = smu7_to_smc32(s[SMU7_CLK_SPLL_SPREAD_SPECTRUM_2]);
  a.cc_pwr_dyn_rm = a.cc_pwr_dyn_rm1 = 0;
  a.flags = smu7_to_smc32(a.flags);
  a.sclk_frequency = smu7_to_smc32(a.sclk_frequency);

  vivur_smc_memory_level& m = tab->memory_acpi_level;
  m.min_voltage = tab->memory_levels[0].min_voltage;
  u32 mvdd = 0;
  // MVDD is taken from the lowest entry, scaled by 4 like the other voltages. Without memory
  // dependency records it stays 0 after a warning, and the build goes on.
  if (d->mvdd_control != SMU7_VOLTAGE_CONTROL_NONE) {
    if (t && t->vdd_dep_on_mclk && t->vdd_dep_on_mclk->count)
      mvdd = u32(d->mvdd_voltage_table.entries[0].value) * 4;
    else
      VIVUR_WARN("MVDD Voltage is outside the supported range.");
  }
  m.min_mvdd = smu7_to_smc32(mvdd);
  // Clears bits 8 and 9, the ones calculate_mclk_params() sets for a running DLL, and sets bits 16
  // and 17.
  m.mclk_pwrmgt_cntl = smu7_to_smc32((s[SMU7_CLK_MCLK_PWRMGT_CNTL] & ~0x300u) | 0x30000u);
  m.dll_cntl = smu7_to_smc32(s[SMU7_CLK_DLL_CNTL] & ~0x3000000u);
  m.mpll_func_cntl = smu7_to_smc32(s[SMU7_CLK_MPLL_FUNC_CNTL]);
  m.mpll_func_cntl_1 = smu7_to_smc32(s[SMU7_CLK_MPLL_FUNC_CNTL_1]);
  m.mpll_func_cntl_2 = smu7_to_smc32(s[SMU7_CLK_MPLL_FUNC_CNTL_2]);
  m.mpll_ad_func_cntl = smu7_to_smc32(s[SMU7_CLK_MPLL_AD_FUNC_CNTL]);
  m.mpll_dq_func_cntl = smu7_to_smc32(s[SMU7_CLK_MPLL_DQ_FUNC_CNTL]);
  m.mpll_ss1 = smu7_to_smc32(s[SMU7_CLK_MPLL_SS1]);
  m.mpll_ss2 = smu7_to_smc32(s[SMU7_CLK_MPLL_SS2]);
  // Memory frequency 0 and both enable flags off: this entry describes a parked memory clock, not
  // one the firmware may pick as a normal level.
  m.mclk_frequency = 0;
  m.enabled_for_throttle = 0;
  m.enabled_for_activity = 0;
  m.up_hyst = 0;
  m.down_hyst = 100;
  m.voltage_down_hyst = 0;
  m.activity_level = smu7_to_smc16(d->current_profile_setting.mclk_activity);
  m.stutter_enable = m.strobe_enable = m.edc_read_enable = m.edc_write_enable = m.rtt_enable = 0;
  return 0;
}

// The MM records the SMC's eight levels can hold.
u32 mm_levels(const phm_ppt_v1_table_info* t) {
  // VCE, ACP and UVD all use this one count, so their arrays cover the same MM records. A missing
  // table gives 0, and the loops that follow then never touch t.
  return t && t->mm_dep_table ? min_u32(t->mm_dep_table->count & 0xFF, VIVUR_MAX_VCE_LEVELS) : 0;
}

// Requires a non-null t, which the callers have once mm_levels() is above 0. The record has no
// VDDCI of its own, so the one 200 below VDDC is looked up: VDDC 900 asks for 700.
void mm_voltage(const phm_ppt_v1_table_info* t, const smu7_hwmgr* d, const phm_ppt_v1_mm_clock_record& r,
                vivur_smc_voltage_level* v) {
  v->vddc_index = lookup_index(t->vddc_lookup_table, r.vddc);
  v->vddgfx_index =
      d->vddgfx_control == SMU7_VOLTAGE_CONTROL_BY_SVID2 ? lookup_index(t->vddgfx_lookup_table, r.vddgfx) : 0;
  v->vddci_id = phm_get_voltage_id(&d->vddci_voltage_table, u32(r.vddc) - 200);
  v->phases = 1;
}

// VCE (eclk) or ACP (aclk) levels.
int populate_smc_mm_levels(pp_hwmgr* h, vivur_smc_mm_level* levels, u8* count, bool vce) {
  // One routine for two blocks; the flag picks the clock column and the warning text. The count is
  // stored before the loop, so after an error it covers entries that were not filled, and the
  // caller gives up the whole build.
  const phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  const smu7_hwmgr* d = smu7_priv(h);
  const u32 n = mm_levels(t);
  *count = u8(n);
  for (u32 i = 0; i < n; i++) {
    const phm_ppt_v1_mm_clock_record& r = t->mm_dep_table->entries[i];
    vivur_smc_mm_level& l = levels[i];
    l.frequency = vce ? r.eclk : r.aclk;
    mm_voltage(t, d, r, &l.min_voltage);
    atomctrl_sclk_dividers_vi div{};
    // The divider is computed from the host-order frequency, which is why the swap waits until
    // after this call.
    const int rc = atomctrl_compute_dfs_vi(h, l.frequency, &div);
    if (rc) {
      VIVUR_WARN(vce ? "can not find divide id for VCE engine clock" : "can not find divide id for engine clock");
      return rc;
    }
    l.divider = u8(div.pll_post_divider);
    l.frequency = smu7_to_smc32(l.frequency);
  }
  return 0;
}

// Like the VCE and ACP levels, but each record carries two clocks and so needs two divider
// lookups. Boot level 0 is a start value that vivur_update_smc_table() later replaces with the top
// level.
int populate_smc_uvd_levels(pp_hwmgr* h, vivur_smc_dpm_table* tab) {
  const phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  const smu7_hwmgr* d = smu7_priv(h);
  tab->uvd_boot_level = 0;
  const u32 n = mm_levels(t);
  tab->uvd_level_count = u8(n);
  for (u32 i = 0; i < n; i++) {
    const phm_ppt_v1_mm_clock_record& r = t->mm_dep_table->entries[i];
    vivur_smc_uvd_level& l = tab->uvd_levels[i];
    l.vclk_frequency = r.vclk;
    l.dclk_frequency = r.dclk;
    mm_voltage(t, d, r, &l.min_voltage);
    atomctrl_sclk_dividers_vi div{};
    int rc = atomctrl_compute_dfs_vi(h, l.vclk_frequency, &div);
    if (rc) {
      VIVUR_WARN("can not find divide id for Vclk clock");
      return rc;
    }
    l.vclk_divider = u8(div.pll_post_divider);
    // Cleared between the lookups so that nothing from the VCLK result can show up in the DCLK
    // divider.
    div = {};
    rc = atomctrl_compute_dfs_vi(h, l.dclk_frequency, &div);
    if (rc) {
      VIVUR_WARN("can not find divide id for Dclk clock");
      return rc;
    }
    l.dclk_divider = u8(div.pll_post_divider);
    l.vclk_frequency = smu7_to_smc32(l.vclk_frequency);
    l.dclk_frequency = smu7_to_smc32(l.dclk_frequency);
  }
  return 0;
}

// Finds the levels matching the clocks and voltages the BIOS left running, so that the SMC starts
// from the present state. Only the SVID and GPIO tables are searched for voltages; MVDD is stored
// as a value and is therefore swapped.
void populate_smc_boot_levels(pp_hwmgr* h, vivur_smc_dpm_table* tab) {
  const smu7_hwmgr* d = smu7_priv(h);
  u32 level = 0;
  // No match is not fatal: the message is printed and level 0 used. The explicit reset matters
  // because the search may have written to level before failing.
  if (phm_find_boot_level(smu7_vi_table(d->dpm_table.sclk), d->vbios_boot_state.sclk_bootup_value, &level)) {
    printk("\0013zeduve: [powerkit] VBIOS did not find boot engine clock value in dependency table. Using Graphics "
           "DPM level 0 !");
    level = 0;
  }
  tab->graphics_boot_level = u8(level);
  level = 0;
  if (phm_find_boot_level(smu7_vi_table(d->dpm_table.mclk), d->vbios_boot_state.mclk_bootup_value, &level)) {
    printk("\0013zeduve: [powerkit] VBIOS did not find boot engine clock value in dependency table.Using Memory "
           "DPM level 0 !");
    level = 0;
  }
  tab->memory_boot_level = u8(level);
  tab->boot_vddc = phm_get_voltage_id(&d->vddc_voltage_table, d->vbios_boot_state.vddc_bootup_value);
  tab->boot_vddgfx = phm_get_voltage_id(&d->vddgfx_voltage_table, d->vbios_boot_state.vddgfx_bootup_value);
  tab->boot_vddci = phm_get_voltage_id(&d->vddci_voltage_table, d->vbios_boot_state.vddci_bootup_value);
  tab->boot_mvdd = smu7_to_smc16(d->vbios_boot_state.mvdd_bootup_value);
}

// Power and temperature data for the firmware's power estimate. Needs power_tune_defaults, which
// vivur_init_smc_table() sets before calling this. Power limits are 8.8 fixed point: 200 is stored
// as 200 * 256, or 51200.
void populate_bapm_parameters(pp_hwmgr* h, vivur_smc_dpm_table* tab) {
  const vivur_pt_defaults& def = *vivur_priv(h)->power_tune_defaults;
  const phm_cac_tdp_limits& cac = limits_of(smu7_v1_tables(h));
  tab->default_tdp = smu7_to_smc16(u16(cac.tdp * 256));
  tab->target_tdp = smu7_to_smc16(u16(cac.configurable_tdp * 256));
  // This only warns; the build continues with the low byte of the temperature.
  if (cac.target_operating_temp > 255) VIVUR_WARN("Target Operating Temp is out of Range !");
  tab->gpu_tj_max = u8(cac.target_operating_temp);
  tab->gpu_tj_hyst = 8;
  tab->dte_ambient_temp_base = def.dte_ambient_temp_base;
  tab->bapm_temp_gradient = smu7_to_smc32(def.bapm_temp_gradient);
  for (u32 i = 0; i < VIVUR_BAPM_COEFFICIENTS; i++) {
    tab->bapmti_r[i] = smu7_to_smc16(def.bapmti_r[i]);
    tab->bapmti_rc[i] = smu7_to_smc16(def.bapmti_rc[i]);
  }
}

// The stretcher's voltage saving for one SCLK record; false when the
// formula has no value at this clock (its divisor reaches 0).
bool cks_voltages(bool early_part, u32 ro, u32 c, u32* without, u32* with) {
  // Both results come from linear fits in the clock c, in MHz, and the fused value ro. For a part
  // that is not early, c 600 and ro 1350 give 3138000 / 3191 = 983 without stretching and 2851000
  // / 2977 = 957 with it.
  u32 den_without, den_with;
  if (early_part) {
    den_without = 8730 - 5301 * c / 1000;
    den_with = 6146 - 3193 * c / 1000;
    if (!den_without || !den_with) return false;
    *without = ((7792 - ro - 20838 * c / 10000) * 1000) / den_without;
    *with = ((5301 - ro - 2404 * c / 100000) * 1000) / den_with;
  } else {
    den_without = 4026 - 13924 * c / 10000;
    den_with = 3664 - 11454 * c / 10000;
    if (!den_without || !den_with) return false;
    *without = ((14041 * c / 10000 + 3646 - ro) * 1000) / den_without;
    *with = ((13946 * c / 10000 + 3365 - ro) * 1000) / den_with;
  }
  return true;
}

// Matches the PCI device and revision pairs that need the first pair of formulas. Without a PCI
// device, or for any other id, the second pair applies.
bool early_cks_part(pp_hwmgr* h) {
  const pci_dev* p = h->adev ? h->adev->pdev : nullptr;
  if (!p) return false;
  if (p->device == 0x6930) return p->revision == 0xF0 || p->revision == 0xF1 || p->revision == 0xFF;
  if (p->device == 0x6920) return p->revision == 0 || p->revision == 1;
  return false;
}

// Fills the stretcher fields and programs its registers: fuses give the part kind, the dependency
// table the voltage offsets, the stretch amount the clock window. The SCLK DPM levels must be
// known, since the window and the level bits are tested against them.
int populate_clock_stretcher_data_table(pp_hwmgr* h, vivur_smc_dpm_table* tab) {
  const phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  const smu7_hwmgr* d = smu7_priv(h);
  const u32 stretch = limits_of(t).clock_stretch_amount & 0xFF;
  const u32 efuse = smc_rreg(h, vivur_ixEFUSE_RO) >> 24;
  const u32 efuse2 = smc_rreg(h, vivur_ixEFUSE_RO_KIND) & 0xF;
  // Scales an 8-bit fuse onto a range: 1350 to 2300 for kind 1, 1000 to 2500 otherwise. Fuse 100
  // gives 1722 for kind 1 and 1588 for another kind; the limit 1660 then selects the first and the
  // second data table respectively.
  const u32 ro = efuse2 == 1 ? 950 * efuse / 255 + 1350 : 1500 * efuse / 255 + 1000;
  const u32 part = ro < 1660 ? 1 : 0;
  tab->clock_stretcher_amount = u8(stretch);
  const phm_ppt_v1_clock_voltage_table* dep = t ? t->vdd_dep_on_sclk : nullptr;
  const bool early = early_cks_part(h);
  // Declared outside the loop on purpose of the result: a record for which no saving can be
  // computed repeats the offset of the record before it, or 0 at the start.
  u8 offset = 0;
  // Eight records have a bit and an offset in the table.
  for (u32 i = 0; dep && i < min_u32(dep->count, 8); i++) {
    const phm_ppt_v1_clock_voltage_record& r = dep->entries[i];
    // One enable bit for each record, collected by OR, which counts on the table having been
    // zeroed by the build.
    tab->sclk_cks_master_enable = u8(tab->sclk_cks_master_enable | (r.cks_enable & 1) << i);
    u32 without = 0, with = 0;
    // The offset counts steps of 6.25, rounded down, plus one. The 983 and 957 of the example
    // differ by 26; with cks_voffset 0 that is 2600 / 625 = 4, so 5 is stored. The comparison
    // keeps the unsigned subtraction from wrapping.
    if (cks_voltages(early, ro, r.clk / 100, &without, &with) && without >= with)
      offset = u8(((without - with + r.cks_voffset) * 100 / 625) + 1);
    tab->sclk_voltage_offset[i] = offset;
  }
  // The order matters: bit 0 goes off first, then bit 1 is raised, bit 2 is set while it is up,
  // and bit 1 is dropped again.
  smc_update(h, vivur_ixPWR_CKS_ENABLE, 1u << 0, 0);
  smc_update(h, vivur_ixPWR_CKS_ENABLE, 0, 1u << 1);
  smc_update(h, vivur_ixPWR_CKS_ENABLE, 0, 1u << 2);
  smc_update(h, vivur_ixPWR_CKS_ENABLE, 1u << 1, 0);
  u32 row;
  // Also protects the amount map below, since only 1 to 5 get past it. Any other amount drops the
  // capability and fails the build with -EINVAL; a later build then skips the stretcher.
  switch (stretch) {
    case 1: case 2: case 5: row = 0; break;
    case 3: case 4: row = 1; break;
    default:
      phm_cap_unset(h, phm_cap_clock_stretcher);
      VIVUR_WARN("Stretch Amount in PPTable not supported");
      return -EINVAL;
  }
  const vivur_cks_range& range = vivur_cks_range_table[row];
  // The mask clears bits 3 to 6, 16 and 18 to 21, exactly the fields filled in below. If the top
  // clock lies outside the window they are written back as zero.
  u32 v = smc_rreg(h, smu7_ixPWR_CKS_CNTL) & 0xFFC2FF87u;
  const u32 levels = min_u32(d->dpm_table.sclk.count, VIVUR_MAX_GRAPHICS_LEVELS);
  // The highest SCLK level in MHz. Both window bounds are exclusive, so 600 and 1050 themselves do
  // not count as inside.
  const u32 f = levels ? d->dpm_table.sclk.levels[levels - 1].value / 100 : 0;
  if (f > range.min_mhz && f < range.max_mhz)
    v |= u32(range.ldo_refsel) << 18 | u32(range.use_for_low_freq) << 16 |
         u32(vivur_cks_amount_map[range.use_for_low_freq][stretch]) << 3;
  // The window goes out as single bytes, high byte first, so no swap is needed: 600 is 0x02, 0x58
  // and 1050 is 0x04, 0x1A. The last byte joins the selection and the flag, 0x86 for the second
  // row.
  tab->cks_lookup[0] = u8(range.min_mhz >> 8);
  tab->cks_lookup[1] = u8(range.min_mhz);
  tab->cks_lookup[2] = u8(range.max_mhz >> 8);
  tab->cks_lookup[3] = u8(range.max_mhz);
  tab->cks_lookup[4] = u8((range.ldo_refsel & 0x7F) | range.use_for_low_freq << 7);
  smc_wreg(h, smu7_ixPWR_CKS_CNTL, v);
  for (u32 k = 0; k < 4; k++) {
    const vivur_cks_ddt_row& ddt = vivur_cks_ddt_table[part][k];
    tab->cks_ddt[k].value0 = ddt.value0;
    tab->cks_ddt[k].value1 = ddt.value1;
    u16 bits = 0;
    // Two bits for each SCLK level: 0 below the row's range, 3 inside it, 2 at or above its end.
    // For the range 265 to 529, levels of 200, 300 and 600 MHz give 0, 3 and 2, packed as 0x2C. A
    // row with bounds of 0 gives 2 for every level.
    for (u32 l = 0; l < levels; l++) {
      const u32 e = d->dpm_table.sclk.levels[l].value;
      const u32 code = e < u32(ddt.low_mhz) * 100 ? 0 : e >= u32(ddt.high_mhz) * 100 ? 2 : 3;
      bits = u16(bits | code << (2 * l));
    }
    tab->cks_ddt[k].level_bits = smu7_to_smc16(bits);
  }
  // Bit 0 is cleared last, after the fields and the data table are complete.
  smc_update(h, smu7_ixPWR_CKS_CNTL, 1u << 0, 0);
  return 0;
}

// Packs the regulator type of each rail into one word. A merged VDDC on SVID2 with VDDCI and MVDD
// on GPIO gives 0x1 | 0x30000 | 0x4000000 = 0x04030001. An unsupported pairing is logged and
// leaves its bits 0.
void populate_vr_config(pp_hwmgr* h, vivur_smc_dpm_table* tab) {
  smu7_hwmgr* d = smu7_priv(h);
  u32 config = 0;
  if (d->vddgfx_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) {
    config |= 0x100;
    if (d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_SVID2)
      config |= 0x2;
    else
      printk("\0013zeduve: VDDC and VDDGFX should be both on SVI2 control in splitted mode !\n");
  } else {
    if (d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_SVID2)
      config |= 0x1;
    else
      printk("\0013zeduve: VDDC should be on SVI2 control in merged mode !\n");
  }
  if (d->vddci_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) config |= 0x20000;
  else if (d->vddci_control == SMU7_VOLTAGE_CONTROL_BY_GPIO) config |= 0x30000;
  if (d->mvdd_control == SMU7_VOLTAGE_CONTROL_BY_GPIO) config |= 0x4000000;
  tab->vr_config = config;
  // The back end keeps the host-order value; the table's copy is swapped later by
  // vivur_init_smc_table().
  d->vr_config = config;
}

// Looks up three pins in the BIOS and makes the capabilities follow what is found. A missing
// regulator or AC/DC pin is stored as 0x7F, a missing thermal pin as 17 with mode 0.
void populate_gpio_pins(pp_hwmgr* h, vivur_smc_dpm_table* tab) {
  atomctrl_gpio_pin pin{};
  if (atomctrl_get_pp_assign_pin(h, kGpioRegulatorHot, &pin)) {
    tab->vr_hot_gpio = pin.uc_gpio_pin_bit_shift;
    phm_cap_set(h, phm_cap_regulator_hot);
  } else {
    tab->vr_hot_gpio = 0x7F;
    phm_cap_unset(h, phm_cap_regulator_hot);
  }
  // Cleared before each further lookup so that no pin number is carried over from the previous
  // one.
  pin = {};
  if (atomctrl_get_pp_assign_pin(h, kGpioAcDc, &pin)) {
    tab->ac_dc_gpio = pin.uc_gpio_pin_bit_shift;
    phm_cap_set(h, phm_cap_automatic_dc_transition);
    phm_cap_unset(h, phm_cap_ac_dc_gpio_interrupt);
  } else {
    tab->ac_dc_gpio = 0x7F;
    phm_cap_unset(h, phm_cap_automatic_dc_transition);
  }
  pin = {};
  if (atomctrl_get_pp_assign_pin(h, kGpioThermalOut, &pin)) {
    phm_cap_set(h, phm_cap_thermal_out_gpio);
    const u32 shift = pin.uc_gpio_pin_bit_shift;
    tab->therm_out_gpio = u8(shift);
    // A shift past the register's bits names no pin bit: it reads 0.
    const u32 bit = shift < 32 ? (rreg(h, vivur_mmGPIOPAD_A) >> shift) & 1 : 0;
    // The polarity is the opposite of the level the pin has now, so the present level is taken as
    // the inactive one.
    tab->therm_out_polarity = bit ? 0 : 1;
    // Mode 2 needs the regulator-hot capability, which the first lookup of this function has just
    // decided, so that lookup must stay ahead of this one.
    tab->therm_out_mode = phm_cap_enabled(h, phm_cap_regulator_hot) &&
                                  phm_cap_enabled(h, phm_cap_combine_pcc_with_thermal_signal)
                              ? 2
                              : 1;
  } else {
    phm_cap_unset(h, phm_cap_thermal_out_gpio);
    tab->therm_out_gpio = 17;
    tab->therm_out_polarity = 1;
    tab->therm_out_mode = 0;
  }
}

// Fills and uploads the power containment fuses. It returns nothing: each failure is logged and
// ends the step, and the table build carries on. The address is read from the firmware header
// here, since vivur_process_firmware_header() does not keep it.
void populate_pm_fuses(pp_hwmgr* h) {
  vivur_smumgr* priv = vivur_priv(h);
  const vivur_pt_defaults& def = *priv->power_tune_defaults;
  const phm_cac_tdp_limits& cac = limits_of(smu7_v1_tables(h));
  u32 fuse = 0;
  if (smu7_read_smc_table_address(h, SMU7_FIRMWARE_HEADER_LOCATION + VIVUR_HEADER_PM_FUSE_TABLE, &fuse)) {
    VIVUR_WARN("Attempt to get pm_fuse_table_offset Failed !");
    return;
  }
  vivur_smc_pm_fuses& pt = priv->power_tune_table;
  pt.svi_load_line_en = def.svi_load_line_en;
  pt.svi_load_line_vddc = def.svi_load_line_vddc;
  pt.svi_load_line_trim_vddc = 3;
  pt.svi_load_line_offset_vddc = 0;
  pt.tdc_vddc_pkg_limit = smu7_to_smc16(u16(cac.tdc * 256));
  pt.tdc_vddc_throttle_release_limit_perc = def.tdc_vddc_throttle_release_limit_perc;
  pt.tdc_mawt = def.tdc_mawt;
  u32 dw8 = 0;
  if (smu7_read_smc_sram_dword(h, fuse + offsetof(vivur_smc_pm_fuses, tdc_waterfall_ctl), &dw8, SMU7_SMC_RAM_END)) {
    VIVUR_WARN("Attempt to read PmFuses.DW6 (SviLoadLineEn) from SMC Failed !");
    VIVUR_WARN("Attempt to populate TdcWaterfallCtl Failed !");
    return;
  }
  pt.tdc_waterfall_ctl = def.tdc_waterfall_ctl;
  memset(pt.lpml_temperature_scaler, 0, sizeof(pt.lpml_temperature_scaler));
  pp_fan_info& fan = h->fan_control_parameters;
  // The default is written back to the shared fan parameters, so later users of the sensitivity
  // see it too.
  if (!fan.usFanOutputSensitivity) fan.usFanOutputSensitivity = fan.usDefaultFanOutputSensitivity;
  pt.fuzzy_fan_pwm_set_delta = smu7_to_smc16(fan.usFanOutputSensitivity);
  memset(pt.gnb_lpml, 0, sizeof(pt.gnb_lpml));
  // The division comes first and drops the remainder, then the result becomes 8.8 fixed point: a
  // leakage of 250 gives 2, stored as 512.
  pt.bapm_vddc_base_leakage_hi_sidd = smu7_to_smc16(u16((cac.high_cac_leakage / 100) * 256));
  pt.bapm_vddc_base_leakage_lo_sidd = smu7_to_smc16(u16((cac.low_cac_leakage / 100) * 256));
  if (copy_to_smc(h, fuse, &pt, sizeof(pt))) VIVUR_WARN("Attempt to download PmFuseTable Failed !");
}

// Builds the full MC register image, addresses first and then one data set for each MCLK level,
// and uploads all of it. Later MCLK changes resend only the data, so the addresses sent here stay
// in force. mc_reg_table must have been initialized before.
int populate_initial_mc_reg_table(pp_hwmgr* h) {
  vivur_smumgr* priv = vivur_priv(h);
  const vivur_mc_reg_table& t = priv->mc_reg_table;
  vivur_smc_mc_registers& img = priv->mc_regs;
  memset(&img, 0, sizeof(img));
  const int r = smu7_ci_mc_reg_addresses(t, img.address, VIVUR_MAX_MC_REGISTERS, &img.last, kWarnFormat,
                                         "Failed to initialize MCRegTable for the MC register addresses !");
  if (r) return r;
  if (vivur_fill_mc_register_sets(h, &img)) {
    VIVUR_WARN("Failed to initialize MCRegTable for driver state !");
    return -EINVAL;
  }
  return copy_to_smc(h, priv->smu7_data.mc_reg_table_start, &img, sizeof(img));
}

}  // namespace

// Finds the voltages for a clock: the first record whose clock is at least the one asked for,
// which relies on records in rising order. With records at 30000, 60000 and 80000, a clock of
// 50000 takes the second and 90000 falls back to the last. Only a missing or empty table is an
// error.
int vivur_get_dependency_volt_by_clk(const phm_ppt_v1_table_info* info, const smu7_hwmgr* data,
                                     const phm_ppt_v1_clock_voltage_table* dep, u32 clock,
                                     vivur_smc_voltage_level* voltage, u32* mvdd) {
  if (!dep || !dep->count) return -EINVAL;
  const phm_ppt_v1_voltage_lookup_table* vddc = info ? info->vddc_lookup_table : nullptr;
  const phm_ppt_v1_voltage_lookup_table* vddgfx = info ? info->vddgfx_lookup_table : nullptr;
  for (u32 i = 0; i < dep->count; i++) {
    const phm_ppt_v1_clock_voltage_record& r = dep->entries[i];
    if (r.clk < clock) continue;
    voltage->vddgfx_index = lookup_index(vddgfx, r.vddgfx);
    voltage->vddc_index = lookup_index(vddc, r.vddc);
    // A record without its own VDDCI uses the value 200 below its VDDC, as the MM levels do.
    voltage->vddci_id = phm_get_voltage_id(&data->vddci_voltage_table, r.vddci ? r.vddci : u32(r.vddc) - 200);
    // Written only when the record names a value, so the caller has to preset *mvdd; both callers
    // start it at 0.
    if (r.mvdd) *mvdd = r.mvdd;
    voltage->phases = 1;
    return 0;
  }
  // Above the table: its last record, with no phase count and VDDCI only
  // where the record names one.
  const phm_ppt_v1_clock_voltage_record& r = dep->entries[dep->count - 1];
  voltage->vddgfx_index = lookup_index(vddgfx, r.vddgfx);
  voltage->vddc_index = lookup_index(vddc, r.vddc);
  if (r.vddci) voltage->vddci_id = phm_get_voltage_id(&data->vddci_voltage_table, r.vddci);
  if (r.mvdd) *mvdd = r.mvdd;
  return 0;
}

// Builds the SCLK levels, sets what depends on a level's position, assigns each a PCIe level, and
// uploads the array. In the table build it runs after populate_smc_link_levels(), whose enable
// mask the second assignment branch reads.
int vivur_populate_all_graphic_levels(pp_hwmgr* hwmgr) {
  vivur_smumgr* priv = vivur_priv(hwmgr);
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
  vivur_smc_dpm_table& tab = priv->smc_state_table;
  vivur_smc_graphics_level* levels = tab.graphics_levels;
  // The single-level builder does not write every field on every path, for example the sleep
  // divider without deep sleep, so old contents must go first.
  memset(levels, 0, sizeof(tab.graphics_levels));
  const u32 n = min_u32(d->dpm_table.sclk.count, VIVUR_MAX_GRAPHICS_LEVELS);
  for (u32 i = 0; i < n; i++) {
    const int r = populate_single_graphic_level(hwmgr, d->dpm_table.sclk.levels[i].value, &levels[i]);
    if (r) return r;
    // Only levels 0 and 1 keep a deep sleep divider.
    if (i > 1) levels[i].deep_sleep_div_id = 0;
  }
  // The builder left activity off everywhere; it is switched on for the lowest level alone. The
  // top level gets the display watermark, but only if there are at least two levels.
  levels[0].enabled_for_activity = 1;
  if (n >= 2) levels[n - 1].display_watermark = 1;
  tab.graphics_dpm_level_count = u8(n);
  d->dpm_level_enable_mask.sclk_dpm_enable_mask = phm_get_dpm_level_enable_mask_value(smu7_vi_table(d->dpm_table.sclk));
  if (t && t->pcie_table) {
    const u32 pn = d->dpm_table.pcie_speed.count & 0xFF;
    if (!pn) {
      VIVUR_WARN("There must be 1 or more PCIE levels defined in PPTable.");
      return -EINVAL;
    }
    // With a board PCIe table, level i uses link level i until the last one, which the rest share.
    // Eight SCLK levels over six link levels give 0, 1, 2, 3, 4, 5, 5, 5.
    for (u32 i = 0; i < n; i++) levels[i].pcie_dpm_level = u8(i < pn - 1 ? i : pn - 1);
  } else {
    // Without a board table only three link levels are used: lowest for level 0, mid for level 1,
    // highest above that. A mask of 0x7 gives 0, 1 and 2. An empty mask is logged and leaves all
    // three at 0, and the test also keeps the search for the lowest bit from running forever.
    const u32 mask = d->dpm_level_enable_mask.pcie_dpm_enable_mask;
    u32 highest = 0, lowest = 0, mid = 0;
    if (!mask) {
      printk("\0013zeduve: Pcie Dpm Enablemask is 0 !");
    } else {
      while (highest + 1 < 32 && (mask >> (highest + 1) & 1)) highest++;
      while (!(mask >> lowest & 1)) lowest++;
      u32 c = 0;
      while (c < highest && lowest + 1 + c < 32 && !(mask >> (lowest + 1 + c) & 1)) c++;
      mid = min_u32(lowest + 1 + c, highest);
    }
    for (u32 i = 0; i < n; i++) levels[i].pcie_dpm_level = u8(i >= 2 ? highest : i == 1 ? mid : lowest);
  }
  // The whole array is sent, not just n entries, so levels no longer in use become zero in SMC RAM
  // too.
  return copy_to_smc(hwmgr, priv->smu7_data.dpm_table_start + offsetof(vivur_smc_dpm_table, graphics_levels), levels,
                     sizeof(tab.graphics_levels));
}

// The MCLK counterpart. Each clock is checked for zero before the first level is built, so a bad
// table fails without leaving some levels filled, though the old ones have been cleared.
int vivur_populate_all_memory_levels(pp_hwmgr* hwmgr) {
  vivur_smumgr* priv = vivur_priv(hwmgr);
  smu7_hwmgr* d = smu7_priv(hwmgr);
  vivur_smc_dpm_table& tab = priv->smc_state_table;
  vivur_smc_memory_level* levels = tab.memory_levels;
  memset(levels, 0, sizeof(tab.memory_levels));
  const u32 n = min_u32(d->dpm_table.mclk.count, VIVUR_MAX_MEMORY_LEVELS);
  for (u32 j = 0; j < n; j++)
    if (!d->dpm_table.mclk.levels[j].value) {
      VIVUR_WARN("can not populate memory level as memory clock is zero");
      return -EINVAL;
    }
  for (u32 j = 0; j < n; j++) {
    const int r = populate_single_memory_level(hwmgr, d->dpm_table.mclk.levels[j].value, &levels[j]);
    if (r) return r;
  }
  levels[0].enabled_for_activity = 1;
  // Level 0 gets its own activity threshold in place of the profile's. The builder has already
  // swapped its fields, so this value has to be stored swapped.
  levels[0].activity_level = smu7_to_smc16(0x1F);
  tab.memory_dpm_level_count = u8(n);
  d->dpm_level_enable_mask.mclk_dpm_enable_mask = phm_get_dpm_level_enable_mask_value(smu7_vi_table(d->dpm_table.mclk));
  if (n) levels[n - 1].display_watermark = 1;
  return copy_to_smc(hwmgr, priv->smu7_data.dpm_table_start + offsetof(vivur_smc_dpm_table, memory_levels), levels,
                     sizeof(tab.memory_levels));
}

// Builds the whole table in the driver's record, uploads it, then sends the companions: arbiter
// set, PM fuses and MC registers. The order of the steps carries data from one to the next, and
// the first failure that is returned ends the build with earlier uploads already in SMC RAM. The
// firmware header must have been processed for the addresses.
int vivur_init_smc_table(pp_hwmgr* hwmgr) {
  vivur_smumgr* priv = vivur_priv(hwmgr);
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_table_info* t = smu7_v1_tables(hwmgr);
  // The build reads the version-1.0 tables throughout.
  if (!priv || !d || !t) return -EINVAL;
  vivur_smc_dpm_table& tab = priv->smc_state_table;
  // More than tidiness: the SMIO words and the stretcher enable bits are collected by OR, and
  // several steps leave fields unwritten when a rail or table is absent.
  memset(&tab, 0, sizeof(tab));
  // Set before the BAPM and PM fuse steps, which dereference this pointer without a test.
  priv->power_tune_defaults = &vivur_power_tune_defaults;
  int r;
  auto fail = [](const char* msg, int rc) {
    VIVUR_WARN(msg);
    return rc;
  };

  if (d->vddc_control != SMU7_VOLTAGE_CONTROL_NONE) populate_smc_voltage_tables(hwmgr, &tab);

  u32 flags = 0;
  if (phm_cap_enabled(hwmgr, phm_cap_automatic_dc_transition)) flags |= 1u << 0;
  if (phm_cap_enabled(hwmgr, phm_cap_step_vddc)) flags |= 1u << 1;
  if (d->is_gddr5) flags |= 1u << 2;
  // Bits 1 to 4 of the register form one field; a value of 0 or 1 in it sets flag bit 6.
  if (((rreg(hwmgr, vivur_mmMC_SHARED_CHMAP) >> 1) & 0xF) <= 1) flags |= 1u << 6;
  tab.system_flags = flags;

  if (d->ulv_supported && t->ulv_voltage_offset) {
    tab.ulv.cc_pwr_dyn_rm = 0;
    tab.ulv.cc_pwr_dyn_rm1 = 0;
    tab.ulv.vddc_offset = smu7_to_smc16(t->ulv_voltage_offset);
    // The same offset in steps of 6.25: an offset of 50 gives 5000 / 625 = 8.
    tab.ulv.vddc_offset_vid = u8(u32(t->ulv_voltage_offset) * 100 / 625);
    tab.ulv.vddc_phase = 1;
    smc_wreg(hwmgr, vivur_ixPWR_ULV_CNTL, VIVUR_ULV_CNTL_VALUE);
  }

  // Link levels come first because the graphics levels may use their enable mask; graphics and
  // memory come before ACPI, which copies the minimum voltage of level 0 from both.
  populate_smc_link_levels(hwmgr, &tab);
  if ((r = vivur_populate_all_graphic_levels(hwmgr))) return fail("Failed to initialize Graphics Level !", r);
  if ((r = vivur_populate_all_memory_levels(hwmgr))) return fail("Failed to initialize Memory Level !", r);
  if ((r = populate_smc_acpi_level(hwmgr, &tab))) return fail("Failed to initialize ACPI Level !", r);
  tab.vce_boot_level = 0;
  if ((r = populate_smc_mm_levels(hwmgr, tab.vce_levels, &tab.vce_level_count, true)))
    return fail("Failed to initialize VCE Level !", r);
  tab.acp_boot_level = 0;
  if ((r = populate_smc_mm_levels(hwmgr, tab.acp_levels, &tab.acp_level_count, false)))
    return fail("Failed to initialize ACP Level !", r);
  // Uploads at once to its own address, apart from the DPM table. It has to precede the
  // frequency-set write further down, which changes the first word at that same address.
  if ((r = vivur_program_memory_timing_table(hwmgr)))
    return fail("Failed to Write ARB settings for the initial state.", r);
  if ((r = populate_smc_uvd_levels(hwmgr, &tab))) return fail("Failed to initialize UVD Level !", r);
  populate_smc_boot_levels(hwmgr, &tab);
  populate_bapm_parameters(hwmgr, &tab);
  if (phm_cap_enabled(hwmgr, phm_cap_clock_stretcher) && (r = populate_clock_stretcher_data_table(hwmgr, &tab)))
    return fail("Failed to populate Clock Stretcher Data Table !", r);

  const u32 target = limits_of(t).target_operating_temp;
  tab.graphics_voltage_change_enable = 1;
  tab.graphics_therm_throttle_enable = 1;
  tab.graphics_interval = 1;
  tab.voltage_interval = 1;
  tab.thermal_interval = 1;
  // Limits are 8.8 fixed point with one degree between them: a target of 90 gives 23040 for the
  // high and 22784 for the low limit.
  tab.temperature_limit_high = u16(target * 256);
  tab.temperature_limit_low = u16((target - 1) * 256);
  tab.memory_voltage_change_enable = 1;
  tab.memory_interval = 1;
  tab.memory_therm_throttle_enable = 1;
  tab.voltage_response_time = 0;
  tab.phase_response_time = 0;

  const u32 pcie = d->dpm_table.pcie_speed.count & 0xFF;
  if (!pcie) return fail("There must be 1 or more PCIE levels defined in PPTable.", -EINVAL);
  // The boot link level is the index one past the regular speeds, the extra entry that
  // populate_smc_link_levels() fills.
  tab.pcie_boot_link_level = u8(pcie);
  tab.pcie_gen_interval = 1;

  populate_vr_config(hwmgr, &tab);
  tab.sclk_step_size = 0x4000;
  tab.therm_gpio = 17;
  populate_gpio_pins(hwmgr, &tab);

  // Only the fields still in host order are swapped here; the rest were swapped where they were
  // written, and swapping those again would reverse them. A new multi-byte field needs exactly one
  // swap, in one of the two places.
  for (u32 i = 0; i < VIVUR_MAX_SMIO_WORDS; i++) tab.smio[i] = smu7_to_smc32(tab.smio[i]);
  tab.system_flags = smu7_to_smc32(tab.system_flags);
  tab.vr_config = smu7_to_smc32(tab.vr_config);
  tab.smio_mask_vddci = smu7_to_smc32(tab.smio_mask_vddci);
  tab.smio_mask_mvdd = smu7_to_smc32(tab.smio_mask_mvdd);
  tab.sclk_step_size = smu7_to_smc32(tab.sclk_step_size);
  tab.temperature_limit_high = smu7_to_smc16(tab.temperature_limit_high);
  tab.temperature_limit_low = smu7_to_smc16(tab.temperature_limit_low);
  tab.voltage_response_time = smu7_to_smc16(tab.voltage_response_time);
  tab.phase_response_time = smu7_to_smc16(tab.phase_response_time);
  // The upload skips the start of the structure, and source, destination and length are all
  // shifted by the same amount so that offsets still match. Whatever the SMC holds before that
  // point is left alone.
  const u8* from = reinterpret_cast<const u8*>(&tab) + VIVUR_DPM_TABLE_UPLOAD_START;
  if ((r = copy_to_smc(hwmgr, priv->smu7_data.dpm_table_start + VIVUR_DPM_TABLE_UPLOAD_START, from,
                       sizeof(tab) - VIVUR_DPM_TABLE_UPLOAD_START)))
    return fail("Failed to upload dpm data to SMC memory !", r);

  // The arbiter's frequency-set word: the firmware switches sets from F1.
  u32 arb = 0;
  // Read first, because only the top byte of the word changes: 0x00123456 becomes 0x0B123456. If
  // the read fails, nothing is written.
  r = smu7_read_smc_sram_dword(hwmgr, priv->smu7_data.arb_table_start, &arb, SMU7_SMC_RAM_END);
  if (!r)
    r = smu7_write_smc_sram_dword(hwmgr, priv->smu7_data.arb_table_start, (arb & 0x00FFFFFFu) | 0x0B000000u,
                                  SMU7_SMC_RAM_END);
  if (r) return fail("Failed to upload arb data to SMC memory !", r);

  // Cannot fail the build: its problems are logged inside, and power containment then runs without
  // newly uploaded fuses.
  if (phm_cap_enabled(hwmgr, phm_cap_power_containment)) populate_pm_fuses(hwmgr);

  if ((r = populate_initial_mc_reg_table(hwmgr))) return fail("Failed to populate initialize MC Reg table !", r);
  return 0;
}

}  // namespace orv::pk
