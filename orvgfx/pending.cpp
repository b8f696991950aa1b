// Stand-ins for capabilities that are not in the tree yet.  Each does the
// least that keeps start-up honest and names, in its group's heading, the
// capability that replaces it.  This file shrinks as those capabilities land;
// nothing else in the tree pretends.
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/io.h"
#include "include/kernel/pci.h"
#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "orvgfx/pending.h"
#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"

namespace orv {

// --- pending: startup ---

// replaced by kernel threads: no runtime thread can be created yet.
task_record* kthread_create(int (*)(void*), void*, int, const char*, ...) { return ERR_PTR<task_record>(-ENOMEM); }
int wake_up_process(task_record*) { return 0; }
// No thread runs these yet: a thread that never started is told to stop, and
// stopping it answers -4 as for a thread never woken.
bool kthread_should_stop() { return true; }
int kthread_stop(task_record*) { return -EINTR; }
void schedule() {}
long schedule_timeout_uninterruptible(long) { return 0; }
void set_current_state(u32) {}

// replaced by the radix tree, bit waits, timers, work queues, SRCU and
// tasklets: nothing is started, so no runtime thread runs.
void radix_tree_init() {}
void wait_bit_init() {}
int timer_init() { return 0; }
int workqueue_init() { return 0; }
void srcu_init() {}
int ksoftirqd_init() { return 0; }

// replaced by firmware loading
constinit const char* firmware_folder = nullptr;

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

// replaced by the I2C core, dma-buf, the DRM core, the DRM
// helper library and the scheduler fences: their init functions do nothing.
int i2c_init() { return 0; }
int dma_buf_init() { return 0; }
int drm_core_init() { return 0; }
int drm_kms_helper_init() { return 0; }
int drm_sched_fence_slab_init() { return 0; }

// replaced by the DRM core (never reached: no DRM device exists yet)
const char* drm_dev_driver_name(const drm_device*) { return ""; }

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

// --- pending: pci ---

// replaced by managed device resources: a device holds none yet.
void devres_release_all(device*) {}

// --- pending: mem ---

// replaced by task records, kernel threads and interrupt masking: the context
// word, spin locks as interrupt-masking sections with a nesting depth per OS
// slot (masking for real), and the page-fault-disable counter (nothing faults
// here, so it counts nothing).
constinit u32 context_count = 0;

namespace {
struct irq_nesting_record {
  uint32_t owner_pid;
  int32_t depth;
  uint32_t saved_flags;
};
constinit irq_nesting_record irq_nesting[layout::kSlotCount] = {};
constinit irq_nesting_record hardirq_nesting = {};
constinit bool unlock_warned = false;

irq_nesting_record* nesting_record() {
  if (in_hardirq()) return &hardirq_nesting;
  const uint32_t slot = (GetCurrSlot() - layout::kSlotRecordBase) / layout::kSlotRecordSize;
  if (slot < 1 || slot >= layout::kSlotCount) return &irq_nesting[0];
  irq_nesting_record* r = &irq_nesting[slot];
  const uint32_t pid = GetPid();
  if (r->owner_pid != pid) {
    r->owner_pid = pid;
    r->depth = 0;
  }
  return r;
}
}  // namespace

void spin_lock(spinlock_t*) {
  const uint32_t flags = cpu::save_flags_irq_disable();
  irq_nesting_record* r = nesting_record();
  if (r->depth++ == 0) r->saved_flags = flags;
}

void spin_unlock(spinlock_t*) {
  const uint32_t flags = cpu::save_flags_irq_disable();
  irq_nesting_record* r = nesting_record();
  if (r->depth <= 0) {
    r->depth = 0;
    cpu::restore_flags(flags);
    if (!unlock_warned) {
      unlock_warned = true;
      warn_at("runtime/task", 160, 9, nullptr);
    }
    return;
  }
  if (--r->depth == 0)
    cpu::restore_flags(r->saved_flags);
  else
    cpu::restore_flags(flags);
}

void pagefault_disable() {}
void pagefault_enable() {}

}  // namespace orv
