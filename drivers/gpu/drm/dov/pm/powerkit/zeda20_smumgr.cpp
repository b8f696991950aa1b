// The Zeda20 SMU manager.  It speaks the Zeda12 firmware's message numbers.
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_smumgr.h"

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0_i2c.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_mp1.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"

namespace orv::pk {

// Carries messages and table buffers between the driver and the SMU firmware. Init creates one
// buffer per table id and keeps them in hwmgr->smu_backend, which the copy, activity-monitor and
// address routines use without testing it, so init must have succeeded first. A table moves in
// three messages: the high half of its buffer's bus address, the low half, then the transfer. Most
// sequences run through send_steps, which stops at the first failure. The function table at the
// end exposes the mailbox, start-up and table routines.
#define PK_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

namespace {

constexpr smu_mailbox kMailbox = {regs::mmMP1_SMN_C2PMSG_66, regs::mmMP1_SMN_C2PMSG_82, regs::mmMP1_SMN_C2PMSG_90};

// Runs parallel to kSizes: position, not id, pairs them. Position 3 is ZEDA20_OVERDRIVE, id 9,
// with 32 bytes. A new table needs an entry in both lists at the same place, and the same list
// must be given to create and release.
constexpr u32 kOrder[] = {ZEDA20_PPTABLE, ZEDA20_WMTABLE, ZEDA20_PMSTATUSLOG, ZEDA20_OVERDRIVE, ZEDA20_SMU_METRICS,
                          ZEDA20_ACTIVITY_MONITOR_COEFF};
constexpr u32 kSizes[] = {1256, 124, 102400, 32, 96, 128};

zeda20_smumgr* priv_of(pp_hwmgr* h) { return static_cast<zeda20_smumgr*>(h->smu_backend); }

// Listed in the order of the messages in kToSmc: high address, low address, transfer. The entries
// are not const because each carries its own limit state.
constinit pk_warning to_smc_failures[] = {
    {"[CopyTableToSMC] Attempt to Set Dram Addr High Failed!"},
    {"[CopyTableToSMC] Attempt to Set Dram Addr Low Failed!"},
    {"[CopyTableToSMC] Attempt to Transfer Table To SMU Failed!"},
};
constinit pk_warning from_smc_failures[] = {
    {"[CopyTableFromSMC] Attempt to Set Dram Addr High Failed!"},
    {"[CopyTableFromSMC] Attempt to Set Dram Addr Low Failed!"},
    {"[CopyTableFromSMC] Attempt to Transfer Table From SMU Failed!"},
};
constexpr smu9_transfer kToSmc = {ZEDA12_MSG_SetDriverDramAddrHigh, ZEDA12_MSG_SetDriverDramAddrLow,
                                  ZEDA12_MSG_TransferTableDram2Smu, true, to_smc_failures, true};
constexpr smu9_transfer kFromSmc = {ZEDA12_MSG_SetDriverDramAddrHigh, ZEDA12_MSG_SetDriverDramAddrLow,
                                    ZEDA12_MSG_TransferTableSmu2Dram, true, from_smc_failures, true};

// The warnings of the message sequences below, each with its own limit.
constinit pk_warning set_activity_high{"[SetActivityMonitor] Attempt to Set Dram Addr High Failed!"};
constinit pk_warning set_activity_low{"[SetActivityMonitor] Attempt to Set Dram Addr Low Failed!"};
constinit pk_warning set_activity_transfer{"[SetActivityMonitor] Attempt to Transfer Table To SMU Failed!"};
constinit pk_warning get_activity_high{"[GetActivityMonitor] Attempt to Set Dram Addr High Failed!"};
constinit pk_warning get_activity_low{"[GetActivityMonitor] Attempt to Set Dram Addr Low Failed!"};
constinit pk_warning get_activity_transfer{"[GetActivityMonitor] Attempt to Transfer Table From SMU Failed!"};
constinit pk_warning enable_low{"[EnableDisableSMCFeatures] Attempt to enable SMU features Low failed!"};
constinit pk_warning enable_high{"[EnableDisableSMCFeatures] Attempt to enable SMU features High failed!"};
constinit pk_warning disable_low{"[EnableDisableSMCFeatures] Attempt to disable SMU features Low failed!"};
constinit pk_warning disable_high{"[EnableDisableSMCFeatures] Attempt to disable SMU features High failed!"};
constinit pk_warning pptable_addr_high{"[SetPPtabeDriverAddress] Attempt to Set Dram Addr High Failed!"};
constinit pk_warning pptable_addr_low{"[SetPPtabeDriverAddress] Attempt to Set Dram Addr Low Failed!"};
constinit pk_warning tools_addr{"[Zeda20StartSmu] Failed to set tools address!"};

// Sends the messages in order; the first that fails warns its text and
// ends the run with its code.
struct step {
  u16 msg;
  u32 param;
  pk_warning* failure;
};
// Messages already accepted are not undone when a later one fails. The order of the array
// therefore matters: an address has to be complete before the transfer that uses it.
int send_steps(pp_hwmgr* hwmgr, const step* steps, u32 n) {
  for (u32 i = 0; i < n; i++) {
    const int r = smum_send_msg_to_smc_with_parameter(hwmgr, steps[i].msg, steps[i].param, nullptr);
    if (r) {
      pk_warn(steps[i].failure);
      return r;
    }
  }
  return 0;
}

// Bits 0 to 3, 8 and 9, all in the low word of the feature mask.
constexpr u32 kDpmFeatures = 0x30F;

}  // namespace

// The firmware answers 1 for success; every other response becomes -EIO. The null last argument
// means the message carries no parameter.
int zeda20_mailbox_send(pp_hwmgr* hwmgr, u16 msg) {
  const u32 r = smu_mailbox_exchange(hwmgr, kMailbox, false, msg, nullptr);
  if (r != 1) {
    pr_err("zeduve: [powerkit] Failed to send message 0x%x, response 0x%x\n", msg, r);
    return -EIO;
  }
  return 0;
}

int zeda20_mailbox_send_with_parameter(pp_hwmgr* hwmgr, u16 msg, u32 parameter) {
  const u32 r = smu_mailbox_exchange(hwmgr, kMailbox, false, msg, &parameter);
  if (r != 1) {
    pr_err("zeduve: [powerkit] Failed to send message 0x%x, response 0x%x\n", msg, r);
    return -EIO;
  }
  return 0;
}

u32 zeda20_mailbox_get_argument(pp_hwmgr* hwmgr) { return smu_mailbox_read_argument(hwmgr, kMailbox); }

// Undoes its steps in reverse when one fails: tables made before the I2C controller failed are
// released while `priv` still exists, since the entries live inside it. Clearing smu_backend
// afterwards lets zeda20_smumgr_fini see that nothing is left. Failures after the allocation are
// all reported as -EINVAL.
int zeda20_smumgr_init(pp_hwmgr* hwmgr) {
  if (!smu_firmware_present(hwmgr)) return -EINVAL;
  auto* priv = static_cast<zeda20_smumgr*>(kzalloc(sizeof(zeda20_smumgr), GFP_KERNEL));
  if (!priv) return -ENOMEM;
  hwmgr->smu_backend = priv;
  if (smu9_create_tables(hwmgr, priv->smu_tables, kOrder, kSizes, nullptr, ARRAY_SIZE(kOrder), ZEDA20_PMSTATUSLOG))
    goto fail;
  if (smu_v11_0_i2c_control_init(&hwmgr->adev->pm.smu_i2c)) {
    smu9_release_tables(priv->smu_tables, kOrder, ARRAY_SIZE(kOrder), ZEDA20_PMSTATUSLOG);
    goto fail;
  }
  return 0;
fail:
  kfree(priv);
  hwmgr->smu_backend = nullptr;
  return -EINVAL;
}

int zeda20_smumgr_fini(pp_hwmgr* hwmgr) {
  // Deleting an adapter that was never added (or is already gone) does
  // nothing, so the controller goes first whether or not init got that far.
  smu_v11_0_i2c_control_fini(&hwmgr->adev->pm.smu_i2c);
  zeda20_smumgr* priv = priv_of(hwmgr);
  if (!priv) return 0;
  // The buffers go before the record that holds their entries. A second call stops at the null
  // test above.
  smu9_release_tables(priv->smu_tables, kOrder, ARRAY_SIZE(kOrder), ZEDA20_PMSTATUSLOG);
  kfree(priv);
  hwmgr->smu_backend = nullptr;
  return 0;
}

int zeda20_copy_table_from_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id) {
  return smu9_copy_table(hwmgr, priv_of(hwmgr)->smu_tables, ZEDA20_MAX_SMU_TABLE - 1, table_id, table, false,
                         kFromSmc);
}

