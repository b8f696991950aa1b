// The Deduzuv SMC DPM table build: SMIO patterns and CAC VIDs, ULV, link,
// graphics, memory, ACPI and multimedia levels, memory timings, boot
// levels, BAPM and fan limits, the clock stretcher, the AVFS coefficients,
// the voltage-regulator configuration, GPIO pins and BIF dividers, all in
// the record's DPM table copy (SMC byte order), then uploaded into SMC RAM
// with the PM fuse table after it.  The same build fills the ZedaM table:
// its steps are templates over the table, and the few places where ZedaM
// differs ask which table they fill.
#include <stddef.h>

#include <type_traits>

#include "drivers/gpu/drm/dov/pm/powerkit/deduzuv10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu7_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zorov_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu7.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"

namespace orv::pk {

using namespace orv::regs;

// An octal escape takes at most three digits, so the string starts with byte 1 followed by the
// character 4, the kernel's prefix for warning level. The message is passed as an argument to %s,
// so a percent sign in it is printed as it stands.
#define DZ_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)

// Both table builds point power_tune_defaults at this set. The values are in host byte order;
// populate_bapm and populate_pm_fuses convert the wider ones as they copy them.
constinit const deduzuv10_power_tune_defaults deduzuv10_power_tune_defaults_set = {
    .svi_load_line_en = 1,
    .svi_load_line_vddc = 15,
    .tdc_vddc_throttle_release_limit_perc = 253,
    .tdc_mawt = 25,
    .tdc_waterfall_ctl = 5,
    .bapm_temperature_r = {121, 595, 605, 174, 114, 128, 131, 134, 111, 200, 201, 201, 47, 77, 97},
    .bapm_temperature_rc = {380, 370, 384, 444, 435, 445, 518, 512, 515, 605, 602, 597, 707, 709, 692},
};

namespace {

// SMC registers (SMC indirect space) and MMIO registers (dword offsets).
constexpr u32 ixCG_ULV_PARAMETER = 0xC020015C;
constexpr u32 ULV_PARAMETER_DEFAULT = 0x00040035;
constexpr u32 ixPWR_CKS_CNTL = 0xC0200350;   // bit 0: clock-stretcher enable
constexpr u32 mmGPIOPAD_A = 0x183;
// Firmware-header words.
constexpr u32 HDR_PM_FUSE_TABLE = SMU7_FIRMWARE_HEADER_LOCATION + DEDUZUV10_HEADER_PM_FUSE_TABLE;
// A header word holds the SMC RAM address of a table, not the table itself, so it is read through
// smu7_read_smc_table_address before anything is copied. ZedaM keeps its two AVFS words at other
// header positions but shares the PM fuse word.
constexpr u32 HDR_AVFS_MEAN_SIGMA = SMU7_FIRMWARE_HEADER_LOCATION + DEDUZUV10_HEADER_AVFS_MEAN_SIGMA;
constexpr u32 HDR_AVFS_SCLK_OFFSETS = SMU7_FIRMWARE_HEADER_LOCATION + DEDUZUV10_HEADER_AVFS_SCLK_OFFSETS;
constexpr u32 HDR_ZOROV_AVFS_MEAN_SIGMA = SMU7_FIRMWARE_HEADER_LOCATION + ZOROV_HEADER_AVFS_MEAN_SIGMA;
constexpr u32 HDR_ZOROV_AVFS_SCLK_OFFSETS = SMU7_FIRMWARE_HEADER_LOCATION + ZOROV_HEADER_AVFS_SCLK_OFFSETS;
// Byte offset from the firmware's soft register block; populate_vr_config adds soft_regs_start to
// it.
constexpr u32 SOFT_ALLOW_MVDD_SWITCH = 0x70;
// Upper bound of SMC RAM, handed to the copy and read helpers along with the address.
constexpr u32 LIMIT = SMU7_SMC_RAM_END;
// These are BIOS pin assignment ids, not pin numbers. The bit to use comes back from the lookup in
// uc_gpio_pin_bit_shift.
constexpr u32 kGpioVrHot = 61, kGpioAcDc = 60, kGpioThermalOut = 65;
// First and last bit of an eight-bit fuse field, so the value read is 0 to 255. The clock
// stretcher scales it by dividing by 255.
constexpr u32 kCksEfuseFirst = 2168, kCksEfuseLast = 2175;

u32 rreg(pp_hwmgr* h, u32 reg) { return h->device->ops->read_register(h->device, reg); }
u32 smc_rreg(pp_hwmgr* h, u32 addr) { return h->device->ops->read_ind_register(h->device, CGS_IND_REG__SMC, addr); }
void smc_wreg(pp_hwmgr* h, u32 addr, u32 v) { h->device->ops->write_ind_register(h->device, CGS_IND_REG__SMC, addr, v); }
// The cast is unchecked, so this is only for code that runs for Deduzuv alone; the shared
// templates go through manager_of instead.
deduzuv10_smumgr* priv_of(pp_hwmgr* h) { return static_cast<deduzuv10_smumgr*>(h->smu_backend); }

// The manager record that holds a DPM table copy, and whether it is ZedaM's.
template <class T>
struct table_chip;
// The primary template has no definition, so building with a table type that lacks a
// specialization fails to compile instead of picking a wrong manager.
template <>
struct table_chip<deduzuv10_dpm_table> {
  using manager = deduzuv10_smumgr;
  static constexpr bool zedam = false;
};
template <>
struct table_chip<zorov_dpm_table> {
  using manager = zorov_smumgr;
  static constexpr bool zedam = true;
};
template <class T>
constexpr bool is_zedam = table_chip<T>::zedam;
// The table type decides what the backend pointer is cast to, with no check at run time. A build
// must therefore be started with the table type that matches the manager installed in smu_backend.
template <class T>
typename table_chip<T>::manager* manager_of(pp_hwmgr* h) {
  return static_cast<typename table_chip<T>::manager*>(h->smu_backend);
}
u32 bounded(u32 count, u32 max) { return count < max ? count : max; }

constinit const phm_cac_tdp_limits kNoLimits = {};
// A missing table reads as limits that are all zero, so callers need no null test. A zero can
// still matter later: a stretch amount of 0 makes populate_clock_stretcher return an error.
const phm_cac_tdp_limits& limits_of(const phm_ppt_v1_table_info* t) {
  return t && t->cac_dtp_table ? *t->cac_dtp_table : kNoLimits;
}
const phm_ppt_v1_clock_voltage_table* dep_sclk(const phm_ppt_v1_table_info* t) {
  return t ? t->vdd_dep_on_sclk : nullptr;
}
const phm_ppt_v1_clock_voltage_table* dep_mclk(const phm_ppt_v1_table_info* t) {
  return t ? t->vdd_dep_on_mclk : nullptr;
}
// A null table counts as empty, so loops bounded by this count do not touch the pointer.
u32 dep_count(const phm_ppt_v1_clock_voltage_table* t, u32 max) { return t ? bounded(t->count, max) : 0; }

// Boards by PCI device id and revision.
struct board_revs {
  // The count says how many revisions are listed. The unused tail of revs is zero, and revision
  // 0x00 is a real entry in kDeduzuv12Excluded, so scanning the whole array would match boards
  // that are not listed.
  u16 device;
  u8 count;
  u8 revs[7];
};
// Without an adapter or PCI device the answer is false, which a negated test such as the one for
// kDeduzuv12Excluded turns into true.
template <u32 N>
bool board_in(pp_hwmgr* h, const board_revs (&list)[N]) {
  const pci_dev* p = h->adev ? h->adev->pdev : nullptr;
  if (!p) return false;
  for (const board_revs& b : list) {
    if (b.device != p->device) continue;
    for (u32 i = 0; i < b.count; i++)
      if (b.revs[i] == p->revision) return true;
  }
  return false;
}
// Selects the form of the ULV phase value in populate_ulv.
constexpr board_revs kListA[] = {{0x67DF, 7, {0xE1, 0xE3, 0xE4, 0xE5, 0xE7, 0xEF, 0xF7}},
                                 {0x6FDF, 3, {0xE7, 0xEF, 0xFF}},
                                 {0x67EF, 3, {0xE0, 0xE2, 0xE5}},
                                 {0x67FF, 3, {0xCF, 0xEF, 0xFF}}};
// Gates the AVFS corrections. It is kListA without revisions 0xE1 and 0xF7 of 0x67DF and 0xE2 of
// 0x67EF, so the two lists cannot be merged.
constexpr board_revs kListB[] = {{0x67DF, 5, {0xE3, 0xE4, 0xE5, 0xE7, 0xEF}},
                                 {0x6FDF, 3, {0xE7, 0xEF, 0xFF}},
                                 {0x67EF, 2, {0xE0, 0xE5}},
                                 {0x67FF, 3, {0xCF, 0xEF, 0xFF}}};
// Works the other way round: a Deduzuv12 board gets the AVFS corrections unless it is listed here.
constexpr board_revs kDeduzuv12Excluded[] = {{0x6987, 4, {0xC0, 0xC1, 0xC3, 0xC7}}, {0x6981, 3, {0x00, 0x01, 0x10}}};
constexpr board_revs kCksOffSet3[] = {{0x67DF, 5, {0xE3, 0xE4, 0xE5, 0xE7, 0xEF}}, {0x6FDF, 3, {0xE7, 0xEF, 0xFF}}};
// On these boards the coefficients are replaced only if the BIOS still holds the values of
// kCksOffOld.
constexpr board_revs kCksOffReplaced[] = {{0x67EF, 1, {0xE5}}, {0x67FF, 1, {0xEF}}};

// The offset counts from the start of the DPM table in SMC RAM, so dpm_table_start must be known
// before the first call.
int copy_to_table(pp_hwmgr* h, u32 offset, const void* src, u32 bytes) {
  // Both records begin with the common part.
  return smu7_copy_bytes_to_smc(h, static_cast<smu7_smumgr*>(h->smu_backend)->dpm_table_start + offset,
                                static_cast<const u8*>(src), bytes, LIMIT);
}

// --- Voltage tables ------------------------------------------------------------------------

template <class T>
void gpio_patterns(const atomctrl_voltage_table& v, T* t, deduzuv10_smio_pattern* patterns, u32* mask) {
  // The count is cut to the pattern slots, so a longer BIOS table loses its tail instead of
  // running past the array.
  const u32 n = bounded(v.count, DEDUZUV10_MAX_SMIO_PATTERNS);
  for (u32 i = 0; i < n; i++) {
    // Table voltages are in millivolts and the SMC takes quarter millivolts: 900 becomes 3600
    // before the byte swap.
    patterns[i].voltage = smu7_to_smc16(u16(v.entries[i].value * 4));
    // The pattern stores the index of its SMIO word, not the GPIO bits; those go into t->smio at
    // the same index.
    patterns[i].smio = u8(i);
    // The rails share the SMIO words, each adding its own GPIO bits, hence the OR. The words stay
    // in host order until the end of build_smc_table.
    t->smio[i] |= v.entries[i].smio_low;
  }
  *mask = v.mask_low;
}

template <class T>
void populate_voltage_tables(pp_hwmgr* hwmgr, T* t) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  // gpio_patterns only ORs into these words, so bits left by an earlier build would survive
  // without the clear. It comes before the early returns for the same reason.
  memset(t->smio, 0, sizeof(t->smio));
  if (d->vddc_control == SMU7_VOLTAGE_CONTROL_NONE) return;
  // ZedaM has no VDDC patterns, and its first SMIO mask is the VDDCI table's.
  if (!is_zedam<T> && d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_GPIO)
    gpio_patterns(d->vddc_voltage_table, t, t->smio_table1, &t->smio_mask1);
  if (d->vddci_control == SMU7_VOLTAGE_CONTROL_BY_GPIO)
    gpio_patterns(d->vddci_voltage_table, t, t->smio_table1, &t->smio_mask1);
  // This runs whatever controls VDDCI, so ZedaM gets the mask even when no VDDCI patterns were
  // written.
  if (is_zedam<T>) t->smio_mask1 = d->vddci_voltage_table.mask_low;
  if (d->mvdd_control == SMU7_VOLTAGE_CONTROL_BY_GPIO) {
    gpio_patterns(d->mvdd_voltage_table, t, t->smio_table2, &t->smio_mask2);
    // Swapped here and not in the closing conversions of build_smc_table, unlike the SMIO masks.
    // Adding it there would swap it back.
    t->mvdd_level_count = smu7_to_smc32(bounded(d->mvdd_voltage_table.count, DEDUZUV10_MAX_SMIO_PATTERNS));
  }
  const phm_ppt_v1_voltage_lookup_table* lookup = pt ? pt->vddc_lookup_table : nullptr;
  if (!lookup) return;
  // Sixteen VID slots, and the lookup table's room.
  const u32 n = bounded(lookup->count, DEDUZUV10_CAC_VIDS);
  for (u32 i = 0; i < n; i++) {
    // The slot follows the VDDC voltage table, and its voltage is then looked up for the leakage
    // record. An index beyond the lookup table's room falls back to record 0.
    const u8 k = phm_get_voltage_index(lookup, d->vddc_voltage_table.entries[i].value);
    const phm_ppt_v1_voltage_lookup_record& rec = lookup->entries[k < PHM_PPT_V1_VOLTAGE_LOOKUP_ROOM ? k : 0];
    // The names do not pair up: the middle CAC voltage goes to hi_sidd, the low one to lo_sidd,
    // and the high one to hi_sidd2.
    t->bapm_vddc_vid_hi_sidd[i] = convert_to_vid(rec.us_cac_mid);
    t->bapm_vddc_vid_lo_sidd[i] = convert_to_vid(rec.us_cac_low);
    t->bapm_vddc_vid_hi_sidd2[i] = convert_to_vid(rec.us_cac_high);
  }
}

// --- ULV and link levels ---------------------------------------------------------------------

template <class T>
void populate_ulv(pp_hwmgr* hwmgr, T* t) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  const u16 offset = pt ? pt->ulv_voltage_offset : 0;
  // With no support or no offset, neither the ULV record nor the SMC register is touched.
  if (!d->ulv_supported || !offset) return;
  deduzuv10_ulv_level& u = t->ulv;
  u.dynamic_power_1 = 0;
  u.dynamic_power_2 = 0;
  u.vddc_offset = smu7_to_smc16(offset);
  // The same offset as a count of 6.25 mV VID steps, rounded down: 50 mV gives 5000 / 625 = 8.
  u.vddc_offset_vid = u8(u32(offset) * 100 / 625);
  // The two forms encode the phase control differently. A control of 1 gives 1 ^ 3 = 2 in the
  // first form and 0 in the second; a control of 0 gives 3 and 1.
  if (is_zedam<T> || board_in(hwmgr, kListA) || hwmgr->chip_id == CHIP_DEDUZUV12)
    u.vddc_phase = u8(d->vddc_phase_shed_control ^ 3);
  else
    u.vddc_phase = d->vddc_phase_shed_control ? 0 : 1;
  smc_wreg(hwmgr, ixCG_ULV_PARAMETER, ULV_PARAMETER_DEFAULT);
}

