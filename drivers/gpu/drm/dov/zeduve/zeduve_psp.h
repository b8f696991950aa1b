// The platform security processor: its state record, the kernel-mode
// command ring with its frame and command-buffer formats, the version
// back-ends' operations table, the firmware images it is given and the IP
// block that boots it and loads every other microcontroller's firmware.
#pragma once

#include <stddef.h>

#include "include/kernel/types.h"

namespace orv {

struct zeduve_device;
struct zeduve_bo;
struct zeduve_firmware_info;
struct zeduve_ip_block_version;
struct firmware;
struct psp_context;

// --- Ring frame and command buffer (little-endian, as the PSP reads them) ---------

struct psp_ring_frame {
  u32 cmd_buf_addr_lo;
  u32 cmd_buf_addr_hi;
  u32 cmd_buf_size;     // written as 0
  u32 fence_addr_lo;
  u32 fence_addr_hi;
  u32 fence_value;
  u32 reserved[10];
};
static_assert(sizeof(psp_ring_frame) == 64);
static_assert(offsetof(psp_ring_frame, fence_addr_lo) == 12 && offsetof(psp_ring_frame, fence_value) == 20);

struct psp_cmd_response {
  u32 status;
  u32 session_id;
  u32 fw_addr_lo;
  u32 fw_addr_hi;
  u32 tmr_size;
  u32 reserved[11];
  u32 out0;   // attestation database address low; the boot configuration (BOOT_CFG get)
  u32 out1;
  u32 reserved2[6];
};
static_assert(sizeof(psp_cmd_response) == 96);

struct psp_cmd_buffer {
  u32 reserved0[2];
  u32 cmd_id;
  u32 reserved1[4];
  u32 param[209];            // word n of the buffer is param[n - 7]
  psp_cmd_response resp;
  u32 unused[16];
};
static_assert(sizeof(psp_cmd_buffer) == 1024);
static_assert(offsetof(psp_cmd_buffer, cmd_id) == 8 && offsetof(psp_cmd_buffer, param) == 28);
static_assert(offsetof(psp_cmd_buffer, resp) == 864);
static_assert(offsetof(psp_cmd_buffer, resp) + offsetof(psp_cmd_response, tmr_size) == 880);
static_assert(offsetof(psp_cmd_buffer, resp) + offsetof(psp_cmd_response, out0) == 928);
// Parameter word n (as counted from the buffer's start).
inline u32& psp_cmd_word(psp_cmd_buffer* c, u32 n) { return c->param[n - 7]; }

enum psp_gfx_cmd_id : u32 {
  GFX_CMD_ID_LOAD_TA = 1,
  GFX_CMD_ID_UNLOAD_TA = 2,
  GFX_CMD_ID_INVOKE_CMD = 3,
  GFX_CMD_ID_LOAD_ASD = 4,
  GFX_CMD_ID_SETUP_TMR = 5,
  GFX_CMD_ID_LOAD_IP_FW = 6,
  GFX_CMD_ID_DESTROY_TMR = 7,
  GFX_CMD_ID_SAVE_RESTORE = 8,
  GFX_CMD_ID_SETUP_VMR = 9,
  GFX_CMD_ID_DESTROY_VMR = 10,
  GFX_CMD_ID_PROG_REG = 11,
  GFX_CMD_ID_GET_FW_ATTESTATION = 15,
  GFX_CMD_ID_LOAD_TOC = 32,
  GFX_CMD_ID_AUTOLOAD_RLC = 33,
  GFX_CMD_ID_BOOT_CFG = 34,
};

// Statuses a virtual function accepts silently.
inline constexpr u32 PSP_ERR_UNKNOWN_COMMAND = 0x100;
inline constexpr u32 TEE_ERROR_NOT_SUPPORTED = 0xFFFF000A;

// PSP firmware types of LOAD_IP_FW word 10 that the driver names.
inline constexpr u32 GFX_FW_TYPE_RLC_G = 8;
inline constexpr u32 GFX_FW_TYPE_SMU = 18;
inline constexpr u32 GFX_FW_TYPE_REG_LIST = 67;

inline constexpr u32 PSP_RING_TYPE_KM = 2;
inline constexpr u32 PSP_1_MEG = 0x100000;
inline constexpr u32 PSP_FENCE_BUFFER_SIZE = 0x1000;
inline constexpr u32 PSP_CMD_BUFFER_SIZE = 0x1000;
inline constexpr u32 PSP_TMR_SIZE = 0x400000;
inline constexpr u32 PSP_RUNTIME_DB_COOKIE_ID = 0x0ED5;
inline constexpr u32 PSP_RUNTIME_DB_MAX_ENTRIES = 63;
inline constexpr u32 PSP_RUNTIME_ENTRY_TYPE_BOOT_CONFIG = 5;
inline constexpr u32 BOOT_CONFIG_GECC = 0x1;
inline constexpr u32 BOOTCFG_CMD_SET = 1;
inline constexpr u32 BOOTCFG_CMD_GET = 2;

// Bootloader commands written to message register 35.
enum psp_bootloader_cmd : u32 {
  PSP_BL__LOAD_SYSDRV = 0x10000,
  PSP_BL__LOAD_SOSDRV = 0x20000,
  PSP_BL__LOAD_KEY_DATABASE = 0x80000,
  PSP_BL__LOAD_SOCDRV = 0xB0000,
  PSP_BL__LOAD_INTFDRV = 0xC0000,
  PSP_BL__LOAD_DBGDRV = 0xD0000,
  PSP_BL__DRAM_LONG_TRAIN = 0x100000,
  PSP_BL__DRAM_SHORT_TRAIN = 0x200000,
  PSP_BL__LOAD_TOS_SPL_TABLE = 0x10000000,
  PSP_BL__LOAD_USBC_PD_FW = 0x4800000,
  PSP_BL__GET_USBC_PD_VER = 0x2000000,
};

// Ring commands of message register 64 (bare metal) or 101 (virtual function).
inline constexpr u32 GFX_CTRL_CMD_ID_INIT_GPCOM_RING = 0x20000;
inline constexpr u32 GFX_CTRL_CMD_ID_DESTROY_RINGS = 0x30000;
inline constexpr u32 GFX_CTRL_CMD_ID_DESTROY_GPCOM_RING = 0xC0000;
inline constexpr u32 GFX_CTRL_CMD_ID_MODE1_RST = 0x70000;
inline constexpr u32 GFX_CTRL_CMD_ID_GBR_IH_SET = 0x80000;
inline constexpr u32 GFX_CTRL_CMD_ID_CONSUME_CMD = 0x90000;

// The runtime database: header, directory entry and the boot-configuration record.
struct psp_runtime_entry {
  u32 entry_type;
  u16 offset;
  u16 size;
};
struct psp_runtime_data_directory {
  u16 cookie;
  u16 version;
  u16 entry_count;
  u16 reserved;
  psp_runtime_entry entry_list[PSP_RUNTIME_DB_MAX_ENTRIES + 1];
};
static_assert(sizeof(psp_runtime_entry) == 8 && sizeof(psp_runtime_data_directory) == 520);
struct psp_runtime_boot_cfg_entry {
  u32 boot_cfg_bitmask;
  u32 reserved;
};
static_assert(sizeof(psp_runtime_boot_cfg_entry) == 8);

// --- State --------------------------------------------------------------------------

struct psp_ring {
  u32 ring_type;
  psp_ring_frame* ring_mem;
  u64 ring_mem_mc_addr;
  u32 ring_size;
  u32 ring_wptr;
};

// One image inside a firmware file; size 0: not present.
struct psp_fw_image {
  u32 fw_version;
  u32 feature_version;
  u32 size_bytes;
  const u8* start_addr;
};

struct psp_ta_context {
  bool initialized;
  u32 session_id;
};

struct psp_mem_train_ctx {
  u64 train_data_size;
  void* sys_cache;
  u64 p2c_train_data_offset;
  u64 c2p_train_data_offset;
  u32 init;   // PSP_MEM_TRAIN_*
  u32 training_cnt;
  bool enable_mem_training;
};
inline constexpr u32 PSP_MEM_TRAIN_NOT_SUPPORT = 0;
inline constexpr u32 PSP_MEM_TRAIN_RESERVE_SUCCESS = 4;
inline constexpr u32 PSP_MEM_TRAIN_INIT_SUCCESS = 8;
inline constexpr u32 PSP_MEM_TRAIN_SEND_LONG_MSG = 1;
inline constexpr u32 PSP_MEM_TRAIN_SAVE = 2;
inline constexpr u32 PSP_MEM_TRAIN_RESTORE = 4;
inline constexpr u32 PSP_MEM_TRAIN_SEND_SHORT_MSG = 8;
inline constexpr u32 PSP_MEM_TRAIN_COLD_BOOT = PSP_MEM_TRAIN_SEND_LONG_MSG;
inline constexpr u32 PSP_MEM_TRAIN_RESUME = PSP_MEM_TRAIN_SEND_SHORT_MSG;
inline constexpr u32 PSP_TRAIN_SIGNATURE = 0x54534942;

// The version back-end's operations.  Every slot may be empty ("not
// offered"); callers test it.  All of them may sleep and run on the thread
// that brings the device up, except ring_get_wptr/ring_set_wptr (under the
// PSP mutex inside command submission) and mode1_reset (under the PSP mutex).
struct psp_funcs {
  int (*init_microcode)(psp_context* psp);              // software init: read the firmware files
  int (*bootloader_load_kdb)(psp_context* psp);         // hardware start
  int (*bootloader_load_spl)(psp_context* psp);
  int (*bootloader_load_sysdrv)(psp_context* psp);
  int (*bootloader_load_soc_drv)(psp_context* psp);
  int (*bootloader_load_intf_drv)(psp_context* psp);
  int (*bootloader_load_dbg_drv)(psp_context* psp);
  int (*bootloader_load_sos)(psp_context* psp);
  int (*ring_init)(psp_context* psp, u32 ring_type);    // hardware init
  int (*ring_create)(psp_context* psp, u32 ring_type);  // hardware start
  int (*ring_stop)(psp_context* psp, u32 ring_type);    // suspend, VF reset
  int (*ring_destroy)(psp_context* psp, u32 ring_type); // hardware fini
  bool (*smu_reload_quirk)(psp_context* psp);           // firmware skip rule
  int (*mode1_reset)(psp_context* psp);                 // under the PSP mutex
  int (*mem_training)(psp_context* psp, u32 ops);       // software init, resume
  u32 (*ring_get_wptr)(psp_context* psp);               // under the PSP mutex
  void (*ring_set_wptr)(psp_context* psp, u32 value);   // under the PSP mutex
  int (*load_usbc_pd_fw)(psp_context* psp, u64 fw_pri_mc_addr);
  int (*read_usbc_pd_fw)(psp_context* psp, u32* fw_ver);
};

struct psp_context {
  zeduve_device* adev;
  psp_ring km_ring;
  psp_cmd_buffer* cmd;
  const psp_funcs* funcs;