int zeda20_copy_table_to_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id) {
  return smu9_copy_table(hwmgr, priv_of(hwmgr)->smu_tables, ZEDA20_MAX_SMU_TABLE - 1, table_id, table, true, kToSmc);
}

// `rw` true reads from the SMU into `table`; false writes `table` to the SMU.
int zeda20_smc_table_manager(pp_hwmgr* hwmgr, u8* table, u16 table_id, bool rw) {
  return rw ? zeda20_copy_table_from_smc(hwmgr, table, table_id) : zeda20_copy_table_to_smc(hwmgr, table, table_id);
}

// `table` must supply as many bytes as the buffer entry's size. The transfer parameter holds the
// workload in the upper 16 bits and the table id in the lower: workload 2 gives 0x20008.
int zeda20_set_activity_monitor_coeff(pp_hwmgr* hwmgr, const u8* table, u16 workload_type) {
  smu_table_entry& e = priv_of(hwmgr)->smu_tables[ZEDA20_ACTIVITY_MONITOR_COEFF];
  memcpy(e.table, table, e.size);
  // The flush pushes the bytes just copied out to memory before the SMU is told to read them; sent
  // earlier, the transfer could pick up old contents.
  zeduve_device_flush_hdp(hwmgr->adev, nullptr);
  const step steps[] = {
      {ZEDA12_MSG_SetDriverDramAddrHigh, u32(e.mc_addr >> 32), &set_activity_high},
      {ZEDA12_MSG_SetDriverDramAddrLow, u32(e.mc_addr), &set_activity_low},
      {ZEDA12_MSG_TransferTableDram2Smu, u32(workload_type) << 16 | ZEDA20_ACTIVITY_MONITOR_COEFF, &set_activity_transfer},
  };
  return send_steps(hwmgr, steps, ARRAY_SIZE(steps));
}

