// Reference-counted objects and device records.  Without sysfs, adding names
// the object, references its parent and marks it added; the last put runs
// the type's release hook, frees the name and drops the parent in turn.
#include "include/kernel/device.h"

#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// A format without conversions, or exactly "%s", is copied as it stands.
char* format_name(const char* fmt, va_list args) {
  if (!strchr(fmt, '%')) return kstrdup(fmt, GFP_KERNEL);
  if (strcmp(fmt, "%s") == 0) {
    // The argument is read from a copy, which leaves the caller's list where it was.
    va_list copy;
    va_copy(copy, args);
    const char* s = va_arg(copy, const char*);
    va_end(copy);
    return kstrdup(s ? s : "(null)", GFP_KERNEL);
  }
  return kvasprintf(GFP_KERNEL, fmt, args);
}

void kobject_release(kobject* kobj) {
  // Dropping a child's reference may be the last one on its parent, and so on upwards. The loop
  // climbs that chain without recursion, so a deep tree uses no extra stack.
  for (;;) {
    // Name, parent and type are read before the hook runs, because the hook normally frees the
    // memory that holds them.
    const char* name = kobj->name;
    kobject* parent = kobj->parent;
    const kobj_type* t = kobj->ktype;
    if (t && t->release) t->release(kobj);
    kfree(name);
    // Stops at the first ancestor that still has other references; a parent whose count goes from
    // 1 to 0 becomes the next object to release.
    if (!parent || !refcount_dec_and_test(&parent->kref.refcount)) return;
    kobj = parent;
  }
}

void device_release(kobject* kobj);
constexpr kobj_type device_ktype = {.release = device_release, .sysfs_ops = nullptr};

void device_release(kobject* kobj) {
  device* dev = container_of(kobj, device, kobj);
  // Managed resources go first, while the device's memory still exists; the hook below may free
  // it.
  devres_release_all(dev);
  // Exactly one hook runs at most: the device's own wins over its type's, and that over its
  // class's. With none set, the device's memory is left to its owner.
  if (dev->release)
    dev->release(dev);
  else if (dev->type && dev->type->release)
    dev->type->release(dev);
  else if (dev->class_ && dev->class_->dev_release)
    dev->class_->dev_release(dev);
}

void dynamic_kobj_release(kobject* kobj) { kfree(kobj); }
constexpr kobj_type dynamic_kobj_ktype = {.release = dynamic_kobj_release, .sysfs_ops = nullptr};

