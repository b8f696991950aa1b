// The generic device record, as far as naming and device messages need it.
// The device model (reference counts, the device mutex, link lists, managed
// resources) extends these records in place; the fields here keep their
// order.
#pragma once

#include "include/kernel/printk.h"
#include "include/kernel/types.h"

namespace orv {

struct device;

struct kobj_type;

// The reference-counted object every device embeds.
struct kobject {
  const char* name;
  void* entry[2];  // list link
  kobject* parent;
  void* kset;      // not used
  const kobj_type* ktype;
  void* sd;        // not used
  int kref;        // reference count
  u32 state;       // bit 0 initialised, bit 1 added
};

struct device_type {
  const char* name;
  const void* const* groups;
  void (*release)(device* dev);
};

struct device_driver;

struct bus_type {
  const char* name;
  int (*match)(device* dev, device_driver* drv);
};

struct device_driver {
  const char* name;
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
  // The device model adds here: the device mutex, the link lists and the
  // power-management records.
  u64* dma_mask;          // where dma_set_mask stores the streaming mask, or NULL
  u64 coherent_dma_mask;  // the coherent mask
  // The device model adds here: the DMA-pool list, the device number and the
  // managed-resource list.
  const device_class* class_;
  const void* const* groups;
  void (*release)(device* dev);
};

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
