// Modeset locks: wound/wait locks over every piece of display state, taken
// under one acquire context with the back-off protocol on -35.
#pragma once

#include "include/kernel/list.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"

namespace orv {

struct drm_device;

struct drm_modeset_lock {
  ww_mutex mutex;
  list_head head;  // in the holding context's `locked`; empty when not held through one
};

struct drm_modeset_acquire_ctx {
  ww_acquire_ctx ww_ctx;
  struct drm_modeset_lock* contended;  // the lock whose call returned -35
  list_head locked;             // most recently taken first
  bool trylock_only;
  bool interruptible;
};

inline constexpr unsigned int DRM_MODESET_ACQUIRE_INTERRUPTIBLE = 1u << 0;

// None of these may be called with interrupts masked; the lock calls sleep.
void drm_modeset_lock_init(struct drm_modeset_lock* lock);
inline void drm_modeset_lock_fini(struct drm_modeset_lock* lock) { WARN_ON(!list_empty(&lock->head)); }
inline bool drm_modeset_is_locked(const struct drm_modeset_lock* lock) { return ww_mutex_is_locked(&lock->mutex); }
void drm_modeset_acquire_init(drm_modeset_acquire_ctx* ctx, unsigned int flags);
void drm_modeset_acquire_fini(drm_modeset_acquire_ctx* ctx);
[[nodiscard]] int drm_modeset_lock(struct drm_modeset_lock* lock, drm_modeset_acquire_ctx* ctx);
[[nodiscard]] int drm_modeset_lock_single_interruptible(struct drm_modeset_lock* lock);
void drm_modeset_unlock(struct drm_modeset_lock* lock);
void drm_modeset_drop_locks(drm_modeset_acquire_ctx* ctx);
int drm_modeset_backoff(drm_modeset_acquire_ctx* ctx);
[[nodiscard]] int drm_modeset_lock_all_ctx(drm_device* dev, drm_modeset_acquire_ctx* ctx);
void drm_modeset_lock_all(drm_device* dev);
void drm_modeset_unlock_all(drm_device* dev);
void drm_warn_unless_modeset_locked(drm_device* dev);

}  // namespace orv

// The modeset-lock-all sequence of the requests: the mode configuration's
// mutex first for drivers without atomic mode setting, then every modeset
// lock under ctx, backing off and retrying on -35.  `ret` holds the result;
// the work between the two lines runs with everything locked (a -35 from it
// also retries).
#define DRM_MODESET_LOCK_ALL_BEGIN(dev, ctx, flags, ret)                          \
  if (!::orv::drm_drv_uses_atomic_modeset(dev)) ::orv::mutex_lock(&(dev)->mode_config.mutex); \
  ::orv::drm_modeset_acquire_init(&(ctx), (flags));                              \
  modeset_lock_retry:                                                           \
  ret = ::orv::drm_modeset_lock_all_ctx((dev), &(ctx));                         \
  if (ret) goto modeset_lock_fail;

#define DRM_MODESET_LOCK_ALL_END(dev, ctx, ret)                                   \
  modeset_lock_fail:                                                            \
  if (ret == -EDEADLK) {                                                        \
    ret = ::orv::drm_modeset_backoff(&(ctx));                                   \
    if (!ret) goto modeset_lock_retry;                                          \
  }                                                                             \
  ::orv::drm_modeset_drop_locks(&(ctx));                                        \
  ::orv::drm_modeset_acquire_fini(&(ctx));                                      \
  if (!::orv::drm_drv_uses_atomic_modeset(dev)) ::orv::mutex_unlock(&(dev)->mode_config.mutex);
