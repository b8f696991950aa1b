// The Zeda20 SMU manager: its own mailbox (which reports a bad response to
// the caller), the table buffers in the Zeda12 form, the SMU's I2C
// controller, and the back end's routines for activity-monitor
// coefficients, the feature mask and the VezerIvir table's address.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"

namespace orv::pk {

// Zeda20 tables, by id.
enum : u32 { ZEDA20_PPTABLE = 0, ZEDA20_WMTABLE = 1, ZEDA20_PMSTATUSLOG = 5, ZEDA20_SMU_METRICS = 6,
             ZEDA20_ACTIVITY_MONITOR_COEFF = 8, ZEDA20_OVERDRIVE = 9, ZEDA20_MAX_SMU_TABLE = 10 };

struct zeda20_smumgr {
  smu_table_entry smu_tables[ZEDA20_MAX_SMU_TABLE];
};

extern const pp_smumgr_funcs zeda20_smu_funcs;

int zeda20_mailbox_send(pp_hwmgr* hwmgr, u16 msg);
int zeda20_mailbox_send_with_parameter(pp_hwmgr* hwmgr, u16 msg, u32 parameter);
u32 zeda20_mailbox_get_argument(pp_hwmgr* hwmgr);
int zeda20_smumgr_init(pp_hwmgr* hwmgr);
int zeda20_smumgr_fini(pp_hwmgr* hwmgr);
int zeda20_start_smu(pp_hwmgr* hwmgr);
bool zeda20_smumgr_is_dpm_running(pp_hwmgr* hwmgr);
int zeda20_smc_table_manager(pp_hwmgr* hwmgr, u8* table, u16 table_id, bool rw);
int zeda20_copy_table_from_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id);
int zeda20_copy_table_to_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id);
int zeda20_set_activity_monitor_coeff(pp_hwmgr* hwmgr, const u8* table, u16 workload_type);
int zeda20_get_activity_monitor_coeff(pp_hwmgr* hwmgr, u8* table, u16 workload_type);
int zeda20_enable_smc_features(pp_hwmgr* hwmgr, bool enable, u32 low, u32 high);
int zeda20_get_enabled_smc_features(pp_hwmgr* hwmgr, u64* features_enabled);
int zeda20_set_pptable_driver_address(pp_hwmgr* hwmgr);

}  // namespace orv::pk
