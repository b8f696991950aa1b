// Modeset locks: wound/wait locks of one class, taken under an acquire
// context that records them, with the back-off after -35.
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

// A private atomic object's link and lock, in the order the atomic state
// keeps them: only these two members are read here.
struct drm_private_obj_lock_view {
  // The lock is found by its offset from the list link, so order and types here must match the
  // leading members of whatever sits on privobj_list.
  list_head head;
  struct drm_modeset_lock lock;
};

void drm_modeset_lock_init(struct drm_modeset_lock* lock) {
  ww_mutex_init(&lock->mutex, &crtc_ww_class);
  INIT_LIST_HEAD(&lock->head);
}

void drm_modeset_acquire_init(drm_modeset_acquire_ctx* ctx, unsigned int flags) {
  memset(ctx, 0, sizeof(*ctx));
  ww_acquire_init(&ctx->ww_ctx, &crtc_ww_class);
  INIT_LIST_HEAD(&ctx->locked);
  if (flags & DRM_MODESET_ACQUIRE_INTERRUPTIBLE) ctx->interruptible = true;
}

void drm_modeset_acquire_fini(drm_modeset_acquire_ctx* ctx) { ww_acquire_fini(&ctx->ww_ctx); }

namespace {

int modeset_lock(struct drm_modeset_lock* lock, drm_modeset_acquire_ctx* ctx, bool interruptible, bool slow) {
  // A lock still marked contended means the caller ignored an earlier -EDEADLK; it must run
  // drm_modeset_backoff before asking for more.
  WARN_ON(ctx->contended);
  if (ctx->trylock_only) {
    // Tried only; never recorded in `locked`.
    return ww_mutex_trylock(&lock->mutex, &ctx->ww_ctx) ? 0 : -EBUSY;
  }
  int ret;
  if (slow && !interruptible) {
    // The contended lock after a back-off: this context holds nothing, so the
    // call only waits.
    (void)ww_mutex_lock(&lock->mutex, &ctx->ww_ctx);
    ret = 0;
  } else if (interruptible) {
    ret = ww_mutex_lock_interruptible(&lock->mutex, &ctx->ww_ctx);
  } else {
    ret = ww_mutex_lock(&lock->mutex, &ctx->ww_ctx);
  }
  if (!ret) {
    WARN_ON(!list_empty(&lock->head));
    list_add(&lock->head, &ctx->locked);
  } else if (ret == -EALREADY) {
    // Locking an object again is allowed; it stays recorded once.
    ret = 0;
  } else if (ret == -EDEADLK) {
    // Remembered so that drm_modeset_backoff knows which lock to wait for once the others are
    // dropped.
    ctx->contended = lock;
  }
  return ret;
}

}  // namespace

int drm_modeset_lock(struct drm_modeset_lock* lock, drm_modeset_acquire_ctx* ctx) {
  if (!ctx) {
    (void)ww_mutex_lock(&lock->mutex, nullptr);
    return 0;
  }
  return modeset_lock(lock, ctx, ctx->interruptible, false);
}

// Taken without a context, so it is on no list and drm_modeset_drop_locks will not release it; the
// caller pairs it with drm_modeset_unlock.
int drm_modeset_lock_single_interruptible(struct drm_modeset_lock* lock) {
  return ww_mutex_lock_interruptible(&lock->mutex, nullptr);
}

void drm_modeset_unlock(struct drm_modeset_lock* lock) {
  // Re-initialising the link keeps it empty for the next modeset_lock, which warns otherwise, and
  // makes this harmless for a lock taken without a context.
  list_del_init(&lock->head);
  ww_mutex_unlock(&lock->mutex);
}

void drm_modeset_drop_locks(drm_modeset_acquire_ctx* ctx) {
  WARN_ON(ctx->contended);
  while (!list_empty(&ctx->locked)) {
    struct drm_modeset_lock* lock = list_first_entry(&ctx->locked, struct drm_modeset_lock, head);
    drm_modeset_unlock(lock);
  }
}

int drm_modeset_backoff(drm_modeset_acquire_ctx* ctx) {
  struct drm_modeset_lock* contended = ctx->contended;
  // Cleared first, because both drm_modeset_drop_locks and modeset_lock warn while it is set.
  ctx->contended = nullptr;
  if (WARN_ON(!contended)) return 0;
  drm_modeset_drop_locks(ctx);
  // On success the context holds just this one lock, so the caller restarts its whole sequence. An
  // interruptible context can still get an error here, with nothing held.
  return modeset_lock(contended, ctx, ctx->interruptible, true);
}

// Returns at the first failure with the earlier locks still held and recorded; the caller backs
// off on -EDEADLK and calls again. Locks already held then count as success through the -EALREADY
// case.
int drm_modeset_lock_all_ctx(drm_device* dev, drm_modeset_acquire_ctx* ctx) {
  int ret = drm_modeset_lock(&dev->mode_config.connection_mutex, ctx);
  if (ret) return ret;
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) {
    ret = drm_modeset_lock(&crtc->mutex, ctx);
    if (ret) return ret;
  }
  drm_plane* plane;
  drm_for_each_plane(plane, dev) {
    ret = drm_modeset_lock(&plane->mutex, ctx);
    if (ret) return ret;
  }
  drm_private_obj_lock_view* privobj;
  list_for_each_entry(privobj, &dev->mode_config.privobj_list, head) {
    ret = drm_modeset_lock(&privobj->lock, ctx);
    if (ret) return ret;
  }
  return 0;
}

void drm_modeset_lock_all(drm_device* dev) {
  drm_mode_config* config = &dev->mode_config;
  // On the heap because it must outlive this call: drm_modeset_unlock_all picks it up from
  // config->acquire_ctx and frees it.
  auto* ctx = static_cast<drm_modeset_acquire_ctx*>(kzalloc(sizeof(drm_modeset_acquire_ctx), GFP_KERNEL));
  if (WARN_ON(!ctx)) return;
  mutex_lock(&config->mutex);
  drm_modeset_acquire_init(ctx, 0);
  for (;;) {
    const int ret = drm_modeset_lock_all_ctx(dev, ctx);
    if (ret != -EDEADLK) break;
    drm_modeset_backoff(ctx);
  }
  WARN_ON(config->acquire_ctx);
  config->acquire_ctx = ctx;
  drm_warn_unless_modeset_locked(dev);
}

void drm_modeset_unlock_all(drm_device* dev) {
  drm_mode_config* config = &dev->mode_config;
  drm_modeset_acquire_ctx* ctx = config->acquire_ctx;
  if (WARN_ON(!ctx)) return;
  // Cleared while config->mutex is still held, so the next drm_modeset_lock_all to get the mutex
  // does not trip its warning on a leftover context.
  config->acquire_ctx = nullptr;
  drm_modeset_drop_locks(ctx);
  drm_modeset_acquire_fini(ctx);
  kfree(ctx);
  mutex_unlock(&dev->mode_config.mutex);
}

void drm_warn_unless_modeset_locked(drm_device* dev) {
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) WARN_ON(!drm_modeset_is_locked(&crtc->mutex));
  WARN_ON(!drm_modeset_is_locked(&dev->mode_config.connection_mutex));
  WARN_ON(!mutex_is_locked(&dev->mode_config.mutex));
}

}  // namespace orv
