// The SMU8 SMU manager of the Zozedez and Rerado APUs.  Their SMU firmware
// runs from the system; the driver hands it a table of contents (TOC) of
// jobs that say where the graphics engines' microcode lies and where RLC
// state is saved and restored, starts the microcode load and waits for it,
// points the compute engines at their microcode, and moves the SMU's clock
// table through a scratch area.  It owns the SMU8 mailbox.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"

namespace orv {
struct zeduve_bo;
}

namespace orv::pk {

enum : u16 {
  SMU8_MSG_GetFeatureStatus = 0x2,
  SMU8_MSG_SetTocAddrHigh = 0x33,
  SMU8_MSG_SetTocAddrLow = 0x34,
  SMU8_MSG_SetClkTableAddrHigh = 0x49,
  SMU8_MSG_SetClkTableAddrLow = 0x4A,
  SMU8_MSG_InitTocJobs = 0x252,
  SMU8_MSG_ExecuteTocJob = 0x254,
  SMU8_MSG_ClkTableToDram = 0x267,
  SMU8_MSG_ClkTableToSmu = 0x268,
};

// The firmware ids of the TOC's entries and tasks.
enum smu8_fw_id : u32 {
  SMU8_FW_SDMA0 = 0,
  SMU8_FW_SDMA1 = 1,
  SMU8_FW_CP_CE = 2,
  SMU8_FW_CP_PFP = 3,
  SMU8_FW_CP_ME = 4,
  SMU8_FW_CP_MEC_JT1 = 5,
  SMU8_FW_CP_MEC_JT2 = 6,
  SMU8_FW_GMCON_RENG = 7,
  SMU8_FW_RLC_G = 8,
  SMU8_FW_RLC_SCRATCH = 9,
  SMU8_FW_RLC_SRM_ARAM = 10,
  SMU8_FW_RLC_SRM_DRAM = 11,
  SMU8_FW_DMCU_ERAM = 12,
  SMU8_FW_DMCU_IRAM = 13,
  SMU8_FW_POWER_PROFILING = 14,
  SMU8_FW_REG_DATA_0 = 15,   // register data blocks 15-20
  SMU8_FW_CLOCK_TABLE = 21,
};

// The TOC in its buffer: the job list, then the tasks.
inline constexpr u32 SMU8_TOC_SIZE = 4096;
inline constexpr u32 SMU8_TOC_JOBS = 32;
inline constexpr u8 SMU8_JOB_GFX_SAVE = 0, SMU8_JOB_GFX_RESTORE = 1, SMU8_JOB_NONE = 0xFF;
inline constexpr u8 SMU8_TASK_TYPE_UCODE_LOAD = 1, SMU8_TASK_TYPE_UCODE_SAVE = 2, SMU8_TASK_TYPE_INITIALIZE = 5;
inline constexpr u16 SMU8_TASK_END = 0xFFFF;
struct smu8_task {
  u8 type;
  u8 arg;
  u16 next;
  u32 addr_hi;
  u32 addr_lo;
  u32 size_bytes;
};
static_assert(sizeof(smu8_task) == 16);
struct smu8_toc {
  u8 job_list[SMU8_TOC_JOBS];
  smu8_task tasks[(SMU8_TOC_SIZE - SMU8_TOC_JOBS) / sizeof(smu8_task)];
};
static_assert(sizeof(smu8_toc) <= SMU8_TOC_SIZE);

// The scratch areas of the SMU buffer: sizes in bytes, each area starting
// 32-byte aligned after the one before.
inline constexpr u32 SMU8_SCRATCH_SIZE_RLC_SCRATCH = 132, SMU8_SCRATCH_SIZE_ARAM = 8192,
                     SMU8_SCRATCH_SIZE_DRAM = 4096, SMU8_SCRATCH_SIZE_POWER_PROFILING = 48,
                     SMU8_SCRATCH_SIZE_CLOCK_TABLE = 744, SMU8_SCRATCH_BUFFER_SIZE = 13280;

// The load-status bits of the firmware images (bit = firmware id).
inline constexpr u32 SMU8_UCODE_MASK = 0x17F, SMU8_UCODE_MASK_RERADO = 0x13D;
inline constexpr u32 SMU8_FEATURE_SCLK_DPM = 1u << 21;

inline constexpr u32 SMU8_MAX_NUM_FIRMWARE = 8, SMU8_MAX_NUM_SCRATCH = 8;

struct smu8_buffer_entry {
  u32 data_size;
  u64 mc_addr;
  void* kaddr;
  u32 firmware_ID;
};

struct smu8_buffer {
  u32 data_size;
  u64 mc_addr;
  void* kaddr;
  zeduve_bo* handle;
};

struct smu8_smumgr {
  u8 driver_buffer_length;
  u8 scratch_buffer_length;
  u16 toc_entry_used_count;
  u16 toc_entry_initialize_index;
  u16 toc_entry_power_profiling_index;
  u16 toc_entry_aram;
  u16 toc_entry_id;
  u16 toc_entry_clock_table;
  u16 smu_buffer_used_bytes;
  smu8_buffer toc_buffer;
  smu8_buffer smu_buffer;
  smu8_buffer_entry driver_buffer[SMU8_MAX_NUM_FIRMWARE];
  smu8_buffer_entry scratch_buffer[SMU8_MAX_NUM_SCRATCH];
};

extern const pp_smumgr_funcs smu8_smu_funcs;

int smu8_send_msg_to_smc_with_parameter(pp_hwmgr* hwmgr, u16 msg, u32 parameter);
int smu8_send_msg_to_smc(pp_hwmgr* hwmgr, u16 msg);
u32 smu8_get_argument(pp_hwmgr* hwmgr);
int smu8_smumgr_init(pp_hwmgr* hwmgr);
int smu8_smumgr_fini(pp_hwmgr* hwmgr);
int smu8_start_smu(pp_hwmgr* hwmgr);
int smu8_check_fw_load_finish(pp_hwmgr* hwmgr, u32 firmware);
bool smu8_smumgr_is_dpm_running(pp_hwmgr* hwmgr);
int smu8_download_pptable_settings(pp_hwmgr* hwmgr, void** table);
int smu8_upload_pptable_settings(pp_hwmgr* hwmgr);

// The task argument the firmware expects for a firmware id.
u8 smu8_translate_firmware_enum_to_arg(pp_hwmgr* hwmgr, u32 fw_id);

}  // namespace orv::pk
