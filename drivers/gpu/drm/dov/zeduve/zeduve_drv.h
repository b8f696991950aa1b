// The GPU driver as start-up sees it: its PCI id table, the parameters that
// start-up sets before the probe, and its init function.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "include/kernel/pci.h"

namespace orv {

// Rows of the id table, without the closing row of zeros.
inline constexpr size_t ZEDUVE_PCI_ID_ROWS = 303;
extern const pci_device_id zeduve_pci_ids[ZEDUVE_PCI_ID_ROWS + 1];

extern pci_driver zeduve_pci_driver;

// Parameters of the GPU driver ("zeduve.gpu_recovery" ...): -1 means the
// driver chooses.  Start-up's pre-init hook sets them before the probe.
extern int32_t zeduve_gpu_recovery;
extern int32_t zeduve_aspm;
extern int32_t zeduve_ras_enable;
extern int32_t zeduve_runpm;
extern int32_t zeduve_num_kcq;  // kernel compute queues; -1 means 8

// The last start-up init function: sets up the driver's caches and registers
// its PCI driver, which probes the GPU.  0 or a negative error number.
int zeduve_init();

// Steps of zeduve_init that belong to later parts of the GPU driver.
int zeduve_sync_init();        // the sync-entry cache; 0 or -12
void zeduve_sync_fini();
int zeduve_fence_slab_init();  // the hardware-fence cache; 0 or -12
void zeduve_register_atpx_handler();
int zeduve_kcd_init();         // the compute-driver interface; its result is ignored
int zeduve_pci_probe(pci_dev* dev, const pci_device_id* id);
void zeduve_pci_remove(pci_dev* dev);

}  // namespace orv