// The PCIe speed table's level count; its boot entry follows at that index,
// so both fit the SMC's eight link levels.
u32 pcie_level_count(const smu7_hwmgr* d) { return bounded(d->dpm_table.pcie_speed.count, DEDUZUV10_MAX_LINK_LEVELS - 1); }

template <class T>
void populate_link_levels(pp_hwmgr* hwmgr, T* t) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const smu7_single_dpm_table& pcie = d->dpm_table.pcie_speed;
  const u32 p = pcie_level_count(d);
  // The bound is inclusive because the boot entry sits right after the last level. With six
  // speeds, link levels 0 to 6 are filled while link_level_count is 6, and build_smc_table later
  // names index 6 as the boot link level.
  for (u32 i = 0; i <= p; i++) {
    deduzuv10_link_level& l = t->link_level[i];
    l.pcie_gen_speed = u8(pcie.levels[i].value);
    l.pcie_lane_count = u8(encode_pcie_lane_width(pcie.levels[i].param));
    l.enabled_for_activity = 1;
    l.spc = u8(d->pcie_spc_cap & 0xFF);
    // The thresholds are 32-bit and need the SMC's byte order; the byte-sized fields above are
    // stored directly.
    l.down_threshold = smu7_to_smc32(5);
    l.up_threshold = smu7_to_smc32(30);
  }
  t->link_level_count = u8(p);
  // The mask goes to the hardware manager's record, not into the SMC table, and is built from the
  // speed table itself.
  d->dpm_level_enable_mask.pcie_dpm_enable_mask = smu7_dpm_enable_mask(pcie);
}

