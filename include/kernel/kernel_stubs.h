// Kernel interfaces this system does not have (attribute files, buses,
// hwmon, panel quirks, user-space mappings) answer with fixed results so that
// their callers take their "not available" paths; per-processor data and
// processor masks serve the single processor.
#pragma once

#include "include/kernel/device.h"
#include "include/kernel/types.h"

namespace orv {

struct device_attribute;
struct vm_area_struct;

void device_remove_file(device* dev, const device_attribute* attr);
void device_remove_software_node(device* dev);
void bus_unregister(const bus_type* bus);
int device_for_each_child(device* dev, void* data, int (*fn)(device* dev, void* data));  // 0
int device_create_file(device* dev, const device_attribute* attr);                     // 0
int bus_for_each_drv(const bus_type* bus, device_driver* start, void* data,
                     int (*fn)(device_driver* drv, void* data));                        // 0
device* bus_find_device(const bus_type* bus, device* start, const void* data,
                        int (*match)(device* dev, const void* data));                   // NULL

// hwmon: the error pointer -19.
device* hwmon_device_register_with_info(device* dev, const char* name, void* drvdata, const void* info,
                                        const void* const* extra_groups);
void hwmon_device_unregister(device* dev);

// No panel is known: -1, the caller keeps its orientation.
int drm_get_panel_orientation_quirk(int width, int height);

// There are no user-space mappings of buffers: the bus-error fault code.
inline constexpr int VM_FAULT_SIGBUS = 2;
int vmf_insert_pfn_prot(vm_area_struct* vma, unsigned long addr, unsigned long pfn, u32 prot);
u32 vm_get_page_prot(unsigned long vm_flags);  // 7: present, writable, user

// One processor: a per-processor area is one zeroed block.
[[nodiscard]] void* __alloc_percpu(size_t size, size_t align);
void free_percpu(void* area);

// Tick counts rounded up to whole seconds.
unsigned long round_jiffies(unsigned long j);
unsigned long round_jiffies_relative(unsigned long j);

// Runs fn(info) once, for processor 0, with interrupts masked, when bit 0 of
// the mask is set and cond (when given) allows it.
void on_each_cpu_cond_mask(bool (*cond)(int cpu, void* info), void (*fn)(void* info), void* info, bool wait,
                           const unsigned long* mask);

}  // namespace orv
