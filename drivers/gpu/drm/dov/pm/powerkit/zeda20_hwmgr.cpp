// The Zeda20 back end: its record, initialisation, DPM start and stop, the
// SMC feature mask, MP1 states, UVD/VCE gating and the log buffer.
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_hwmgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/baco.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomfwctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_irq.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv::pk {

// Holds the power management back end of the chip: one heap record, reached through
// hwmgr->backend, caches feature flags, boot clocks, DPM tables and gating state, while the SMU is
// driven by messages. Backend initialisation decides which features are allowed; enabling DPM then
// sends that mask, uploads the SMC table, switches the features on and reads back what really
// runs. Later steps consult those flags to choose between asking the SMU and using boot clocks, so
// the order matters. The function table at the end publishes the hooks, and many of them are
// defined in other units.
#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

namespace {

constexpr u32 kPgUvd = 1u << 3, kPgVce = 1u << 4;
constexpr u32 kMp1Shutdown = 1, kMp1Unload = 2, kMp1Reset = 3;
constexpr u32 kLastVersionWithoutFeature33 = 0x2820ff;

// These wrappers return the message layer's result, with non-zero meaning failure. The send forms
// pass a null answer pointer, so use query where the SMU's reply is needed.
int send(pp_hwmgr* h, u16 msg) { return smum_send_msg_to_smc(h, msg, nullptr); }
int send(pp_hwmgr* h, u16 msg, u32 param) { return smum_send_msg_to_smc_with_parameter(h, msg, param, nullptr); }
int query(pp_hwmgr* h, u16 msg, u32* answer) { return smum_send_msg_to_smc(h, msg, answer); }
int query(pp_hwmgr* h, u16 msg, u32 param, u32* answer) {
  return smum_send_msg_to_smc_with_parameter(h, msg, param, answer);
}

bool enabled(const zeda20_hwmgr* d, u32 f) { return d->features[f].enabled; }

// The 64-bit feature bit is split into the two 32-bit halves the SMU interface takes. Feature 33
// gives low 0 and high 2; feature 3 gives low 8 and high 0. The cached flags are left for the
// caller to update.
int switch_feature(pp_hwmgr* h, u32 id, bool on) {
  const u64 bit = u64{1} << id;
  return zeda20_enable_smc_features(h, on, u32(bit), u32(bit >> 32));
}

// Feature-mask bits of the driver and the SMC feature each one keeps out
// when it is clear.
struct mask_rule {
  u32 mask_bit, feature;
};
// A clear mask bit disallows the paired feature: with bit 2 clear, feature 8 is kept out. Bit 2
// has a second effect in backend initialisation, where it also decides pcie_dpm_off.
constexpr mask_rule kMaskRules[] = {{2, 8}, {0, 1}, {12, 3}, {1, 2}, {13, 9}, {8, 6}, {3, 10}};

// Collects the allowed features into two words according to whether the id is above 31, so feature
// 33 ends up as bit 1 of the high word. The high half is sent first, and a failure there returns
// without sending the low half. Needs the ids, bits and allowed flags filled in by backend
// initialisation.
int zeda20_set_allowed_featuresmask(pp_hwmgr* h) {
  zeda20_hwmgr* d = zeda20_backend(h);
  u32 high = 0, low = 0;
  for (const auto& f : d->features) {
    if (!f.allowed) continue;
    if (f.feature_id > 31)
      high |= u32(f.feature_bit >> 32);
    else
      low |= u32(f.feature_bit);
  }
  int ret = send(h, ZEDA12_MSG_SetAllowedFeaturesMaskHigh, high);
  if (ret) {
    PK_WARN("[SetAllowedFeaturesMask] Attempt to set allowed features mask(high) failed!");
    return ret;
  }
  ret = send(h, ZEDA12_MSG_SetAllowedFeaturesMaskLow, low);
  if (ret) PK_WARN("[SetAllowedFeaturesMask] Attempt to set allowed features mask (low) failed!");
  return ret;
}

int zeda20_init_smc_table(pp_hwmgr* h) {
  zeda20_hwmgr* d = zeda20_backend(h);
  pp_atomfwctrl_bootup_values bv{};
  int ret = pp_atomfwctrl_read_bootup_values(h, &bv);
  if (ret) {
    PK_WARN("[InitSMCTable] Failed to get vbios bootup values!");
    return ret;
  }
  // The positional initialiser must follow the member order of zeda20_boot_values. Boot clocks are
  // kept as the BIOS gives them and divided by 100 at each use. The default DPM tables and the
  // sustainable clocks both fall back on these values, so this has to run before them.
  d->boot_values = {bv.ucCoolingID, bv.usVddc,  bv.usVddci, bv.usMvddc, bv.ulGfxClk, bv.ulUClk, bv.ulSocClk,
                    bv.ulDCEFClk,   bv.ulEClk, bv.ulDClk,  bv.ulVClk,  bv.ulFClk};
  // The clock is divided by 100 for the message, so 60000 is sent as 600. The result is ignored: a
  // refusal here does not stop the table upload.
  send(h, ZEDA12_MSG_SetMinDeepSleepDcefclk, bv.ulDCEFClk / 100);
  const auto* info = static_cast<const zeda20_pptable_info*>(h->pptable_info);
  // This value stands if there is no parsed table or no SMC image; otherwise the upload result
  // replaces it.
  ret = -EINVAL;
  if (info && info->smc_table_image) {
    memcpy(d->smc_table, info->smc_table_image, ZEDA20_SMC_TABLE_BYTES);
    ret = smum_smc_table_manager(h, d->smc_table, ZEDA20_PPTABLE, false);
  }
  if (ret) PK_WARN("[InitSMCTable] Failed to upload PPtable!");
  return ret;
}

int zeda20_enable_all_smu_features(pp_hwmgr* h) {
  zeda20_hwmgr* d = zeda20_backend(h);
  int ret = send(h, ZEDA12_MSG_EnableAllSmuFeatures);
  if (ret) {
    PK_WARN("[EnableAllSMUFeatures] Failed to enable all smu features!");
    return ret;
  }
  u64 mask = 0;
  // The request to enable everything says nothing about what was granted, so the mask is read back
  // and becomes the truth for the cached flags.
  ret = zeda20_get_enabled_smc_features(h, &mask);
  if (ret) {
    PK_WARN("[EnableAllSmuFeatures] Failed to get enabled smc features!");
    return ret;
  }
  // The supported flag records what came up at this point and is not changed by UVD or VCE gating,
  // which lets those features be switched off and on again later.
  for (auto& f : d->features) f.enabled = f.supported = (mask & f.feature_bit) != 0;
  return 0;
}

struct domain_setup {
  u32 table, feature, clock;
  const char* fail;
};
// The order matters beyond the loop: the GFXCLK and UCLK setup functions pick entries 1 and 2 by
// position. Several clocks share one feature: VCLK and DCLK follow UVD, and the pixel, display and
// PHY clocks follow DCEFCLK.
constexpr domain_setup kDomains[] = {
    {ZEDA12_DPM_SOCCLK, ZEDA12_FEATURE_DPM_SOCCLK, PPCLK_SOCCLK, "[SetupDefaultDpmTable] failed to get socclk dpm levels!"},
    {ZEDA12_DPM_GFXCLK, ZEDA12_FEATURE_DPM_GFXCLK, PPCLK_GFXCLK, "[SetupDefaultDpmTable] failed to get gfxclk dpm levels!"},
    {ZEDA12_DPM_UCLK, ZEDA12_FEATURE_DPM_UCLK, PPCLK_UCLK, "[SetupDefaultDpmTable] failed to get memclk dpm levels!"},
    {ZEDA12_DPM_ECLK, ZEDA12_FEATURE_DPM_VCE, PPCLK_ECLK, "[SetupDefaultDpmTable] failed to get eclk dpm levels!"},
    {ZEDA12_DPM_VCLK, ZEDA12_FEATURE_DPM_UVD, PPCLK_VCLK, "[SetupDefaultDpmTable] failed to get vclk dpm levels!"},
    {ZEDA12_DPM_DCLK, ZEDA12_FEATURE_DPM_UVD, PPCLK_DCLK, "[SetupDefaultDpmTable] failed to get dclk dpm levels!"},
    {ZEDA12_DPM_DCEFCLK, ZEDA12_FEATURE_DPM_DCEFCLK, PPCLK_DCEFCLK, "[SetupDefaultDpmTable] failed to get dcefclk dpm levels!"},
    {ZEDA12_DPM_PIXCLK, ZEDA12_FEATURE_DPM_DCEFCLK, PPCLK_PIXCLK, "[SetupDefaultDpmTable] failed to get pixclk dpm levels!"},
    {ZEDA12_DPM_DISPCLK, ZEDA12_FEATURE_DPM_DCEFCLK, PPCLK_DISPCLK, "[SetupDefaultDpmTable] failed to get dispclk dpm levels!"},
    {ZEDA12_DPM_PHYCLK, ZEDA12_FEATURE_DPM_DCEFCLK, PPCLK_PHYCLK, "[SetupDefaultDpmTable] failed to get phyclk dpm levels!"},
    {ZEDA20_DPM_FCLK, ZEDA20_FEATURE_DPM_FCLK, PPCLK_FCLK, "[SetupDefaultDpmTable] failed to get fclk dpm levels!"},
};

// Clocks with no boot value, namely the pixel, display and PHY clocks, fall to the default and
// give 0.
u32 boot_clock_of(const zeda20_boot_values& b, u32 table) {
  switch (table) {
    case ZEDA12_DPM_SOCCLK: return b.socclk;
    case ZEDA12_DPM_GFXCLK: return b.gfxclk;
    case ZEDA12_DPM_UCLK: return b.uclk;
    case ZEDA12_DPM_ECLK: return b.eclk;
    case ZEDA12_DPM_VCLK: return b.vclk;
    case ZEDA12_DPM_DCLK: return b.dclk;
    case ZEDA12_DPM_DCEFCLK: return b.dcefclk;
    case ZEDA20_DPM_FCLK: return b.fclk;
    default: return 0;
  }
}

// One domain's table from the SMU, or its single boot level without DPM.
int setup_domain(pp_hwmgr* h, const domain_setup& s) {
  // The table is cleared first, so a rebuild cannot keep levels from a longer earlier list. If a
  // level query fails, the function returns with the table partly filled and its limits still
  // zero.
  zeda20_hwmgr* d = zeda20_backend(h);
  zeda12_dpm_table* t = &d->dpm_tables[s.table];
  memset(t, 0, sizeof(*t));
  if (enabled(d, s.feature)) {
    const int ret = zeda20_setup_single_dpm_table(h, t, s.clock);
    if (ret) {
      PK_WARN(s.fail);
      return ret;
    }
  } else if (s.table != ZEDA12_DPM_PIXCLK && s.table != ZEDA12_DPM_DISPCLK && s.table != ZEDA12_DPM_PHYCLK) {
    // A domain without DPM gets one level at its boot clock, for example 97100 / 100 = 971. The
    // three display-side clocks have no boot value, so they are left with a count of zero.
    t->count = 1;
    t->levels[0].value = boot_clock_of(d->boot_values, s.table) / 100;
  }
  // The limits start wide open, from 0 to 0xffff, in both pairs.
  t->limits = {0, 0xffff, 0, 0xffff};
  return 0;
}

int zeda20_setup_default_dpm_tables(pp_hwmgr* h) {
  zeda20_hwmgr* d = zeda20_backend(h);
  memset(d->dpm_tables, 0, sizeof(d->dpm_tables));
  for (const auto& s : kDomains) {
    const int ret = setup_domain(h, s);
    if (ret) return ret;
  }
  // The defaults are snapshotted once all domains have succeeded; an earlier failure leaves the
  // previous default copy in place.
  memcpy(d->default_dpm_tables, d->dpm_tables, sizeof(d->dpm_tables));
  return 0;
}

// Asks for the DC limit first and takes an answer of zero as no limit given, falling back to the
// AC maximum. The clock id goes in the upper 16 bits of the parameter. On failure the caller's
// value is left unchanged.
int zeda20_get_max_sustainable_clock(pp_hwmgr* h, u32* clock, u32 id) {
  u32 v = 0;
  int ret = query(h, ZEDA12_MSG_GetDcModeMaxDpmFreq, id << 16, &v);
  if (ret) {
    PK_WARN("[GetMaxSustainableClock] Failed to get max DC clock from SMC!");
    return ret;
  }
  if (!v) {
    ret = query(h, ZEDA12_MSG_GetMaxDpmFreq, id << 16, &v);
    if (ret) {
      PK_WARN("[GetMaxSustainableClock] failed to get max AC clock from SMC!");
      return ret;
    }
  }
  *clock = v;
  return 0;
}

int zeda20_init_max_sustainable_clocks(pp_hwmgr* h) {
  zeda20_hwmgr* d = zeda20_backend(h);
  zeda20_max_sustainable_clocks& c = d->max_sustainable_clocks;
  c.uclk = d->boot_values.uclk / 100;
  c.soc_clock = d->boot_values.socclk / 100;
  c.dcef_clock = d->boot_values.dcefclk / 100;
  // All ones means no known limit; these three keep it when DCEFCLK DPM is off. The other clocks
  // start from their boot values for the same reason.
  c.display_clock = c.phy_clock = c.pixel_clock = 0xffffffff;
  struct step {
    u32 feature;
    u32* out;
    u32 clock;
    const char* fail;
  };
  const step steps[] = {
      {ZEDA12_FEATURE_DPM_UCLK, &c.uclk, PPCLK_UCLK, "[InitMaxSustainableClocks] failed to get max UCLK from SMC!"},
      {ZEDA12_FEATURE_DPM_SOCCLK, &c.soc_clock, PPCLK_SOCCLK, "[InitMaxSustainableClocks] failed to get max SOCCLK from SMC!"},
      {ZEDA12_FEATURE_DPM_DCEFCLK, &c.dcef_clock, PPCLK_DCEFCLK, "[InitMaxSustainableClocks] failed to get max DCEFCLK from SMC!"},
      {ZEDA12_FEATURE_DPM_DCEFCLK, &c.display_clock, PPCLK_DISPCLK, "[InitMaxSustainableClocks] failed to get max DISPCLK from SMC!"},
      {ZEDA12_FEATURE_DPM_DCEFCLK, &c.phy_clock, PPCLK_PHYCLK, "[InitMaxSustainableClocks] failed to get max PHYCLK from SMC!"},
      {ZEDA12_FEATURE_DPM_DCEFCLK, &c.pixel_clock, PPCLK_PIXCLK, "[InitMaxSustainableClocks] failed to get max PIXCLK from SMC!"},
  };
  for (const auto& s : steps) {
    if (!enabled(d, s.feature)) continue;
    const int ret = zeda20_get_max_sustainable_clock(h, s.out, s.clock);
    if (ret) {
      PK_WARN(s.fail);
      return ret;
    }
  }
  // The memory clock is held to the SOC clock: 1001 against 971 becomes 971. This has to follow
  // the loop, since both values may have been replaced there.
  if (c.uclk > c.soc_clock) c.uclk = c.soc_clock;
  return 0;
}

// Updates the enabled flags alone; supported keeps what was recorded when all features were
// enabled.
void refresh_enabled(zeda20_hwmgr* d, u64 mask) {
  for (auto& f : d->features) f.enabled = (mask & f.feature_bit) != 0;
}

}  // namespace

zeda20_hwmgr* zeda20_backend(pp_hwmgr* h) { return static_cast<zeda20_hwmgr*>(h->backend); }

// Index 0xff asks the SMU for the number of levels, and the real indices are then queried one at a
// time. With a count of 8, the parameters are clock << 16 combined with 0 to 7. The count is
// stored before the levels are read, so after an error it can exceed the number of filled levels.
// The limits are not touched here.
int zeda20_setup_single_dpm_table(pp_hwmgr* h, zeda12_dpm_table* table, u32 clock) {
  u32 count = 0;
  int ret = query(h, ZEDA12_MSG_GetDpmFreqByIndex, clock << 16 | 0xff, &count);
  if (ret) {
    PK_WARN("[GetNumOfDpmLevel] failed to get dpm levels!");
    PK_WARN("[SetupSingleDpmTable] failed to get clk levels!");
    return ret;
  }
  // The SMU's answer is not bounded by the table: keep the first 16 levels.
  if (count > ZEDA12_MAX_DPM_LEVELS) count = ZEDA12_MAX_DPM_LEVELS;
  table->count = count;
  for (u32 i = 0; i < count; i++) {
    u32 freq = 0;
    ret = query(h, ZEDA12_MSG_GetDpmFreqByIndex, clock << 16 | i, &freq);
    if (ret) {
      PK_WARN("[GetDpmFreqByIndex] failed to get dpm freq by index!");
      PK_WARN("[SetupSingleDpmTable] failed to get clk of specific level!");
      return ret;
    }
    table->levels[i].enabled = 1;
    table->levels[i].value = freq;
  }
  return 0;
}

// Rebuilds the live table alone and leaves the default copy as it is. The index ties this function
// and the next to the order of kDomains.
int zeda20_setup_gfxclk_dpm_table(pp_hwmgr* h) { return setup_domain(h, kDomains[1]); }
int zeda20_setup_memclk_dpm_table(pp_hwmgr* h) { return setup_domain(h, kDomains[2]); }

namespace {

// The link limits are capped as on Zeda12, in this chip's SMC table.
int zeda20_override_pcie_parameters(pp_hwmgr* h) {
  // The link generation and width entries are handed over by address from d->smc_table, so this
  // has to come after zeda20_init_smc_table has filled that table.
  zeda20_hwmgr* d = zeda20_backend(h);
  return zeda12_override_pcie(h, &d->smc_table[ZEDA20_SMC_LINK_GEN], &d->smc_table[ZEDA20_SMC_LINK_WIDTH],
                              d->pcie_dpm_off, &d->features[ZEDA12_FEATURE_DPM_LINK], zeda20_enable_smc_features);
}

// Clock levels with voltage are reported as on Zeda12.
constexpr auto zeda20_get_clock_by_type_with_voltage = zeda12_get_clock_by_type_with_voltage;

// Attaches the zeroed record to h->backend at once, because the helpers reach it from there. If
// the serial number cannot be read, the record stays attached and zeda20_hwmgr_backend_fini is
// what frees it.
int zeda20_hwmgr_backend_init(pp_hwmgr* h) {
  auto* d = static_cast<zeda20_hwmgr*>(kzalloc(sizeof(zeda20_hwmgr), GFP_KERNEL));
  if (!d) return -ENOMEM;
  h->backend = d;
  h->power_profile_mode = h->default_power_profile_mode = 0;
  const u32 first = h->workload_priority[0];
  // The test guards the shift: shifting a 32-bit value by 32 or more is undefined, so a larger
  // priority gives an empty mask.
  h->workload_mask = first < 32 ? 1u << first : 0;

  d->disallowed_features = ZEDA20_DEFAULT_DISALLOWED;
  query(h, ZEDA20_MSG_GetSmuVersion, &h->smu_version);
  // Reported versions up to and including this one keep feature 33 out. The bit lies above 31, so
  // it needs the 64-bit constant.
  if (h->smu_version <= kLastVersionWithoutFeature33) d->disallowed_features |= u64{1} << 33;
  for (const auto& r : kMaskRules)
    if (!(h->feature_mask & (1u << r.mask_bit))) d->disallowed_features |= u64{1} << r.feature;

  d->pcie_dpm_off = !(h->feature_mask & (1u << 2));

  constexpr u32 kCaps[] = {9, 17, 30, 66, 67, 101, 119, 122, 128, 153, 162, 179, 192};
  for (u32 cap : kCaps) phm_cap_set(h, cap);
  const u32 pg = h->adev ? h->adev->pg_flags : 0;
  if (pg & kPgUvd) phm_cap_set(h, phm_cap_uvd_power_gating);
  if (pg & kPgVce) phm_cap_set(h, phm_cap_vce_power_gating);
  phm_cap_unset(h, phm_cap_vddci_control);
  phm_cap_unset(h, phm_cap_power_containment);
  phm_cap_unset(h, phm_cap_sq_ramping);
  for (u32 cap = 111; cap <= 118; cap++) phm_cap_unset(h, cap);

  // This runs after all the sources of disallowed bits have been merged; a bit added to
  // disallowed_features later would not reach the allowed flags. The feature id is also its index
  // and bit number.
  for (u32 i = 0; i < ZEDA20_FEATURE_COUNT; i++) {
    d->features[i].feature_id = i;
    d->features[i].feature_bit = u64{1} << i;
    d->features[i].allowed = !((d->disallowed_features >> i) & 1);
  }

  u32 top = 0, bottom = 0;
  int ret = query(h, ZEDA12_MSG_ReadSerialNumTop32, &top);
  if (!ret) ret = query(h, ZEDA12_MSG_ReadSerialNumBottom32, &bottom);
  if (ret) {
    printk_ratelimited("\0013zeduve: [powerkit] %s failed\n", "zeda20_hwmgr_backend_init");
    return ret;
  }
  if (h->adev) h->adev->virt.uniq_id = u64{bottom} << 32 | top;

  h->vbios_interrupt_id = 0x20000400;
  h->engine_clock_step = 500;
  h->memory_clock_step = 500;
  h->hw_activity_perf_levels = 2;
  h->min_clocks_reduction_percent = 50;
  h->hw_perf_levels = 2;
  d->custom_profile_set = 0;
  return 0;
}

// Clearing the pointer makes zeda20_backend return null from here on, so no hook that uses the
// record may run afterwards.
int zeda20_hwmgr_backend_fini(pp_hwmgr* h) {
  kfree(h->backend);
  h->backend = nullptr;
  return 0;
}

// True in two cases: a GPU reset in progress whose method is BACO, or runtime power management on
// a chip that supports BACO. The optional callbacks are tested before each call, and a missing
// device or function table counts as no.
bool baco_in_use(pp_hwmgr* h) {
  zeduve_device* adev = h->adev;
  if (!adev || !adev->asic_funcs) return false;
  const zeduve_asic_funcs* f = adev->asic_funcs;
  if (adev->in_gpu_reset && f->reset_method && f->reset_method(adev) == ZEDUVE_RESET_METHOD_BACO) return true;
  return adev->in_runpm && f->supports_baco && f->supports_baco(adev);
}

// Outside a BACO reset or runtime suspend there is nothing to do but clear the alert threshold.
// The workaround's result becomes the result of the setup.
int zeda20_asic_setup(pp_hwmgr* h) {
  zeda20_backend(h)->sclk_alert_threshold = 0;
  if (!baco_in_use(h)) return 0;
  const int ret = zeda20_baco_flush_workaround(h);
  if (ret) printk_ratelimited("\0013zeduve: [powerkit] Failed to apply zeda20 baco workaround!\n");
  return ret;
}

// Brings up DPM in a fixed order and stops at the first checked failure without undoing earlier
// steps. The allowed mask and the SMC table go to the SMU before features are enabled; the flags
// read back after that decide how the DPM tables and sustainable clocks are built.
int zeda20_enable_dpm_tasks(pp_hwmgr* h) {
  zeda20_hwmgr* d = zeda20_backend(h);
  send(h, ZEDA12_MSG_NumOfDisplays, 0);
  int ret = zeda20_set_allowed_featuresmask(h);
  if (ret) {
    PK_WARN("[EnableDPMTasks] Failed to set allowed featuresmask!\n");
    return ret;
  }
  if ((ret = zeda20_init_smc_table(h))) {
    PK_WARN("[EnableDPMTasks] Failed to initialize SMC table!");
    return ret;
  }
  if ((ret = send(h, ZEDA20_MSG_RunBtc))) {
    PK_WARN("[EnableDPMTasks] Failed to run btc!");
    return ret;
  }
  if ((ret = send(h, ZEDA20_MSG_RunAfllBtc))) {
    PK_WARN("[EnableDPMTasks] Failed to run btc afll!");
    return ret;
  }
  if ((ret = zeda20_enable_all_smu_features(h))) {
    PK_WARN("[EnableDPMTasks] Failed to enable all smu features!");
    return ret;
  }
  ret = zeda20_override_pcie_parameters(h);
  if (ret) {
    PK_WARN("[EnableDPMTasks] Failed to override pcie parameters!");
    return ret;
  }
  // This test depends on the flags refreshed by zeda20_enable_all_smu_features; without UCLK DPM
  // the message is not sent and ret keeps its zero.
  if (enabled(d, ZEDA12_FEATURE_DPM_UCLK) && (ret = send(h, ZEDA12_MSG_SetUclkFastSwitch, 1))) {
    PK_WARN("[EnableDPMTasks] Failed to notify smc display change!");
    return ret;
  }
  if ((ret = send(h, ZEDA20_MSG_SetFclkGfxClkRatio, d->fclk_gfxclk_ratio))) {
    PK_WARN("[EnableDPMTasks] Failed to send clock ratio!");
    return ret;
  }
  // With both flags at 1, a first request to ungate is carried out, while a first request to gate
  // returns early as already done.
  d->uvd_gated = d->vce_gated = 1;
  if ((ret = zeda20_setup_default_dpm_tables(h))) {
    PK_WARN("[EnableDPMTasks] Failed to setup default DPM tables!");
    return ret;
  }
  if ((ret = zeda20_init_max_sustainable_clocks(h))) {
    PK_WARN("[EnableDPMTasks] Failed to get maximum sustainable clocks!");
    return ret;
  }
  if ((ret = zeda20_power_control_set_level(h))) {
    PK_WARN("[EnableDPMTasks] Failed to power control set level!");
    return ret;
  }
  if ((ret = zeda20_od8_initialize_default_settings(h))) {
    PK_WARN("[EnableDPMTasks] Failed to initialize odn settings!");
    return ret;
  }
  const zeda12_dpm_table& gfx = d->dpm_tables[ZEDA12_DPM_GFXCLK];
  const zeda12_dpm_table& mem = d->dpm_tables[ZEDA12_DPM_UCLK];
  u32 sclk = gfx.levels[0].value, mclk = mem.levels[0].value;
  // Levels 3 and 2 are used when both tables are long enough, which takes at least four GFXCLK and
  // three UCLK levels. If either is shorter, both clocks fall back to level 0 so that they stay a
  // matching pair.
  if (gfx.count > 3 && mem.count > 2) {
    sclk = gfx.levels[3].value;
    mclk = mem.levels[2].value;
  }
  // Table levels are multiplied by 100, the reverse of the division used for boot clocks: a level
  // of 800 is stored as 80000.
  h->pstate_sclk = sclk * 100;
  h->pstate_mclk = mclk * 100;
  ret = query(h, ZEDA20_MSG_GetPptLimit, 0, &h->default_power_limit);
  if (ret) {
    PK_WARN("[GetPptLimit] get default PPT limit failed!");
    return ret;
  }
  // The current limit starts at the default just read from the SMU.
  h->power_limit = h->default_power_limit;
  return 0;
}

int zeda20_disable_dpm_tasks(pp_hwmgr* h) {
  zeda20_hwmgr* d = zeda20_backend(h);
  const int ret = send(h, ZEDA12_MSG_DisableAllSmuFeatures);
  if (ret) {
    PK_WARN("[DisableAllSMUFeatures] Failed to disable all smu features!");
    PK_WARN("[DisableDpmTasks] Failed to disable all smu features!");
    return ret;
  }
  // The cached flags are cleared once the SMU has accepted the message, so after a failure they
  // still describe the running features.
  for (auto& f : d->features) f.enabled = 0;
  return 0;
}

int zeda20_power_off_asic(pp_hwmgr* h) {
  const int ret = zeda20_disable_dpm_tasks(h);
  if (ret) PK_WARN("[PowerOffAsic] Failed to disable DPM!");
  // The loaded mark is dropped even if disabling DPM failed, so the watermark table no longer
  // counts as loaded.
  zeda20_backend(h)->water_mark_flags &= ~ZEDA12_WM_LOADED;
  return ret;
}

// Gating is the inverse of the feature state: gate true switches UVD DPM off. A request for the
// state already recorded returns early, and an unsupported feature has its gate state recorded
// without a message.
void zeda20_powergate_uvd(pp_hwmgr* h, bool gate) {
  zeda20_hwmgr* d = zeda20_backend(h);
  if (d->uvd_gated == u8(gate)) return;
  d->uvd_gated = gate;
  zeda12_feature_record& f = d->features[ZEDA12_FEATURE_DPM_UVD];
  if (!f.supported) return;
  if (switch_feature(h, ZEDA12_FEATURE_DPM_UVD, !gate))
    PK_WARN("[EnableDisableUVDDPM] Attempt to Enable/Disable DPM UVD Failed!");
  else
    f.enabled = !gate;
}

// The enabled flag follows the request only when the SMU accepts it, and a feature that did not
// come up at DPM enable is left alone.
void vce_dpm(pp_hwmgr* h, bool on) {
  zeda12_feature_record& f = zeda20_backend(h)->features[ZEDA12_FEATURE_DPM_VCE];
  if (!f.supported) return;
  if (switch_feature(h, ZEDA12_FEATURE_DPM_VCE, on))
    PK_WARN("Attempt to Enable/Disable DPM VCE Failed!");
  else
    f.enabled = on;
}

void zeda20_powergate_vce(pp_hwmgr* h, bool gate) {
  zeda20_hwmgr* d = zeda20_backend(h);
  if (d->vce_gated == u8(gate)) return;
  d->vce_gated = gate;
  // The two orders mirror each other: DPM is stopped before the block loses power, and power is
  // restored before DPM starts. Swapping either pair would have DPM running on a block that is
  // powered down.
  if (gate) {
    vce_dpm(h, false);
    if (h->adev) zeduve_device_ip_set_powergating_state(h->adev, DOV_IP_BLOCK_TYPE_VCE, DOV_PG_STATE_GATE);
  } else {
    if (h->adev) zeduve_device_ip_set_powergating_state(h->adev, DOV_IP_BLOCK_TYPE_VCE, DOV_PG_STATE_UNGATE);
    vce_dpm(h, true);
  }
}

// Passes the buffer's virtual address, its memory controller address and its size, each 64-bit
// address as a high half followed by a low half. The individual results are not collected, so the
// return value is 0 in all cases.
int zeda20_set_log_buffer(pp_hwmgr* h, u32 virtual_low, u32 virtual_high, u32 mc_low, u32 mc_high, u32 size) {
  send(h, ZEDA12_MSG_SetSystemVirtualDramAddrHigh, virtual_high);
  send(h, ZEDA12_MSG_SetSystemVirtualDramAddrLow, virtual_low);
  send(h, ZEDA12_MSG_DramLogSetDramAddrHigh, mc_high);
  send(h, ZEDA12_MSG_DramLogSetDramAddrLow, mc_low);
  send(h, ZEDA12_MSG_DramLogSetDramSize, size);
  return 0;
}

int zeda20_enable_mgpu_fan_boost(pp_hwmgr* h) {
  const int ret = send(h, ZEDA20_MSG_SetMGpuFanBoostLimitRpm);
  if (ret) PK_WARN("[EnableMgpuFan] Failed to enable mgpu fan boost!");
  return ret;
}

int zeda20_get_ppfeature_status(pp_hwmgr* h, char* buf) {
  u64 mask = 0;
  const int ret = zeda20_get_enabled_smc_features(h, &mask);
  if (ret) {
    PK_WARN("[EnableAllSmuFeatures] Failed to get enabled smc features!");
    return ret;
  }
  return buf ? int(reinterpret_cast<uintptr_t>(buf) & (PAGE_SIZE - 1)) : 0;
}

int zeda20_set_ppfeature_status(pp_hwmgr* h, u64 mask) {
  // Bits beyond the known features are refused before the SMU is asked anything. The shift
  // requires the feature count to stay below 64.
  if (mask >> ZEDA20_FEATURE_COUNT) return -EINVAL;
  u64 now = 0;
  int ret = zeda20_get_enabled_smc_features(h, &now);
  if (ret) return ret;
  // Just the differences are sent. With now = 0110 and mask = 0011 in binary, off is 0100 and on
  // is 0001; bit 1 is in both and is not touched.
  const u64 off = now & ~mask, on = mask & ~now;
  if (off && (ret = zeda20_enable_smc_features(h, false, u32(off), u32(off >> 32)))) return ret;
  if (on && (ret = zeda20_enable_smc_features(h, true, u32(on), u32(on >> 32)))) return ret;
  // The mask is read back so the cached flags show what the SMU really runs. An error in either
  // switch above returns before this refresh.
  if ((ret = zeda20_get_enabled_smc_features(h, &now))) return ret;
  refresh_enabled(zeda20_backend(h), now);
  return 0;
}

int zeda20_set_mp1_state(pp_hwmgr* h, u32 state) {
  u16 msg;
  switch (state) {
    case kMp1Shutdown: msg = ZEDA20_MSG_PrepareMp1ForShutdown; break;
    case kMp1Unload: msg = ZEDA12_MSG_PrepareMp1ForUnload; break;
    case kMp1Reset: msg = ZEDA20_MSG_PrepareMp1ForReset; break;
    // Other states need no preparation message and count as success.
    default: return 0;
  }
  const int ret = send(h, msg);
  if (ret) PK_WARN("[PrepareMp1] Failed!");
  return ret;
}

int zeda20_get_dal_power_level(pp_hwmgr*, phm_simple_clock_info*) { return 0; }
int zeda20_get_performance_level(pp_hwmgr*, const pp_hw_power_state*, u32, u32, phm_performance_level*) {
  return 0;
}

}  // namespace

// C++ requires designated initialisers in declaration order, so a new hook must be placed where
// pp_hwmgr_funcs declares it.
constexpr pp_hwmgr_funcs zeda20_hwmgr_funcs = {
    .backend_init = zeda20_hwmgr_backend_init,
    .backend_fini = zeda20_hwmgr_backend_fini,
    .asic_setup = zeda20_asic_setup,
    .apply_clocks_adjust_rules = zeda20_apply_clocks_adjust_rules,
    .force_dpm_level = zeda20_force_dpm_level,
    .enable_dpm_tasks = zeda20_enable_dpm_tasks,
    .disable_dpm_tasks = zeda20_disable_dpm_tasks,
    .powergate_vce = zeda20_powergate_vce,
    .powergate_uvd = zeda20_powergate_uvd,
    .get_mclk = zeda20_dpm_get_mclk,
    .get_sclk = zeda20_dpm_get_sclk,
    .notify_smc_display_config_after_ps_adjustment = zeda20_notify_smc_display_config_after_ps_adjustment,
    .pre_display_config_changed = zeda20_pre_display_config_changed,
    .display_config_changed = zeda20_display_configuration_changed_task,
    .stop_thermal_controller = zeda20_stop_thermal_controller,
    .get_fan_speed_info = zeda20_get_fan_speed_info,
    .set_fan_control_mode = zeda20_set_fan_control_mode,
    .get_fan_control_mode = zeda20_get_fan_control_mode,
    .set_fan_speed_pwm = zeda20_fan_ctrl_set_fan_speed_pwm,
    .get_fan_speed_pwm = zeda20_fan_ctrl_get_fan_speed_pwm,
    .set_fan_speed_rpm = zeda20_fan_ctrl_set_fan_speed_rpm,
    .get_fan_speed_rpm = zeda20_get_current_rpm,
    .register_irq_handlers = smu9_register_irq_handlers,
    .check_smc_update_required_for_display_configuration = zeda20_check_smc_update_required_for_display_configuration,
    .get_dal_power_level = zeda20_get_dal_power_level,
    .get_performance_level = zeda20_get_performance_level,
    .get_clock_by_type_with_latency = zeda20_get_clock_by_type_with_latency,
    .get_clock_by_type_with_voltage = zeda20_get_clock_by_type_with_voltage,
    .set_watermarks_for_clocks_ranges = zeda20_set_watermarks_for_clocks_ranges,
    .display_clock_voltage_request = zeda20_display_clock_voltage_request,
    .power_off_asic = zeda20_power_off_asic,
    .force_clock_level = zeda20_force_clock_level,
    .print_clock_levels = zeda20_print_clock_levels,
    .get_sclk_od = zeda20_get_sclk_od,
    .set_sclk_od = zeda20_set_sclk_od,
    .get_mclk_od = zeda20_get_mclk_od,
    .set_mclk_od = zeda20_set_mclk_od,
    .read_sensor = zeda20_read_sensor,
    .disable_smc_firmware_ctf = zeda20_disable_thermal_alert,
    .start_thermal_controller = zeda20_start_thermal_controller,
    .notify_smu_buffer_address = zeda20_set_log_buffer,
    .get_thermal_temperature_range = zeda20_get_thermal_temperature_range,
    .get_power_profile_mode = zeda20_get_power_profile_mode,
    .set_power_profile_mode = zeda20_set_power_profile_mode,
    .odn_edit_dpm_table = zeda20_odn_edit_dpm_table,
    .set_power_limit = zeda20_set_power_limit,
    .enable_mgpu_fan_boost = zeda20_enable_mgpu_fan_boost,
    .get_asic_baco_capability = zeda20_baco_get_capability,
    .get_asic_baco_state = zeda20_baco_get_state,
    .set_asic_baco_state = zeda20_baco_set_state,
    .get_ppfeature_status = zeda20_get_ppfeature_status,
    .set_ppfeature_status = zeda20_set_ppfeature_status,
    .set_mp1_state = zeda20_set_mp1_state,
    .smu_i2c_bus_access = zeda20_smu_i2c_bus_access,
    .set_df_cstate = zeda20_set_df_cstate,
    .set_xgmi_pstate = zeda20_set_xgmi_pstate,
    .get_gpu_metrics = zeda20_get_gpu_metrics,
};

// Just installs the two function tables; the back-end record is allocated later, when the
// backend_init hook runs.
void zeda20_hwmgr_init(pp_hwmgr* hwmgr) {
  hwmgr->hwmgr_funcs = &zeda20_hwmgr_funcs;
  hwmgr->pptable_funcs = &zeda20_pptable_funcs;
}

}  // namespace orv::pk
