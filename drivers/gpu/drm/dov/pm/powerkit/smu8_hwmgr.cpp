// The SMU8 hardware-manager back end (Zozedez, Rerado).  The firmware runs
// the DPM loops; everything here is the clock table, level limits sent as
// level indexes of the VDDC-on-SCLK table, feature and power-island
// switches, the northbridge memory P-state and the reports.
#include "drivers/gpu/drm/dov/pm/powerkit/smu8_hwmgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu8.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv::pk {

namespace {

using namespace orv::regs;

// The octal escape ends after three digits, so the string starts with byte 1 and the character 4,
// the kernel's prefix for a warning. The error messages below use 3 in the same place. The rate
// limit matters because a failing table transfer can be repeated.
#define SMU8_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)

// The VBIOS Integrated System Info table (data table 30, content revision 9).
inline constexpr u32 SMU8_SYS_INFO_TABLE = 30;
// The byte offsets below are valid for this content revision only, so smu8_get_system_info_data
// refuses any other.
inline constexpr u8 SMU8_SYS_INFO_CREV = 9;
// Byte offsets from the start of the table. The minimum size is the end of the two-byte boot
// voltage field, 368 + 2 = 370.
inline constexpr u32 SYS_BOOTUP_ENGINE_CLOCK = 4, SYS_BOOTUP_UMA_CLOCK = 12, SYS_SYSTEM_CONFIG = 56,
                     SYS_HTC_TMP_LMT = 66, SYS_HTC_HYST_LMT = 67, SYS_FLAGS = 72, SYS_DISPLAY_CLOCKS = 166,
                     SYS_DISPLAY_CLOCK_STRIDE = 6, SYS_NBP_MEMORY_CLOCK = 324, SYS_BOOTUP_NB_VOLTAGE = 368,
                     SYS_INFO_MIN_SIZE = SYS_BOOTUP_NB_VOLTAGE + 2;
// Single bits within the 32-bit words read at SYS_SYSTEM_CONFIG and SYS_FLAGS.
inline constexpr u32 SYS_CONFIG_CAP_BIT = 1u << 4, SYS_FLAGS_NB_DPM = 1u << 3;
inline constexpr u32 SMU8_CAP_SYS_CONFIG = 125;
// Used when the table's byte is zero. The temperature limit must stay above the hysteresis, or
// init fails.
inline constexpr u8 SMU8_DEFAULT_HTC_TMP = 203, SMU8_DEFAULT_HTC_HYST = 5;
inline constexpr u32 PG_FLAG_UVD = 1u << 3, PG_FLAG_VCE = 1u << 4;

// Sensors this back end answers (besides the shared ones of zeduve_dpm.h).
inline constexpr int SENSOR_UVD_VCLK = 4, SENSOR_UVD_DCLK = 5, SENSOR_VCE_ECCLK = 6;

// Null before smu8_hwmgr_backend_init has stored the record and again after
// smu8_hwmgr_backend_fini, which is why the entry points test the result before use.
smu8_hwmgr* priv(pp_hwmgr* h) { return static_cast<smu8_hwmgr*>(h->backend); }

// Both forms drop the SMC's reply and return only the status, which many callers ignore on purpose
// of carrying on. Code that needs the reply calls smum_send_msg_to_smc itself, as
// smu8_get_max_sclk_level does.
int send(pp_hwmgr* h, u16 msg) { return smum_send_msg_to_smc(h, msg, nullptr); }
int send(pp_hwmgr* h, u16 msg, u32 param) { return smum_send_msg_to_smc_with_parameter(h, msg, param, nullptr); }

// Without an accessor the result is 0, which a caller cannot tell from a register that holds 0:
// the index fields then select entry 0.
u32 smc_read(pp_hwmgr* h, u32 reg) {
  zeduve_cgs_device* c = h->device;
  return c && c->ops && c->ops->read_ind_register ? c->ops->read_ind_register(c, CGS_IND_REG__SMC, reg) : 0;
}
// Without an accessor the write is dropped and the caller is not told.
void smc_write(pp_hwmgr* h, u32 reg, u32 v) {
  zeduve_cgs_device* c = h->device;
  if (c && c->ops && c->ops->write_ind_register) c->ops->write_ind_register(c, CGS_IND_REG__SMC, reg, v);
}

// The generic hardware state is the head of the SMU8 record, so the pointer is reinterpreted, but
// only once the magic number matches. A null or foreign state gives null, and callers must test
// for it.
smu8_power_state* cast_state(pp_hw_power_state* hw) {
  return hw && hw->magic == SMU8_POWER_STATE_MAGIC ? reinterpret_cast<smu8_power_state*>(hw) : nullptr;
}
const smu8_power_state* cast_state(const pp_hw_power_state* hw) {
  return hw && hw->magic == SMU8_POWER_STATE_MAGIC ? reinterpret_cast<const smu8_power_state*>(hw) : nullptr;
}

// A state's level count as an index bound: never more than the record holds.
u32 level_count(const smu8_power_state* ps) {
  // The field is a count, not the index of the last level; callers subtract one, after checking
  // for zero.
  return ps->level < SMU8_MAX_HARDWARE_POWERLEVELS ? ps->level : SMU8_MAX_HARDWARE_POWERLEVELS;
}

// May be null. The index searches and top_sclk rely on its entries being in ascending clock order.
const phm_clock_voltage_dependency_table* sclk_table(pp_hwmgr* h) { return h->vddc_dependency_on_sclk; }
// Check this before computing count - 1, which would wrap on an empty table.
bool has_entries(const phm_clock_voltage_dependency_table* t) { return t && t->count; }

// First index whose clock is at least c (the count when none is).
u32 soft_min_index(pp_hwmgr* h, u32 clock) {
  // With clocks 30000, 48000 and 60000, a request for 40000 gives index 1 and one for 48000 also
  // gives 1. A missing table gives 0.
  const phm_clock_voltage_dependency_table* t = sclk_table(h);
  if (!t) return 0;
  u32 i = 0;
  while (i < t->count && t->entries[i].clk < clock) i++;
  return i;
}

// Last index whose clock is at most c (-1 when none is).
u32 soft_max_index(pp_hwmgr* h, u32 clock) {
  // With clocks 30000, 48000 and 60000, a request for 50000 gives index 1, and 20000 is below them
  // all and gives u32(-1). For a clock that occurs once in the table this and soft_min_index
  // agree, which is how a single level gets pinned.
  const phm_clock_voltage_dependency_table* t = sclk_table(h);
  if (!t) return u32(-1);
  // The counter runs one above the index, so the unsigned loop can stop at zero without wrapping.
  for (u32 i = t->count; i > 0; i--)
    if (t->entries[i - 1].clk <= clock) return i - 1;
  return u32(-1);
}

// The SMU reports the index of its highest level; the record caches the count, so a reply of 7 is
// stored as 8. Zero means not yet known, so a failed query is tried again on the next call.
u32 smu8_get_max_sclk_level(pp_hwmgr* h) {
  smu8_hwmgr* d = priv(h);
  if (d->max_sclk_level == 0) {
    u32 r = 0;
    if (smum_send_msg_to_smc(h, SMU8_MSG_GetMaxSclkLevel, &r) == 0) d->max_sclk_level = r + 1;
  }
  return d->max_sclk_level;
}

// The engine clock at the SMU's highest level; the table's last clock when
// the SMU reports more levels than the table has.  The table is not empty.
u32 top_sclk(pp_hwmgr* h) {
  // If the SMU reports 8 levels and the table has 8, entry 7 is used; if the table has only 5,
  // entry 4. A failed query leaves n at 0 and also selects the last entry.
  const phm_clock_voltage_dependency_table* t = sclk_table(h);
  const u32 n = smu8_get_max_sclk_level(h);
  return n >= 1 && n - 1 < t->count ? t->entries[n - 1].clk : t->entries[t->count - 1].clk;
}

// --- Init and teardown ----------------------------------------------------------

u32 le32(const u8* p) { return p[0] | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
// Assembled from bytes, like le32, because table fields need not be aligned: the display clocks
// start at offset 166 and are 6 bytes apart. It also makes the result independent of the host's
// byte order.
u16 le16(const u8* p) { return u16(p[0] | p[1] << 8); }

// Fills the record from the VBIOS table. It must run after the record is attached and
// enable_nb_ps_policy is set, and before the limits and the boot level are derived from it. An
// error can leave the record partly filled, and smu8_hwmgr_backend_init then frees it.
int smu8_get_system_info_data(pp_hwmgr* h) {
  smu8_hwmgr* d = priv(h);
  u16 size = 0;
  u8 frev = 0, crev = 0;
  const u8* t = smu_atom_get_data_table(h->adev, SMU8_SYS_INFO_TABLE, &size, &frev, &crev);
  if (!t) {
    printk("\0013zeduve: Could not retrieve the Integrated System Info Table!\n");
    return -EINVAL;
  }
  if (crev != SMU8_SYS_INFO_CREV) {
    printk("\0013zeduve: Unsupported IGP table: %d %d\n", frev, crev);
    return -EINVAL;
  }
  // The fields read below must lie inside the table the BIOS describes.
  if (size < SYS_INFO_MIN_SIZE) {
    printk("\0013zeduve: Integrated System Info Table too short: %u bytes\n", size);
    return -EINVAL;
  }
  // Clocks in this back end are in units of 10 kHz: the text output divides by 100 for MHz and the
  // clock lists multiply by 10 for kHz. A value of 30000 is 300 MHz.
  d->bootup_engine_clock = le32(t + SYS_BOOTUP_ENGINE_CLOCK);
  d->bootup_uma_clock = le32(t + SYS_BOOTUP_UMA_CLOCK);
  // The capability is only ever set here; a clear bit leaves it as it was.
  if (le32(t + SYS_SYSTEM_CONFIG) & SYS_CONFIG_CAP_BIT) phm_cap_set(h, SMU8_CAP_SYS_CONFIG);
  // Zero in either byte selects the default, so the comparison below sees the values that will
  // really be used. A table limit of 4 with a hysteresis byte of 0 becomes 4 against 5 and is
  // refused.
  d->htc_tmp_lmt = t[SYS_HTC_TMP_LMT] ? t[SYS_HTC_TMP_LMT] : SMU8_DEFAULT_HTC_TMP;
  d->htc_hyst_lmt = t[SYS_HTC_HYST_LMT] ? t[SYS_HTC_HYST_LMT] : SMU8_DEFAULT_HTC_HYST;
  if (d->htc_tmp_lmt <= d->htc_hyst_lmt) {
    printk("\0013zeduve: The htcTmpLmt should be larger than htcHystLmt.\n");
    return -EINVAL;
  }
  // Reduces the flag to 0 or 1: a word with bit 3 set gives 8 >> 3 = 1. This field says whether
  // the BIOS allows switching; is_nb_dpm_enabled says whether the SMU feature is on.
  d->nb_dpm_enable = d->enable_nb_ps_policy ? (le32(t + SYS_FLAGS) & SYS_FLAGS_NB_DPM) >> 3 : 0;
  for (u32 i = 0; i < SMU8_NUM_DISPLAY_CLOCKS; i++)
    d->display_clock[i] = le32(t + SYS_DISPLAY_CLOCKS + SYS_DISPLAY_CLOCK_STRIDE * i);
  // Entry 0 is the clock of the high memory P-state and entry 1 that of the low one; the code that
  // reports and compares them depends on this order.
  d->nbp_memory_clock[0] = le32(t + SYS_NBP_MEMORY_CLOCK);
  d->nbp_memory_clock[1] = le32(t + SYS_NBP_MEMORY_CLOCK + 4);
  d->bootup_nb_voltage_index = le16(t + SYS_BOOTUP_NB_VOLTAGE);
  // Without P-state switching there is one memory clock, so both entries report the same value.
  if (!d->nb_dpm_enable) d->nbp_memory_clock[1] = d->nbp_memory_clock[0];
  return 0;
}

// Needs the memory clocks that smu8_get_system_info_data stored. With no engine clock table the
// engine clock and voltage limits keep their former values.
int construct_max_power_limits_table(pp_hwmgr* h) {
  const phm_clock_voltage_dependency_table* t = sclk_table(h);
  if (has_entries(t)) {
    h->max_clock_voltage_on_ac.sclk = t->entries[t->count - 1].clk;
    // Converts a voltage index to quarter millivolts, each step being 6.25 mV: index 40 gives 6200
    // - 1000 = 5200, which is 1300 mV. The reports shift right by two to get millivolts; this
    // limit is stored unshifted.
    h->max_clock_voltage_on_ac.vddc = u16(6200 - 25 * u16(t->entries[t->count - 1].v));
  }
  h->max_clock_voltage_on_ac.mclk = priv(h)->nbp_memory_clock[0];
  return 0;
}

// A failed allocation does not fail init: the old table pointer is left alone, and
// smu8_get_dal_power_level returns an error while that is null.
void init_dal_power_levels(pp_hwmgr* h) {
  // The table type already contains one record, so only the remaining ones are added.
  const size_t size = sizeof(phm_clock_voltage_dependency_table) +
                      (SMU8_MAX_HARDWARE_POWERLEVELS - 1) * sizeof(phm_clock_voltage_dependency_record);
  auto* t = static_cast<phm_clock_voltage_dependency_table*>(kzalloc(size, GFP_KERNEL));
  if (!t) {
    printk("\0013zeduve: Can not allocate memory!\n");
    return;
  }
  t->count = SMU8_MAX_HARDWARE_POWERLEVELS;
  // Entry i pairs the level number i + 1 with the value i, so level numbers start at 1.
  for (u32 i = 0; i < t->count; i++) t->entries[i] = {i + 1, i};
  // The old table is freed only once its replacement exists, so repeating init neither leaks it
  // nor leaves a dangling pointer.
  kfree(h->vddc_dep_on_dal_pwrl);
  h->vddc_dep_on_dal_pwrl = t;
}

}  // namespace

// Also the clean-up path of a failed init, when the level table may not exist yet; kfree accepts
// null. Clearing both pointers makes a second call harmless and lets priv return null afterwards.
int smu8_hwmgr_backend_fini(pp_hwmgr* hwmgr) {
  if (!hwmgr) return -EINVAL;
  kfree(hwmgr->vddc_dep_on_dal_pwrl);
  hwmgr->vddc_dep_on_dal_pwrl = nullptr;
  kfree(hwmgr->backend);
  hwmgr->backend = nullptr;
  return 0;
}

int smu8_hwmgr_backend_init(pp_hwmgr* hwmgr) {
  if (!hwmgr) return -EINVAL;
  auto* d = static_cast<smu8_hwmgr*>(kzalloc(sizeof(smu8_hwmgr), GFP_KERNEL));
  if (!d) return -ENOMEM;
  // Attached before anything else because smu8_get_system_info_data reaches the record through the
  // manager. From here on a failure must go through smu8_hwmgr_backend_fini.
  hwmgr->backend = d;
  // 300 MHz; smu8_get_performance_level looks for the first level above it when asked for
  // designation 1.
  d->dce_slow_sclk_threshold = 30000;
  // Must be set before the system info table is read, since a zero here makes that function ignore
  // the BIOS flag for memory P-states.
  d->enable_nb_ps_policy = 1;
  d->thermal_auto_throttling_threshold = 0;
  d->cc6_settings = {};

  // The two power-gating capabilities are cleared first and set again below only if the device's
  // flags ask for them, so a value left from before cannot survive. The lists must be applied
  // ahead of those tests.
  static constexpr u32 cleared[] = {49, 69, phm_cap_uvd_power_gating, phm_cap_vce_power_gating};
  static constexpr u32 set[] = {phm_cap_dynamic_patch_power_state, 87, phm_cap_uvd_dpm, phm_cap_vce_dpm, 101,
                                phm_cap_disable_voltage_island};
  for (u32 c : cleared) phm_cap_unset(hwmgr, c);
  for (u32 c : set) phm_cap_set(hwmgr, c);
  const u32 pg = hwmgr->adev ? hwmgr->adev->pg_flags : 0;
  if (pg & PG_FLAG_UVD) phm_cap_set(hwmgr, phm_cap_uvd_power_gating);
  if (pg & PG_FLAG_VCE) phm_cap_set(hwmgr, phm_cap_vce_power_gating);

  if (smu8_get_system_info_data(hwmgr)) {
    printk("\0013zeduve: smu8_get_system_info_data failed\n");
    // The core does not call fini after a failed init: nothing may stay.
    smu8_hwmgr_backend_fini(hwmgr);
    return -EINVAL;
  }
  construct_max_power_limits_table(hwmgr);
  init_dal_power_levels(hwmgr);
  // The level smu8_dpm_patch_boot_state copies into the boot state. The 16-bit voltage index is
  // narrowed to the byte a level holds, and both sleep dividers are 0, meaning no division.
  d->boot_power_level = {d->bootup_engine_clock, u8(d->bootup_nb_voltage_index), 0, 0};
  // smu8_get_clock_info caps the BIOS's level selector at this count minus one.
  hwmgr->hw_activity_perf_levels = SMU8_MAX_HARDWARE_POWERLEVELS;
  return 0;
}

// --- Setup ------------------------------------------------------------------------

namespace {

// The most significant byte goes first: 30000, or 0x7530, is stored as 00 00 75 30.
void put_be32(u8* p, u32 v) {
  p[0] = u8(v >> 24);
  p[1] = u8(v >> 16);
  p[2] = u8(v >> 8);
  p[3] = u8(v);
}

// One clock-table level: byte 1 the voltage index, byte 2 the divider id,
// bytes 8-11 the clock (SMC order).  Levels beyond the table get zeros.
void put_level(pp_hwmgr* h, u8* level, bool present, u32 clock, u32 v, u8* last_div) {
  // The divider is passed in and out through last_div. If the calculation fails, the level is
  // written with the divider of the last successful one, or 0 if there was none, and the upload
  // goes on.
  if (present) {
    atomctrl_sclk_dividers_apu div{};
    if (atomctrl_compute_sclk_apu(h, clock, &div) == 0) *last_div = u8(div.pll_post_divider);
  }
  level[1] = present ? u8(v) : 0;
  level[2] = present ? *last_div : 0;
  put_be32(level + 8, present ? clock : 0);
}

// Treats a missing table as an empty one, so the upload loop needs only one test per level.
u32 count_of(const phm_clock_voltage_dependency_table* t) { return t ? t->count : 0; }

// Fetches the SMU's clock table, rewrites the levels of the five clock domains in place and sends
// it back. A missing dependency table is no error: its domain is written as zeros.
int smu8_upload_pptable_to_smu(pp_hwmgr* h) {
  void* table = nullptr;
  // The later upload call takes no pointer, so changes must be made in the very buffer handed out
  // here.
  if (smum_download_powerkit_table(h, &table) || !table) {
    SMU8_WARN("Fail to get clock table from SMU!");
    return -EINVAL;
  }
  const phm_clock_voltage_dependency_table* vddc = h->vddc_dependency_on_sclk;
  const phm_clock_voltage_dependency_table* vddgfx = h->vdd_gfx_dependency_on_sclk;
  const phm_acp_clock_voltage_dependency_table* acp = h->acp_clock_voltage_dependency_table;
  const phm_uvd_clock_voltage_dependency_table* uvd = h->uvd_clock_voltage_dependency_table;
  const phm_vce_clock_voltage_dependency_table* vce = h->vce_clock_voltage_dependency_table;
  const u32 n_vddc = count_of(vddc), n_gfx = count_of(vddgfx), n_acp = acp ? acp->count : 0,
            n_uvd = uvd ? uvd->count : 0, n_vce = vce ? vce->count : 0;
  const u32 max = SMU8_MAX_HARDWARE_POWERLEVELS;
  // Checked before the first write, so a table that is too long leaves the buffer untouched and
  // nothing is uploaded.
  if (n_vddc > max || n_gfx > max || n_acp > max || n_uvd > max || n_vce > max) {
    SMU8_WARN("Dependency table entry exceeds max limit!");
    return -EINVAL;
  }
  u8* t = static_cast<u8*>(table);
  // Shared by all domains, so the fallback divider can come from another clock of the same or an
  // earlier level.
  u8 last_div = 0;
  // Runs over all hardware levels, not just those in use, so levels left in the downloaded table
  // are overwritten with zeros.
  for (u32 i = 0; i < max; i++) {
    u8* s = t + SMU8_CLOCK_TABLE_SCLK + SMU8_CLOCK_LEVEL_SIZE * i;
    put_level(h, s, i < n_vddc, i < n_vddc ? vddc->entries[i].clk : 0, i < n_vddc ? vddc->entries[i].v : 0,
              &last_div);
    // An engine clock level has two voltage indexes: byte 0 for VDDC and byte 1 for VDDGFX.
    // put_level has just put the VDDC index in byte 1, so these two writes must follow it.
    s[0] = i < n_vddc ? u8(vddc->entries[i].v) : 0;
    s[1] = i < n_gfx ? u8(vddgfx->entries[i].v) : 0;
    put_level(h, t + SMU8_CLOCK_TABLE_ECLK + SMU8_CLOCK_LEVEL_SIZE * i, i < n_vce,
              i < n_vce ? vce->entries[i].ecclk : 0, i < n_vce ? vce->entries[i].v : 0, &last_div);
    put_level(h, t + SMU8_CLOCK_TABLE_VCLK + SMU8_CLOCK_LEVEL_SIZE * i, i < n_uvd,
              i < n_uvd ? uvd->entries[i].vclk : 0, i < n_uvd ? uvd->entries[i].v : 0, &last_div);
    put_level(h, t + SMU8_CLOCK_TABLE_DCLK + SMU8_CLOCK_LEVEL_SIZE * i, i < n_uvd,
              i < n_uvd ? uvd->entries[i].dclk : 0, i < n_uvd ? uvd->entries[i].v : 0, &last_div);
    put_level(h, t + SMU8_CLOCK_TABLE_ACLK + SMU8_CLOCK_LEVEL_SIZE * i, i < n_acp,
              i < n_acp ? acp->entries[i].acpclk : 0, i < n_acp ? acp->entries[i].v : 0, &last_div);
  }
  return smum_upload_powerkit_table(h);
}

// A multimedia domain's limits: minimums 0, maximums the clock at the level
// the SMU reports (the table's last when beyond it).
template <typename Table, typename Clock>
int init_mm_limits(pp_hwmgr* h, const Table* t, u16 msg, smu8_dpm_limits* lim, Clock clock) {
  // An empty table is an error, not a domain to skip, and it ends smu8_setup_asic_task. The test
  // also keeps count - 1 below from wrapping.
  if (!t || !t->count) return -EINVAL;
  lim->soft_min_clk = lim->hard_min_clk = 0;
  u32 level = 0;
  const int r = smum_send_msg_to_smc(h, msg, &level);
  if (r) return r;
  // The SMU's reply is a level index, not a count: with 8 entries a reply of 7 selects entry 7,
  // and a reply of 9 is held to 7 as well.
  const u32 i = level < t->count ? level : t->count - 1u;
  lim->soft_max_clk = lim->hard_max_clk = clock(t->entries[i]);
  return 0;
}

}  // namespace

// Uploads a pending clock table first, then derives the clock limits of each domain, and last sets
// the power-island state. The first failure ends it, leaving later domains and the gating flags as
// they were.
int smu8_setup_asic_task(pp_hwmgr* hwmgr) {
  smu8_hwmgr* d = priv(hwmgr);
  if (!d) return -EINVAL;
  if (hwmgr->pp_table_upload_pending) {
    const int r = smu8_upload_pptable_to_smu(hwmgr);
    if (r) return r;
  }
  const phm_clock_voltage_dependency_table* t = sclk_table(hwmgr);
  if (!has_entries(t)) return -EINVAL;
  d->sclk_dpm.soft_min_clk = d->sclk_dpm.hard_min_clk = t->entries[0].clk;
  // This is normally the first query for the highest engine level. It fills max_sclk_level, which
  // smu8_get_clock_by_type later reads without asking the SMU.
  d->sclk_dpm.soft_max_clk = d->sclk_dpm.hard_max_clk = top_sclk(hwmgr);

  // Each domain passes a small function that picks its clock out of its own record type, so one
  // template serves all three tables. UVD limits follow VCLK; DCLK is not tracked.
  int r = init_mm_limits(hwmgr, hwmgr->uvd_clock_voltage_dependency_table, SMU8_MSG_GetMaxUvdLevel, &d->uvd_dpm,
                         [](const phm_uvd_clock_voltage_dependency_record& e) { return e.vclk; });
  if (!r)
    r = init_mm_limits(hwmgr, hwmgr->vce_clock_voltage_dependency_table, SMU8_MSG_GetMaxEclkLevel, &d->vce_dpm,
                       [](const phm_vce_clock_voltage_dependency_record& e) { return e.ecclk; });
  if (!r)
    r = init_mm_limits(hwmgr, hwmgr->acp_clock_voltage_dependency_table, SMU8_MSG_GetMaxAclkLevel, &d->acp_dpm,
                       [](const phm_acp_clock_voltage_dependency_record& e) { return e.acpclk; });
  if (r) return r;

  // These flags decide whether smu8_read_sensor looks at the UVD and VCE clocks or simply answers
  // 0, so they must match the blocks' state: both count as powered here, while ACP is switched
  // off.
  d->uvd_power_gated = false;
  d->vce_power_gated = false;
  send(hwmgr, SMU8_MSG_AcpPowerOff);
  d->acp_power_gated = true;
  return 0;
}

int smu8_get_power_state_size(pp_hwmgr*) { return int(SMU8_POWER_STATE_SIZE); }

// --- DPM start and stop -----------------------------------------------------------

int smu8_set_low_memory_pstate(pp_hwmgr* hwmgr, bool allow, bool lock) {
  smu8_hwmgr* d = priv(hwmgr);
  // Success is returned without a message while the northbridge feature is off, so callers that
  // need the switch to take effect must enable the feature first.
  if (!d || !d->is_nb_dpm_enabled) return 0;
  // The lock goes as the message argument, 1 or 0, independently of the direction chosen.
  return send(hwmgr, allow ? SMU8_MSG_AllowLowMemoryPstate : SMU8_MSG_DisallowLowMemoryPstate, lock ? 1 : 0);
}

int smu8_enable_dpm_tasks(pp_hwmgr* hwmgr) {
  smu8_hwmgr* d = priv(hwmgr);
  if (!d) return -EINVAL;
  smc_write(hwmgr, ixSMU8_DPM_CONTROL, SMU8_DPM_CONTROL_ENABLE);
  // Set before the message, so that even after a failed enable smu8_disable_dpm_tasks still sends
  // the matching disable.
  d->dpm_flags |= SMU8_DPM_SCLK;
  if (send(hwmgr, SMU8_MSG_EnableFeatures, SMU8_FEATURE_SCLK_DPM_BIT)) return -EINVAL;
  // Both soft limits start at the boot clock, which holds the engine there if that clock is in the
  // table. smu8_set_power_state_tasks and the automatic level later widen the recorded range.
  d->sclk_dpm.soft_min_clk = d->sclk_dpm.soft_max_clk = d->bootup_engine_clock;
  send(hwmgr, SMU8_MSG_SetSclkSoftMin, soft_min_index(hwmgr, d->sclk_dpm.soft_min_clk));
  send(hwmgr, SMU8_MSG_SetSclkSoftMax, soft_max_index(hwmgr, d->sclk_dpm.soft_max_clk));
  return 0;
}

int smu8_disable_dpm_tasks(pp_hwmgr* hwmgr) {
  smu8_hwmgr* d = priv(hwmgr);
  if (!d) return -EINVAL;
  // The low P-state is allowed and locked before the feature goes off, because
  // smu8_set_low_memory_pstate does nothing once the flag is clear. The flag is dropped only if
  // the SMU accepted the disable.
  if (d->is_nb_dpm_enabled) {
    smu8_set_low_memory_pstate(hwmgr, true, true);
    if (send(hwmgr, SMU8_MSG_DisableFeatures, SMU8_FEATURE_NB_DPM) == 0) d->is_nb_dpm_enabled = 0;
  }
  smc_write(hwmgr, ixSMU8_DPM_CONTROL, 0);
  // The flag is cleared before the message, so a second call sends no further disable even if this
  // one fails.
  if (d->dpm_flags & SMU8_DPM_SCLK) {
    d->dpm_flags &= ~SMU8_DPM_SCLK;
    if (send(hwmgr, SMU8_MSG_DisableFeatures, SMU8_FEATURE_SCLK_DPM_BIT)) return -EINVAL;
  }
  return 0;
}

// Disables DPM, ignoring its result, and then resets the software state.
int smu8_power_off_asic(pp_hwmgr* hwmgr) {
  smu8_hwmgr* d = priv(hwmgr);
  if (!d) return -EINVAL;
  smu8_disable_dpm_tasks(hwmgr);
  // Cleared even when the disable message failed, so the next smu8_set_power_state_tasks enables
  // the feature again.
  d->is_nb_dpm_enabled = 0;
  // With the change mark clear, smu8_set_cpu_power_state sends nothing until smu8_store_cc6_data
  // receives values that differ from these defaults.
  d->cc6_settings.cc6_setting_changed = false;
  d->cc6_settings.cpu_pstate_separation_time = 0;
  d->cc6_settings.cpu_cc6_disable = false;
  d->cc6_settings.cpu_pstate_disable = false;
  return 0;
}

// --- Levels -----------------------------------------------------------------------

namespace {

// Each limit is rounded into the requested range: the minimum up to the next table clock, the
// maximum down to the one below. Between clocks 30000, 48000 and 60000, a range of 40000 to 50000
// becomes index 1 for both.
void send_soft_min_then_max(pp_hwmgr* h, u32 min_clock, u32 max_clock) {
  send(h, SMU8_MSG_SetSclkSoftMin, soft_min_index(h, min_clock));
  send(h, SMU8_MSG_SetSclkSoftMax, soft_max_index(h, max_clock));
}

}  // namespace

// The automatic level recomputes the recorded range and sends it; the low and high levels pin both
// limits to one end of the range already recorded, without changing it. Other levels send nothing
// and still return 0.
int smu8_dpm_force_dpm_level(pp_hwmgr* hwmgr, u32 level) {
  smu8_hwmgr* d = priv(hwmgr);
  if (!d) return -EINVAL;
  smu8_dpm_limits& s = d->sclk_dpm;
  switch (level) {
    case PP_LEVEL_AUTO: {
      const phm_clock_voltage_dependency_table* t = sclk_table(hwmgr);
      if (!has_entries(t)) return -EINVAL;
      s.soft_min_clk = s.hard_min_clk = t->entries[0].clk;
      hwmgr->pstate_sclk = t->entries[0].clk;
      hwmgr->pstate_mclk = 0;
      s.soft_max_clk = s.hard_max_clk = top_sclk(hwmgr);
      send_soft_min_then_max(hwmgr, s.soft_min_clk, s.soft_max_clk);
      break;
    }
    case PP_LEVEL_LOW:
    case PP_LEVEL_PROFILE_STANDARD:
    case PP_LEVEL_PROFILE_MIN_SCLK:
      // Both searches use the same clock, so for a clock that occurs once in the table they give
      // the same index and leave the SMU a single level.
      send(hwmgr, SMU8_MSG_SetSclkSoftMax, soft_max_index(hwmgr, s.soft_min_clk));
      send(hwmgr, SMU8_MSG_SetSclkSoftMin, soft_min_index(hwmgr, s.soft_min_clk));
      break;
    case PP_LEVEL_HIGH:
    case PP_LEVEL_PROFILE_PEAK:
      // The mirror of the low case, pinning both limits to the top of the recorded range.
      send(hwmgr, SMU8_MSG_SetSclkSoftMin, soft_min_index(hwmgr, s.soft_max_clk));
      send(hwmgr, SMU8_MSG_SetSclkSoftMax, soft_max_index(hwmgr, s.soft_max_clk));
      break;
    default:
      break;
  }
  return 0;
}

int smu8_force_clock_level(pp_hwmgr* hwmgr, u32 type, u32 mask) {
  if (!priv(hwmgr)) return -EINVAL;
  // Only type 0, the engine clock, can be forced. Other types are accepted without effect.
  if (type != 0) return 0;
  // The lowest and the highest level of the mask become the soft minimum
  // and maximum; levels past the table's last are the last.
  if (mask == 0) return -EINVAL;
  // The recorded limits in sclk_dpm are not changed here, so a later low or high level still works
  // from the range recorded before.
  const phm_clock_voltage_dependency_table* t = sclk_table(hwmgr);
  if (!has_entries(t)) return -EINVAL;
  const u32 last = t->count - 1;
  // A mask of 0x2C has bits 2, 3 and 5 set and gives the range 2 to 5: gaps in the mask are not
  // honoured. With a table of 4 entries the upper end becomes 3. A zero mask must not get here, as
  // both builtins are undefined for it.
  u32 low = u32(__builtin_ctz(mask)), high = 31u - u32(__builtin_clz(mask));
  if (low > last) low = last;
  if (high > last) high = last;
  send(hwmgr, SMU8_MSG_SetSclkSoftMin, low);
  send(hwmgr, SMU8_MSG_SetSclkSoftMax, high);
  return 0;
}

// --- Power states -----------------------------------------------------------------

int smu8_apply_state_adjust_rules(pp_hwmgr* hwmgr, pp_power_state* request, const pp_power_state* current) {
  smu8_hwmgr* d = priv(hwmgr);
  if (!d || !request || !current) return -EINVAL;
  smu8_power_state* req = cast_state(&request->hardware);
  const smu8_power_state* cur = cast_state(&current->hardware);
  if (!req || !cur) return -EINVAL;
  const zeduve_pp_display_configuration* cfg = hwmgr->display_config;
  // Without a display configuration the displays make no demand. A stable P-state overrides their
  // figure with the highest memory clock.
  u32 m = cfg ? cfg->min_memory_clock : 0;
  if (phm_cap_enabled(hwmgr, phm_cap_stable_pstate)) m = hwmgr->max_clock_voltage_on_ac.mclk;
  // The high memory P-state is needed when the wanted clock is above the low one's, or with more
  // than two displays. With P-state clocks of 80000 and 40000, a demand of 60000 needs it and
  // 40000 does not.
  const bool high = (m && m > d->nbp_memory_clock[1]) || (cfg && cfg->num_display > 2);
  // A default for the two profile levels below, which send their P-state message at once and
  // return without working out a new action.
  req->action = cur->action;
  if (hwmgr->request_dpm_level == PP_LEVEL_PROFILE_PEAK) {
    smu8_set_low_memory_pstate(hwmgr, false, false);
    return 0;
  }
  if (hwmgr->request_dpm_level == PP_LEVEL_PROFILE_STANDARD) {
    smu8_set_low_memory_pstate(hwmgr, false, true);
    return 0;
  }
  if (cur->action == SMU8_ACTION_FORCE_HIGH && !high)
    req->action = SMU8_ACTION_CANCEL_FORCE_HIGH;
  else if (cur->action != SMU8_ACTION_FORCE_HIGH && high)
    req->action = SMU8_ACTION_FORCE_HIGH;
  else
    req->action = SMU8_ACTION_KEEP;
  return 0;
}

// Applies a state: engine clock limits first, then deep sleep and the watermark, then the memory
// P-state. The action in the new state was chosen earlier by smu8_apply_state_adjust_rules.
int smu8_set_power_state_tasks(pp_hwmgr* hwmgr, const void* input) {
  smu8_hwmgr* d = priv(hwmgr);
  const phm_clock_voltage_dependency_table* t = sclk_table(hwmgr);
  if (!d || !has_entries(t)) return -EINVAL;
  const zeduve_pp_display_configuration* cfg = hwmgr->display_config;
  smu8_dpm_limits& s = d->sclk_dpm;

  // These two assignments only update the record. Without a stable P-state no soft limit is sent
  // here; the recorded range is what smu8_dpm_force_dpm_level pins to later.
  s.soft_min_clk = t->entries[0].clk;
  s.soft_max_clk = top_sclk(hwmgr);

  const u32 min_sclk = cfg ? cfg->min_engine_clock : 0;
  // The SMU is told only when the displays' minimum changes. A missing configuration counts as 0,
  // which selects index 0.
  if (min_sclk != s.hard_min_clk) {
    s.hard_min_clk = min_sclk;
    send(hwmgr, SMU8_MSG_SetSclkHardMin, soft_min_index(hwmgr, min_sclk));
  }

  if (phm_cap_enabled(hwmgr, phm_cap_stable_pstate)) {
    const u32 stable = hwmgr->max_clock_voltage_on_ac.mclk * 75 / 100;
    if (s.soft_min_clk < stable) {
      s.soft_min_clk = stable;
      send(hwmgr, SMU8_MSG_SetSclkSoftMin, soft_min_index(hwmgr, stable));
    }
    // Under a stable P-state the maximum is brought to the minimum, so the range shrinks to one
    // clock.
    if (s.soft_max_clk != s.soft_min_clk) {
      s.soft_max_clk = s.soft_min_clk;
      send(hwmgr, SMU8_MSG_SetSclkSoftMax, soft_max_index(hwmgr, s.soft_max_clk));
    }
  }

  if (phm_cap_enabled(hwmgr, phm_cap_sclk_deep_sleep)) {
    // A missing configuration or a zero in it selects the default.
    const u32 ds = cfg && cfg->min_engine_clock_in_sr ? cfg->min_engine_clock_in_sr : SMU8_DEFAULT_DEEP_SLEEP_SCLK;
    send(hwmgr, SMU8_MSG_SetMinDeepSleepSclk, ds);
  }

  // This message and the deep-sleep one carry a clock, whereas the soft and hard limits carry
  // table indexes.
  send(hwmgr, SMU8_MSG_SetSclkWatermark, s.soft_max_clk);

  // Must come before the P-state messages below, which are dropped while the flag is 0. If the
  // enable fails the flag stays 0, so the next state change tries again.
  if (!d->is_nb_dpm_enabled) {
    const int r = send(hwmgr, SMU8_MSG_EnableFeatures, SMU8_FEATURE_NB_DPM);
    if (r) return r;
    d->is_nb_dpm_enabled = 1;
  }

  // Tests the BIOS's permission, not the feature flag set just above: without it the SMU feature
  // is on, but no P-state is requested.
  if (d->nb_dpm_enable) {
    const auto* in = static_cast<const phm_set_power_state_input*>(input);
    const smu8_power_state* next = in ? cast_state(in->pnew_state) : nullptr;
    // Comes from smu8_store_cc6_data and is the one setting there that takes effect here, not
    // through the CPU power-state message.
    const bool lock = d->cc6_settings.nb_pstate_switch_disable;
    const u32 action = next ? next->action : 0;
    if (action == SMU8_ACTION_FORCE_HIGH)
      smu8_set_low_memory_pstate(hwmgr, false, lock);
    else if (action == SMU8_ACTION_CANCEL_FORCE_HIGH)
      smu8_set_low_memory_pstate(hwmgr, true, lock);
    else
      smu8_set_low_memory_pstate(hwmgr, !lock, lock);
  }
  return 0;
}

int smu8_dpm_get_num_of_pp_table_entries(pp_hwmgr* hwmgr) {
  unsigned long n = 0;
  // An error is reported as 0 entries, so the caller sees an empty list of states and not a
  // negative count.
  return pp_tables_get_num_of_entries(hwmgr, &n) ? 0 : int(n);
}

// The parser's callback: one level of a state from its clock-info entry.
int smu8_get_clock_info(pp_hwmgr* h, pp_hw_power_state* hw, unsigned int index, const void* clock_info) {
  smu8_power_state* ps = cast_state(hw);
  const phm_clock_voltage_dependency_table* t = sclk_table(h);
  // The level index and the table entry come from the BIOS: both stay inside
  // what the state and the table hold.
  if (!ps || !clock_info || index >= SMU8_MAX_HARDWARE_POWERLEVELS || !has_entries(t)) return -EINVAL;
  // The first byte of the entry selects a row of the engine clock table. It is bounded twice: with
  // a cap of 7 and a table of 5 rows, 9 becomes 7 and then 4.
  u32 sel = *static_cast<const u8*>(clock_info);
  const u32 cap = h->hw_activity_perf_levels ? h->hw_activity_perf_levels - 1 : 0;
  if (sel > cap) sel = cap;
  if (sel >= t->count) sel = t->count - 1;
  smu8_power_level& l = ps->levels[index];
  l.engine_clock = t->entries[sel].clk;
  l.vddc_index = u8(t->entries[sel].v);
  // Each call overwrites the count, so it is right only when the parser delivers the levels in
  // ascending order.
  ps->level = index + 1;
  // A divider index of 5 means a shift by 5 in smu8_get_current_shallow_sleep_clocks: 60000 is
  // then reported as 1875.
  if (phm_cap_enabled(h, phm_cap_sclk_deep_sleep)) l.ds_divider_index = l.ss_divider_index = 5;
  return 0;
}

int smu8_dpm_get_pp_table_entry(pp_hwmgr* hwmgr, unsigned long index, pp_power_state* ps) {
  if (!hwmgr || !ps) return -EINVAL;
  auto* hw = reinterpret_cast<smu8_power_state*>(&ps->hardware);
  // Written before parsing, because the callback smu8_get_clock_info goes through cast_state and
  // would refuse every level of an unmarked state.
  hw->magic = SMU8_POWER_STATE_MAGIC;
  const int r = pp_tables_get_entry(hwmgr, index, ps, smu8_get_clock_info);
  // The UVD clocks are taken from the generic state after the parser has run, even when it
  // returned an error.
  hw->uvd_vclk = ps->uvd_vclk;
  hw->uvd_dclk = ps->uvd_dclk;
  return r;
}

int smu8_dpm_patch_boot_state(pp_hwmgr* hwmgr, pp_hw_power_state* hw_ps) {
  smu8_power_state* ps = cast_state(hw_ps);
  smu8_hwmgr* d = priv(hwmgr);
  if (!ps || !d) return -EINVAL;
  // A count of one makes level_count hide whatever the parser put into the other levels.
  ps->level = 1;
  ps->levels[0] = d->boot_power_level;
  return 0;
}

// --- Power islands and multimedia DPM ---------------------------------------------

namespace {

// An enable request without the capability takes the disable path, so the flag and the SMU feature
// are both switched off and not left as they were. The callers have already checked that the
// record exists.
int smu8_enable_disable_uvd_dpm(pp_hwmgr* h, bool enable) {
  smu8_hwmgr* d = priv(h);
  if (enable && phm_cap_enabled(h, phm_cap_uvd_dpm)) {
    d->dpm_flags |= SMU8_DPM_UVD;
    send(h, SMU8_MSG_EnableFeatures, SMU8_FEATURE_UVD_DPM);
  } else {
    d->dpm_flags &= ~SMU8_DPM_UVD;
    send(h, SMU8_MSG_DisableFeatures, SMU8_FEATURE_UVD_DPM);
  }
  return 0;
}

// Follows the same rule as the UVD version: without the capability even an enable request disables
// the feature.
int smu8_enable_disable_vce_dpm(pp_hwmgr* h, bool enable) {
  smu8_hwmgr* d = priv(h);
  if (enable && phm_cap_enabled(h, phm_cap_vce_dpm)) {
    d->dpm_flags |= SMU8_DPM_VCE;
    send(h, SMU8_MSG_EnableFeatures, SMU8_FEATURE_VCE_DPM);
  } else {
    d->dpm_flags &= ~SMU8_DPM_VCE;
    send(h, SMU8_MSG_DisableFeatures, SMU8_FEATURE_VCE_DPM);
  }
  return 0;
}

// In either case the multimedia blocks get a hard minimum at their table's last clock when they
// are ungated.
bool stable_or_umd(pp_hwmgr* h) { return phm_cap_enabled(h, phm_cap_stable_pstate) || h->en_umd_pstate; }

void smu8_update_uvd_dpm(pp_hwmgr* h, bool gate) {
  if (gate) {
    smu8_enable_disable_uvd_dpm(h, false);
    return;
  }
  const phm_uvd_clock_voltage_dependency_table* t = h->uvd_clock_voltage_dependency_table;
  if (stable_or_umd(h) && t && t->count) {
    smu8_hwmgr* d = priv(h);
    // The search below finds the first entry that reaches the last clock. With VCLKs 30000, 60000
    // and 60000 it sends index 1, not 2. The limit goes out before UVD DPM is enabled.
    d->uvd_dpm.hard_min_clk = t->entries[t->count - 1].vclk;
    u32 i = 0;
    while (i < t->count && t->entries[i].vclk < d->uvd_dpm.hard_min_clk) i++;
    send(h, SMU8_MSG_SetUvdHardMin, i);
  }
  smu8_enable_disable_uvd_dpm(h, true);
}

// Ungating runs in the reverse order of gating: power is gated first and ungated last, with the
// clock step on the other side. Without a device it does nothing.
void gate_block(pp_hwmgr* h, dov_ip_block_type block, bool gate) {
  zeduve_device* adev = h->adev;
  if (!adev) return;
  if (gate) {
    zeduve_device_ip_set_powergating_state(adev, block, DOV_PG_STATE_GATE);
    zeduve_device_ip_set_clockgating_state(adev, block, DOV_CG_STATE_GATE);
  } else {
    zeduve_device_ip_set_clockgating_state(adev, block, DOV_CG_STATE_UNGATE);
    zeduve_device_ip_set_powergating_state(adev, block, DOV_PG_STATE_UNGATE);
  }
}

}  // namespace

void smu8_dpm_powergate_uvd(pp_hwmgr* hwmgr, bool gate) {
  smu8_hwmgr* d = priv(hwmgr);
  if (!d) return;
  // Set ahead of the hardware steps, so a sensor read during gating already answers 0 for the UVD
  // clocks.
  d->uvd_power_gated = gate;
  if (gate) {
    // The block is gated and its DPM stopped before the SMU cuts the power; on the way up the
    // power message comes first, since the block needs power before it is ungated.
    gate_block(hwmgr, DOV_IP_BLOCK_TYPE_UVD, true);
    smu8_update_uvd_dpm(hwmgr, true);
    if (phm_cap_enabled(hwmgr, phm_cap_uvd_power_gating)) send(hwmgr, SMU8_MSG_UvdPowerOff);
  } else {
    if (phm_cap_enabled(hwmgr, phm_cap_uvd_power_gating)) send(hwmgr, SMU8_MSG_UvdPowerOn, 0);
    gate_block(hwmgr, DOV_IP_BLOCK_TYPE_UVD, false);
    smu8_update_uvd_dpm(hwmgr, false);
  }
}

void smu8_dpm_powergate_vce(pp_hwmgr* hwmgr, bool gate) {
  smu8_hwmgr* d = priv(hwmgr);
  if (!d) return;
  // The same order as for UVD: gate the block, stop DPM, then remove power. The flag is set last
  // here, after the power message.
  if (gate) {
    gate_block(hwmgr, DOV_IP_BLOCK_TYPE_VCE, true);
    smu8_enable_disable_vce_dpm(hwmgr, false);
    if (phm_cap_enabled(hwmgr, phm_cap_vce_power_gating)) send(hwmgr, SMU8_MSG_VcePowerOff);
    d->vce_power_gated = true;
    return;
  }
  if (phm_cap_enabled(hwmgr, phm_cap_vce_power_gating)) send(hwmgr, SMU8_MSG_VcePowerOn);
  d->vce_power_gated = false;
  gate_block(hwmgr, DOV_IP_BLOCK_TYPE_VCE, false);
  const phm_vce_clock_voltage_dependency_table* t = hwmgr->vce_clock_voltage_dependency_table;
  // With the stable setting the encoder clock is held at the table's last entry; otherwise the
  // minimum is released to index 0. If the table is missing no limit is sent, but VCE DPM is still
  // enabled below.
  if (stable_or_umd(hwmgr)) {
    if (t && t->count) {
      d->vce_dpm.hard_min_clk = t->entries[t->count - 1].ecclk;
      u32 i = 0;
      while (i < t->count && t->entries[i].ecclk < d->vce_dpm.hard_min_clk) i++;
      send(hwmgr, SMU8_MSG_SetEclkHardMin, i);
    }
  } else {
    send(hwmgr, SMU8_MSG_SetEclkHardMin, 0);
    send(hwmgr, SMU8_MSG_VceStablePstateOff, 1);
  }
  smu8_enable_disable_vce_dpm(hwmgr, true);
}

void smu8_dpm_powergate_acp(pp_hwmgr* hwmgr, bool gate) {
  smu8_hwmgr* d = priv(hwmgr);
  if (!d || d->acp_power_gated == gate) return;
  send(hwmgr, gate ? SMU8_MSG_AcpPowerOff : SMU8_MSG_AcpPowerOn);
}

// Sends just the power-off message. Gating the block, stopping DPM and updating the flag belong to
// smu8_dpm_powergate_uvd.
int smu8_dpm_powerdown_uvd(pp_hwmgr* hwmgr) {
  if (phm_cap_enabled(hwmgr, phm_cap_uvd_power_gating)) return send(hwmgr, SMU8_MSG_UvdPowerOff);
  return 0;
}

// --- Clock reports ----------------------------------------------------------------

u32 smu8_dpm_get_sclk(pp_hwmgr* hwmgr, bool low) {
  // The return type is unsigned, so an error comes back as a very large number that callers must
  // not take for a clock.
  if (!hwmgr || !hwmgr->request_ps) return u32(-EINVAL);
  const smu8_power_state* ps = cast_state(&hwmgr->request_ps->hardware);
  if (!ps) return u32(-EINVAL);
  if (low) return ps->levels[0].engine_clock;
  const u32 n = level_count(ps);
  // A state with no levels falls back to entry 0, keeping the index inside the array.
  return ps->levels[n ? n - 1 : 0].engine_clock;
}

// Reports the boot memory clock for both the low and the high request, not the current P-state.
u32 smu8_dpm_get_mclk(pp_hwmgr* hwmgr, bool) {
  smu8_hwmgr* d = hwmgr ? priv(hwmgr) : nullptr;
  return d ? d->bootup_uma_clock : 0;
}

int smu8_get_performance_level(pp_hwmgr* hwmgr, const pp_hw_power_state* state, u32 designation, u32 index,
                               phm_performance_level* level) {
  if (!hwmgr || !state || !level || !priv(hwmgr)) return -EINVAL;
  const smu8_power_state* ps = cast_state(state);
  if (!ps) return -EINVAL;
  smu8_hwmgr* d = priv(hwmgr);
  const u32 n = level_count(ps);
  // An index past the end is held to the last level: with 3 levels, index 5 reads level 2. An
  // empty state reads entry 0.
  const u32 i = n == 0 ? 0 : (index < n ? index : n - 1);
  level->coreClock = ps->levels[i].engine_clock;
  // Designation 1 replaces the clock with that of the first level, from level 1 up, that is faster
  // than the threshold. With clocks 20000, 28000 and 35000 and a threshold of 30000 it reports
  // 35000. If none is faster, the clock of the requested index stays.
  if (designation == 1 && n > 1) {
    for (u32 k = 1; k < n; k++) {
      if (ps->levels[k].engine_clock > d->dce_slow_sclk_threshold) {
        level->coreClock = ps->levels[k].engine_clock;
        break;
      }
    }
  }
  // Only level 0 is paired with the low memory P-state; the others report the high one.
  level->memory_clock = i > 0 ? d->nbp_memory_clock[0] : d->nbp_memory_clock[1];
  // Starting at 6202 and not 6200 rounds the quarter millivolts to the nearest millivolt: index 1
  // is 1543.75 mV and gives 6177 >> 2 = 1544.
  level->vddc = (6202u - 25u * ps->levels[i].vddc_index) >> 2;
  level->nonLocalMemoryFreq = 0;
  level->nonLocalMemoryWidth = 0;
  return 0;
}

int smu8_get_current_shallow_sleep_clocks(pp_hwmgr*, const pp_hw_power_state* state, phm_clock_info* info) {
  const smu8_power_state* ps = cast_state(state);
  if (!ps || !info) return -EINVAL;
  const u32 n = level_count(ps);
  const smu8_power_level& lo = ps->levels[0];
  const smu8_power_level& hi = ps->levels[n ? n - 1 : 0];
  // The mask keeps the shift below 32, beyond which it would be undefined. Divider index 0 leaves
  // the clock unchanged.
  info->min_eng_clk = lo.engine_clock >> (lo.ss_divider_index & 31);
  info->max_eng_clk = hi.engine_clock >> (hi.ss_divider_index & 31);
  return 0;
}

int smu8_get_dal_power_level(pp_hwmgr* hwmgr, phm_simple_clock_info* info) {
  // Null when the table could not be allocated at init, as that failure is not reported there.
  const phm_clock_voltage_dependency_table* t = hwmgr ? hwmgr->vddc_dep_on_dal_pwrl : nullptr;
  if (!info || !t) return -EINVAL;
  info->engine_max_clock = hwmgr->max_clock_voltage_on_ac.sclk;
  info->memory_max_clock = hwmgr->max_clock_voltage_on_ac.mclk;
  for (u32 i = t->count; i > 1; i--) {
    if (t->entries[i - 1].v <= hwmgr->max_clock_voltage_on_ac.vddc) {
      info->level = t->entries[i - 1].clk;
      return 0;
    }
  }
  return -EINVAL;
}

int smu8_get_max_high_clocks(pp_hwmgr* hwmgr, phm_simple_clock_info* info) {
  // top_sclk requires a table with entries, so that is checked here.
  if (!hwmgr || !priv(hwmgr) || !info || !has_entries(sclk_table(hwmgr))) return -EINVAL;
  info->engine_max_clock = top_sclk(hwmgr);
  info->memory_max_clock = hwmgr->max_clock_voltage_on_ac.mclk;
  return 0;
}

int smu8_get_clock_by_type(pp_hwmgr* hwmgr, u32 type, zeduve_clock_list* clocks) {
  smu8_hwmgr* d = hwmgr ? priv(hwmgr) : nullptr;
  if (!d || !clocks) return -EINVAL;
  auto bounded = [](u32 n, u32 limit) { return n < limit ? n : limit; };
  // Read straight from the cache. It is 0 until smu8_get_max_sclk_level has succeeded once, and
  // the engine clock list is then empty.
  const u32 count = d->max_sclk_level;
  switch (type) {
    case 2: {
      const phm_clock_voltage_dependency_table* t = sclk_table(hwmgr);
      // The smallest of three bounds: with 8 levels known to the SMU and 5 table entries, 5 clocks
      // are listed, and never more than the caller's array holds. The results are in kHz.
      const u32 n = bounded(bounded(count, t ? t->count : 0), PP_MAX_CLOCK_LIST_LEVELS);
      for (u32 i = 0; i < n; i++) clocks->clock[i] = t->entries[i].clk * 10;
      clocks->count = n;
      return 0;
    }
    case 3:
      clocks->count = 2;
      // The low P-state is stored second, so the entries are swapped to list the clocks in
      // ascending order.
      clocks->clock[0] = d->nbp_memory_clock[1] * 10;
      clocks->clock[1] = d->nbp_memory_clock[0] * 10;
      return 0;
    case 1: {
      const u32 n = bounded(count, SMU8_NUM_DISPLAY_CLOCKS);
      for (u32 i = 0; i < n; i++) clocks->clock[i] = d->display_clock[i] * 10;
      clocks->count = n;
      return 0;
    }
    default:
      return -1;
  }
}

// The power interface's text buffer is one page.
inline constexpr size_t SMU8_PRINT_BUFFER = 4096;

int smu8_print_clock_levels(pp_hwmgr* hwmgr, u32 type, char* buf) {
  smu8_hwmgr* d = hwmgr ? priv(hwmgr) : nullptr;
  if (!d || !buf) return -EINVAL;
  size_t size = 0;
  if (type == 0) {
    const phm_clock_voltage_dependency_table* t = sclk_table(hwmgr);
    const u32 now = (smc_read(hwmgr, ixSMU8_CURRENT_PROFILE_INDEX) & SMU8_CURR_SCLK_INDEX_MASK) >>
                    SMU8_CURR_SCLK_INDEX_SHIFT;
    // scnprintf returns the characters really stored, without the terminator, so size stays below
    // the buffer size and the remaining length cannot wrap. A line for 60000 at current index 2
    // reads "2: 600Mhz *".
    for (u32 i = 0; t && i < t->count; i++)
      size += size_t(scnprintf(buf + size, SMU8_PRINT_BUFFER - size, "%d: %uMhz %s\n", int(i),
                               t->entries[i].clk / 100, i == now ? "*" : ""));
  } else if (type == 1) {
    const u32 now = (smc_read(hwmgr, ixSMU8_CURRENT_PROFILE_INDEX) & SMU8_CURR_MCLK_INDEX_MASK) >>
                    SMU8_CURR_MCLK_INDEX_SHIFT;
    // Lines run from the low to the high memory clock, the reverse of the stored order, and the
    // marker compares the register's index with the line number, not with the array position.
    for (u32 i = 0; i < 2; i++)
      size += size_t(scnprintf(buf + size, SMU8_PRINT_BUFFER - size, "%d: %uMhz %s\n", int(i),
                               d->nbp_memory_clock[1 - i] / 100, i == now ? "*" : ""));
  }
  return int(size);
}

// --- Sensors ----------------------------------------------------------------------

int smu8_read_sensor(pp_hwmgr* hwmgr, int sensor, void* value, int* size) {
  smu8_hwmgr* d = hwmgr ? priv(hwmgr) : nullptr;
  // On entry the size is the room in the caller's buffer; it is then set to the 4 bytes that every
  // sensor here writes.
  if (!d || !value || !size || *size < 4) return -EINVAL;
  *size = 4;
  u32* out = static_cast<u32*>(value);
  const u32 max = SMU8_MAX_HARDWARE_POWERLEVELS - 1;
  switch (sensor) {
    case ZEDUVE_PP_SENSOR_GFX_SCLK: {
      const u32 i = (smc_read(hwmgr, ixSMU8_CURRENT_PROFILE_INDEX) & SMU8_CURR_SCLK_INDEX_MASK) >>
                    SMU8_CURR_SCLK_INDEX_SHIFT;
      const phm_clock_voltage_dependency_table* t = sclk_table(hwmgr);
      // The index comes from a hardware register, so it is checked against both the level limit
      // and the table before use.
      if (i > max || !t || i >= t->count) return -EINVAL;
      *out = t->entries[i].clk;
      return 0;
    }
    case ZEDUVE_PP_SENSOR_VDDNB:
    case ZEDUVE_PP_SENSOR_VDDGFX: {
      const u32 reg = sensor == ZEDUVE_PP_SENSOR_VDDNB ? ixSMU8_NB_VOLTAGE : ixSMU8_GFX_VOLTAGE;
      // Index 40 gives 5200 >> 2 = 1300 mV. Fractions are cut off here, so the result can be 1 mV
      // below what smu8_get_performance_level reports for the same index.
      const u32 idx = smc_read(hwmgr, reg) >> SMU8_VOLTAGE_INDEX_SHIFT;
      *out = (6200u - 25u * idx) >> 2;
      return 0;
    }
    case SENSOR_UVD_VCLK:
    case SENSOR_UVD_DCLK: {
      // A gated block answers 0 and its register index is not consulted.
      if (d->uvd_power_gated) {
        *out = 0;
        return 0;
      }
      const u32 i = (smc_read(hwmgr, ixSMU8_CURRENT_PROFILE_INDEX_2) & SMU8_CURR_UVD_INDEX_MASK) >>
                    SMU8_CURR_UVD_INDEX_SHIFT;
      const phm_uvd_clock_voltage_dependency_table* t = hwmgr->uvd_clock_voltage_dependency_table;
      if (i > max || !t || i >= t->count) return -EINVAL;
      *out = sensor == SENSOR_UVD_VCLK ? t->entries[i].vclk : t->entries[i].dclk;
      return 0;
    }
    case SENSOR_VCE_ECCLK: {
      // The same rule as for UVD, using the flag that smu8_dpm_powergate_vce keeps.
      if (d->vce_power_gated) {
        *out = 0;
        return 0;
      }
      const u32 i = (smc_read(hwmgr, ixSMU8_CURRENT_PROFILE_INDEX_2) & SMU8_CURR_VCE_INDEX_MASK) >>
                    SMU8_CURR_VCE_INDEX_SHIFT;
      const phm_vce_clock_voltage_dependency_table* t = hwmgr->vce_clock_voltage_dependency_table;
      if (i > max || !t || i >= t->count) return -EINVAL;
      *out = t->entries[i].ecclk;
      return 0;
    }
    case ZEDUVE_PP_SENSOR_GPU_LOAD: {
      u32 load = 0;
      // Only a failed message is an error; a reply above 100 is cut to 100 per cent.
      if (smum_send_msg_to_smc(hwmgr, SMU8_MSG_GetAverageGraphicsActivity, &load)) return -EIO;
      *out = load > 100 ? 100 : load;
      return 0;
    }
    case ZEDUVE_PP_SENSOR_GPU_TEMP: {
      const u32 r = smc_read(hwmgr, ixSMU8_THM_TEMPERATURE);
      // The result is signed and in thousandths of a degree. With the range bit set the scale
      // starts at -49 degrees, so a field of 100 gives 100000 - 49000 = 51000, and a field of 40
      // gives -9000.
      int t = int(r >> SMU8_TEMP_SHIFT) * 1000;
      if (r & SMU8_TEMP_RANGE_SEL) t -= 49000;
      *static_cast<int*>(value) = t;
      return 0;
    }
    case ZEDUVE_PP_SENSOR_VCE_POWER:
      *out = d->vce_power_gated ? 0 : 1;
      return 0;
    case ZEDUVE_PP_SENSOR_UVD_POWER:
      *out = d->uvd_power_gated ? 0 : 1;
      return 0;
    default:
      return -EOPNOTSUPP;
  }
}

// --- CPU coordination, SMU buffer, thermal range -----------------------------------

int smu8_store_cc6_data(pp_hwmgr* hwmgr, u32 separation_time, bool cc6_disable, bool pstate_disable,
                        bool pstate_switch_disable) {
  smu8_hwmgr* d = hwmgr ? priv(hwmgr) : nullptr;
  if (!d) return -EINVAL;
  smu8_cc6_settings& c = d->cc6_settings;
  // Only stores the settings and marks a difference; the message goes out later from
  // smu8_set_cpu_power_state. Repeating the same values sets no mark and so causes no message.
  if (separation_time != c.cpu_pstate_separation_time || cc6_disable != c.cpu_cc6_disable ||
      pstate_disable != c.cpu_pstate_disable || pstate_switch_disable != c.nb_pstate_switch_disable) {
    c.cpu_pstate_separation_time = separation_time;
    c.cpu_cc6_disable = cc6_disable;
    c.cpu_pstate_disable = pstate_disable;
    c.nb_pstate_switch_disable = pstate_switch_disable;
    c.cc6_setting_changed = true;
  }
  return 0;
}

int smu8_set_cpu_power_state(pp_hwmgr* hwmgr) {
  smu8_hwmgr* d = hwmgr ? priv(hwmgr) : nullptr;
  if (!d) return -EINVAL;
  smu8_cc6_settings& c = d->cc6_settings;
  if (c.cc6_setting_changed) {
    // Bit 24 holds the P-state disable, bit 16 the CC6 disable and the low half the separation
    // time, cut to 16 bits. A time of 0x20 with only CC6 disabled gives 0x00010020. The
    // northbridge switch setting is not part of the word.
    const u32 data = u32(c.cpu_pstate_disable) << 24 | u32(c.cpu_cc6_disable) << 16 |
                     (c.cpu_pstate_separation_time & 0xFFFF);
    send(hwmgr, SMU8_MSG_SetCpuPowerStateData, data);
    // Cleared whatever the message returned, so a failed send is not repeated until the settings
    // change again.
    c.cc6_setting_changed = false;
  }
  return 0;
}

int smu8_notify_smu_buffer_address(pp_hwmgr* hwmgr, u32 virtual_addr_low, u32 virtual_addr_hi, u32 mc_addr_low,
                                   u32 mc_addr_hi, u32 size) {
  // The SMU takes each 64-bit address as two 32-bit messages. None of the results is checked, and
  // the function reports success in every case.
  send(hwmgr, SMU8_MSG_SetDramBufferGpuAddrHi, mc_addr_hi);
  send(hwmgr, SMU8_MSG_SetDramBufferGpuAddrLo, mc_addr_low);
  send(hwmgr, SMU8_MSG_SetDramBufferCpuAddrHi, virtual_addr_hi);
  send(hwmgr, SMU8_MSG_SetDramBufferCpuAddrLo, virtual_addr_low);
  send(hwmgr, SMU8_MSG_SetDramBufferSize, size);
  return 0;
}

int smu8_get_thermal_temperature_range(pp_hwmgr* hwmgr, phm_temperature_range* range) {
  smu8_hwmgr* d = hwmgr ? priv(hwmgr) : nullptr;
  // Temperatures are in thousandths of a degree, with -273150 as absolute zero. A board limit of
  // 100 becomes a t_max of 100000, replacing the default of 99000.
  if (!d || !range) return -EINVAL;
  *range = {-273150, 99000, 99000, -273150, 99000, 99000, -273150, 99000, 99000};
  // The throttling threshold plus the hysteresis would give a few degrees
  // only; the edge limit is the board's HTC temperature limit instead.
  range->t_max = int(d->htc_tmp_lmt) * 1000;
  return 0;
}

// Constant data that lives as long as the module, so the manager can keep a plain pointer to it.
// Operations not named here are null.
constexpr pp_hwmgr_funcs smu8_hwmgr_funcs = {
    .backend_init = smu8_hwmgr_backend_init,
    .backend_fini = smu8_hwmgr_backend_fini,
    .asic_setup = smu8_setup_asic_task,
    .get_power_state_size = smu8_get_power_state_size,
    .apply_state_adjust_rules = smu8_apply_state_adjust_rules,
    .force_dpm_level = smu8_dpm_force_dpm_level,
    .enable_dpm_tasks = smu8_enable_dpm_tasks,
    .disable_dpm_tasks = smu8_disable_dpm_tasks,
    .patch_boot_state = smu8_dpm_patch_boot_state,
    .get_pp_table_entry = smu8_dpm_get_pp_table_entry,
    .get_num_of_pp_table_entries = smu8_dpm_get_num_of_pp_table_entries,
    .powerdown_uvd = smu8_dpm_powerdown_uvd,
    .powergate_vce = smu8_dpm_powergate_vce,
    .powergate_uvd = smu8_dpm_powergate_uvd,
    .powergate_acp = smu8_dpm_powergate_acp,
    .get_mclk = smu8_dpm_get_mclk,
    .get_sclk = smu8_dpm_get_sclk,
    .set_power_state_tasks = smu8_set_power_state_tasks,
    .set_cpu_power_state = smu8_set_cpu_power_state,
    .store_cc6_data = smu8_store_cc6_data,
    .get_dal_power_level = smu8_get_dal_power_level,
    .get_performance_level = smu8_get_performance_level,
    .get_current_shallow_sleep_clocks = smu8_get_current_shallow_sleep_clocks,
    .get_clock_by_type = smu8_get_clock_by_type,
    .get_max_high_clocks = smu8_get_max_high_clocks,
    .power_off_asic = smu8_power_off_asic,
    .force_clock_level = smu8_force_clock_level,
    .print_clock_levels = smu8_print_clock_levels,
    .read_sensor = smu8_read_sensor,
    .notify_smu_buffer_address = smu8_notify_smu_buffer_address,
    .update_nbdpm_pstate = smu8_set_low_memory_pstate,
    .get_thermal_temperature_range = smu8_get_thermal_temperature_range,
};

// Must run before the core makes its first call through the manager, backend_init included. The
// second table supplies the parser for this family's power tables.
void smu8_init_function_pointers(pp_hwmgr* hwmgr) {
  hwmgr->hwmgr_funcs = &smu8_hwmgr_funcs;
  hwmgr->pptable_funcs = &pptable_v0_funcs;
}

}  // namespace orv::pk
