// Bring-up of the kernel-services runtime, the first step of start-up.
#include "include/kernel/cpufeature.h"
#include "include/kernel/interrupt.h"
#include "include/kernel/init.h"
#include "include/kernel/mm.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/radix-tree.h"
#include "include/kernel/sched.h"
#include "include/kernel/srcu.h"
#include "include/kernel/timer.h"
#include "include/kernel/wait.h"
#include "include/kernel/workqueue.h"

namespace orv {

// Opens the log before anything else, but starts its writer thread only after memory_init has
// succeeded. A log or thread that fails is no error. A failing step ends the bring-up with its
// code and leaves the earlier ones in place; the PCI scan's result is the final one.
int runtime_init(const char* log_path) {
  bool log_open = log_path && log_path[0] && log_file_open(log_path) == 1;
  identify_boot_cpu();
  int r = memory_init();
  if (r) return r;
  if (log_open) {
    task_record* klog = kthread_create(klog_thread, nullptr, -1, "klog");
    if (!IS_ERR_OR_NULL(klog)) wake_up_process(klog);
  }
  radix_tree_init();
  wait_bit_init();
  r = timer_init();
  if (r) return r;
  r = workqueue_init();
  if (r) return r;
  srcu_init();
  r = ksoftirqd_init();
  if (r) return r;
  return pci_startup_scan();
}

}  // namespace orv
