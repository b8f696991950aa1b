// Backlight devices: the record lives until its embedded device's last
// reference goes.
#include "include/kernel/backlight.h"

#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {
// Frees the whole record, found from its embedded device. The name needs no care here, because the
// object core read its pointer beforehand and frees it after this hook.
void backlight_release(device* dev) { kfree(container_of(dev, backlight_device, dev)); }
void devm_backlight_release(void* data) { backlight_device_unregister(static_cast<backlight_device*>(data)); }
}  // namespace

backlight_device* backlight_device_register(const char* name, device* parent, void* devdata,
                                            const backlight_ops* ops, const backlight_properties* props) {
  // Zeroed memory, so a null props leaves every property at zero.
  auto* bd = static_cast<backlight_device*>(kzalloc(sizeof(backlight_device), GFP_KERNEL));
  if (!bd) return ERR_PTR<backlight_device>(-ENOMEM);
  mutex_init(&bd->update_lock, "&bd->update_lock");
  mutex_init(&bd->ops_lock, "&bd->ops_lock");
  device_initialize(&bd->dev);
  // Only the pointer is stored and no reference is taken, so the caller must keep the parent
  // alive.
  bd->dev.parent = parent;
  // Must be set before the first put_device: the failure path just below relies on it to free the
  // record.
  bd->dev.release = backlight_release;
  if (dev_set_name(&bd->dev, "%s", name ? name : "")) {
    put_device(&bd->dev);
    return ERR_PTR<backlight_device>(-ENOMEM);
  }
  dev_set_drvdata(&bd->dev, devdata);
  // The properties are copied, but the operations table is kept by pointer and must outlive the
  // record.
  if (props) bd->props = *props;
  bd->ops = ops;
  return bd;
}

void backlight_device_unregister(backlight_device* bd) {
  // Error pointers are accepted too, so a failed registration's result can be passed straight in.
  if (!bd || IS_ERR(bd)) return;
  put_device(&bd->dev);
}

backlight_device* devm_backlight_device_register(device* dev, const char* name, device* parent, void* devdata,
                                                 const backlight_ops* ops, const backlight_properties* props) {
  backlight_device* bd = backlight_device_register(name, parent, devdata, ops, props);
  if (IS_ERR(bd)) return bd;
  if (devm_add_action(dev, devm_backlight_release, bd)) {
    backlight_device_unregister(bd);
    return ERR_PTR<backlight_device>(-ENOMEM);
  }
  return bd;
}

void backlight_disable(backlight_device* bd) {
  if (!bd) return;
  bd->props.power = BACKLIGHT_POWER_DOWN;
  bd->props.fb_blank = BACKLIGHT_POWER_DOWN;
  bd->props.state |= BL_CORE_FBBLANK;
  mutex_lock(&bd->update_lock);
  // The state fields are already set to off when the hook runs, and update_lock is held, so the
  // hook must not take it again.
  if (bd->ops && bd->ops->update_status) (void)bd->ops->update_status(bd);
  mutex_unlock(&bd->update_lock);
}

}  // namespace orv
