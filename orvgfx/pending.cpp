// Stand-ins for capabilities that are not in the tree yet.  Each does the
// least that keeps start-up honest and names, in its group's heading, the
// capability that replaces it.  This file shrinks as those capabilities land;
// nothing else in the tree pretends.
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/io.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "orvgfx/pending.h"
#include "runtime/os/orvaleos.h"

namespace orv {

// --- pending: startup ---


// replaced by the built-in selftest: no checks run.
int runtime_selftest() { return 0; }

// replaced by the desktop hand-over: the desktop stays on the boot
// framebuffer; without a hand-over a mode test answers -19.
int desktop_park() { return 0; }
void desktop_restore() {}
int desktop_handoff(drm_device*) { return -ENODEV; }
int desktop_mode_test(int, int, int) { return -ENODEV; }
// No boot record is kept before the park exists, so the display record's
// current framebuffer answers: the physical page behind the first entry of
// its first page table (a 4 MB page directly), 0 when none is present.
u32 boot_framebuffer_phys() {
  const os::display_record* display = GetDisplay();
  if (!display || !display->framebuffer) return 0;
  const u32 pde = os::os_ptr<const os::framebuffer_record>(display->framebuffer)->pde[0];
  if (!(pde & os::kPagePresent)) return 0;
  if (pde & os::kPageLarge) return pde & ~0x3fffffu;
  const auto* table = static_cast<const u32*>(ioremap(pde & ~0xfffu, 4096));
  if (!table) return 0;
  const u32 pte = table[0];
  iounmap(table);
  return (pte & os::kPagePresent) ? pte & ~0xfffu : 0;
}

// replaced by the DRM helper library: its init function does nothing.
int drm_kms_helper_init() { return 0; }

// replaced by the display service: every request is refused.
int32_t display_service_entry(os::service_request*) { return -1; }

// replaced by the GPU report glue: the pre-filter finds no interrupt-handler
// ring, so it declines every interrupt.
void post_probe_report(drm_device*) {}
bool ih_irq_prefilter(unsigned int, void*) { return false; }

// replaced by the GPU device core: empty caches, no compute driver, and a
// probe that binds nothing.
int zeduve_sync_init() { return 0; }
void zeduve_sync_fini() {}
int zeduve_fence_slab_init() { return 0; }
void zeduve_register_atpx_handler() {}
int zeduve_kcd_init() { return -ENOENT; }
int zeduve_pci_probe(pci_dev*, const pci_device_id*) { return -ENODEV; }
void zeduve_pci_remove(pci_dev*) {}

// --- pending: drm ---

// replaced by mode setting, vertical blanking, buffer sharing, sync objects
// and leases: -38 until their handlers land.
int drm_ioctl_not_yet(drm_device*, void*, drm_file*) { return -ENOSYS; }

}  // namespace orv
