// Backlight devices: a record with properties, two locks and the caller's
// operations, without class registration or notifications.
#pragma once

#include "include/kernel/device.h"
#include "include/kernel/mutex.h"

namespace orv {

struct backlight_device;

struct backlight_properties {
  s32 brightness;
  s32 max_brightness;
  s32 power;
  s32 fb_blank;
  s32 type;
  u32 state;
  s32 scale;
};

struct backlight_ops {
  u32 options;
  int (*update_status)(backlight_device* bd);  // caller holds update_lock; may sleep
  int (*get_brightness)(backlight_device* bd);  // may sleep
};

struct backlight_device {
  backlight_properties props;
  mutex update_lock;  // "&bd->update_lock"
  mutex ops_lock;     // "&bd->ops_lock"
  const backlight_ops* ops;
  void* reserved[4];  // left zero
  device dev;
};

backlight_device* backlight_device_register(const char* name, device* parent, void* devdata,
                                            const backlight_ops* ops, const backlight_properties* props);
void backlight_device_unregister(backlight_device* bd);  // NULL and error pointers ignored
backlight_device* devm_backlight_device_register(device* dev, const char* name, device* parent, void* devdata,
                                                 const backlight_ops* ops, const backlight_properties* props);
inline void* bl_get_data(backlight_device* bd) { return dev_get_drvdata(&bd->dev); }

// The backlight device types of the registration properties.
inline constexpr s32 BACKLIGHT_RAW = 1;
inline constexpr s32 BACKLIGHT_POWER_DOWN = 4;  // power and blank level "powered down"
inline constexpr u32 BL_CORE_FBBLANK = 1u << 1;  // state flag: blanked

// Switches the backlight off: power and blank to powered down, the blanked
// flag set, then the update hook under the device's update lock.  A null
// device is ignored.
void backlight_disable(backlight_device* bd);

}  // namespace orv
