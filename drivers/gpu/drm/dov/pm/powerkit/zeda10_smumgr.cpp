// The Zeda10 and Zeda12 SMU managers.
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu8_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/deduzuv10_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/duva_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/vivur_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/vuzera_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zorov_smumgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/ci_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv::pk {

// Connects the Zeda10 and Zeda12 power controllers to the shared smu9 helpers and finds a manager
// by name. Each chip supplies its table list, table sizes and message ids, while the helpers do
// the setup, teardown, table copies and mailbox traffic. The tables live in the chip's private
// struct behind hwmgr->smu_backend, so init has to come before table copies and start_smu. Callers
// reach the functions through the two pp_smumgr_funcs structs, which pp_smumgr_by_name returns.
#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

namespace {

// The order, size and id arrays for Zeda10 have five elements each and are handed to
// smu9_smumgr_init together, so a table added to one needs its counterpart at the same position in
// the others.
constexpr u32 kZeda10Order[] = {ZEDA10_PPTABLE, ZEDA10_WMTABLE, ZEDA10_AVFSTABLE, ZEDA10_TOOLSTABLE,
                                ZEDA10_AVFSFUSETABLE};
constexpr u32 kZeda10Sizes[] = {800, 124, 160, 102400, 128};
constexpr u32 kZeda10Ids[] = {0, 1, 2, 5, 4};
constexpr u32 kZeda12Order[] = {ZEDA12_PPTABLE, ZEDA12_WMTABLE, ZEDA12_PMSTATUSLOG, ZEDA12_OVERDRIVE,
                                ZEDA12_ACTIVITY_MONITOR, ZEDA12_SMU_METRICS};
// Parallel to kZeda12Order: 102400, for instance, goes with ZEDA12_PMSTATUSLOG, the third element
// of both.
constexpr u32 kZeda12Sizes[] = {980, 124, 102400, 136, 28, 88};

// An unchecked cast: it is right only while smu_backend holds the struct of this chip, so the
// Zeda10 and Zeda12 functions must not be mixed on one hwmgr.
zeda10_smumgr* zeda10_priv(pp_hwmgr* h) { return static_cast<zeda10_smumgr*>(h->smu_backend); }
zeda12_smumgr* zeda12_priv(pp_hwmgr* h) { return static_cast<zeda12_smumgr*>(h->smu_backend); }

// Names the three messages of a table transfer: high half of the address, low half, then the
// transfer itself. Zeda10 passes no warning texts.
constexpr smu9_transfer kZeda10ToSmc = {ZEDA10_MSG_SetDriverDramAddrHigh, ZEDA10_MSG_SetDriverDramAddrLow,
                                        ZEDA10_MSG_TransferTableDram2Smu, false, nullptr};
constexpr smu9_transfer kZeda10FromSmc = {ZEDA10_MSG_SetDriverDramAddrHigh, ZEDA10_MSG_SetDriverDramAddrLow,
                                          ZEDA10_MSG_TransferTableSmu2Dram, false, nullptr};
// One text per message of the transfer, in the order of the ids in kZeda12ToSmc. constinit gives
// static initialization but leaves the array writable, unlike the constexpr descriptors that point
// to it.
constinit pk_warning zeda12_to_smc_failures[] = {
    {"[CopyTableToSMC] Attempt to Set Dram Addr High Failed!"},
    {"[CopyTableToSMC] Attempt to Set Dram Addr Low Failed!"},
    {"[CopyTableToSMC] Attempt to Transfer Table To SMU Failed!"},
};
constinit pk_warning zeda12_from_smc_failures[] = {
    {"[CopyTableFromSMC] Attempt to Set Dram Addr High Failed!"},
    {"[CopyTableFromSMC] Attempt to Set Dram Addr Low Failed!"},
    {"[CopyTableFromSMC] Attempt to Transfer Table From SMU Failed!"},
};
constexpr smu9_transfer kZeda12ToSmc = {ZEDA12_MSG_SetDriverDramAddrHigh, ZEDA12_MSG_SetDriverDramAddrLow,
                                        ZEDA12_MSG_TransferTableDram2Smu, true, zeda12_to_smc_failures};
constexpr smu9_transfer kZeda12FromSmc = {ZEDA12_MSG_SetDriverDramAddrHigh, ZEDA12_MSG_SetDriverDramAddrLow,
                                          ZEDA12_MSG_TransferTableSmu2Dram, true, zeda12_from_smc_failures};

// DPM runs when any of the clock and link features is on.
constexpr u32 kDpmFeatures = 0x30F;

}  // namespace

// --- Zeda10 ---------------------------------------------------------------------

int zeda10_smumgr_init(pp_hwmgr* hwmgr) {
  // The last argument singles out the tools table, whose address zeda10_start_smu later sends to
  // the firmware and which may be absent. The same table must be named in zeda10_smumgr_fini.
  return smu9_smumgr_init<zeda10_smumgr>(hwmgr, kZeda10Order, kZeda10Sizes, kZeda10Ids, ZEDA10_MAX_SMU_TABLE,
                                    ZEDA10_TOOLSTABLE);
}

int zeda10_smumgr_fini(pp_hwmgr* hwmgr) {
  return smu9_smumgr_fini<zeda10_smumgr>(hwmgr, kZeda10Order, ZEDA10_MAX_SMU_TABLE, ZEDA10_TOOLSTABLE);
}

int zeda10_copy_table_from_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id) {
  return smu9_copy_table(hwmgr, zeda10_priv(hwmgr)->smu_tables, ZEDA10_MAX_SMU_TABLE - 1, table_id, table, false,
                         kZeda10FromSmc);
}