// --- ACPI and multimedia levels --------------------------------------------------------------

template <class T>
int populate_acpi_levels(pp_hwmgr* hwmgr, T* t) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  const smu7_vbios_boot_state& b = d->vbios_boot_state;
  deduzuv10_acpi_level& a = t->acpi_level;
  a.flags &= ~1u;
  u32 mvdd = 0;
  // A missing voltage for the boot engine clock is only reported and the build goes on, whereas a
  // missing memory voltage further down makes this function fail.
  if (deduzuv10_get_voltage_for_clock(d, dep_sclk(pt), b.sclk_bootup_value, &a.min_voltage, &mvdd))
    DZ_WARN("Cannot find ACPI VDDC voltage value in Clock Dependency Table");
  // Computed into a local, so a failed divider lookup leaves the table's previous setting in
  // place.
  deduzuv10_sclk_setting s{};
  const int sclk_rc = is_zedam<T> ? zorov_compute_sclk_setting(hwmgr, b.sclk_bootup_value, &s)
                                  : deduzuv10_compute_sclk_setting(hwmgr, b.sclk_bootup_value, &s);
  if (sclk_rc) {
    DZ_WARN("Error retrieving Engine Clock dividers from VBIOS.");
    return -EINVAL;
  }
  a.sclk_setting = s;
  a.deep_sleep_div_id = 0;
  a.dynamic_power_1 = 0;
  a.dynamic_power_2 = 0;
  a.flags = smu7_to_smc32(a.flags);
  // Conversion waits until the lookups are done, because they fill min_voltage and the setting in
  // host order.
  a.min_voltage = smu7_to_smc32(a.min_voltage);
  a.dynamic_power_1 = smu7_to_smc32(a.dynamic_power_1);
  a.dynamic_power_2 = smu7_to_smc32(a.dynamic_power_2);
  deduzuv10_sclk_setting_to_smc(&a.sclk_setting);

  auto& m = t->memory_acpi_level;
  int result = 0;
  // Kept in host order for now, since the voltage lookup on the next step uses it as its key. It
  // is swapped near the end of the function.
  m.mclk_frequency = b.mclk_bootup_value;
  if (deduzuv10_get_voltage_for_clock(d, dep_mclk(pt), m.mclk_frequency, &m.min_voltage, &mvdd)) {
    DZ_WARN("Cannot find ACPI VDDCI voltage value in Clock Dependency Table");
    // The error is remembered and not returned at once, so the rest of the memory record is still
    // filled in before the caller sees the failure.
    result = -EINVAL;
  }
  deduzuv10_smio_pattern pattern{};
  // Asks for the MVDD of level 0. The helper returns nonzero when it has none, and the field is
  // then 0.
  m.min_mvdd = deduzuv10_populate_mvdd_value(pt, d, 0, &pattern) ? 0 : smu7_to_smc32(pattern.voltage);
  m.stutter_enable = 0;
  m.enabled_for_throttle = 0;
  m.enabled_for_activity = 0;
  m.up_hyst = 0;
  m.down_hyst = 100;
  m.voltage_down_hyst = 0;
  // Deduzuv takes the profile's SCLK activity here, ZedaM its MCLK activity.
  const smu7_profile_setting& prof = d->current_profile_setting;
  m.activity_level = smu7_to_smc16(is_zedam<T> ? prof.mclk_activity : prof.sclk_activity);
  m.mclk_frequency = smu7_to_smc32(m.mclk_frequency);
  m.min_voltage = smu7_to_smc32(m.min_voltage);
  return result;
}

// The voltage word of a multimedia record: its VDDC, VDDCI 200 mV below it
// as the VDDCI control allows, one phase.
u32 mm_voltage_word(const smu7_hwmgr* d, const phm_ppt_v1_mm_clock_record& r) {
  // With VDDC at 900 mV, SVID2 control asks for 700 mV exactly and GPIO control takes the nearest
  // voltage the table offers. Any other control uses the boot VDDCI. Both rails are then scaled by
  // four, here to 3600 and 2800, before they are packed.
  u32 vddci;
  if (d->vddci_control == SMU7_VOLTAGE_CONTROL_BY_GPIO)
    vddci = phm_find_closest_vddci(&d->vddci_voltage_table, u16(r.vddc - 200));
  else if (d->vddci_control == SMU7_VOLTAGE_CONTROL_BY_SVID2)
    vddci = u16(r.vddc - 200);
  else
    vddci = d->vbios_boot_state.vddci_bootup_value;
  return smu7_to_smc32(deduzuv10_min_voltage_word(u32(r.vddc) * 4, vddci * 4, 1));
}

// The divider is written only on success; on failure the BIOS helper's code is passed up and the
// caller's field keeps its value.
int dfs_divider(pp_hwmgr* hwmgr, u32 clock, u8* divider) {
  atomctrl_sclk_dividers_vi div{};
  if (const int r = atomctrl_compute_dfs_vi(hwmgr, clock, &div)) return r;
  *divider = u8(div.pll_post_divider);
  return 0;
}

const phm_ppt_v1_mm_clock_table* mm_table(pp_hwmgr* h) {
  const phm_ppt_v1_table_info* t = smu7_v1_tables(h);
  return t ? t->mm_dep_table : nullptr;
}
// A missing multimedia table counts as zero levels, which the level builders below report as
// -EINVAL.
u32 mm_count(const phm_ppt_v1_mm_clock_table* mm, u32 max) { return mm ? bounded(mm->count, max) : 0; }

// VCE (`eclk`) and SAMU (`samclock`) levels share their form.
int populate_ext_levels(pp_hwmgr* hwmgr, u32 phm_ppt_v1_mm_clock_record::*clock, deduzuv10_ext_clock_level* levels,
                        u8* count, u8* boot, const char* divider_msg) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_mm_clock_table* mm = mm_table(hwmgr);
  // The VCE maximum bounds the SAMU levels too, as both come through here.
  const u32 n = mm_count(mm, DEDUZUV10_MAX_VCE_LEVELS);
  *count = u8(n);
  *boot = 0;
  // The count and boot level are already zero at this point, so a failure does not leave values
  // from an earlier build.
  if (!n) return -EINVAL;
  for (u32 i = 0; i < n; i++) {
    deduzuv10_ext_clock_level& l = levels[i];
    // The member pointer picks the clock column of the record. The value stays in host order until
    // the divider has been computed from it.
    l.frequency = mm->entries[i].*clock;
    l.min_voltage = mm_voltage_word(d, mm->entries[i]);
    if (const int r = dfs_divider(hwmgr, l.frequency, &l.divider)) {
      // A null message means the caller wants no warning here; the SAMU step relies on that and
      // leaves the report to build_smc_table.
      if (divider_msg) DZ_WARN(divider_msg);
      return r;
    }
    l.frequency = smu7_to_smc32(l.frequency);
  }
  return 0;
}

