// The device model: reference-counted objects and the generic device record
// that PCI functions, DRM minors, I2C adapters and backlights embed.  There
// is no sysfs: adding an object names it, references its parent and marks it
// added.  Each device keeps a list of managed resources, released last-added
// first when its last reference goes (drivers/base/devres.cpp).
#pragma once

#include <stdarg.h>

#include "include/kernel/list.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"
#include "include/kernel/refcount.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/types.h"

namespace orv {

struct device;

struct kobj_type;

// The reference-counted object every device embeds.
struct kobject {
  const char* name;  // allocated, freed at release
  list_head entry;   // empty list
  kobject* parent;
  void* kset;        // not used
  const kobj_type* ktype;
  void* sd;          // not used
  struct kref kref;  // reference count
  u32 state;         // bit 0 initialised, bit 1 added
};

inline constexpr u32 KOBJ_STATE_INITIALIZED = 0x1;
inline constexpr u32 KOBJ_STATE_ADDED = 0x2;

// An object type: its release hook frees what embeds the object.
struct kobj_type {
  void (*release)(kobject* kobj);  // may sleep; runs once the last reference is gone
  const void* sysfs_ops;           // not used
};

struct device_type {
  const char* name;
  const void* const* groups;
  void (*release)(device* dev);
};

struct device_driver;

// A bus: how its devices meet drivers.  Buses keep no device or driver
// lists here, so the slots run only when something binds a driver itself.
struct bus_type {
  const char* name;
  int (*match)(device* dev, device_driver* drv);  // may sleep
  int (*probe)(device* dev);                      // may sleep; dev->driver is set
  void (*remove)(device* dev);                    // may sleep
  void (*shutdown)(device* dev);                  // may sleep
};

// Registering a bus makes nothing: there is no list to join (its
// unregistration is among the empty kernel stubs).
inline int bus_register(const bus_type*) { return 0; }

struct device_driver {
  const char* name;
  const void* pm;   // the driver's power-management table, or null (never called)
};

// A device class ("class" is a keyword here, hence the record's name).
struct device_class {
  const char* name;
  void (*dev_release)(device* dev);
};

struct device {
  kobject kobj;
  device* parent;
  void* p;                  // not used
  const char* init_name;    // a name given before registration
  const device_type* type;
  const bus_type* bus;
  device_driver* driver;
  void* platform_data;
  void* driver_data;
  struct mutex mutex;  // the device mutex, "&dev->mutex"
  list_head links_suppliers;    // empty, not used
  list_head links_consumers;    // empty, not used
  list_head links_defer_sync;   // empty, not used
  u64* dma_mask;          // where dma_set_mask stores the streaming mask, or NULL
  u64 coherent_dma_mask;  // the coherent mask
  list_head dma_pools;    // empty, not used
  u32 devt;               // device number
  [[no_unique_address]] spinlock_t devres_lock;  // interrupt masking: holds nothing
  list_head devres_head;  // managed resources in the order of addition
  const device_class* class_;
  const void* const* groups;
  void (*release)(device* dev);
};

// Objects.  Counts change with interrupts masked; a put below zero is reported
// and releases nothing.
void kobject_init(kobject* kobj, const kobj_type* ktype);
[[gnu::format(printf, 2, 3)]] int kobject_set_name(kobject* kobj, const char* fmt, ...);
int kobject_set_name_vargs(kobject* kobj, const char* fmt, va_list args);
[[gnu::format(printf, 3, 4)]] int kobject_add(kobject* kobj, kobject* parent, const char* fmt, ...);
[[gnu::format(printf, 4, 5)]] int kobject_init_and_add(kobject* kobj, const kobj_type* ktype, kobject* parent,
                                                      const char* fmt, ...);
kobject* kobject_get(kobject* kobj);
void kobject_put(kobject* kobj);
void kobject_del(kobject* kobj);
// There are no user-space events: these do nothing and answer 0.
struct kobj_uevent_env;
int kobject_uevent_env(kobject* kobj, int action, char* envp[]);
[[gnu::format(printf, 2, 3)]] int add_uevent_var(kobj_uevent_env* env, const char* fmt, ...);
// An object of its own, freed at its last put; NULL when it cannot be made.
kobject* kobject_create_and_add(const char* name, kobject* parent);

// Devices.
void device_initialize(device* dev);
[[gnu::format(printf, 2, 3)]] int dev_set_name(device* dev, const char* fmt, ...);
int device_add(device* dev);
int device_register(device* dev);
void device_del(device* dev);
void device_unregister(device* dev);
device* get_device(device* dev);
void put_device(device* dev);
[[gnu::format(printf, 5, 6)]] device* device_create(const device_class* cls, device* parent, u32 devt,
                                                    void* drvdata, const char* fmt, ...);
device* device_create_groups_vargs(const device_class* cls, device* parent, u32 devt, void* drvdata,
                                   const void* const* groups, const char* fmt, va_list args);
inline void* dev_get_drvdata(const device* dev) { return dev->driver_data; }
inline void dev_set_drvdata(device* dev, void* data) { dev->driver_data = data; }

// Device classes: a record holding the name.
device_class* class_create(void* owner, const char* name);  // or the error pointer -12
void class_destroy(device_class* cls);                      // NULL and error pointers ignored

// Managed resources.  List changes run under the device's resource lock;
// release functions run after it is dropped, in the caller's thread.
using dr_release_t = void (*)(device* dev, void* res);
using dr_match_t = int (*)(device* dev, void* res, void* match_data);
[[nodiscard]] void* devres_alloc_node(dr_release_t release, size_t size, gfp_t gfp, int nid, const char* name);
inline void* devres_alloc(dr_release_t release, size_t size, gfp_t gfp) {
  return devres_alloc_node(release, size, gfp, -1, "devres");
}
void devres_free(void* res);
void devres_add(device* dev, void* res);
void* devres_find(device* dev, dr_release_t release, dr_match_t match, void* match_data);
void* devres_get(device* dev, void* new_res, dr_match_t match, void* match_data);
void* devres_remove(device* dev, dr_release_t release, dr_match_t match, void* match_data);
int devres_destroy(device* dev, dr_release_t release, dr_match_t match, void* match_data);
int devres_release(device* dev, dr_release_t release, dr_match_t match, void* match_data);
void devres_for_each_res(device* dev, dr_release_t release, dr_match_t match, void* match_data,
                         void (*fn)(device* dev, void* res, void* data), void* data);
int devres_release_all(device* dev);  // resources released, or -19 for a list never initialised
void* devres_open_group(device* dev, void* id, gfp_t gfp);
void devres_close_group(device* dev, void* id);
void devres_remove_group(device* dev, void* id);
int devres_release_group(device* dev, void* id);

[[nodiscard]] void* devm_kmalloc(device* dev, size_t size, gfp_t gfp);
[[nodiscard]] void* devm_kzalloc(device* dev, size_t size, gfp_t gfp);
[[nodiscard]] void* devm_kmalloc_array(device* dev, size_t n, size_t size, gfp_t gfp);
[[nodiscard]] void* devm_kcalloc(device* dev, size_t n, size_t size, gfp_t gfp);
[[nodiscard]] void* devm_krealloc(device* dev, void* ptr, size_t new_size, gfp_t gfp);
void devm_kfree(device* dev, const void* p);
[[nodiscard]] char* devm_kstrdup(device* dev, const char* s, gfp_t gfp);
[[nodiscard]] const char* devm_kstrdup_const(device* dev, const char* s, gfp_t gfp);
[[nodiscard]] void* devm_kmemdup(device* dev, const void* src, size_t len, gfp_t gfp);
[[nodiscard]] char* devm_kvasprintf(device* dev, gfp_t gfp, const char* fmt, va_list ap);
[[nodiscard, gnu::format(printf, 3, 4)]] char* devm_kasprintf(device* dev, gfp_t gfp, const char* fmt, ...);
[[nodiscard]] int devm_add_action(device* dev, void (*action)(void*), void* data);
inline int devm_add_action_or_reset(device* dev, void (*action)(void*), void* data) {
  const int ret = devm_add_action(dev, action, data);
  if (ret) action(data);
  return ret;
}
void devm_remove_action(device* dev, void (*action)(void*), void* data);
void devm_release_action(device* dev, void (*action)(void*), void* data);
[[nodiscard]] unsigned long devm_get_free_pages(device* dev, gfp_t gfp, unsigned int order);
void devm_free_pages(device* dev, unsigned long addr);
[[nodiscard]] void* __devm_alloc_percpu(device* dev, size_t size, size_t align);
void devm_free_percpu(device* dev, void* pdata);

// The initial name when set, else the object's name.
inline const char* dev_name(const device* dev) { return dev->init_name ? dev->init_name : dev->kobj.name; }
// The driver's name, else the bus's, else the class's, else "".
const char* dev_driver_string(const device* dev);

// Device messages: "<level><driver> <device>: <message>", or
// "<level>(NULL device *): <message>" without a device.
void __dev_printk(const char* level, const device* dev, va_format* vaf);
[[gnu::format(printf, 3, 4)]] void dev_printk(const char* level, const device* dev, const char* fmt, ...);
[[gnu::format(printf, 2, 3)]] void dev_emerg(const device* dev, const char* fmt, ...);
[[gnu::format(printf, 2, 3)]] void dev_alert(const device* dev, const char* fmt, ...);
[[gnu::format(printf, 2, 3)]] void dev_crit(const device* dev, const char* fmt, ...);
[[gnu::format(printf, 2, 3)]] void dev_err(const device* dev, const char* fmt, ...);
[[gnu::format(printf, 2, 3)]] void dev_warn(const device* dev, const char* fmt, ...);
[[gnu::format(printf, 2, 3)]] void dev_notice(const device* dev, const char* fmt, ...);
[[gnu::format(printf, 2, 3)]] void dev_info(const device* dev, const char* fmt, ...);

}  // namespace orv