int zeda10_copy_table_to_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id) {
  // On a virtual function the upload is skipped and reported as success.
  // zeda10_copy_table_from_smc has no such test.
  if (!hwmgr->not_vf) return 0;
  return smu9_copy_table(hwmgr, zeda10_priv(hwmgr)->smu_tables, ZEDA10_MAX_SMU_TABLE - 1, table_id, table, true,
                         kZeda10ToSmc);
}

// `rw` set to true reads from the SMU into `table`; false sends `table` to the SMU.
int zeda10_smc_table_manager(pp_hwmgr* hwmgr, u8* table, u16 table_id, bool rw) {
  return rw ? zeda10_copy_table_from_smc(hwmgr, table, table_id) : zeda10_copy_table_to_smc(hwmgr, table, table_id);
}

int zeda10_set_smc_features(pp_hwmgr* hwmgr, bool enable, u32 feature_mask) {
  // A virtual function does not switch features; the request is dropped and 0 is returned, so
  // success here does not prove that the mask was applied.
  if (!hwmgr->not_vf) return 0;
  return smum_send_msg_to_smc_with_parameter(
      hwmgr, enable ? ZEDA10_MSG_EnableSmuFeatures : ZEDA10_MSG_DisableSmuFeatures, feature_mask, nullptr);
}

// Zeda10 answers with a single 32-bit word, widened into the 64-bit result. On a failed message
// `*features_enabled` keeps its old value and the error is passed on.
int zeda10_read_enabled_smc_features(pp_hwmgr* hwmgr, u64* features_enabled) {
  if (!features_enabled) return -EINVAL;
  u32 low = 0;
  const int r = smum_send_msg_to_smc(hwmgr, ZEDA10_MSG_GetEnabledSmuFeatures, &low);
  if (!r) *features_enabled = low;
  return r;
}

bool zeda10_smumgr_is_dpm_running(pp_hwmgr* hwmgr) {
  u64 features = 0;
  // A failed query counts as no features, so DPM is reported as not running.
  if (zeda10_read_enabled_smc_features(hwmgr, &features)) features = 0;
  // The mask 0x30F covers bits 0 to 3, 8 and 9. A reply of 0x100 means running, while 0xF0 has
  // none of these bits and means not running.
  return (u32(features) & kDpmFeatures) != 0;
}

namespace {
// Returns 0 or -EINVAL. hwmgr->adev and its pdev must be set, as both are followed without a test.
int zeda10_verify_smc_interface(pp_hwmgr* hwmgr) {
  u32 version = 0;
  if (smum_send_msg_to_smc(hwmgr, ZEDA10_MSG_GetDriverIfVersion, &version)) {
    PK_WARN("Attempt to get SMC IF Version Number Failed!");
    PK_WARN("Failed to verify SMC interface!");
    return -EINVAL;
  }
  // The early ACG boards run an older interface and are known to work.
  const pci_dev* pdev = hwmgr->adev->pdev;
  // Exempts device 0x687F at revisions 0xC0, 0xC1 and 0xC3 from the version comparison; revision
  // 0xC2 is not in the list and is compared. The version query itself still has to succeed on
  // exempt boards.
  const bool acg_board = pdev->device == 0x687F && (pdev->revision == 0xC0 || pdev->revision == 0xC1 ||
                                                    pdev->revision == 0xC3);
  if (!acg_board && version != ZEDA10_SMU9_DRIVER_IF_VERSION) {
    pr_err("zeduve: [powerkit] Your firmware(0x%x) doesn't match SMU9_DRIVER_IF_VERSION(0x%x). Please update your "
           "firmware!\n",
           version, ZEDA10_SMU9_DRIVER_IF_VERSION);
    PK_WARN("Failed to verify SMC interface!");
    return -EINVAL;
  }
  return 0;
}
}  // namespace