template <class T>
int populate_uvd_levels(pp_hwmgr* hwmgr, T* t) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_mm_clock_table* mm = mm_table(hwmgr);
  const u32 n = mm_count(mm, DEDUZUV10_MAX_UVD_LEVELS);
  t->uvd_level_count = u8(n);
  t->uvd_boot_level = 0;
  if (!n) return -EINVAL;
  // A UVD level has two clocks, and both need a divider. They are swapped only after both lookups
  // succeed, so on an error the current level is left in host order and the build stops before the
  // upload.
  for (u32 i = 0; i < n; i++) {
    deduzuv10_uvd_level& l = t->uvd_level[i];
    l.vclk_frequency = mm->entries[i].vclk;
    l.dclk_frequency = mm->entries[i].dclk;
    l.min_voltage = mm_voltage_word(d, mm->entries[i]);
    if (const int r = dfs_divider(hwmgr, l.vclk_frequency, &l.vclk_divider)) {
      DZ_WARN("can not find divide id for Vclk clock");
      return r;
    }
    if (const int r = dfs_divider(hwmgr, l.dclk_frequency, &l.dclk_divider)) {
      DZ_WARN("can not find divide id for Dclk clock");
      return r;
    }
    l.vclk_frequency = smu7_to_smc32(l.vclk_frequency);
    l.dclk_frequency = smu7_to_smc32(l.dclk_frequency);
  }
  return 0;
}

// --- Boot levels, BAPM and fan -------------------------------------------------------------------

// The first record at or above `clock` among the first `max` of `dep`.
bool first_at_or_above(const phm_ppt_v1_clock_voltage_table* dep, u32 max, u32 clock, u8* index) {
  // When no record is high enough the index is left as it was, so the caller's earlier choice
  // stands. With clocks 300, 600 and 900, a request for 500 gives index 1.
  const u32 n = dep_count(dep, max);
  for (u32 i = 0; i < n; i++) {
    if (dep->entries[i].clk >= clock) {
      *index = u8(i);
      return true;
    }
  }
  return false;
}

// ZedaM needs both boot clocks among its DPM levels: 0 or the failed search.
template <class T>
int populate_boot_levels(pp_hwmgr* hwmgr, T* t) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  const smu7_vbios_boot_state& b = d->vbios_boot_state;
  t->graphics_boot_level = 0;
  t->memory_boot_level = 0;
  u32 level = 0;
  // First choice: the DPM table's own search. Without a match Deduzuv keeps level 0, while ZedaM
  // gives up with the search's error.
  int r = phm_find_boot_level(smu7_vi_table(d->dpm_table.sclk), b.sclk_bootup_value, &level);
  if (!r) t->graphics_boot_level = u8(level);
  else if (is_zedam<T>) return r;
  level = 0;
  r = phm_find_boot_level(smu7_vi_table(d->dpm_table.mclk), b.mclk_bootup_value, &level);
  if (!r) t->memory_boot_level = u8(level);
  else if (is_zedam<T>) return r;
  // Boot voltages go from millivolts to quarter millivolts, so 800 becomes 3200.
  t->boot_vddc = smu7_to_smc16(u16(b.vddc_bootup_value * 4));
  t->boot_vddci = smu7_to_smc16(u16(b.vddci_bootup_value * 4));
  t->boot_mvdd = smu7_to_smc16(u16(b.mvdd_bootup_value * 4));
  // The initial state: a boot level names one of the SMC's levels, so
  // only the records that can be levels are searched.
  first_at_or_above(dep_sclk(pt), DEDUZUV10_MAX_GRAPHICS_LEVELS, b.sclk_bootup_value, &t->graphics_boot_level);
  // A match here replaces the level found by the DPM table search above; without a match that
  // level remains.
  first_at_or_above(dep_mclk(pt), DEDUZUV10_MAX_MEMORY_LEVELS, b.mclk_bootup_value, &t->memory_boot_level);
  return 0;
}

template <class T>
void populate_bapm(pp_hwmgr* hwmgr, T* t) {
  // power_tune_defaults must already be set, which build_smc_table does before its first step.
  const phm_cac_tdp_limits& c = limits_of(smu7_v1_tables(hwmgr));
  const deduzuv10_power_tune_defaults* def = manager_of<T>(hwmgr)->power_tune_defaults;
  const pp_fan_info& f = hwmgr->fan_control_parameters;
  // Power is stored with seven fraction bits: 110 becomes 14080. The field is 16 bits wide, so 511
  // is the largest whole value that fits. The default and the target take the same limit.
  t->default_tdp = smu7_to_smc16(u16(c.tdp * 128));
  t->target_tdp = smu7_to_smc16(u16(c.tdp * 128));
  // Temperatures carry eight fraction bits in a 16-bit field, so 255 is the largest whole degree
  // that fits: 90 becomes 23040. A value out of range is reported and does not stop the build.
  if (c.target_operating_temp > 255) DZ_WARN("Target Operating Temp is out of Range!");
  t->temperature_limit_edge = smu7_to_smc16(u16(c.target_operating_temp * 256));
  t->temperature_limit_hotspot = smu7_to_smc16(u16(c.temperature_limit_hotspot * 256));
  // The gain is a percentage turned into a fraction of 4096, so 50 becomes 2048.
  t->fan_gain_edge = smu7_to_smc16(u16(u32(f.usFanGainEdge) * 4096 / 100));
  t->fan_gain_hotspot = smu7_to_smc16(u16(u32(f.usFanGainHotspot) * 4096 / 100));
  for (u32 i = 0; i < DEDUZUV10_BAPM_ENTRIES; i++) {
    t->bapm_temperature_r[i] = smu7_to_smc16(def->bapm_temperature_r[i]);
    t->bapm_temperature_rc[i] = smu7_to_smc16(def->bapm_temperature_rc[i]);
  }
}

void populate_zero_rpm(pp_hwmgr* hwmgr, deduzuv10_dpm_table* t) {
  const pp_fan_info& f = hwmgr->fan_control_parameters;
  // With zero RPM off, both temperatures keep what the table already holds.
  if (!f.ucEnableZeroRPM) return;
  t->fan_start_temperature = smu7_to_smc16(u16(f.ucFanStartTemperature * 256));
  t->fan_stop_temperature = smu7_to_smc16(u16(f.ucFanStopTemperature * 256));
}

// --- Clock stretcher and AVFS -------------------------------------------------------------------

