// The SMU10 SMU manager (Daded).
#include "drivers/gpu/drm/dov/pm/powerkit/smu10_smumgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"

namespace orv::pk {

#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

namespace {

constexpr smu_mailbox kMailbox = {regs::mmMP1_SMN_C2PMSG_66, regs::mmMP1_SMN_C2PMSG_82, regs::mmMP1_SMN_C2PMSG_90};

constexpr u32 kOrder[] = {SMU10_WMTABLE, SMU10_CLOCKTABLE};
constexpr u32 kSizes[] = {SMU10_WMTABLE_SIZE, SMU10_CLOCKTABLE_SIZE};
constexpr u32 kIds[] = {SMU10_TABLE_ID_WATERMARKS, SMU10_TABLE_ID_DPMCLOCKS};
constexpr u32 kNoToolsTable = ~0u;

constexpr smu9_transfer kToSmc = {SMU10_MSG_SetDriverDramAddrHigh, SMU10_MSG_SetDriverDramAddrLow,
                                  SMU10_MSG_TransferTableDram2Smu, false, nullptr};
constexpr smu9_transfer kFromSmc = {SMU10_MSG_SetDriverDramAddrHigh, SMU10_MSG_SetDriverDramAddrLow,
                                    SMU10_MSG_TransferTableSmu2Dram, false, nullptr};

// Daded's first variant turns GFXOFF off on firmware older than 0x1E4500.
constexpr u32 kGfxoffMinFirmware = 0x1E44;   // the version shifted right by 8
constexpr u32 kIfVersionLow = 6, kIfVersionHigh = 7;

smu10_smumgr* priv_of(pp_hwmgr* h) { return static_cast<smu10_smumgr*>(h->smu_backend); }

// The checks of a transfer, each warning with its own rate limit per
// direction (the two directions are two instances).
template <bool ToSmc>
int check_table(pp_hwmgr* hwmgr, u16 index) {
  smu10_smumgr* priv = priv_of(hwmgr);
  if (!priv || index >= SMU10_MAX_SMU_TABLE) {
    PK_WARN("Invalid SMU Table ID!");
    return -EINVAL;
  }
  const smu_table_entry& e = priv->smu_tables[index];
  if (!e.version) {
    PK_WARN("Invalid SMU Table version!");
    return -EINVAL;
  }
  if (!e.size) {
    PK_WARN("Invalid SMU Table Length!");
    return -EINVAL;
  }
  return 0;
}

int send(pp_hwmgr* hwmgr, u16 msg, const u32* parameter) {
  if (!smu_mailbox_exchange(hwmgr, kMailbox, false, msg, parameter)) printk("Failed to send Message %x.\n", msg);
  return 0;
}

}  // namespace

int smu10_send_msg_to_smc(pp_hwmgr* hwmgr, u16 msg) { return send(hwmgr, msg, nullptr); }

int smu10_send_msg_to_smc_with_parameter(pp_hwmgr* hwmgr, u16 msg, u32 parameter) {
  return send(hwmgr, msg, &parameter);
}

u32 smu10_read_arg_from_smc(pp_hwmgr* hwmgr) { return smu_mailbox_read_argument(hwmgr, kMailbox); }

int smu10_copy_table_from_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id) {
  if (const int r = check_table<false>(hwmgr, table_id)) return r;
  return smu9_copy_table(hwmgr, priv_of(hwmgr)->smu_tables, SMU10_MAX_SMU_TABLE - 1, table_id, table, false, kFromSmc);
}

int smu10_copy_table_to_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id) {
  if (const int r = check_table<true>(hwmgr, table_id)) return r;
  return smu9_copy_table(hwmgr, priv_of(hwmgr)->smu_tables, SMU10_MAX_SMU_TABLE - 1, table_id, table, true, kToSmc);
}

int smu10_smc_table_manager(pp_hwmgr* hwmgr, u8* table, u16 table_id, bool rw) {
  return rw ? smu10_copy_table_from_smc(hwmgr, table, table_id) : smu10_copy_table_to_smc(hwmgr, table, table_id);
}

int smu10_start_smu(pp_hwmgr* hwmgr) {
  zeduve_device* adev = hwmgr->adev;
  u32 version = 0;
  smum_send_msg_to_smc(hwmgr, SMU10_MSG_GetSmuVersion, &version);
  hwmgr->smu_version = version;
  adev->pm.fw_version = version >> 8;
  if ((adev->apu_flags & 0x3) == ZEDUVE_APU_IS_DADED && (version >> 8) <= kGfxoffMinFirmware)
    adev->pm.pp_feature &= ~ZEDUVE_PP_GFXOFF_MASK;
  u32 if_version = 0;
  if (smum_send_msg_to_smc(hwmgr, SMU10_MSG_GetDriverIfVersion, &if_version) ||
      (if_version != kIfVersionLow && if_version != kIfVersionHigh)) {
    pr_err("zeduve: [powerkit] Attempt to read SMC IF Version Number Failed!\n");
    return -EINVAL;
  }
  return 0;
}

int smu10_smu_init(pp_hwmgr* hwmgr) {
  auto* priv = static_cast<smu10_smumgr*>(kzalloc(sizeof(smu10_smumgr), GFP_KERNEL));
  if (!priv) return -ENOMEM;
  hwmgr->smu_backend = priv;
  if (smu9_create_tables(hwmgr, priv->smu_tables, kOrder, kSizes, kIds, SMU10_MAX_SMU_TABLE, kNoToolsTable)) {
    kfree(priv);
    hwmgr->smu_backend = nullptr;
    return -EINVAL;
  }
  return 0;
}

int smu10_smu_fini(pp_hwmgr* hwmgr) {
  smu10_smumgr* priv = priv_of(hwmgr);
  if (!priv) return 0;
  smu9_release_tables(priv->smu_tables, kOrder, SMU10_MAX_SMU_TABLE, kNoToolsTable);
  kfree(priv);
  hwmgr->smu_backend = nullptr;
  return 0;
}

constexpr pp_smumgr_funcs smu10_smu_funcs = {
    .name = "smu10_smu",
    .smu_init = smu10_smu_init,
    .smu_fini = smu10_smu_fini,
    .start_smu = smu10_start_smu,
    .get_argument = smu10_read_arg_from_smc,
    .send_msg_to_smc = smu10_send_msg_to_smc,
    .send_msg_to_smc_with_parameter = smu10_send_msg_to_smc_with_parameter,
    .smc_table_manager = smu10_smc_table_manager,
};

}  // namespace orv::pk
