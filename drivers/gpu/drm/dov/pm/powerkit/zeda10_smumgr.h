// The Zeda10 and Zeda12 SMU managers over the SMU 9 mailbox: their table
// buffers, the firmware checks at start, the feature masks, and the
// firmwares' message numbers (each firmware numbers its messages itself).
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/smu9_smumgr.h"

namespace orv::pk {

enum : u16 {
  ZEDA10_MSG_GetDriverIfVersion = 0x3,
  ZEDA10_MSG_EnableSmuFeatures = 0x4,
  ZEDA10_MSG_DisableSmuFeatures = 0x5,
  ZEDA10_MSG_GetEnabledSmuFeatures = 0x6,
  ZEDA10_MSG_SetDriverDramAddrHigh = 0x9,
  ZEDA10_MSG_SetDriverDramAddrLow = 0xA,
  ZEDA10_MSG_SetToolsDramAddrHigh = 0xB,
  ZEDA10_MSG_SetToolsDramAddrLow = 0xC,
  ZEDA10_MSG_TransferTableSmu2Dram = 0xD,
  ZEDA10_MSG_TransferTableDram2Smu = 0xE,
};
enum : u16 {
  ZEDA12_MSG_EnableSmuFeaturesLow = 0x8,
  ZEDA12_MSG_EnableSmuFeaturesHigh = 0x9,
  ZEDA12_MSG_DisableSmuFeaturesLow = 0xA,
  ZEDA12_MSG_DisableSmuFeaturesHigh = 0xB,
  ZEDA12_MSG_GetEnabledSmuFeaturesLow = 0xC,
  ZEDA12_MSG_GetEnabledSmuFeaturesHigh = 0xD,
  ZEDA12_MSG_SetDriverDramAddrHigh = 0x10,
  ZEDA12_MSG_SetDriverDramAddrLow = 0x11,
  ZEDA12_MSG_SetToolsDramAddrHigh = 0x12,
  ZEDA12_MSG_SetToolsDramAddrLow = 0x13,
  ZEDA12_MSG_TransferTableSmu2Dram = 0x14,
  ZEDA12_MSG_TransferTableDram2Smu = 0x15,
};

inline constexpr u32 ZEDA10_SMU9_DRIVER_IF_VERSION = 14;
// Zeda10 tables, by index; what each sends as its table id and its size.
enum : u32 { ZEDA10_PPTABLE = 0, ZEDA10_WMTABLE = 1, ZEDA10_AVFSTABLE = 2, ZEDA10_TOOLSTABLE = 3, ZEDA10_AVFSFUSETABLE = 4,
             ZEDA10_MAX_SMU_TABLE = 5 };
// Zeda12 tables, by index (the index is the id sent).
enum : u32 { ZEDA12_PPTABLE = 0, ZEDA12_WMTABLE = 1, ZEDA12_OVERDRIVE = 4, ZEDA12_PMSTATUSLOG = 5,
             ZEDA12_SMU_METRICS = 6, ZEDA12_ACTIVITY_MONITOR = 9, ZEDA12_MAX_SMU_TABLE = 10 };

struct zeda10_smumgr {
  smu_table_entry smu_tables[ZEDA10_MAX_SMU_TABLE];
};
struct zeda12_smumgr {
  smu_table_entry smu_tables[ZEDA12_MAX_SMU_TABLE];
};

extern const pp_smumgr_funcs zeda10_smu_funcs;
extern const pp_smumgr_funcs zeda12_smu_funcs;
// The SMU managers built so far, by the name the chip asks for.
const pp_smumgr_funcs* pp_smumgr_by_name(const char* name);

int zeda10_smumgr_init(pp_hwmgr* hwmgr);
int zeda10_smumgr_fini(pp_hwmgr* hwmgr);
int zeda10_start_smu(pp_hwmgr* hwmgr);
bool zeda10_smumgr_is_dpm_running(pp_hwmgr* hwmgr);
int zeda10_smc_table_manager(pp_hwmgr* hwmgr, u8* table, u16 table_id, bool rw);
int zeda10_copy_table_from_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id);
int zeda10_copy_table_to_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id);
int zeda10_set_smc_features(pp_hwmgr* hwmgr, bool enable, u32 feature_mask);
int zeda10_read_enabled_smc_features(pp_hwmgr* hwmgr, u64* features_enabled);

int zeda12_smumgr_init(pp_hwmgr* hwmgr);
int zeda12_smumgr_fini(pp_hwmgr* hwmgr);
int zeda12_start_smu(pp_hwmgr* hwmgr);
bool zeda12_smumgr_is_dpm_running(pp_hwmgr* hwmgr);
int zeda12_smc_table_manager(pp_hwmgr* hwmgr, u8* table, u16 table_id, bool rw);
int zeda12_copy_table_from_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id);
int zeda12_copy_table_to_smc(pp_hwmgr* hwmgr, u8* table, u16 table_id);
int zeda12_enable_smc_features(pp_hwmgr* hwmgr, bool enable, u32 low, u32 high);
int zeda12_get_enabled_smc_features(pp_hwmgr* hwmgr, u64* features_enabled);

}  // namespace orv::pk