template <class T>
int populate_clock_stretcher(pp_hwmgr* hwmgr, T* t) {
  const smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  const phm_cac_tdp_limits& c = limits_of(pt);
  const u32 amount = c.clock_stretch_amount & 0xFF;
  u32 v = 0;
  // A failed fuse read counts as 0, which puts the ring-oscillator value at the bottom of its
  // range instead of failing the build.
  if (atomctrl_read_efuse(hwmgr, kCksEfuseFirst, kCksEfuseLast, &v)) v = 0;
  // ZedaM's ring-oscillator range is fixed at 1,200 to 2,500.
  const u32 ro = is_zedam<T> ? v * 1300 / 255 + 1200
                             : (d->ro_range_maximum - d->ro_range_minimum) * v / 255 + d->ro_range_minimum;
  // Scaled by a million to match the constants in the numerators below. In 32 bits this holds for
  // ro up to 4294; ZedaM's top value of 2500 gives 2,500,000,000.
  const u32 R = ro * 1000000u;
  const phm_ppt_v1_clock_voltage_table* dep = dep_sclk(pt);
  // Eight records at most, because each one owns a bit in the eight-bit enables mask.
  const u32 n = dep_count(dep, 8);
  // The offset lives outside the loop on purpose of its use below: a record whose voltage without
  // stretching is the lower one repeats the offset of the record before it, or 0 if there was
  // none.
  u8 enables = 0, offset = 0;
  for (u32 i = 0; i < n; i++) {
    const phm_ppt_v1_clock_voltage_record& e = dep->entries[i];
    enables = u8(enables | (e.cks_enable << i));
    // Clocks are in units of 10 kHz, so 130000 is 1300 MHz.
    const u32 mhz = e.clk / 100;
    u32 num_without, den_without, num_with, den_with;
    if (is_zedam<T> || hwmgr->chip_id == CHIP_DEDUZUV10) {
      // At 1000 MHz with ro at 1800, the side without stretching is 1160012000 / 1291255 = 898,
      // and the side with it is 1065434000 / 1364840 = 780.
      num_without = 2823594000u + 136418u * mhz - R;
      den_without = 2424180u - 1132925u * mhz / 1000;
      num_with = 2862202000u + 3232u * mhz - R;
      den_with = 2522480u - 115764u * mhz / 100;
    } else {
      // The other chips use the same form of fit with coefficients of their own.
      num_without = 2466794800u + 1476925u * mhz / 10 - R;
      den_without = 2625416u - 1258u * mhz;
      num_with = 3043656000u - 392803u * mhz - R;
      den_with = 3422454u - 1888u * mhz;
    }
    // The denominators fall with the record's clock and the table names the
    // clock: one that reaches zero has no offset to give.
    if (!den_without || !den_with) return -EINVAL;
    const u32 without = num_without / den_without, with = num_with / den_with;
    // The difference, plus the record's own offset, is rounded up to whole 6.25 mV steps. For 898
    // and 780 with no extra offset, (11800 + 624) / 625 gives 19. The test keeps the unsigned
    // subtraction from wrapping.
    if (without >= with) offset = u8(((without - with + e.cks_voffset) * 100 + 624) / 625);
    t->sclk_voltage_offsets[i] = offset;
  }
  t->clock_stretcher_enables = enables;
  // A zero selection in the BIOS table means none was given, and 5 is used.
  t->ldo_ref_sel = c.cks_ldo_refsel ? c.cks_ldo_refsel : 5;
  // Only amounts 1 to 5 are accepted. Otherwise the capability is withdrawn as well as the step
  // failing, so build_smc_table skips this step on another run as long as the capability stays
  // off.
  if (amount == 0 || amount > 5) {
    phm_cap_unset(hwmgr, phm_cap_clock_stretcher);
    DZ_WARN(is_zedam<T> ? "Stretch Amount in PPTable not supported\n" : "Stretch Amount in PPTable not supported");
    return -EINVAL;
  }
  // Read, change and write back, so that only the enable bit is cleared and the register's other
  // bits survive.
  smc_wreg(hwmgr, ixPWR_CKS_CNTL, smc_rreg(hwmgr, ixPWR_CKS_CNTL) & ~1u);
  return 0;
}

// One complete group of clock-stretcher-off coefficients, kept as raw bit patterns in host order
// with the widths of the BIOS record's fields.
struct cks_off_set {
  u32 a0, a1, a2, m1;
  u16 m2;
  u32 b;
};
// Used only for comparison; it marks the BIOS values that kCksOffNew replaces.
constexpr cks_off_set kCksOffOld = {0xEA522DD3, 0x5645A, 0x33F9E, 0xFFFFC5CC, 0x1B1A, 0xFFFFFCED};
constexpr cks_off_set kCksOffNew = {0xF718F1D4, 0x323FD, 0x1E455, 0, 0, 0x23};
constexpr cks_off_set kCksOffDeduzuv12 = {0xF6B024DD, 0x3005E, 0x18A5F, 0x315, 0xFED1, 0x3B};
constexpr cks_off_set kCksOffSet3Values = {0xF843B66B, 0x59CB5, 0xFFFF287F, 0, 0xFF23, 0x58};

// All six values must match. A record that differs in even one is taken as already having its own
// tuning and is left alone.
bool cks_off_is(const atomctrl_avfs_parameters& p, const cks_off_set& s) {
  return p.ulGB_VDROOP_TABLE_CKSOFF_a0 == s.a0 && p.ulGB_VDROOP_TABLE_CKSOFF_a1 == s.a1 &&
         p.ulGB_VDROOP_TABLE_CKSOFF_a2 == s.a2 && p.ulAVFSGB_FUSE_TABLE_CKSOFF_m1 == s.m1 &&
         p.usAVFSGB_FUSE_TABLE_CKSOFF_m2 == s.m2 && p.ulAVFSGB_FUSE_TABLE_CKSOFF_b == s.b;
}
// Touches only the group for the stretcher being off; the coefficients for it being on stay as the
// BIOS gave them.
void set_cks_off(atomctrl_avfs_parameters* p, const cks_off_set& s) {
  p->ulGB_VDROOP_TABLE_CKSOFF_a0 = s.a0;
  p->ulGB_VDROOP_TABLE_CKSOFF_a1 = s.a1;
  p->ulGB_VDROOP_TABLE_CKSOFF_a2 = s.a2;
  p->ulAVFSGB_FUSE_TABLE_CKSOFF_m1 = s.m1;
  p->usAVFSGB_FUSE_TABLE_CKSOFF_m2 = s.m2;
  p->ulAVFSGB_FUSE_TABLE_CKSOFF_b = s.b;
}

// The board corrections of the clock-stretcher-off coefficients.
void adjust_avfs_record(pp_hwmgr* hwmgr, atomctrl_avfs_parameters* p) {
  const bool d12 = hwmgr->chip_id == CHIP_DEDUZUV12;
  // Two ways in: a board from kListB, or a Deduzuv12 that is not excluded. Any other record passes
  // through unchanged.
  if (!board_in(hwmgr, kListB) && !(d12 && !board_in(hwmgr, kDeduzuv12Excluded))) return;
  // Set for every board that gets this far, even where no coefficients are replaced below. It ends
  // up in apply_avfs_cks_off_voltage.
  p->ucEnableApplyAVFS_CKS_OFF_Voltage = 1;
  const pci_dev* pdev = hwmgr->adev->pdev;
  const u16 device = pdev ? pdev->device : 0;
  // This test must come first, because its boards also match the device ids in the next branch.
  // For example, 0x67EF revision 0xE5 is compared with the old values here, while revision 0xE0
  // goes on and is changed only on Deduzuv12.
  if (board_in(hwmgr, kCksOffReplaced)) {
    if (cks_off_is(*p, kCksOffOld)) set_cks_off(p, kCksOffNew);
  } else if (device == 0x67EF || device == 0x67FF) {
    if (d12) set_cks_off(p, kCksOffDeduzuv12);
  } else if (d12) {
    set_cks_off(p, kCksOffDeduzuv12);
  } else if (board_in(hwmgr, kCksOffSet3)) {
    set_cks_off(p, kCksOffSet3Values);
  }
}

