// The DRM device: the core's record of one graphics device, its driver
// descriptor, its device nodes (minors), its managed resources and the unplug
// guard.  The mode configuration keeps the members the display-mode helpers
// use.
#pragma once

#include "include/drm/drm_mm.h"
#include "include/drm/drm_mode_config.h"
#include "include/kernel/device.h"
#include "include/kernel/idr.h"
#include "include/kernel/list.h"
#include "include/kernel/mutex.h"
#include "include/kernel/refcount.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/types.h"

namespace orv {

struct drm_device;
struct drm_file;
struct drm_master;
struct drm_display_mode;
struct drm_ioctl_desc;
struct drm_mode_create_dumb;
struct drm_vblank_crtc;
enum drm_mode_status : int;

// Driver feature bits.
enum drm_driver_feature : u32 {
  DRIVER_GEM = 0x1,
  DRIVER_MODESET = 0x2,
  DRIVER_RENDER = 0x8,
  DRIVER_ATOMIC = 0x10,
  DRIVER_SYNCOBJ = 0x20,
  DRIVER_SYNCOBJ_TIMELINE = 0x40,
  DRIVER_LEGACY = 0x4000000,
};


// The driver descriptor: constant, one per driver.  Hooks may sleep; none is
// called with a spin lock held.
struct drm_driver {
  int (*load)(drm_device* dev, unsigned long flags);    // after the minors are registered
  int (*open)(drm_device* dev, drm_file* file);         // per-file open; non-zero fails the open
  void (*postclose)(drm_device* dev, drm_file* file);   // per-file close
  void (*lastclose)(drm_device* dev);                   // the last file of the device closed
  void (*unload)(drm_device* dev);                      // unregistration
  void (*release)(drm_device* dev);                     // last reference, before the managed release
  void (*master_set)(drm_device* dev, drm_file* file, bool from_open);
  void (*master_drop)(drm_device* dev, drm_file* file);
  void (*unused0)(drm_device* dev);
  void (*unused1)(drm_device* dev);
  int (*prime_handle_to_fd)(drm_device* dev, drm_file* file, u32 handle, u32 flags, int* fd);
  int (*prime_fd_to_handle)(drm_device* dev, drm_file* file, int fd, u32* handle);
  void* (*gem_prime_import)(drm_device* dev, void* dma_buf);
  void* (*gem_prime_import_sg_table)(drm_device* dev, void* attach, void* sgt);
  int (*gem_prime_mmap)(void* obj, void* vma);
  int (*dumb_create)(drm_file* file, drm_device* dev, drm_mode_create_dumb* args);
  int (*dumb_map_offset)(drm_file* file, drm_device* dev, u32 handle, u64* offset);
  int (*dumb_destroy)(drm_file* file, drm_device* dev, u32 handle);
  int major, minor, patchlevel;
  const char* name;
  const char* desc;
  const char* date;
  u32 driver_features;
  const drm_ioctl_desc* ioctls;
  int num_ioctls;
  const void* fops;
};

enum drm_minor_type : int { DRM_MINOR_PRIMARY = 0, DRM_MINOR_CONTROL = 1, DRM_MINOR_RENDER = 2 };

// A device node.  Findable through drm_minor_acquire once registered.
struct drm_minor {
  int index;
  int type;
  bool registered;  // in the minor table (the device model's side is not kept)
  drm_device* dev;
};

// One managed entry's header; the payload follows.
struct drmres;
using drmres_release_t = void (*)(drm_device* dev, void* data);

struct drm_device {
  int if_version;
  kref ref;
  device* dev;
  struct {
    list_head resources;  // newest first
    void* final_kfree;
    spinlock_t lock;
  } managed;
  const drm_driver* driver;
  void* dev_private;
  drm_minor* primary;
  drm_minor* render;
  bool registered;
  drm_master* master;
  u32 driver_features;
  bool unplugged;
  void* anon_inode;  // the system keeps no pseudo file system: always null
  char* unique;
  mutex struct_mutex;
  mutex master_mutex;
  int open_count;
  mutex filelist_mutex;
  list_head filelist;
  list_head filelist_internal;
  mutex clientlist_mutex;
  list_head clientlist;
  bool vblank_disable_immediate;
  struct drm_vblank_crtc* vblank;  // one record per CRTC index, num_crtcs of them
  spinlock_t vblank_time_lock;
  spinlock_t vbl_lock;
  u32 max_vblank_count;
  list_head vblank_event_list;
  spinlock_t event_lock;
  unsigned int num_crtcs;
  drm_mode_config mode_config;
  mutex object_name_lock;
  idr object_name_idr;
  struct drm_vma_offset_manager* vma_offset_manager;
  void* vram_mm;
  int switch_power_state;
  void* fb_helper;
};


// The mode configuration's mutex is held (by any thread).  Header-only, so
// the mode helpers need nothing of the lock code.
inline bool drm_mode_config_mutex_held(const drm_device* dev) {
  return dev && dev->mode_config.mutex.owner != nullptr;
}

// A feature is on when both the driver and the device have it.
inline bool drm_core_check_feature(const drm_device* dev, u32 feature) {
  return (dev->driver->driver_features & dev->driver_features & feature) == feature;
}
// The driver uses atomic mode setting: the atomic feature, or a configuration
// with an atomic commit.
inline bool drm_drv_uses_atomic_modeset(const drm_device* dev) {
  return drm_core_check_feature(dev, DRIVER_ATOMIC) || (dev->mode_config.funcs && dev->mode_config.funcs->atomic_commit);
}

// Core init, device life cycle.
[[nodiscard]] int drm_core_init();
void drm_core_exit();
[[nodiscard]] int drm_dev_init(drm_device* dev, const drm_driver* driver, device* parent);
void* drm_dev_alloc_managed(device* parent, const drm_driver* driver, size_t size, size_t offset);
drm_device* drm_dev_alloc(const drm_driver* driver, device* parent);
[[nodiscard]] int drm_dev_register(drm_device* dev, unsigned long flags);
void drm_dev_unregister(drm_device* dev);
void drm_dev_unplug(drm_device* dev);
void drm_put_dev(drm_device* dev);
void drm_dev_get(drm_device* dev);
void drm_dev_put(drm_device* dev);
bool drm_dev_needs_global_mutex(const drm_device* dev);
const char* drm_dev_driver_name(const drm_device* dev);

// The unplug guard around hardware access: false (and nothing held) once
// the device is unplugged.
[[nodiscard]] bool drm_dev_unplug_enter(drm_device* dev, int* idx);
void drm_dev_unplug_exit(int idx);
inline bool drm_dev_is_unplugged(drm_device* dev) {
  int idx;
  if (drm_dev_unplug_enter(dev, &idx)) {
    drm_dev_unplug_exit(idx);
    return false;
  }
  return true;
}

// The minor with a device reference, or ERR_PTR(-19).
drm_minor* drm_minor_acquire(unsigned int minor_id);
void drm_minor_release(drm_minor* minor);
// Open of the shared character device: the open of the minor's driver, with
// the minor held meanwhile.  -19 for an unknown minor or a driver without
// file operations; NULL when the driver has no open of its own.
drm_file* drm_stub_open(unsigned int minor_id, u32 open_flags);
// The shared character device's file operations: the open above and a seek
// that stays where it is.
extern const struct file_operations drm_stub_fops;
// The device number in the old 16-bit encoding (major 226).
inline unsigned long drm_minor_devnum(const drm_minor* minor) {
  return minor ? (226ul << 8) | (static_cast<unsigned long>(minor->index) & 0xff) : 0;
}

extern mutex drm_global_mutex;

// Managed resources: actions and allocations released in reverse order when
// the device's last reference goes.
[[nodiscard]] int drmm_add_action(drm_device* dev, drmres_release_t action, void* data, const char* name);
[[nodiscard]] int drm_managed_add_action_or_reset(drm_device* dev, drmres_release_t action, void* data,
                                                  const char* name);
void* drmm_kmalloc(drm_device* dev, size_t size, gfp_t flags);
inline void* drmm_kzalloc(drm_device* dev, size_t size, gfp_t flags) { return drmm_kmalloc(dev, size, flags | __GFP_ZERO); }
char* drmm_kstrdup(drm_device* dev, const char* s, gfp_t flags);
void drmm_kfree(drm_device* dev, void* p);
void drmm_add_final_kfree(drm_device* dev, void* block);
void drm_managed_release(drm_device* dev);

}  // namespace orv
