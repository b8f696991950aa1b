// GPU reset and recovery: the recovery policy, the two halves of a reset
// (pre-reset with its soft-reset attempt, the ASIC reset with the resume of
// every block), the reset-control dispatch through which a chip installs its
// own reset handler, the mode-1 reset, the PCI state cache and the PCI error
// callbacks.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/list.h"
#include "include/kernel/mutex.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct zeduve_job;
struct zeduve_hive_info;

// Reset-context flags.
inline constexpr u32 ZEDUVE_NEED_FULL_RESET = 1u << 0;
inline constexpr u32 ZEDUVE_SKIP_HW_RESET = 1u << 1;

// One reset, on the caller's stack.
struct zeduve_reset_context {
  int method;                  // zeduve_reset_method, -1 none
  zeduve_device* reset_req_dev;
  zeduve_job* job;             // the job that timed out, or null
  zeduve_hive_info* hive;      // null: a single device
  u32 flags;                   // ZEDUVE_NEED_FULL_RESET, ZEDUVE_SKIP_HW_RESET
};

struct zeduve_reset_control;

// A chip's reset handler.  Every operation runs on the recovering thread
// with the device locked for reset (may sleep) and returns 0 or a negative
// error; a missing operation counts as not implemented (-38).
struct zeduve_reset_handler {
  int reset_method;
  list_head handler_list;
  int (*prepare_env)(zeduve_reset_control* ctl, zeduve_reset_context* ctx);
  int (*prepare_hwcontext)(zeduve_reset_control* ctl, zeduve_reset_context* ctx);
  int (*perform_reset)(zeduve_reset_control* ctl, zeduve_reset_context* ctx);
  int (*restore_hwcontext)(zeduve_reset_control* ctl, zeduve_reset_context* ctx);
  int (*restore_env)(zeduve_reset_control* ctl, zeduve_reset_context* ctx);
  int (*do_reset)(zeduve_device* adev);
};

// The reset control a chip's reset init creates: its handlers and the
// lookup that picks one for a reset context (null: none).
struct zeduve_reset_control {
  void* handle;   // the chip's own record
  list_head reset_handlers;
  zeduve_reset_handler* (*get_reset_handler)(zeduve_reset_control* ctl, zeduve_reset_context* ctx);
  // The chip's reset work: the device, the work item that runs the
  // asynchronous reset on the unbound queue, the mutex held from the start
  // of a reset to its end and the method being performed (-1 none).
  zeduve_device* adev;
  work_struct reset_work;
  mutex reset_lock;
  int active_reset;
  void (*async_reset)(work_struct* work);
};

// MP1 states handed to the power firmware.
enum zeduve_mp1_state : u32 {
  ZEDUVE_MP1_STATE_NONE = 0,
  ZEDUVE_MP1_STATE_SHUTDOWN = 1,
  ZEDUVE_MP1_STATE_UNLOAD = 2,
  ZEDUVE_MP1_STATE_RESET = 3,
};

// The DRM device's switch power state.
inline constexpr int ZEDUVE_SWITCH_POWER_ON = 0;
inline constexpr int ZEDUVE_SWITCH_POWER_OFF = 1;
inline constexpr int ZEDUVE_SWITCH_POWER_CHANGING = 2;
inline constexpr int ZEDUVE_SWITCH_POWER_DYNAMIC_OFF = 3;

// PCI channel states and error-callback results.
inline constexpr u32 ZEDUVE_PCI_CHANNEL_NORMAL = 1;
inline constexpr u32 ZEDUVE_PCI_CHANNEL_FROZEN = 2;
inline constexpr u32 ZEDUVE_PCI_CHANNEL_PERM_FAILURE = 3;
inline constexpr u32 ZEDUVE_PCI_ERS_RESULT_CAN_RECOVER = 2;
inline constexpr u32 ZEDUVE_PCI_ERS_RESULT_NEED_RESET = 3;
inline constexpr u32 ZEDUVE_PCI_ERS_RESULT_DISCONNECT = 4;
inline constexpr u32 ZEDUVE_PCI_ERS_RESULT_RECOVERED = 5;