template <class T>
int populate_avfs_parameters(pp_hwmgr* hwmgr, T* t) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  // AVFS being off is not an error, so the build carries on with the AVFS fields untouched.
  if (!hwmgr->avfs_supported) return 0;
  // ZedaM neither checks the VDDC control nor corrects the record per board.
  if (!is_zedam<T> && d->vddc_control == SMU7_VOLTAGE_CONTROL_BY_GPIO) {
    // With VDDC on GPIO control AVFS is switched off for the whole manager, not just for this
    // table.
    hwmgr->avfs_supported = false;
    return 0;
  }
  atomctrl_avfs_parameters p{};
  if (const int r = atomctrl_read_avfs_parameters(hwmgr, &p)) {
    DZ_WARN("Failed to populate AVFS Parameters!");
    return r;
  }
  // The corrections work on the host-order copy, so they have to come before the fields are
  // swapped into the table.
  if (!is_zedam<T>) adjust_avfs_record(hwmgr, &p);
  // In both the droop and the fuse-line arrays, index 0 is for the clock stretcher on and index 1
  // for it off.
  t->avfs_droop[0].a0 = smu7_to_smc32(p.ulGB_VDROOP_TABLE_CKSON_a0);
  t->avfs_droop[0].a1 = smu7_to_smc32(p.ulGB_VDROOP_TABLE_CKSON_a1);
  t->avfs_droop[0].a2 = smu7_to_smc32(p.ulGB_VDROOP_TABLE_CKSON_a2);
  t->avfs_droop[1].a0 = smu7_to_smc32(p.ulGB_VDROOP_TABLE_CKSOFF_a0);
  t->avfs_droop[1].a1 = smu7_to_smc32(p.ulGB_VDROOP_TABLE_CKSOFF_a1);
  t->avfs_droop[1].a2 = smu7_to_smc32(p.ulGB_VDROOP_TABLE_CKSOFF_a2);
  t->avfs_fuse_line[0] = {smu7_to_smc32(p.ulAVFSGB_FUSE_TABLE_CKSON_m1), smu7_to_smc32(p.ulAVFSGB_FUSE_TABLE_CKSON_b),
                          smu7_to_smc16(p.usAVFSGB_FUSE_TABLE_CKSON_m2), 24, 12};
  t->avfs_fuse_line[1] = {smu7_to_smc32(p.ulAVFSGB_FUSE_TABLE_CKSOFF_m1),
                          smu7_to_smc32(p.ulAVFSGB_FUSE_TABLE_CKSOFF_b),
                          smu7_to_smc16(p.usAVFSGB_FUSE_TABLE_CKSOFF_m2), 24, 12};
  // The BIOS value is already in quarter millivolts, so it is not multiplied by four like the
  // other voltages.
  t->max_vddc = smu7_to_smc16(p.usMaxVoltage_0_25mv);

  const phm_ppt_v1_clock_voltage_table* dep = dep_sclk(smu7_v1_tables(hwmgr));
  const u32 n = dep_count(dep, 8);
  // Both records start as zeros and are uploaded whole, so slots beyond the last dependency record
  // reach the SMC as 0.
  deduzuv10_avfs_mean_sigma ms{};
  ms.aconstant[0] = smu7_to_smc32(p.ulAVFS_meanNsigma_Acontant0);
  ms.aconstant[1] = smu7_to_smc32(p.ulAVFS_meanNsigma_Acontant1);
  ms.aconstant[2] = smu7_to_smc32(p.ulAVFS_meanNsigma_Acontant2);
  ms.dc_tol_sigma = smu7_to_smc16(p.usAVFS_meanNsigma_DC_tol_sigma);
  ms.platform_mean = smu7_to_smc16(p.usAVFS_meanNsigma_Platform_mean);
  ms.platform_sigma = smu7_to_smc16(p.usAVFS_meanNsigma_Platform_sigma);
  ms.psm_age_comfactor = smu7_to_smc16(p.usPSM_Age_ComFactor);
  deduzuv10_avfs_sclk_offsets offsets{};
  for (u32 i = 0; i < n; i++) {
    // Rounded down to 6.25 mV steps, unlike the clock stretcher's offset, which is rounded up: 10
    // mV gives 1 step here.
    ms.static_voltage_offset[i] = u8(u32(dep->entries[i].cks_voffset) * 100 / 625);
    offsets.offset[i] = smu7_to_smc16(u16(dep->entries[i].sclk_offset / 100));
  }
  u32 addr = 0;
  // Without the mean-sigma address the firmware keeps its own record; the
  // build goes on.
  const u32 hdr_mean_sigma = is_zedam<T> ? HDR_ZOROV_AVFS_MEAN_SIGMA : HDR_AVFS_MEAN_SIGMA;
  // This address is required: if it cannot be read the step fails, although the mean-sigma record
  // may already have been uploaded.
  const u32 hdr_sclk_offsets = is_zedam<T> ? HDR_ZOROV_AVFS_SCLK_OFFSETS : HDR_AVFS_SCLK_OFFSETS;
  if (!smu7_read_smc_table_address(hwmgr, hdr_mean_sigma, &addr))
    smu7_copy_bytes_to_smc(hwmgr, addr, reinterpret_cast<const u8*>(&ms), sizeof(ms), LIMIT);
  if (const int r = smu7_read_smc_table_address(hwmgr, hdr_sclk_offsets, &addr)) {
    DZ_WARN("Failed to populate AVFS Parameters!");
    return r;
  }
  smu7_copy_bytes_to_smc(hwmgr, addr, reinterpret_cast<const u8*>(&offsets), sizeof(offsets), LIMIT);
  // One bit per enable, from bit 0: droop with the stretcher on, droop with it off, fuse line on,
  // fuse line off. With every flag at 1 except the third, the value is 1 + 2 + 8 = 11. It is kept
  // in the hardware manager's record, not in the table.
  d->avfs_vdroop_override_setting = u32(p.ucEnableGB_VDROOP_TABLE_CKSON) | u32(p.ucEnableGB_VDROOP_TABLE_CKSOFF) << 1 |
                                    u32(p.ucEnableGB_FUSE_TABLE_CKSON) << 2 | u32(p.ucEnableGB_FUSE_TABLE_CKSOFF) << 3;
  d->apply_avfs_cks_off_voltage = p.ucEnableApplyAVFS_CKS_OFF_Voltage == 1;
  return 0;
}

// --- Voltage regulators, pins and BIF dividers ------------------------------------------------------

void populate_vr_config(pp_hwmgr* hwmgr, deduzuv10_dpm_table* t) {
  smu7_hwmgr* d = smu7_priv(hwmgr);
  // The word holds VDDC from bit 0, VDDCI from bit 16 and MVDD from bit 24. With SVID2 control for
  // VDDC and MVDD and GPIO for VDDCI it becomes 0x02030001.
  u32 v = 0;
  switch (d->vddc_control) {
    case SMU7_VOLTAGE_CONTROL_BY_SVID2: v |= 1; break;
    case SMU7_VOLTAGE_CONTROL_BY_GPIO: v |= 3; break;
    default: DZ_WARN("VDDC should be on SVI2 control in merged mode!"); break;
  }
  // When VDDCI and MVDD are both on SVID2, the VDDCI branch settles the MVDD field too, giving
  // 0x05020001 with VDDC on SVID2. The flag then skips the second switch, so the soft register
  // that allows MVDD switching is not written.
  bool mvdd_done = false;
  switch (d->vddci_control) {
    case SMU7_VOLTAGE_CONTROL_BY_SVID2:
      v |= 2u << 16;
      if (d->mvdd_control == SMU7_VOLTAGE_CONTROL_BY_SVID2) {
        v |= 5u << 24;
        mvdd_done = true;
      }
      break;
    case SMU7_VOLTAGE_CONTROL_BY_GPIO: v |= 3u << 16; break;
    default: v |= 5u << 16; break;
  }
  if (!mvdd_done) {
    // The soft register block's address must have been read from the firmware header before this
    // runs.
    const u32 soft = priv_of(hwmgr)->smu7_data.soft_regs_start + SOFT_ALLOW_MVDD_SWITCH;
    switch (d->mvdd_control) {
      case SMU7_VOLTAGE_CONTROL_BY_SVID2:
        v |= 2u << 24;
        smc_wreg(hwmgr, soft, 1);
        break;
      case SMU7_VOLTAGE_CONTROL_BY_GPIO:
        v |= 4u << 24;
        smc_wreg(hwmgr, soft, 1);
        break;
      default: v |= 5u << 24; break;
    }
  }
  // Host order in both places: build_smc_table swaps the table's copy just before the upload,
  // while the manager's copy stays readable by the driver.
  t->vr_config = v;
  d->vr_config = v;
}