  zeduve_bo* fw_pri_bo;
  u64 fw_pri_mc_addr;
  void* fw_pri_buf;
  u64 fw_pri_base_mc_addr;   // the buffer object's own addresses (fw_pri_* may lie 1 MB-aligned inside it)
  void* fw_pri_base_buf;

  const firmware* sos_fw;
  psp_fw_image sys, sos, toc, kdb, spl, rl, soc_drv, intf_drv, dbg_drv;

  zeduve_bo* tmr_bo;
  u64 tmr_mc_addr;

  const firmware* asd_fw;
  psp_fw_image asd;
  const firmware* toc_fw;

  zeduve_bo* fence_buf_bo;
  u64 fence_buf_mc_addr;
  void* fence_buf;

  zeduve_bo* cmd_buf_bo;
  u64 cmd_buf_mc_addr;
  void* cmd_buf_mem;

  u32 fence_value;

  bool autoload_supported;
  bool pmfw_centralized_cstate_management;

  const firmware* ta_fw;
  u32 ta_fw_version;
  psp_fw_image ta_xgmi, ta_ras, ta_rap, ta_securedisplay;

  bool asd_loaded;
  u32 asd_session_id;

  psp_ta_context xgmi_context, ras_context, rap_context, securedisplay_context;
  bool xgmi_extended_data;