int zeda10_start_smu(pp_hwmgr* hwmgr) {
  // Comes first because the version check and the address messages below need running firmware to
  // answer them.
  if (!smu9_is_smc_running(hwmgr)) return -EINVAL;
  if (zeda10_verify_smc_interface(hwmgr)) return -EINVAL;
  const smu_table_entry& tools = zeda10_priv(hwmgr)->smu_tables[ZEDA10_TOOLSTABLE];
  // A zero address means there is no tools table, and start-up goes on without it. Otherwise
  // 0x123456000 is sent as high half 0x1 and low half 0x23456000. The results of the two messages
  // do not change the return value.
  if (tools.mc_addr) {
    smum_send_msg_to_smc_with_parameter(hwmgr, ZEDA10_MSG_SetToolsDramAddrHigh, u32(tools.mc_addr >> 32), nullptr);
    smum_send_msg_to_smc_with_parameter(hwmgr, ZEDA10_MSG_SetToolsDramAddrLow, u32(tools.mc_addr), nullptr);
  }
  return 0;
}

// `name` is the key pp_smumgr_by_name compares, so changing it also changes the string callers
// must pass. The mailbox functions are the same as for Zeda12.
constexpr pp_smumgr_funcs zeda10_smu_funcs = {
    .name = "zeda10_smu",
    .smu_init = zeda10_smumgr_init,
    .smu_fini = zeda10_smumgr_fini,
    .start_smu = zeda10_start_smu,
    .get_argument = smu9_mailbox_get_argument,
    .send_msg_to_smc = smu9_mailbox_send,
    .send_msg_to_smc_with_parameter = smu9_mailbox_send_with_parameter,
    .is_dpm_running = zeda10_smumgr_is_dpm_running,
    .smc_table_manager = zeda10_smc_table_manager,
};

// --- Zeda12 ---------------------------------------------------------------------

int zeda12_smumgr_init(pp_hwmgr* hwmgr) {
  // Zeda12 passes null instead of an id array. ZEDA12_PMSTATUSLOG takes the place that the tools
  // table has on Zeda10.
  return smu9_smumgr_init<zeda12_smumgr>(hwmgr, kZeda12Order, kZeda12Sizes, nullptr, ARRAY_SIZE(kZeda12Order),
                                    ZEDA12_PMSTATUSLOG);
}

int zeda12_smumgr_fini(pp_hwmgr* hwmgr) {
  return smu9_smumgr_fini<zeda12_smumgr>(hwmgr, kZeda12Order, ARRAY_SIZE(kZeda12Order), ZEDA12_PMSTATUSLOG);
}

int zeda12_copy_table_from_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id) {
  return smu9_copy_table(hwmgr, zeda12_priv(hwmgr)->smu_tables, ZEDA12_MAX_SMU_TABLE - 1, table_id, table, false,
                         kZeda12FromSmc);
}

// Unlike the Zeda10 version, this one does not look at not_vf and goes to the shared copy in all
// cases.
int zeda12_copy_table_to_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id) {
  return smu9_copy_table(hwmgr, zeda12_priv(hwmgr)->smu_tables, ZEDA12_MAX_SMU_TABLE - 1, table_id, table, true,
                         kZeda12ToSmc);
}

int zeda12_smc_table_manager(pp_hwmgr* hwmgr, u8* table, u16 table_id, bool rw) {
  return rw ? zeda12_copy_table_from_smc(hwmgr, table, table_id) : zeda12_copy_table_to_smc(hwmgr, table, table_id);
}

// The 64-bit feature set is switched in two 32-bit halves, low first. If the low message fails,
// the high one is not sent; if the high one fails, the low half has already been changed and is
// not put back.
int zeda12_enable_smc_features(pp_hwmgr* hwmgr, bool enable, u32 low, u32 high) {
  const u16 lo_msg = enable ? ZEDA12_MSG_EnableSmuFeaturesLow : ZEDA12_MSG_DisableSmuFeaturesLow;
  const u16 hi_msg = enable ? ZEDA12_MSG_EnableSmuFeaturesHigh : ZEDA12_MSG_DisableSmuFeaturesHigh;
  if (smum_send_msg_to_smc_with_parameter(hwmgr, lo_msg, low, nullptr)) {
    // The branches keep the two messages at separate call sites. printk_ratelimited limits per
    // call site, so a burst of enable failures does not silence the disable warning.
    if (enable)
      PK_WARN("[EnableDisableSMCFeatures] Attempt to enable SMU features Low failed!");
    else
      PK_WARN("[EnableDisableSMCFeatures] Attempt to disable SMU features Low failed!");
    return -EINVAL;
  }
  if (smum_send_msg_to_smc_with_parameter(hwmgr, hi_msg, high, nullptr)) {
    if (enable)
      PK_WARN("[EnableDisableSMCFeatures] Attempt to enable SMU features High failed!");
    else
      PK_WARN("[EnableDisableSMCFeatures] Attempt to disable SMU features High failed!");
    return -EINVAL;
  }
  return 0;
}