template <class T>
void populate_gpio_pins(pp_hwmgr* hwmgr, T* t) {
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  atomctrl_gpio_pin pin{};
  if (atomctrl_get_pp_assign_pin(hwmgr, kGpioVrHot, &pin)) {
    t->vr_hot_gpio = pin.uc_gpio_pin_bit_shift;
    // The trigger level comes from the power tables, not from the pin lookup; without a GPIO table
    // the field keeps its value.
    if (pt && pt->gpio_table) t->vr_hot_level = pt->gpio_table->vrhot_triggered_sclk_dpm_index;
  } else {
    t->vr_hot_gpio = 0x7F;
    // The thermal-out mode further down reads this capability, so the VR hot pin has to be settled
    // first.
    phm_cap_unset(hwmgr, phm_cap_regulator_hot);
  }
  if (atomctrl_get_pp_assign_pin(hwmgr, kGpioAcDc, &pin)) {
    t->ac_dc_gpio = pin.uc_gpio_pin_bit_shift;
    // The new scheme is recorded only when the SMC accepts the message, which is a return of 0.
    if (phm_cap_enabled(hwmgr, phm_cap_automatic_dc_transition) &&
        !smum_send_msg_to_smc(hwmgr, smc_msg_use_new_gpio_scheme, nullptr))
      phm_cap_set(hwmgr, phm_cap_smc_acdc_gpio_scheme);
  } else {
    // With no pin, automatic DC transition is withdrawn. The system flags were taken from that
    // capability earlier in the build and are not updated here.
    t->ac_dc_gpio = 0x7F;
    phm_cap_unset(hwmgr, phm_cap_automatic_dc_transition);
  }
  if (atomctrl_get_pp_assign_pin(hwmgr, kGpioThermalOut, &pin)) {
    phm_cap_set(hwmgr, phm_cap_thermal_out_gpio);
    t->thermal_out_gpio = pin.uc_gpio_pin_bit_shift;
    // The pin's bit in the pad register; the shift comes from the BIOS.
    const u32 shift = pin.uc_gpio_pin_bit_shift & 31;
    // The polarity is the inverse of the pin's present level: a pin reading high gives 0, one
    // reading low gives 1.
    t->thermal_out_polarity = (rreg(hwmgr, mmGPIOPAD_A) >> shift) & 1 ? 0 : 1;
    t->thermal_out_mode = phm_cap_enabled(hwmgr, phm_cap_regulator_hot) &&
                                  phm_cap_enabled(hwmgr, phm_cap_combine_pcc_with_thermal_signal)
                              ? 2
                              : 1;
  } else {
    // Without an assigned pin the table gets pin 17, the same number build_smc_table puts in
    // thermal_gpio, with mode 0.
    t->thermal_out_gpio = 17;
    t->thermal_out_polarity = 1;
    t->thermal_out_mode = 0;
  }
}

template <class T>
int populate_bif_sclk(pp_hwmgr* hwmgr, T* t) {
  const auto* priv = manager_of<T>(hwmgr);
  const u32 p = pcie_level_count(smu7_priv(hwmgr));
  // The inclusive bound pairs with the shift by one below: entry 0 belongs to ULV and entry i to
  // link level i - 1. With two levels, entries 0, 1 and 2 go to ULV, link level 0 and link level
  // 1.
  for (u32 i = 0; i <= p; i++) {
    atomctrl_sclk_dividers_vi div{};
    if (const int r = atomctrl_compute_dfs_vi(hwmgr, priv->bif_sclk_table[i], &div)) {
      DZ_WARN("Can not find DFS divide id for Sclk");
      return r;
    }
    const u16 post = smu7_to_smc16(u16(div.pll_post_divider));
    if (i == 0) t->ulv.bif_sclk_dfs = post;
    else t->link_level[i - 1].bif_sclk_dfs = post;
  }
  return 0;
}

// --- PM fuses ---------------------------------------------------------------------------------

template <class T>
int populate_pm_fuses(pp_hwmgr* hwmgr) {
  auto* priv = manager_of<T>(hwmgr);
  const phm_cac_tdp_limits& c = limits_of(smu7_v1_tables(hwmgr));
  const deduzuv10_power_tune_defaults* def = priv->power_tune_defaults;
  // The fuse table is built in the manager's record, so it stays there after the upload.
  deduzuv10_pm_fuses& f = priv->power_tune_table;
  u32 fuse = 0;
  if (smu7_read_smc_table_address(hwmgr, HDR_PM_FUSE_TABLE, &fuse)) {
    DZ_WARN("Attempt to get pm_fuse_table_offset Failed!");
    return -EINVAL;
  }
  f.svi_load_line_en = def->svi_load_line_en;
  f.svi_load_line_vddc = def->svi_load_line_vddc;
  f.svi_load_line_trim = 3;
  f.svi_load_line_offset = 0;
  // The current limit has seven fraction bits, as the TDP does: 100 becomes 12800.
  f.tdc_vddc_pkg_limit = smu7_to_smc16(u16(c.tdc * 128));
  f.tdc_vddc_throttle_release_limit_perc = def->tdc_vddc_throttle_release_limit_perc;
  f.tdc_mawt = def->tdc_mawt;
  u32 dw8 = 0;
  // The LPML temperatures belong to the firmware, and the upload below covers them, so they are
  // read back first.
  if (smu7_read_smc_sram_dword(hwmgr, fuse + offsetof(deduzuv10_pm_fuses, tdc_waterfall_ctl), &dw8, LIMIT)) {
    DZ_WARN("Attempt to read PmFuses.DW6 (SviLoadLineEn) from SMC Failed!");
    DZ_WARN("Attempt to populate TdcWaterfallCtl, LPMLTemperature Min and Max Failed!");
    return -EINVAL;
  }
  f.tdc_waterfall_ctl = def->tdc_waterfall_ctl;
  // The waterfall control is the top byte of the word and is replaced by the default. From
  // 0x05102030, the minimum is 0x10, the maximum 0x20 and the reserved byte 0x30.
  f.lpml_temperature_min = u8(dw8 >> 16);
  f.lpml_temperature_max = u8(dw8 >> 8);
  f.reserved0 = u8(dw8);
  memset(f.lpml_temperature_scaler, 0, sizeof(f.lpml_temperature_scaler));
  pp_fan_info& fan = hwmgr->fan_control_parameters;
  // Read as a signed value, so zero and anything from 0x8000 up count as unset. The default is
  // stored back in the fan parameters, where later users see it too.
  if (static_cast<s16>(fan.usFanOutputSensitivity) <= 0) fan.usFanOutputSensitivity = fan.usDefaultFanOutputSensitivity;
  f.fuzzy_fan_pwm_delta = s16(smu7_to_smc16(fan.usFanOutputSensitivity));
  memset(f.gnb_lpml, 0, sizeof(f.gnb_lpml));
  f.bapm_vddc_base_leakage_hi_sidd = smu7_to_smc16(u16(c.high_cac_leakage / 100 * 256));
  f.bapm_vddc_base_leakage_lo_sidd = smu7_to_smc16(u16(c.low_cac_leakage / 100 * 256));
  // Only the leading part of the record is sent, up to DEDUZUV10_PM_FUSES_UPLOAD_BYTES.
  if (smu7_copy_bytes_to_smc(hwmgr, fuse, reinterpret_cast<const u8*>(&f), DEDUZUV10_PM_FUSES_UPLOAD_BYTES, LIMIT)) {
    DZ_WARN("Attempt to download PmFuseTable Failed!");
    return -EINVAL;
  }
  return 0;
}

