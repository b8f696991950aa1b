// The GPU driver as the rest of the system sees it: its PCI id table and the
// refused ids, the PCI driver record, the DRM driver descriptor with its
// request table and file operations, the settings the probe reads, and the
// driver's init, exit, probe, remove, shutdown and flush.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_file_ops.h"
#include "include/kernel/pci.h"

namespace orv {

// Rows of the id table, without the closing row of zeros.
inline constexpr size_t ZEDUVE_PCI_ID_ROWS = 303;
extern const pci_device_id zeduve_pci_ids[ZEDUVE_PCI_ID_ROWS + 1];

// Device ids of other generations that the probe refuses with -19.
inline constexpr size_t ZEDUVE_REFUSED_PCI_IDS = 702;
extern const u16 zeduve_refused_pci_ids[ZEDUVE_REFUSED_PCI_IDS];

// The power-management table: 23 slots in this order.  Never called in this
// system (the port layer calls only probe and remove).
struct dev_pm_ops {
  int (*prepare)(device* dev);
  void (*complete)(device* dev);
  int (*suspend)(device* dev);
  int (*resume)(device* dev);
  int (*freeze)(device* dev);
  int (*thaw)(device* dev);
  int (*poweroff)(device* dev);
  int (*restore)(device* dev);
  int (*suspend_late)(device* dev);
  int (*resume_early)(device* dev);
  int (*freeze_late)(device* dev);
  int (*thaw_early)(device* dev);
  int (*poweroff_late)(device* dev);
  int (*restore_early)(device* dev);
  int (*suspend_noirq)(device* dev);
  int (*resume_noirq)(device* dev);
  int (*freeze_noirq)(device* dev);
  int (*thaw_noirq)(device* dev);
  int (*poweroff_noirq)(device* dev);
  int (*restore_noirq)(device* dev);
  int (*runtime_suspend)(device* dev);
  int (*runtime_resume)(device* dev);
  int (*runtime_idle)(device* dev);
};

// The filled slots of the power-management table.
int zeduve_pm_prepare(device* dev);
void zeduve_pm_complete(device* dev);
int zeduve_pm_suspend(device* dev);
int zeduve_pm_resume(device* dev);
int zeduve_pm_freeze(device* dev);
int zeduve_pm_thaw(device* dev);
int zeduve_pm_poweroff(device* dev);
int zeduve_pm_restore(device* dev);
int zeduve_pm_suspend_noirq(device* dev);
int zeduve_pm_runtime_suspend(device* dev);
int zeduve_pm_runtime_resume(device* dev);
int zeduve_pm_runtime_idle(device* dev);

// PCI error recovery: six slots in this order; never called in this system.
using pci_channel_state_t = u32;
using pci_ers_result_t = u32;
struct pci_error_handlers {
  pci_ers_result_t (*error_detected)(pci_dev* dev, pci_channel_state_t state);
  pci_ers_result_t (*mmio_enabled)(pci_dev* dev);
  pci_ers_result_t (*slot_reset)(pci_dev* dev);
  void (*reset_prepare)(pci_dev* dev);
  void (*reset_done)(pci_dev* dev);
  void (*resume)(pci_dev* dev);
};

extern pci_driver zeduve_pci_driver;
extern const dev_pm_ops zeduve_pm_ops;
extern const pci_error_handlers zeduve_pci_error_funcs;
extern const drm_driver zeduve_kms_driver;
inline constexpr int ZEDUVE_NUM_IOCTLS = 22;
extern const drm_ioctl_desc zeduve_ioctls[ZEDUVE_NUM_IOCTLS];
extern const file_operations zeduve_kms_fops;

// Parameters of the GPU driver ("zeduve.gpu_recovery" ...): -1 means the
// driver chooses.  Start-up's pre-init hook sets them before the probe.
extern int32_t zeduve_gpu_recovery;
extern int32_t zeduve_aspm;
extern int32_t zeduve_pcie_gen2;   // 0: leave the PCIe link speed of SI and CIK chips alone
extern int32_t zeduve_ras_enable;
extern int32_t zeduve_runpm;
extern int32_t zeduve_num_kcq;  // kernel compute queues; -1 means 8

// The last start-up init function: sets up the driver's caches and registers
// its PCI driver, which probes the GPU.  0 or a negative error number.
int zeduve_init();
void zeduve_exit();

// Steps of zeduve_init that belong to later parts of the GPU driver.
int zeduve_sync_init();        // the sync-entry cache; 0 or -12
void zeduve_sync_fini();
int zeduve_fence_slab_init();  // the hardware-fence cache; 0 or -12
void zeduve_fence_slab_fini();
int zeduve_kcd_init();         // the compute-driver interface; its result is ignored
void zeduve_kcd_fini();

// The PCI driver's slots: may sleep, run on the start-up thread.
int zeduve_pci_probe(pci_dev* pdev, const pci_device_id* ent);
void zeduve_pci_remove(pci_dev* pdev);
void zeduve_pci_shutdown(pci_dev* pdev);

// The file operations the driver adds: the request entry passes everything to
// the DRM core's dispatcher; flush waits up to 1 s for the file's contexts
// and its GPU virtual memory.
long zeduve_file_ioctl(drm_file* file, u32 cmd, user_ptr<void> arg);
int zeduve_file_flush(drm_file* file);
struct zeduve_fpriv;
// The GPU driver's per-file record of an open file: 0, or -22 for no file or
// a file of another driver.
int zeduve_file_priv_get(drm_file* file, zeduve_fpriv** fpriv);

}  // namespace orv