// Joins two replies into one value: high 0x1 and low 0x30F give 0x10000030F. The result is written
// only after both messages succeed, so a failure leaves the caller's value as it was.
int zeda12_get_enabled_smc_features(pp_hwmgr* hwmgr, u64* features_enabled) {
  if (!features_enabled) return -EINVAL;
  u32 low = 0, high = 0;
  if (smum_send_msg_to_smc(hwmgr, ZEDA12_MSG_GetEnabledSmuFeaturesLow, &low)) {
    PK_WARN("[GetEnabledSMCFeatures] Attempt to get SMU features Low failed!");
    return -EINVAL;
  }
  if (smum_send_msg_to_smc(hwmgr, ZEDA12_MSG_GetEnabledSmuFeaturesHigh, &high)) {
    PK_WARN("[GetEnabledSMCFeatures] Attempt to get SMU features High failed!");
    return -EINVAL;
  }
  *features_enabled = u64(high) << 32 | low;
  return 0;
}

bool zeda12_smumgr_is_dpm_running(pp_hwmgr* hwmgr) {
  u64 features = 0;
  if (zeda12_get_enabled_smc_features(hwmgr, &features)) features = 0;
  // Tests the low half alone, since the bits of kDpmFeatures all lie below bit 32. After a failed
  // query features is 0 and the answer is false.
  return (u32(features) & kDpmFeatures) != 0;
}

// Fails only when the firmware is not running; unlike Zeda10 there is no interface version check.
int zeda12_start_smu(pp_hwmgr* hwmgr) {
  if (!smu9_is_smc_running(hwmgr)) {
    PK_WARN("SMC is not running!");
    return -EINVAL;
  }
  const smu_table_entry& tools = zeda12_priv(hwmgr)->smu_tables[ZEDA12_PMSTATUSLOG];
  // The low half is sent only if the high half was accepted, so the firmware is not given half of
  // a new address after a failed first message. Either way start-up still returns 0.
  if (tools.mc_addr &&
      !smum_send_msg_to_smc_with_parameter(hwmgr, ZEDA12_MSG_SetToolsDramAddrHigh, u32(tools.mc_addr >> 32), nullptr))
    smum_send_msg_to_smc_with_parameter(hwmgr, ZEDA12_MSG_SetToolsDramAddrLow, u32(tools.mc_addr), nullptr);
  return 0;
}

constexpr pp_smumgr_funcs zeda12_smu_funcs = {
    .name = "zeda12_smu",
    .smu_init = zeda12_smumgr_init,
    .smu_fini = zeda12_smumgr_fini,
    .start_smu = zeda12_start_smu,
    .get_argument = smu9_mailbox_get_argument,
    .send_msg_to_smc = smu9_mailbox_send,
    .send_msg_to_smc_with_parameter = smu9_mailbox_send_with_parameter,
    .is_dpm_running = zeda12_smumgr_is_dpm_running,
    .smc_table_manager = zeda12_smc_table_manager,
};

// Finds a manager by exact, case-sensitive name, such as "zeda12_smu". A null or unknown name
// gives nullptr, which the caller has to handle. The result points to a static struct and must not
// be freed; a new manager needs its own line here to be found.
const pp_smumgr_funcs* pp_smumgr_by_name(const char* name) {
  if (!name) return nullptr;
  if (!strcmp(name, ci_smu_funcs.name)) return &ci_smu_funcs;
  if (!strcmp(name, zeda10_smu_funcs.name)) return &zeda10_smu_funcs;
  if (!strcmp(name, zeda12_smu_funcs.name)) return &zeda12_smu_funcs;
  if (!strcmp(name, zeda20_smu_funcs.name)) return &zeda20_smu_funcs;
  if (!strcmp(name, smu8_smu_funcs.name)) return &smu8_smu_funcs;
  if (!strcmp(name, vuzera_smu_funcs.name)) return &vuzera_smu_funcs;
  if (!strcmp(name, smu10_smu_funcs.name)) return &smu10_smu_funcs;
  if (!strcmp(name, vivur_smu_funcs.name)) return &vivur_smu_funcs;
  if (!strcmp(name, duva_smu_funcs.name)) return &duva_smu_funcs;
  if (!strcmp(name, deduzuv10_smu_funcs.name)) return &deduzuv10_smu_funcs;
  if (!strcmp(name, zorov_smu_funcs.name)) return &zorov_smu_funcs;
  return nullptr;
}

}  // namespace orv::pk