// The whole build, in the order the firmware expects; for ZedaM the
// graphics, memory and ARB steps and the VR configuration are ZedaM's own,
// there are no SAMU levels and no zero-RPM fan limits, the boot levels must
// be found, and a PCIe speed table without levels is refused.
template <class T>
int build_smc_table(pp_hwmgr* hwmgr) {
  constexpr bool zedam = is_zedam<T>;
  auto* priv = manager_of<T>(hwmgr);
  smu7_hwmgr* d = smu7_priv(hwmgr);
  const phm_ppt_v1_table_info* pt = smu7_v1_tables(hwmgr);
  T* t = &priv->smc_state_table;
  // Reports the step that failed and hands back its code, so each step can end the build in one
  // return.
  auto fail = [](const char* msg, int rc) {
    DZ_WARN(msg);
    return rc;
  };
  int r;
  // Has to happen before the system flags are formed, because bit 0 is taken from this capability.
  if (zedam) phm_cap_set(hwmgr, phm_cap_automatic_dc_transition);
  // populate_bapm and populate_pm_fuses read through this pointer, so it is set before any step
  // runs.
  priv->power_tune_defaults = &deduzuv10_power_tune_defaults_set;
  populate_voltage_tables(hwmgr, t);
  t->system_flags = 0;
  if (phm_cap_enabled(hwmgr, phm_cap_automatic_dc_transition)) t->system_flags |= 1u << 0;
  if (phm_cap_enabled(hwmgr, phm_cap_step_vddc)) t->system_flags |= 1u << 1;
  if (d->is_gddr5) t->system_flags |= 1u << 2;
  populate_ulv(hwmgr, t);
  populate_link_levels(hwmgr, t);
  r = zedam ? zorov_populate_all_graphic_levels(hwmgr) : deduzuv10_populate_all_graphic_levels(hwmgr);
  if (r) return fail("Failed to initialize Graphics Level!", r);
  r = zedam ? zorov_populate_all_memory_levels(hwmgr) : deduzuv10_populate_all_memory_levels(hwmgr);
  if (r) return fail("Failed to initialize Memory Level!", r);
  if ((r = populate_acpi_levels(hwmgr, t))) return fail("Failed to initialize ACPI Level!", r);
  if ((r = populate_ext_levels(hwmgr, &phm_ppt_v1_mm_clock_record::eclk, t->vce_level, &t->vce_level_count,
                               &t->vce_boot_level, "can not find divide id for VCE engine clock")))
    return fail("Failed to initialize VCE Level!", r);
  // The plain condition still compiles for ZedaM, so its table type must have the SAMU members
  // even though they are not filled.
  if (!zedam && (r = populate_ext_levels(hwmgr, &phm_ppt_v1_mm_clock_record::samclock, t->samu_level,
                                         &t->samu_level_count, &t->samu_boot_level, nullptr)))
    return fail("Failed to initialize SAMU Level!", r);
  r = zedam ? zorov_program_memory_timing_parameters(hwmgr) : deduzuv10_program_memory_timing_parameters(hwmgr);
  if (r) return fail("Failed to Write ARB settings for the initial state.", r);
  if ((r = populate_uvd_levels(hwmgr, t))) return fail("Failed to initialize UVD Level!", r);
  if ((r = populate_boot_levels(hwmgr, t))) return fail("Failed to initialize Boot Level!", r);
  populate_bapm(hwmgr, t);
  // The step takes a Deduzuv table, so the call is dropped at compile time from the ZedaM
  // instance.
  if constexpr (!zedam) populate_zero_rpm(hwmgr, t);
  if (phm_cap_enabled(hwmgr, phm_cap_clock_stretcher) && (r = populate_clock_stretcher(hwmgr, t)))
    return fail("Failed to populate Clock Stretcher Data Table!", r);
  // No message is added here, as the function reports its own failures.
  if ((r = populate_avfs_parameters(hwmgr, t))) return r;
  const u16 target = limits_of(pt).target_operating_temp;
  t->current_sclk_pll_range = 0xFF;
  t->graphics_voltage_change_enable = 1;
  t->graphics_thermal_throttle_enable = 1;
  t->graphics_interval = 1;
  t->voltage_interval = 1;
  t->thermal_interval = 1;
  // The low limit sits one degree under the high one: for a target of 90 they are 23040 and 22784.
  // Both stay in host order until the conversions below.
  t->temperature_limit_high = u16(target * 256);
  t->temperature_limit_low = u16((target - 1) * 256);
  t->memory_voltage_change_enable = 1;
  t->memory_interval = 1;
  t->memory_thermal_throttle_enable = 1;
  t->voltage_response_time = 0;
  t->phase_response_time = 0;
  if (zedam && !pcie_level_count(d))
    return fail("There must be 1 or more PCIE levels defined in PPTable.", -EINVAL);
  // The count doubles as the index of the boot entry that populate_link_levels wrote after the
  // last level.
  t->pcie_boot_link_level = u8(pcie_level_count(d));
  t->pcie_gen_interval = 1;
  t->vr_config = 0;
  if constexpr (zedam) t->vr_config |= zorov_populate_vr_config(hwmgr);
  else populate_vr_config(hwmgr, t);
  t->thermal_gpio = 17;
  t->sclk_step_size = 0x4000;
  populate_gpio_pins(hwmgr, t);
  if ((r = populate_bif_sclk(hwmgr, t))) return r;
  // These are the fields the steps left in host order; the rest were converted where they were
  // filled. A field must be swapped exactly once, so a new one belongs either here or in its step,
  // not in both.
  for (u32& w : t->smio) w = smu7_to_smc32(w);
  t->system_flags = smu7_to_smc32(t->system_flags);
  t->vr_config = smu7_to_smc32(t->vr_config);
  t->smio_mask1 = smu7_to_smc32(t->smio_mask1);
  t->smio_mask2 = smu7_to_smc32(t->smio_mask2);
  t->sclk_step_size = smu7_to_smc32(t->sclk_step_size);
  t->current_sclk_pll_range = smu7_to_smc32(t->current_sclk_pll_range);
  t->temperature_limit_high = smu7_to_smc16(t->temperature_limit_high);
  t->temperature_limit_low = smu7_to_smc16(t->temperature_limit_low);
  t->voltage_response_time = smu7_to_smc16(t->voltage_response_time);
  t->phase_response_time = smu7_to_smc16(t->phase_response_time);
  // The upload below uses Deduzuv's start offset for both tables, which holds only while the two
  // constants are equal.
  static_assert(DEDUZUV10_DPM_TABLE_UPLOAD_START == ZOROV_DPM_TABLE_UPLOAD_START);
  // Only the part of the record from the start offset to its end is sent. All conversions must be
  // finished by now, since this copies the bytes as they are.
  if ((r = copy_to_table(hwmgr, DEDUZUV10_DPM_TABLE_UPLOAD_START,
                         reinterpret_cast<const u8*>(t) + DEDUZUV10_DPM_TABLE_UPLOAD_START,
                         sizeof(*t) - DEDUZUV10_DPM_TABLE_UPLOAD_START)))
    return fail("Failed to upload dpm data to SMC memory!", r);
  // Runs after the main upload, so a failure here returns an error with the DPM table already in
  // SMC RAM.
  if (phm_cap_enabled(hwmgr, phm_cap_power_containment) && populate_pm_fuses<T>(hwmgr))
    return fail("Failed to  populate PM fuses to SMC memory!", -EINVAL);
  if constexpr (zedam) {
    // The RLC's mode switches follow the compute units in use; the firmware
    // only records the count, so its answer does not matter.
    const u32 cus = hwmgr->adev ? hwmgr->adev->gfx.cu_info.number : 0;
    (void)smum_send_msg_to_smc_with_parameter(hwmgr, smc_msg_enable_mode_switch_rlc_notification, cus, nullptr);
  }
  return 0;
}

}  // namespace

int deduzuv10_init_smc_table(pp_hwmgr* hwmgr) { return build_smc_table<deduzuv10_dpm_table>(hwmgr); }

// The ZedaM manager's table build (its slot filler; zorov_smumgr.h).
int zorov_init_smc_table(pp_hwmgr* hwmgr) { return build_smc_table<zorov_dpm_table>(hwmgr); }

}  // namespace orv::pk