  // The PSP mutex is the device record's psp_mutex.
  psp_mem_train_ctx mem_train_ctx;
  u32 boot_cfg_bitmask;
};

inline const char* const PSP_FW_NAME_FMT[] = {"zeduve/%s_sos.bin", "zeduve/%s_asd.bin", "zeduve/%s_toc.bin",
                                               "zeduve/%s_ta.bin"};

// --- Submission (zeduve_psp.cpp) --------------------------------------------------------

const char* psp_gfx_cmd_name(u32 cmd_id);
// Takes the PSP mutex and zeroes the command record.
psp_cmd_buffer* psp_acquire_command(psp_context* psp);
void psp_release_command(psp_context* psp);
// Submits one command and waits for its fence.  Caller holds the PSP mutex.
[[nodiscard]] int psp_submit_command(psp_context* psp, zeduve_firmware_info* ucode, psp_cmd_buffer* cmd,
                                     u64 fence_mc_addr);
[[nodiscard]] int psp_ring_write_frame(psp_context* psp, u64 cmd_buf_mc_addr, u64 fence_mc_addr, u32 index);
// Polls a register: 0 when it matched (or changed), -62 when the device's
// time-out count ran out.  May busy-wait up to the time-out.
[[nodiscard]] int psp_wait_for_register(psp_context* psp, u32 reg_index, u32 reg_val, u32 mask, bool check_changed);
[[nodiscard]] int psp_program_register(psp_context* psp, u32 reg_id, u32 value);
[[nodiscard]] int psp_get_attestation_db_address(psp_context* psp, u64* out);
bool psp_runtime_db_find_entry(zeduve_device* adev, u32 entry_type, void* db_entry);
[[nodiscard]] int psp_reset_gpu_mode1(zeduve_device* adev);

// --- Images and bootloader (zeduve_psp_fw.cpp) ----------------------------------------

[[nodiscard]] int psp_read_sos_firmware(psp_context* psp, const char* chip_name);
[[nodiscard]] int psp_read_asd_firmware(psp_context* psp, const char* chip_name);
[[nodiscard]] int psp_read_toc_firmware(psp_context* psp, const char* chip_name);
// Layout 1: optional (a missing file is logged at info level with the
// back-end's version text and gives 0).  Layout 2: required.
[[nodiscard]] int psp_read_ta_firmware_v1(psp_context* psp, const char* chip_name, const char* version_text,
                                          bool error_line);
[[nodiscard]] int psp_read_ta_firmware(psp_context* psp, const char* chip_name);
void psp_copy_fw_to_private(psp_context* psp, const u8* start, u32 size);
[[nodiscard]] int psp_hw_start(psp_context* psp);
[[nodiscard]] int psp_tmr_terminate(psp_context* psp);
[[nodiscard]] int psp_boot_config_get(zeduve_device* adev, u32* cfg);
[[nodiscard]] int psp_boot_config_set(zeduve_device* adev, u32 cfg);
void psp_boot_config_exchange(psp_context* psp);
bool psp_sos_running(psp_context* psp);
// The bootloader protocol of one stage: `exact` waits for register 35 equal
// to 0x80000000; `attempts` waits (1 for the single-wait variant);
// `sysdrv_delay` waits 20 ms after the command before the ready wait.
struct psp_bl_style {
  bool exact;
  u32 attempts;
  bool sysdrv_delay;
};
[[nodiscard]] int psp_bootloader_load_stage(psp_context* psp, const psp_fw_image* image, u32 command,
                                            const psp_bl_style& style);
[[nodiscard]] int psp_memory_training(psp_context* psp, u32 ops);

// --- Message registers (shared by the back-ends) --------------------------------------

// Busy-waits `ms` milliseconds, one millisecond at a time.
void psp_mdelay(u32 ms);
u32 psp_mp0_reg(psp_context* psp, u32 offset);
u32 psp_rreg(psp_context* psp, u32 offset);   // through the RLC on a virtual function where it has the slot
void psp_wreg(psp_context* psp, u32 offset, u32 value);
[[nodiscard]] int psp_wait_reg(psp_context* psp, u32 offset, u32 value, u32 mask, bool changed = false);

// --- IP block (zeduve_psp.cpp) ----------------------------------------------------------

[[nodiscard]] int psp_get_fw_type(const zeduve_firmware_info* ucode, u32* type);
[[nodiscard]] int psp_load_ip_firmware(psp_context* psp, zeduve_firmware_info* ucode);
[[nodiscard]] int psp_load_non_psp_firmware(psp_context* psp);
[[nodiscard]] int psp_load_firmware_list(zeduve_device* adev, zeduve_firmware_info** list, int count);
[[nodiscard]] int psp_update_vcn_sram(zeduve_device* adev, int inst, u64 cmd_gpu_addr, int cmd_size);
[[nodiscard]] int psp_usbc_pd_fw_read(zeduve_device* adev, u32* version);
[[nodiscard]] int psp_usbc_pd_fw_write(zeduve_device* adev, const char* name, size_t count);
int psp_early_init(zeduve_device* adev);
int psp_sw_init(zeduve_device* adev);
int psp_sw_fini(zeduve_device* adev);
int psp_hw_init(zeduve_device* adev);
int psp_hw_fini(zeduve_device* adev);
int psp_suspend(zeduve_device* adev);
int psp_resume(zeduve_device* adev);

extern const zeduve_ip_block_version psp_v3_1_ip_block;
extern const zeduve_ip_block_version psp_v10_0_ip_block;
extern const zeduve_ip_block_version psp_v11_0_ip_block;
extern const zeduve_ip_block_version psp_v11_0_8_ip_block;
extern const zeduve_ip_block_version psp_v12_0_ip_block;
extern const zeduve_ip_block_version psp_v13_0_ip_block;

// --- Back-ends ----------------------------------------------------------------------------

extern const psp_funcs psp_v3_1_funcs;
extern const psp_funcs psp_v10_0_funcs;
extern const psp_funcs psp_v11_0_funcs;
extern const psp_funcs psp_v11_0_8_funcs;
extern const psp_funcs psp_v12_0_funcs;
extern const psp_funcs psp_v13_0_funcs;

// 11.0 helpers the other back-ends reuse.
int psp_v11_0_ring_init(psp_context* psp, u32 ring_type);
int psp_v11_0_ring_stop(psp_context* psp, u32 ring_type);
int psp_v11_0_ring_destroy(psp_context* psp, u32 ring_type);
int psp_v11_0_ring_stop_bare(psp_context* psp, u32 ring_type);
int psp_v11_0_ring_create_bare(psp_context* psp, u32 ring_type, bool ready_wait, const char* ready_msg);
int psp_v11_0_ring_create_vf(psp_context* psp, u32 ring_type, bool stop_first, const char* stop_msg,
                             bool reset_wptr);
int psp_v11_0_mode1_reset(psp_context* psp);
u32 psp_v11_0_ring_get_wptr(psp_context* psp);
void psp_v11_0_ring_set_wptr(psp_context* psp, u32 value);
u32 psp_v11_0_8_ring_get_wptr(psp_context* psp);
void psp_v11_0_8_ring_set_wptr(psp_context* psp, u32 value);
int psp_v11_0_load_usbc_pd_fw_msg(psp_context* psp, u64 addr, bool exact, const char* fmt);
int psp_v11_0_read_usbc_pd_fw(psp_context* psp, u32* fw_ver);
// The two interrupt-routing requests of the 3.1 and 12.0 back-ends.
void psp_route_interrupts(psp_context* psp);

// The mode-1 reset through the security processor, as the device core's
// reset paths ask for it.
[[nodiscard]] int zeduve_psp_gpu_reset(zeduve_device* adev);

}  // namespace orv