int zeda20_get_activity_monitor_coeff(pp_hwmgr* hwmgr, u8* table, u16 workload_type) {
  smu_table_entry& e = priv_of(hwmgr)->smu_tables[ZEDA20_ACTIVITY_MONITOR_COEFF];
  const step steps[] = {
      {ZEDA12_MSG_SetDriverDramAddrHigh, u32(e.mc_addr >> 32), &get_activity_high},
      {ZEDA12_MSG_SetDriverDramAddrLow, u32(e.mc_addr), &get_activity_low},
      {ZEDA12_MSG_TransferTableSmu2Dram, u32(workload_type) << 16 | ZEDA20_ACTIVITY_MONITOR_COEFF, &get_activity_transfer},
  };
  const int r = send_steps(hwmgr, steps, ARRAY_SIZE(steps));
  if (r) return r;
  // The buffer is read only after the transfer succeeded and the cached view of it was dropped,
  // otherwise the CPU could copy stale data. On a failed message `table` is left untouched.
  zeduve_device_invalidate_hdp(hwmgr->adev, nullptr);
  memcpy(table, e.table, e.size);
  return 0;
}

// The 64-bit mask goes out as two messages. If the high one fails, the change to the low 32
// features stays in effect.
int zeda20_enable_smc_features(pp_hwmgr* hwmgr, bool enable, u32 low, u32 high) {
  const step on[] = {
      {ZEDA12_MSG_EnableSmuFeaturesLow, low, &enable_low},
      {ZEDA12_MSG_EnableSmuFeaturesHigh, high, &enable_high},
  };
  const step off[] = {
      {ZEDA12_MSG_DisableSmuFeaturesLow, low, &disable_low},
      {ZEDA12_MSG_DisableSmuFeaturesHigh, high, &disable_high},
  };
  // The choice between the arrays yields a pointer, so the length has to be written out.
  return send_steps(hwmgr, enable ? on : off, 2);
}