// Full resets a recovery tries while the IB tests after the reset keep
// failing; then it gives up and marks the device lost.
inline constexpr int ZEDUVE_MAX_RESET_ATTEMPTS = 3;

bool zeduve_device_should_recover_gpu(zeduve_device* adev);
bool zeduve_device_has_job_running(zeduve_device* adev);
bool zeduve_device_ip_check_soft_reset(zeduve_device* adev);
bool zeduve_device_ip_need_full_reset(zeduve_device* adev);
int zeduve_device_gpu_recover(zeduve_device* adev, zeduve_job* job);
int zeduve_device_pre_asic_reset(zeduve_device* adev, zeduve_reset_context* ctx);
// `devices` holds `count` devices, the requesting one first.
int zeduve_do_asic_reset(zeduve_device** devices, int count, zeduve_reset_context* ctx);
int zeduve_device_mode1_reset(zeduve_device* adev);
// A PCI function reset: not supported on this system (-25).
int zeduve_device_pci_reset(zeduve_device* adev);
int zeduve_device_baco_enter(drm_device* dev);
int zeduve_device_baco_exit(drm_device* dev);
void zeduve_device_fill_reset_magic(zeduve_device* adev);
bool zeduve_device_check_vram_lost(zeduve_device* adev);

bool zeduve_device_cache_pci_state(pci_dev* pdev);
bool zeduve_device_load_pci_state(pci_dev* pdev);

int zeduve_reset_init(zeduve_device* adev);
int zeduve_reset_fini(zeduve_device* adev);
int zeduve_reset_add_handler(zeduve_reset_control* ctl, zeduve_reset_handler* handler);
int zeduve_reset_prepare_hwcontext(zeduve_device* adev, zeduve_reset_context* ctx);
int zeduve_reset_perform_reset(zeduve_device* adev, zeduve_reset_context* ctx);

// Hive resets.  The XGMI reset work of a device (`xgmi_reset_work`) resets
// its chip together with the rest of its hive: run from the unbound system
// queue, one per device, all of them meeting at the hive's task barrier.
// Device init leaves a hive reset pending when the chips need one before
// they can start; the multi-GPU delayed reset work then runs it for every
// discrete GPU, brings them all up again and clears their pending flags.
void zeduve_device_xgmi_reset_func(work_struct* work);
void zeduve_device_mgpu_reset_func(work_struct* work);
// Marks the multi-GPU reset pending and queues its work on the system
// queue, 2 s out (a second call before it runs changes nothing).
void zeduve_xgmi_queue_hive_reset(zeduve_device* adev);
// Teardown: a pending multi-GPU reset is dropped; waits for one running.
void zeduve_xgmi_cancel_hive_reset();

u32 zeduve_pci_error_detected(pci_dev* pdev, u32 state);
u32 zeduve_pci_mmio_enabled(pci_dev* pdev);
u32 zeduve_pci_slot_reset(pci_dev* pdev);
void zeduve_pci_resume(pci_dev* pdev);

// --- teardown, suspend and resume (zeduve_device.cpp) ---------------------------

void zeduve_device_fini_hw(zeduve_device* adev);
void zeduve_device_fini_sw(zeduve_device* adev);
int zeduve_device_suspend(drm_device* dev, bool fbcon);
int zeduve_device_resume(drm_device* dev, bool fbcon);
int zeduve_device_ip_suspend(zeduve_device* adev);
int zeduve_device_ip_suspend_phase1(zeduve_device* adev);
int zeduve_device_ip_suspend_phase2(zeduve_device* adev);
int zeduve_device_ip_resume_phase1(zeduve_device* adev);
int zeduve_device_ip_resume_phase2(zeduve_device* adev);
// Firmware loading as device init does it (PSP block, then the SMU image).
int zeduve_device_fw_loading(zeduve_device* adev);

}  // namespace orv