int kobject_add_vargs(kobject* kobj, kobject* parent, const char* fmt, va_list args) {
  // A null format keeps whatever name was set earlier. A naming failure returns before the parent
  // is referenced, so there is no reference to undo.
  if (fmt) {
    const int err = kobject_set_name_vargs(kobj, fmt, args);
    if (err) return err;
  }
  if (parent) {
    // This reference is given back by kobject_release when the child's last reference goes.
    kobject_get(parent);
    kobj->parent = parent;
  }
  kobj->state |= KOBJ_STATE_ADDED;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------
void kobject_init(kobject* kobj, const kobj_type* ktype) {
  // Wipes the object, name and count included, so it must come before any naming and must not be
  // used on a live object.
  memset(kobj, 0, sizeof(*kobj));
  INIT_LIST_HEAD(&kobj->entry);
  // The count starts at one, and that reference belongs to the caller.
  kref_init(&kobj->kref);
  kobj->ktype = ktype;
  kobj->state = KOBJ_STATE_INITIALIZED;
}

int kobject_set_name_vargs(kobject* kobj, const char* fmt, va_list args) {
  // No format is fine if a name already exists; without either, the call fails with -EINVAL.
  if (kobj->name && !fmt) return 0;
  if (!fmt) return -EINVAL;
  char* name = format_name(fmt, args);
  if (!name) return -ENOMEM;
  // The old name is freed only after the new one is built. A failed allocation therefore keeps the
  // old name, and the arguments may refer to it.
  kfree(kobj->name);
  kobj->name = name;
  return 0;
}

int kobject_set_name(kobject* kobj, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int ret = kobject_set_name_vargs(kobj, fmt, args);
  va_end(args);
  return ret;
}

int kobject_add(kobject* kobj, kobject* parent, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int ret = kobject_add_vargs(kobj, parent, fmt, args);
  va_end(args);
  return ret;
}

// On failure the object is still initialized and holds its first reference, so the caller ends it
// with kobject_put, as kobject_create_and_add does.
int kobject_init_and_add(kobject* kobj, const kobj_type* ktype, kobject* parent, const char* fmt, ...) {
  kobject_init(kobj, ktype);
  va_list args;
  va_start(args, fmt);
  const int ret = kobject_add_vargs(kobj, parent, fmt, args);
  va_end(args);
  return ret;
}

kobject* kobject_get(kobject* kobj) {
  if (kobj) kref_get(&kobj->kref);
  return kobj;
}

void kobject_put(kobject* kobj) {
  if (kobj && refcount_dec_and_test(&kobj->kref.refcount)) kobject_release(kobj);
}

void kobject_del(kobject* kobj) {
  // Only the mark is cleared. Unlike device_del, the parent stays linked and referenced until the
  // final release.
  if (kobj) kobj->state &= ~KOBJ_STATE_ADDED;
}

// Events have no listener here; both calls report success and do nothing, so callers carry on as
// usual.
int kobject_uevent_env(kobject*, int, char*[]) { return 0; }
int add_uevent_var(kobj_uevent_env*, const char*, ...) { return 0; }

kobject* kobject_create_and_add(const char* name, kobject* parent) {
  auto* kobj = static_cast<kobject*>(kzalloc(sizeof(kobject), GFP_KERNEL));
  if (!kobj) return nullptr;
  if (kobject_init_and_add(kobj, &dynamic_kobj_ktype, parent, "%s", name)) {
    // The put drops the only reference, and the dynamic type's hook then frees the allocation.
    kobject_put(kobj);
    return nullptr;
  }
  return kobj;
}

// ---------------------------------------------------------------------------
// Devices
// ---------------------------------------------------------------------------
void device_initialize(device* dev) {
  // This clears the embedded object only. The other fields, such as release and init_name, are
  // read later as they stand, so the caller must supply zeroed or properly filled memory.
  kobject_init(&dev->kobj, &device_ktype);
  mutex_init(&dev->mutex, "&dev->mutex");
  INIT_LIST_HEAD(&dev->devres_head);
  INIT_LIST_HEAD(&dev->dma_pools);
  INIT_LIST_HEAD(&dev->links_suppliers);
  INIT_LIST_HEAD(&dev->links_consumers);
  INIT_LIST_HEAD(&dev->links_defer_sync);
}

int dev_set_name(device* dev, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int ret = kobject_set_name_vargs(&dev->kobj, fmt, args);
  va_end(args);
  return ret;
}

int device_add(device* dev) {
  if (!dev) return -EINVAL;
  if (dev->init_name) {
    // The name is copied into memory the object owns, and the pointer is then cleared so that it
    // is used once. Passing it through "%s" keeps a percent sign in it from being read as a
    // conversion.
    dev_set_name(dev, "%s", dev->init_name);
    dev->init_name = nullptr;
  }
  // A device still without a name gets one made from its address.
  if (!dev->kobj.name) dev_set_name(dev, "dev%p", static_cast<void*>(dev));
  // The parent must be set before this point. The reference taken is dropped by device_del, or by
  // the final release if the device is never deleted.
  if (dev->parent) dev->kobj.parent = kobject_get(&dev->parent->kobj);
  dev->kobj.state |= KOBJ_STATE_ADDED;
  return 0;
}

int device_register(device* dev) {
  device_initialize(dev);
  return device_add(dev);
}

// The parent's reference taken when the device was added goes here, and the
// link with it, so the final release does not drop it a second time.
void device_del(device* dev) {
  if (!dev) return;
  if ((dev->kobj.state & KOBJ_STATE_ADDED) && dev->kobj.parent) {
    kobject* parent = dev->kobj.parent;
    dev->kobj.parent = nullptr;
    kobject_put(parent);
  }
  dev->kobj.state &= ~KOBJ_STATE_ADDED;
}

void device_unregister(device* dev) {
  // Undoes device_register: the parent goes first, then the initial reference. The memory stays as
  // long as others hold references.
  device_del(dev);
  put_device(dev);
}

device* get_device(device* dev) { return dev ? container_of(kobject_get(&dev->kobj), device, kobj) : nullptr; }

void put_device(device* dev) {
  if (dev) kobject_put(&dev->kobj);
}

namespace {
void device_create_release(device* dev) { kfree(dev); }
}  // namespace

device* device_create_groups_vargs(const device_class* cls, device* parent, u32 devt, void* drvdata,
                                   const void* const* groups, const char* fmt, va_list args) {
  auto* dev = static_cast<device*>(kzalloc(sizeof(device), GFP_KERNEL));
  if (!dev) return ERR_PTR<device>(-ENOMEM);
  device_initialize(dev);
  dev->devt = devt;
  dev->class_ = cls;
  dev->parent = parent;
  dev->groups = groups;
  // Set before naming, since put_device on the failure path frees the device through this hook.
  // The parent has not been referenced by then, so it is left untouched.
  dev->release = device_create_release;
  dev_set_drvdata(dev, drvdata);
  if (kobject_set_name_vargs(&dev->kobj, fmt, args)) {
    put_device(dev);
    return ERR_PTR<device>(-ENOMEM);
  }
  // The result can be ignored: the pointer is not null, and device_add has no other failure
  // return.
  device_add(dev);
  return dev;
}

namespace {
// Turns plain arguments into the va_list that device_create_groups_vargs takes.
device* device_create_named(const device_class* cls, device* parent, u32 devt, void* drvdata, const char* fmt,
                            ...) {
  va_list args;
  va_start(args, fmt);
  device* dev = device_create_groups_vargs(cls, parent, devt, drvdata, nullptr, fmt, args);
  va_end(args);
  return dev;
}
}  // namespace

device* device_create(const device_class* cls, device* parent, u32 devt, void* drvdata, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // The name is formatted here in full and handed on through "%s", which format_name copies. That
  // copy is why the temporary can be freed right after.
  char* name = kvasprintf(GFP_KERNEL, fmt, args);
  va_end(args);
  device* dev = device_create_named(cls, parent, devt, drvdata, "%s", name ? name : "");
  kfree(name);
  return dev;
}

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------
device_class* class_create(void*, const char* name) {
  auto* cls = static_cast<device_class*>(kzalloc(sizeof(device_class), GFP_KERNEL));
  if (!cls) return ERR_PTR<device_class>(-ENOMEM);
  // The name is not copied, so the string must outlive the class.
  cls->name = name;
  return cls;
}

void class_destroy(device_class* cls) {
  if (!cls || IS_ERR(cls)) return;
  kfree(cls);
}

}  // namespace orv
