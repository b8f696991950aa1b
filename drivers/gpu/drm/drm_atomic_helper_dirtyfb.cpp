// The dirty operation of framebuffers on atomic drivers: the damaged
// rectangles become the "FB_DAMAGE_CLIPS" of every plane that shows the
// framebuffer, committed in one transaction.
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_damage_helper.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_property.h"
#include "include/kernel/slab.h"

namespace orv {

// Sends the damage of one framebuffer flush as a single atomic commit. The clips are turned into
// one blob, which is hung on the new state of each plane whose current framebuffer is fb; with
// null clips the planes are still committed, but with a null damage blob. The blob is built once,
// before any plane lock is taken, and reused when a lock deadlock clears the state and reruns the
// plane walk. Locks, blob and state are released on the way out, after success and failure alike.
int drm_atomic_helper_dirtyfb(drm_framebuffer* fb, drm_file* file, unsigned int flags, unsigned int color,
                              drm_clip_rect* clips, unsigned int num_clips) {
  (void)color;
  drm_device* dev = fb->dev;
  drm_modeset_acquire_ctx ctx;
  drm_modeset_acquire_init(&ctx, file ? DRM_MODESET_ACQUIRE_INTERRUPTIBLE : 0);
  drm_atomic_state* state = drm_atomic_state_alloc(dev);
  drm_property_blob* damage = nullptr;
  drm_mode_rect* rects = nullptr;
  drm_plane* plane;
  int ret = 0;
  if (!state) {
    ret = -ENOMEM;
    goto out_drop_locks;
  }
  state->acquire_ctx = &ctx;

  if (clips) {
    unsigned int inc = 1;
    if (flags & DRM_MODE_FB_DIRTY_ANNOTATE_COPY) {
      // Copy annotations come in pairs (source, destination): only the
      // first of each pair is damage.
      inc = 2;
      // An odd count loses its last clip: 5 clips become 2 pairs, and the loop below reads clips 0
      // and 2.
      num_clips /= 2;
    }
    const u64 bytes = static_cast<u64>(num_clips) * sizeof(drm_mode_rect);
    // The product is taken in 64 bits, so it cannot wrap before it meets this limit.
    if (bytes > 0xffffffffu) {
      ret = -ENOMEM;
      goto out;
    }
    rects = static_cast<drm_mode_rect*>(kcalloc(num_clips, sizeof(drm_mode_rect), GFP_KERNEL));
    if (!rects && num_clips) {
      ret = -ENOMEM;
      goto out;
    }
    for (unsigned int i = 0; i < num_clips; i++) {
      const drm_clip_rect& c = clips[i * inc];
      rects[i] = {c.x1, c.y1, c.x2, c.y2};
    }
    damage = drm_property_create_blob(dev, static_cast<size_t>(bytes), rects);
    if (IS_ERR(damage)) {
      ret = static_cast<int>(PTR_ERR(damage));
      // The exit path puts any non-null damage, so the error pointer must not stay in it.
      damage = nullptr;
      goto out;
    }
  }

retry:
  drm_for_each_plane(plane, dev) {
    ret = drm_modeset_lock(&plane->mutex, state->acquire_ctx);
    if (ret) goto out;
    // plane->state may be read only under the plane's lock. A plane showing another framebuffer is
    // unlocked at once and stays out of the commit.
    if (plane->state->fb != fb) {
      drm_modeset_unlock(&plane->mutex);
      continue;
    }
    drm_plane_state* plane_state = drm_atomic_get_plane_state(state, plane);
    if (IS_ERR(plane_state)) {
      ret = static_cast<int>(PTR_ERR(plane_state));
      goto out;
    }
    drm_property_replace_blob(&plane_state->fb_damage_clips, damage);
  }
  ret = drm_atomic_commit(state);

out:
  if (ret == -EDEADLK) {
    // Plane states gathered before the deadlock are thrown away, since their locks are about to be
    // dropped and the planes may change before the retry.
    drm_atomic_state_clear(state);
    ret = drm_modeset_backoff(&ctx);
    if (!ret) goto retry;
  }
  if (damage) drm_property_blob_put(damage);
  kfree(rects);
  if (state) drm_atomic_state_put(state);
out_drop_locks:
  drm_modeset_drop_locks(&ctx);
  drm_modeset_acquire_fini(&ctx);
  return ret;
}

}  // namespace orv
