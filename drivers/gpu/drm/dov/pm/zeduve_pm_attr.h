// The power attributes: the device attributes (text files such as
// "power_dpm_force_performance_level") and the hardware-monitor attributes
// (such as "temp1_input") through which the power manager's state is read
// and its controls are written, the rules that decide which of them a chip
// gets, and their registration.
//
// Every write handler takes the written bytes with their exact count: the
// text need not be terminated, and no handler reads past `count`.
#pragma once

#include "include/kernel/list.h"
#include "include/kernel/types.h"

namespace orv {

struct zeduve_device;
struct zeduve_device_attr;

// Attribute flags: created on bare metal, and also on a virtual function
// that manages power.
inline constexpr u32 ATTR_FLAG_BASIC = 0x1;
inline constexpr u32 ATTR_FLAG_ONEVF = 0x10000;
inline constexpr u32 ATTR_FLAG_MASK_ALL = 0xffffffffu;

enum zeduve_attr_state : u32 { ATTR_STATE_UNSUPPORTED = 0, ATTR_STATE_SUPPORTED };

// Reads return the bytes placed in `buf` (a page) or an error; writes return
// `count` or an error.
using zeduve_attr_show = long (*)(zeduve_device* adev, char* buf);
using zeduve_attr_store = long (*)(zeduve_device* adev, const char* buf, size_t count);
// Decides whether the attribute exists for this device and with which mode;
// 0 or an error.
using zeduve_attr_update = int (*)(zeduve_device* adev, const zeduve_device_attr* attr, u32 mask,
                                   zeduve_attr_state* state, u16* mode);

struct zeduve_device_attr {
  const char* name;
  u16 mode;   // octal file mode
  zeduve_attr_show show;
  zeduve_attr_store store;
  u32 flags;
  zeduve_attr_update attr_update;   // null: the default rules
};

// A created attribute in `pm_attr_list`.
struct zeduve_device_attr_entry {
  list_head entry;
  const zeduve_device_attr* attr;
  u16 mode;   // the mode it was created with
};

struct zeduve_hwmon_attr {
  const char* name;
  u16 mode;
  zeduve_attr_show show;
  zeduve_attr_store store;
};

inline constexpr u32 ZEDUVE_PM_DEVICE_ATTR_COUNT = 28;
inline constexpr u32 ZEDUVE_PM_HWMON_ATTR_COUNT = 44;
extern const zeduve_device_attr zeduve_pm_device_attrs[ZEDUVE_PM_DEVICE_ATTR_COUNT];
extern const zeduve_hwmon_attr zeduve_pm_hwmon_attrs[ZEDUVE_PM_HWMON_ATTR_COUNT];

// The attribute of that name, or null.
const zeduve_device_attr* zeduve_pm_device_attr(const char* name);
int zeduve_pm_hwmon_attr_index(const char* name);   // -1 when unknown

// The default update rules (also the fallback of every attribute without
// its own update operation).
int zeduve_pm_default_attr_update(zeduve_device* adev, const zeduve_device_attr* attr, u32 mask,
                                  zeduve_attr_state* state, u16* mode);
// The hardware-monitor visibility of attribute `index`: its mode, 0 hidden.
u16 zeduve_hwmon_attributes_visible(zeduve_device* adev, int index);

// Creates every device attribute the update rules support under `mask`
// into `pm_attr_list`; on a failure removes them all and returns the error.
int zeduve_pm_create_attrs(zeduve_device* adev, u32 mask);

// The PowerShare bias written to "powershare_bias", -100 to 100.
extern int zeduve_pm_ss_bias;

// Registration: 0 when the attributes exist or the power manager does not
// run; the hardware-monitor registration's error otherwise (-19 here).
int zeduve_pm_sysfs_init(zeduve_device* adev);
void zeduve_pm_sysfs_fini(zeduve_device* adev);

}  // namespace orv