// The result is stored only after both halves arrived, so a caller never sees half a mask. A high
// word of 1 and a low word of 0x30F give 0x10000030F.
int zeda20_get_enabled_smc_features(pp_hwmgr* hwmgr, u64* features_enabled) {
  if (!features_enabled) return -EINVAL;
  u32 low = 0, high = 0;
  int r = smum_send_msg_to_smc(hwmgr, ZEDA12_MSG_GetEnabledSmuFeaturesLow, &low);
  if (r) {
    PK_WARN("[GetEnabledSMCFeatures] Attempt to get SMU features Low failed!");
    return r;
  }
  r = smum_send_msg_to_smc(hwmgr, ZEDA12_MSG_GetEnabledSmuFeaturesHigh, &high);
  if (r) {
    PK_WARN("[GetEnabledSMCFeatures] Attempt to get SMU features High failed!");
    return r;
  }
  *features_enabled = u64(high) << 32 | low;
  return 0;
}

bool zeda20_smumgr_is_dpm_running(pp_hwmgr* hwmgr) {
  u64 features = 0;
  // A failed query counts as no features enabled, so the answer is false rather than an error.
  if (zeda20_get_enabled_smc_features(hwmgr, &features)) features = 0;
  return (u32(features) & kDpmFeatures) != 0;
}

// Sends an address without a transfer. The table copies use the same two address messages, so a
// caller that relies on this address should not let another copy come in between.
int zeda20_set_pptable_driver_address(pp_hwmgr* hwmgr) {
  const smu_table_entry& e = priv_of(hwmgr)->smu_tables[ZEDA20_PPTABLE];
  const step steps[] = {
      {ZEDA12_MSG_SetDriverDramAddrHigh, u32(e.mc_addr >> 32), &pptable_addr_high},
      {ZEDA12_MSG_SetDriverDramAddrLow, u32(e.mc_addr), &pptable_addr_low},
  };
  return send_steps(hwmgr, steps, ARRAY_SIZE(steps));
}

int zeda20_start_smu(pp_hwmgr* hwmgr) {
  zeduve_device* adev = hwmgr->adev;
  if (!(RREG32_PCIE(regs::smnMP1_FIRMWARE_FLAGS) & regs::MP1_FIRMWARE_FLAGS_INTERRUPTS_ENABLED)) {
    PK_WARN("[Zeda20StartSmu] SMC is not running!");
    return -EINVAL;
  }
  const smu_table_entry& tools = priv_of(hwmgr)->smu_tables[ZEDA20_PMSTATUSLOG];
  // An address of 0 means there is no tools buffer, and start-up succeeds without telling the SMU
  // about one.
  if (!tools.mc_addr) return 0;
  const step steps[] = {
      {ZEDA12_MSG_SetToolsDramAddrHigh, u32(tools.mc_addr >> 32), &tools_addr},
      {ZEDA12_MSG_SetToolsDramAddrLow, u32(tools.mc_addr), &tools_addr},
  };
  return send_steps(hwmgr, steps, ARRAY_SIZE(steps));
}

// The extern declaration in the header gives this constexpr object external linkage; without it
// the name would be local to this file. The initialisers must follow the order of the struct's
// members.
constexpr pp_smumgr_funcs zeda20_smu_funcs = {
    .name = "zeda20_smu",
    .smu_init = zeda20_smumgr_init,
    .smu_fini = zeda20_smumgr_fini,
    .start_smu = zeda20_start_smu,
    .get_argument = zeda20_mailbox_get_argument,
    .send_msg_to_smc = zeda20_mailbox_send,
    .send_msg_to_smc_with_parameter = zeda20_mailbox_send_with_parameter,
    .is_dpm_running = zeda20_smumgr_is_dpm_running,
    .smc_table_manager = zeda20_smc_table_manager,
};

}  // namespace orv::pk
