// Fixed answers for kernel interfaces the system lacks, the file-descriptor
// table that does not exist, sequence files that keep nothing, and the
// services of one processor.
#include "include/kernel/kernel_stubs.h"

#include "include/kernel/fs.h"
#include "include/kernel/seq_file.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"

namespace orv {

// Device, file and sequence-file calls here do nothing and return a constant: success where the
// caller can carry on without the service, an error or null where it would need a real object. The
// per-processor helpers do real work for processor 0 alone. The jiffies helpers round a time up to
// a whole multiple of HZ.
void device_remove_file(device*, const device_attribute*) {}
void device_remove_software_node(device*) {}
void bus_unregister(const bus_type*) {}
int device_for_each_child(device*, void*, int (*)(device*, void*)) { return 0; }
int device_create_file(device*, const device_attribute*) { return 0; }
int bus_for_each_drv(const bus_type*, device_driver*, void*, int (*)(device_driver*, void*)) { return 0; }
device* bus_find_device(const bus_type*, device*, const void*, int (*)(device*, const void*)) { return nullptr; }

device* hwmon_device_register_with_info(device*, const char*, void*, const void*, const void* const*) {
  return ERR_PTR<device>(-ENODEV);
}
void hwmon_device_unregister(device*) {}

int drm_get_panel_orientation_quirk(int, int) { return -1; }

int vmf_insert_pfn_prot(vm_area_struct*, unsigned long, unsigned long, u32) { return VM_FAULT_SIGBUS; }
u32 vm_get_page_prot(unsigned long) { return 7; }

void seq_printf(seq_file*, const char*, ...) {}
void seq_puts(seq_file*, const char*) {}

// File descriptors.
int get_unused_fd_flags(unsigned) { return -EMFILE; }
void put_unused_fd(unsigned) {}
void fd_install(unsigned, file*) {}
file* fget(unsigned) { return nullptr; }
fd fdget(unsigned) { return {nullptr, 0}; }
file* anon_inode_getfile(const char*, const void*, void*, int) { return ERR_PTR<file>(-ENOSYS); }
int __register_chrdev(unsigned int, unsigned int, unsigned int, const char*, const void*) { return 0; }
void __unregister_chrdev(unsigned int, unsigned int, unsigned int, const char*) {}
file* alloc_file_pseudo(inode*, vfsmount*, const char*, int, const void*) { return ERR_PTR<file>(-ENOSYS); }
vfsmount* kern_mount(file_system_type*) { return ERR_PTR<vfsmount>(-ENOSYS); }
int init_pseudo(void*, unsigned long) { return 0; }
void unmap_mapping_range(address_space*, loff_t, loff_t, int) {}

// One processor needs one copy, so the area is a single zeroed heap block that free_percpu hands
// to kfree.
void* __alloc_percpu(size_t size, size_t) { return kzalloc(size, GFP_KERNEL); }
void free_percpu(void* area) { kfree(area); }

unsigned long round_jiffies(unsigned long j) {
  const unsigned long rem = j % HZ;
  // With HZ at 100, 250 becomes 300, while 300 stays as it is.
  return rem ? j - rem + HZ : j;
}

unsigned long round_jiffies_relative(unsigned long j) {
  const unsigned long now = jiffies;
  // Rounds the absolute expiry, not the delay: with HZ at 100, now at 1030 and a delay of 50, 1080
  // rounds to 1100 and the result is 70.
  return round_jiffies(now + j) - now;
}

void on_each_cpu_cond_mask(bool (*cond)(int, void*), void (*fn)(void*), void* info, bool,
                           const unsigned long* mask) {
  // Only bit 0, processor 0, counts; a null mask runs nothing.
  if (!mask || !(mask[0] & 1)) return;
  if (cond && !cond(0, info)) return;
  unsigned long flags;
  local_irq_save(flags);
  // Only fn runs with interrupts masked; cond was called before the masking.
  fn(info);
  local_irq_restore(flags);
}

}  // namespace orv
