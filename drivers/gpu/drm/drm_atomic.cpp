// Atomic state: the transaction container, adding CRTCs, planes, connectors
// and private objects to it, clearing and freeing it, and CRTC commit records.
#include "include/drm/drm_atomic.h"

#include "include/drm/drm_device.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_property.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "include/drm/drm_color_mgmt.h"

namespace orv {

// Collects display changes in one transaction, checks them together and hands them to the driver.
// The get functions lock an object through the transaction's acquire context, duplicate its
// current state and store old and new side by side; failures come back as error pointers. Callers
// edit the new states, and the check runs the core rules, then the driver's, before a commit.
// Clearing destroys the duplicates but keeps the container, while dropping the last reference
// frees it. The legacy configuration call builds its request on the same functions, and the print
// functions show either a transaction or the current states.
static void drm_crtc_commit_release(kref* ref) { kfree(container_of(ref, drm_crtc_commit, ref)); }

void drm_crtc_commit_put(drm_crtc_commit* commit) { kref_put(&commit->ref, drm_crtc_commit_release); }

// Waits for two completions in turn, each with its own limit of ten seconds, so a call can take
// nearly twenty before it fails. A null commit means there is nothing to wait for and counts as
// success.
int drm_crtc_commit_wait(drm_crtc_commit* commit) {
  if (!commit) return 0;
  if (!wait_for_completion_timeout(&commit->hw_done, 10 * HZ)) {
    DRM_ERROR("hw_done timed out\n");
    return -ETIMEDOUT;
  }
  if (!wait_for_completion_timeout(&commit->flip_done, 10 * HZ)) {
    DRM_ERROR("flip_done timed out\n");
    return -ETIMEDOUT;
  }
  return 0;
}

// Frees only the arrays, not the states they point to, so drm_atomic_state_clear has to run first
// on a filled transaction. Null arrays are fine, which lets a half-finished init use this as its
// cleanup.
void drm_atomic_state_default_release(drm_atomic_state* state) {
  kfree(state->connectors);
  kfree(state->crtcs);
  kfree(state->planes);
  kfree(state->private_objs);
  state->connectors = nullptr;
  state->crtcs = nullptr;
  state->planes = nullptr;
  state->private_objs = nullptr;
}

// Expects zeroed memory, because the failure path frees all four array pointers, including the two
// not set here. Only the CRTC and plane arrays are sized up front; connectors and private objects
// grow as they are added.
int drm_atomic_state_init(drm_device* dev, drm_atomic_state* state) {
  kref_init(&state->ref);
  state->allow_modeset = true;
  // Zeroed slots matter: a null ptr marks an object that is not part of the transaction.
  state->crtcs = static_cast<__drm_crtcs_state*>(
      kcalloc(static_cast<size_t>(dev->mode_config.num_crtc), sizeof(*state->crtcs), GFP_KERNEL));
  if (!state->crtcs) goto fail;
  state->planes = static_cast<__drm_planes_state*>(
      kcalloc(static_cast<size_t>(dev->mode_config.num_total_plane), sizeof(*state->planes), GFP_KERNEL));
  if (!state->planes) goto fail;
  // The device reference is taken after the last step that can fail, so the failure path has none
  // to give back. drm_atomic_state_free drops it.
  drm_dev_get(dev);
  state->dev = dev;
  DRM_DEBUG_ATOMIC("Allocated atomic state %p\n", static_cast<void*>(state));
  return 0;
fail:
  drm_atomic_state_default_release(state);
  return -ENOMEM;
}

drm_atomic_state* drm_atomic_state_alloc(drm_device* dev) {
  const drm_mode_config_funcs* funcs = dev->mode_config.funcs;
  // A driver with its own hook does the whole allocation, for example to embed the state in a
  // larger structure.
  if (funcs && funcs->atomic_state_alloc) return funcs->atomic_state_alloc(dev);
  auto* state = static_cast<drm_atomic_state*>(kzalloc(sizeof(drm_atomic_state), GFP_KERNEL));
  if (!state) return nullptr;
  if (drm_atomic_state_init(dev, state) < 0) {
    // A plain kfree is enough: the failed init has released its arrays and taken no device
    // reference.
    kfree(state);
    return nullptr;
  }
  return state;
}

// Empties the transaction for reuse or for freeing. The arrays and the connector count stay, while
// emptied slots are skipped if it runs again. It does not release modeset locks.
void drm_atomic_state_default_clear(drm_atomic_state* state) {
  drm_device* dev = state->dev;
  drm_mode_config* config = &dev->mode_config;
  DRM_DEBUG_ATOMIC("Clearing atomic state %p\n", static_cast<void*>(state));
  for (int i = 0; i < state->num_connector; i++) {
    drm_connector* connector = state->connectors[i].ptr;
    if (!connector) continue;
    // The destroy hook is reached through the connector, so the reference taken when the connector
    // was added is dropped only afterwards.
    connector->funcs->atomic_destroy_state(connector, state->connectors[i].state);
    state->connectors[i] = {};
    drm_connector_put(connector);
  }
  for (int i = 0; i < config->num_crtc; i++) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    if (!crtc) continue;
    crtc->funcs->atomic_destroy_state(crtc, state->crtcs[i].state);
    state->crtcs[i].ptr = nullptr;
    state->crtcs[i].state = nullptr;
    state->crtcs[i].old_state = nullptr;
    state->crtcs[i].new_state = nullptr;
    // The slot owns a reference on its commit record, separate from the CRTC state destroyed
    // above.
    if (state->crtcs[i].commit) {
      drm_crtc_commit_put(state->crtcs[i].commit);
      state->crtcs[i].commit = nullptr;
    }
  }
  for (int i = 0; i < config->num_total_plane; i++) {
    drm_plane* plane = state->planes[i].ptr;
    if (!plane) continue;
    plane->funcs->atomic_destroy_state(plane, state->planes[i].state);
    state->planes[i] = {};
  }
  for (int i = 0; i < state->num_private_objs; i++) {
    // No null test is needed: private objects are packed from index 0, and the count is raised
    // only once a slot is complete.
    drm_private_obj* obj = state->private_objs[i].ptr;
    obj->funcs->atomic_destroy_state(obj, state->private_objs[i].state);
    state->private_objs[i] = {};
  }
  // The array itself stays allocated, and the next private object resizes it from one entry again.
  state->num_private_objs = 0;
  if (state->fake_commit) {
    drm_crtc_commit_put(state->fake_commit);
    state->fake_commit = nullptr;
  }
}

void drm_atomic_state_clear(drm_atomic_state* state) {
  const drm_mode_config_funcs* funcs = state->dev->mode_config.funcs;
  if (funcs && funcs->atomic_state_clear)
    funcs->atomic_state_clear(state);
  else
    drm_atomic_state_default_clear(state);
}

// Runs on the last reference. Clearing comes first because it walks the arrays that the release
// step frees.
void drm_atomic_state_free(kref* ref) {
  auto* state = container_of(ref, drm_atomic_state, ref);
  // Kept in a local because the state is already freed when the device reference is dropped at the
  // end.
  drm_device* dev = state->dev;
  const drm_mode_config_funcs* funcs = dev->mode_config.funcs;
  drm_atomic_state_clear(state);
  DRM_DEBUG_ATOMIC("Freeing atomic state %p\n", static_cast<void*>(state));
  // A driver's free hook takes over completely and must free the arrays and the container itself.
  if (funcs && funcs->atomic_state_free) {
    funcs->atomic_state_free(state);
  } else {
    drm_atomic_state_default_release(state);
    kfree(state);
  }
  // Dropped last, since the hooks used above are reached through the device.
  drm_dev_put(dev);
}

// Adds the CRTC on first use and returns the same copy on later calls, so edits by several callers
// build on each other. The result is owned by the transaction and must not be freed by the caller.
drm_crtc_state* drm_atomic_get_crtc_state(drm_atomic_state* state, drm_crtc* crtc) {
  WARN_ON(!state->acquire_ctx);
  const unsigned int index = crtc->index;
  if (state->crtcs[index].state) return state->crtcs[index].state;
  const int ret = drm_modeset_lock(&crtc->mutex, state->acquire_ctx);
  // The lock error is passed on unchanged, so that a caller hitting a lock conflict can back off
  // and retry.
  if (ret) return ERR_PTR<drm_crtc_state>(ret);
  drm_crtc_state* crtc_state = crtc->funcs->atomic_duplicate_state(crtc);
  if (!crtc_state) return ERR_PTR<drm_crtc_state>(-ENOMEM);
  state->crtcs[index].state = crtc_state;
  // The old state is the live one, not a copy; state and new_state both name the duplicate.
  state->crtcs[index].old_state = crtc->state;
  state->crtcs[index].new_state = crtc_state;
  state->crtcs[index].ptr = crtc;
  crtc_state->state = state;
  DRM_DEBUG_ATOMIC("Added [CRTC:%d:%s] %p state to %p\n", crtc->base.id, crtc->name, static_cast<void*>(crtc_state),
                   static_cast<void*>(state));
  return crtc_state;
}

// Works as for a CRTC, but also pulls in the CRTC the plane is on, so that the check sees both
// together.
drm_plane_state* drm_atomic_get_plane_state(drm_atomic_state* state, drm_plane* plane) {
  WARN_ON(!state->acquire_ctx);
  // Atomic drivers never set the legacy pointers.
  WARN_ON(plane->fb);
  WARN_ON(plane->old_fb);
  WARN_ON(plane->crtc);
  const unsigned int index = plane->index;
  if (state->planes[index].state) return state->planes[index].state;
  int ret = drm_modeset_lock(&plane->mutex, state->acquire_ctx);
  if (ret) return ERR_PTR<drm_plane_state>(ret);
  drm_plane_state* plane_state = plane->funcs->atomic_duplicate_state(plane);
  if (!plane_state) return ERR_PTR<drm_plane_state>(-ENOMEM);
  state->planes[index].state = plane_state;
  state->planes[index].ptr = plane;
  state->planes[index].old_state = plane->state;
  state->planes[index].new_state = plane_state;
  plane_state->state = state;
  DRM_DEBUG_ATOMIC("Added [PLANE:%d:%s] %p state to %p\n", plane->base.id, plane->name,
                   static_cast<void*>(plane_state), static_cast<void*>(state));
  if (plane_state->crtc) {
    drm_crtc_state* crtc_state = drm_atomic_get_crtc_state(state, plane_state->crtc);
    // The plane's copy is already stored in its slot, so it is not freed here; clearing the
    // transaction destroys it.
    if (IS_ERR(crtc_state)) return ERR_PTR<drm_plane_state>(PTR_ERR(crtc_state));
  }
  return plane_state;
}

// Connector slots are allocated on demand because the array has no fixed size from init. One
// mutex, connection_mutex, covers the connectors, and it is taken before the array is looked at.
drm_connector_state* drm_atomic_get_connector_state(drm_atomic_state* state, drm_connector* connector) {
  drm_mode_config* config = &connector->dev->mode_config;
  WARN_ON(!state->acquire_ctx);
  int ret = drm_modeset_lock(&config->connection_mutex, state->acquire_ctx);
  if (ret) return ERR_PTR<drm_connector_state>(ret);
  const int index = static_cast<int>(connector->index);
  if (index >= state->num_connector) {
    // Grows to the larger of the needed slot and the current connector count. With 4 connectors,
    // index 1 allocates 4 slots, and index 5 allocates 6.
    const int alloc = index + 1 > config->num_connector ? index + 1 : config->num_connector;
    size_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(alloc), sizeof(*state->connectors), &bytes))
      return ERR_PTR<drm_connector_state>(-ENOMEM);
    // The result goes into a local first: if krealloc fails the old array is still valid and still
    // owned by the state.
    auto* c = static_cast<__drm_connnectors_state*>(krealloc(state->connectors, bytes, GFP_KERNEL));
    if (!c) return ERR_PTR<drm_connector_state>(-ENOMEM);
    state->connectors = c;
    // krealloc does not zero the added part, and stale bytes there would look like used slots.
    for (int i = state->num_connector; i < alloc; i++) state->connectors[i] = {};
    state->num_connector = alloc;
  }
  // This test must follow the growth, or the index could lie past the end of the array.
  if (state->connectors[index].state) return state->connectors[index].state;
  drm_connector_state* conn_state = connector->funcs->atomic_duplicate_state(connector);
  if (!conn_state) return ERR_PTR<drm_connector_state>(-ENOMEM);
  // Keeps the connector alive while the transaction points to it; the default clear drops this
  // reference. It is taken after the duplication, so the failure above has nothing to undo.
  drm_connector_get(connector);
  state->connectors[index].state = conn_state;
  state->connectors[index].old_state = connector->state;
  state->connectors[index].new_state = conn_state;
  state->connectors[index].ptr = connector;
  conn_state->state = state;
  DRM_DEBUG_ATOMIC("Added [CONNECTOR:%d:%s] %p state to %p\n", connector->base.id, connector->name,
                   static_cast<void*>(conn_state), static_cast<void*>(state));
  if (conn_state->crtc) {
    drm_crtc_state* crtc_state = drm_atomic_get_crtc_state(state, conn_state->crtc);
    if (IS_ERR(crtc_state)) return ERR_PTR<drm_connector_state>(PTR_ERR(crtc_state));
  }
  return conn_state;
}

// Wipes the object first, so nothing set in it beforehand survives. The object takes over the
// given state, and drm_atomic_private_obj_fini destroys whatever state is current by then.
void drm_atomic_private_obj_init(drm_device* dev, drm_private_obj* obj, drm_private_state* state,
                                 const drm_private_state_funcs* funcs) {
  *obj = {};
  drm_modeset_lock_init(&obj->lock);
  obj->state = state;
  obj->funcs = funcs;
  list_add_tail(&obj->head, &dev->mode_config.privobj_list);
}

// Unlists the object before its state goes, so a walk of the device's list cannot meet it half
// destroyed.
void drm_atomic_private_obj_fini(drm_private_obj* obj) {
  list_del(&obj->head);
  obj->funcs->atomic_destroy_state(obj, obj->state);
  drm_modeset_lock_fini(&obj->lock);
}

drm_private_state* drm_atomic_get_private_obj_state(drm_atomic_state* state, drm_private_obj* obj) {
  // Private objects have no index, so membership is found by a linear search on the pointer. A hit
  // returns the existing copy and takes no lock again.
  for (int i = 0; i < state->num_private_objs; i++)
    if (obj == state->private_objs[i].ptr) return state->private_objs[i].state;
  int ret = drm_modeset_lock(&obj->lock, state->acquire_ctx);
  if (ret) return ERR_PTR<drm_private_state>(ret);
  const int num_objs = state->num_private_objs + 1;
  auto* arr = static_cast<__drm_private_objs_state*>(
      krealloc(state->private_objs, sizeof(*state->private_objs) * static_cast<size_t>(num_objs), GFP_KERNEL));
  if (!arr) return ERR_PTR<drm_private_state>(-ENOMEM);
  // Stored at once, since the old array may have been freed by the resize, even if the duplication
  // below fails.
  state->private_objs = arr;
  const int index = state->num_private_objs;
  arr[index] = {};
  drm_private_state* obj_state = obj->funcs->atomic_duplicate_state(obj);
  if (!obj_state) return ERR_PTR<drm_private_state>(-ENOMEM);
  arr[index].state = obj_state;
  arr[index].old_state = obj->state;
  arr[index].new_state = obj_state;
  arr[index].ptr = obj;
  obj_state->state = state;
  // Raised last: if the duplication fails, the spare slot stays outside the count and clearing
  // does not touch it.
  state->num_private_objs = num_objs;
  DRM_DEBUG_ATOMIC("Added new private object %p state %p to %p\n", static_cast<void*>(obj),
                   static_cast<void*>(obj_state), static_cast<void*>(state));
  return obj_state;
}

// A pure lookup that neither locks nor adds. Null means the object is not in the transaction, so
// callers can use it to test for membership.
drm_private_state* drm_atomic_get_old_private_obj_state(drm_atomic_state* state, drm_private_obj* obj) {
  for (int i = 0; i < state->num_private_objs; i++)
    if (obj == state->private_objs[i].ptr) return state->private_objs[i].old_state;
  return nullptr;
}

drm_private_state* drm_atomic_get_new_private_obj_state(drm_atomic_state* state, drm_private_obj* obj) {
  for (int i = 0; i < state->num_private_objs; i++)
    if (obj == state->private_objs[i].ptr) return state->private_objs[i].new_state;
  return nullptr;
}

// Finds the connector that used the encoder before this transaction. Only connectors in the
// transaction are searched, so null does not prove that the encoder was unused.
drm_connector* drm_atomic_get_old_connector_for_encoder(drm_atomic_state* state, drm_encoder* encoder) {
  for (int i = 0; i < state->num_connector; i++) {
    const drm_connector_state* s = state->connectors[i].old_state;
    if (state->connectors[i].ptr && s && s->best_encoder == encoder) return state->connectors[i].ptr;
  }
  return nullptr;
}

// The counterpart for routing after the commit: the new state's best_encoder decides, so the
// result depends on encoders having been chosen already.
drm_connector* drm_atomic_get_new_connector_for_encoder(drm_atomic_state* state, drm_encoder* encoder) {
  for (int i = 0; i < state->num_connector; i++) {
    const drm_connector_state* s = state->connectors[i].new_state;
    if (state->connectors[i].ptr && s && s->best_encoder == encoder) return state->connectors[i].ptr;
  }
  return nullptr;
}

// Pulls in the connectors named by the connector mask of the CRTC's state in the transaction,
// adding the CRTC if needed. Calling it again is harmless, since connectors already added are just
// found.
int drm_atomic_add_affected_connectors(drm_atomic_state* state, drm_crtc* crtc) {
  drm_mode_config* config = &state->dev->mode_config;
  drm_crtc_state* crtc_state = drm_atomic_get_crtc_state(state, crtc);
  if (IS_ERR(crtc_state)) return PTR_ERR(crtc_state);
  int ret = drm_modeset_lock(&config->connection_mutex, state->acquire_ctx);
  if (ret) return ret;
  DRM_DEBUG_ATOMIC("Adding all current connectors for [CRTC:%d:%s] to %p\n", crtc->base.id, crtc->name,
                   static_cast<void*>(state));
  drm_connector_list_iter conn_iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(state->dev, &conn_iter);
  drm_for_each_connector_iter(connector, &conn_iter) {
    if (!(crtc_state->connector_mask & drm_connector_mask(connector))) continue;
    drm_connector_state* conn_state = drm_atomic_get_connector_state(state, connector);
    if (IS_ERR(conn_state)) {
      // The iterator must be ended on this early return too, as on the normal path.
      drm_connector_list_iter_end(&conn_iter);
      return PTR_ERR(conn_state);
    }
  }
  drm_connector_list_iter_end(&conn_iter);
  return 0;
}

// Uses the plane mask of the old CRTC state, so it brings in the planes that are on the CRTC now.
// The CRTC has to be in the transaction already; if it is not, the call warns and returns 0
// without adding planes.
int drm_atomic_add_affected_planes(drm_atomic_state* state, drm_crtc* crtc) {
  const drm_crtc_state* old_crtc_state = drm_atomic_get_old_crtc_state(state, crtc);
  WARN_ON(!drm_atomic_get_new_crtc_state(state, crtc));
  DRM_DEBUG_ATOMIC("Adding all current planes for [CRTC:%d:%s] to %p\n", crtc->base.id, crtc->name,
                   static_cast<void*>(state));
  if (!old_crtc_state) return 0;
  drm_plane* plane;
  drm_for_each_plane(plane, state->dev) {
    if (!(old_crtc_state->plane_mask & drm_plane_mask(plane))) continue;
    drm_plane_state* plane_state = drm_atomic_get_plane_state(state, plane);
    if (IS_ERR(plane_state)) return PTR_ERR(plane_state);
  }
  return 0;
}

}  // namespace orv

// --- the core's check and the hand-over to the driver ---

namespace orv {

// Checks a single plane's new state. The tests build on each other: framebuffer and CRTC are known
// to be set before the format and the bounds are looked at.
static int plane_check(const drm_plane_state* old_state, const drm_plane_state* s) {
  drm_plane* plane = s->plane;
  drm_crtc* crtc = s->crtc;
  const drm_framebuffer* fb = s->fb;
  if (crtc && !fb) {
    DRM_DEBUG_ATOMIC("[PLANE:%d:%s] CRTC set but no FB\n", plane->base.id, plane->name);
    return -EINVAL;
  }
  if (fb && !crtc) {
    DRM_DEBUG_ATOMIC("[PLANE:%d:%s] FB set but no CRTC\n", plane->base.id, plane->name);
    return -EINVAL;
  }
  // By now both are missing, so the plane is off and its coordinates are not checked.
  if (!crtc) return 0;
  if (!(plane->possible_crtcs & drm_crtc_mask(crtc))) {
    DRM_DEBUG_ATOMIC("Invalid [CRTC:%d:%s] for [PLANE:%d:%s]\n", crtc->base.id, crtc->name, plane->base.id,
                     plane->name);
    return -EINVAL;
  }
  int ret = drm_plane_check_pixel_format(plane, fb->format->format, fb->modifier);
  if (ret) {
    DRM_DEBUG_ATOMIC("[PLANE:%d:%s] invalid pixel format %p4cc, modifier 0x%llx\n", plane->base.id, plane->name,
                     static_cast<const void*>(&fb->format->format), static_cast<unsigned long long>(fb->modifier));
    return ret;
  }
  const s64 kMax = 2147483647;
  // Written as subtractions so that the sum of position and size is not formed and cannot
  // overflow. A width of 100 allows crtc_x up to 2147483547. The size is tested first, which keeps
  // the difference from going negative.
  if (s->crtc_w > kMax || s->crtc_x > kMax - static_cast<s64>(s->crtc_w) || s->crtc_h > kMax ||
      s->crtc_y > kMax - static_cast<s64>(s->crtc_h)) {
    DRM_DEBUG_ATOMIC("[PLANE:%d:%s] invalid CRTC coordinates %ux%u+%d+%d\n", plane->base.id, plane->name, s->crtc_w,
                     s->crtc_h, s->crtc_x, s->crtc_y);
    return -ERANGE;
  }
  // 16.16 bounds; kept 64-bit so a framebuffer of 65536 pixels or more does
  // not wrap the bound.
  const u64 fb_width = static_cast<u64>(fb->width) << 16;
  const u64 fb_height = static_cast<u64>(fb->height) << 16;
  // The size test must come first: it ensures that the unsigned subtraction after it does not
  // wrap. With a framebuffer 1920 pixels wide and src_w at 1920 << 16, only src_x of 0 passes.
  if (s->src_w > fb_width || s->src_x > fb_width - s->src_w || s->src_h > fb_height ||
      s->src_y > fb_height - s->src_h) {
    // The fraction is scaled by 15625 / 1024, which equals 1000000 / 65536 and fits in 32 bits. A
    // fraction of 0x8000 gives 32768 * 15625 >> 10 = 500000, printed as .500000.
    DRM_DEBUG_ATOMIC(
        "[PLANE:%d:%s] invalid source coordinates %u.%06ux%u.%06u+%u.%06u+%u.%06u (fb %ux%u)\n", plane->base.id,
        plane->name, s->src_w >> 16, ((s->src_w & 0xffff) * 15625) >> 10, s->src_h >> 16,
        ((s->src_h & 0xffff) * 15625) >> 10, s->src_x >> 16, ((s->src_x & 0xffff) * 15625) >> 10, s->src_y >> 16,
        ((s->src_y & 0xffff) * 15625) >> 10, fb->width, fb->height);
    return -ENOSPC;
  }
  if (s->fb_damage_clips) {
    const auto* clips = static_cast<const s32*>(s->fb_damage_clips->data);
    // One clip is four 32-bit values, 16 bytes, so a blob of 40 bytes yields two clips and the
    // rest is not read.
    const size_t n = s->fb_damage_clips->length / 16;
    for (size_t i = 0; i < n; i++) {
      const s32 x1 = clips[4 * i], y1 = clips[4 * i + 1], x2 = clips[4 * i + 2], y2 = clips[4 * i + 3];
      if (x1 >= x2 || y1 >= y2 || x1 < 0 || y1 < 0 || static_cast<u64>(x2) > fb_width ||
          static_cast<u64>(y2) > fb_height) {
        DRM_DEBUG_ATOMIC("[PLANE:%d:%s] invalid damage clip %d %d %d %d\n", plane->base.id, plane->name, x1, y1, x2,
                         y2);
        return -EINVAL;
      }
    }
  }
  // A plane has to be switched off in one commit before it can appear on another CRTC. Staying on
  // the same CRTC or coming from off passes.
  if (old_state && old_state->crtc && old_state->crtc != crtc) {
    DRM_DEBUG_ATOMIC("[PLANE:%d:%s] switching CRTC directly\n", plane->base.id, plane->name);
    return -EINVAL;
  }
  return 0;
}

// Checks one CRTC's flags against each other; enabled but inactive is allowed, the reverse is not.
static int crtc_check(drm_device* dev, const drm_crtc_state* old_state, const drm_crtc_state* s) {
  drm_crtc* crtc = s->crtc;
  if (s->active && !s->enable) {
    DRM_DEBUG_ATOMIC("[CRTC:%d:%s] active without enabled\n", crtc->base.id, crtc->name);
    return -EINVAL;
  }
  // Only drivers with the atomic feature must keep enable and the mode blob in step: both set or
  // both clear.
  if (drm_core_check_feature(dev, DRIVER_ATOMIC)) {
    if (WARN_ON(s->enable && !s->mode_blob)) {
      DRM_DEBUG_ATOMIC("[CRTC:%d:%s] enabled without mode blob\n", crtc->base.id, crtc->name);
      return -EINVAL;
    }
    if (WARN_ON(!s->enable && s->mode_blob)) {
      DRM_DEBUG_ATOMIC("[CRTC:%d:%s] disabled with mode blob\n", crtc->base.id, crtc->name);
      return -EINVAL;
    }
  }
  // An event needs the CRTC to be on either before or after the commit. Switching off with an
  // event therefore passes, and only off to off is refused.
  if (s->event && !s->active && !(old_state && old_state->active)) {
    DRM_DEBUG_ATOMIC("[CRTC:%d:%s] requesting event but off\n", crtc->base.id, crtc->name);
    return -EINVAL;
  }
  return 0;
}

// A writeback connector's job needs a running CRTC for its framebuffer, and a
// framebuffer for its out-fence; a job with neither is dropped.
static int writeback_check(drm_atomic_state* state, drm_connector* connector, drm_connector_state* cs) {
  // The common case, other connector types or no job queued, ends here.
  if (connector->connector_type != DRM_MODE_CONNECTOR_WRITEBACK || !cs->writeback_job) return 0;
  drm_writeback_job* job = cs->writeback_job;
  if (job->fb && !cs->crtc) {
    DRM_DEBUG_ATOMIC("[CONNECTOR:%d:%s] framebuffer without CRTC\n", connector->base.id, connector->name);
    return -EINVAL;
  }
  // A CRTC that is not part of the transaction yields null here, and the test below then treats it
  // like one that is off.
  const drm_crtc_state* crtc_state = cs->crtc ? drm_atomic_get_new_crtc_state(state, cs->crtc) : nullptr;
  if (job->fb && !(crtc_state && crtc_state->active)) {
    DRM_DEBUG_ATOMIC("[CONNECTOR:%d:%s] has framebuffer, but [CRTC:%d] is off\n", connector->base.id,
                     connector->name, cs->crtc->base.id);
    return -EINVAL;
  }
  if (!job->fb && job->out_fence) {
    DRM_DEBUG_ATOMIC("[CONNECTOR:%d:%s] requesting out-fence without framebuffer\n", connector->base.id,
                     connector->name);
    return -EINVAL;
  }
  if (!job->fb) {
    // Neither framebuffer nor fence is left at this point. The pointer is cleared after the
    // cleanup so that the connector state does not keep a dangling job.
    drm_writeback_cleanup_job(job);
    cs->writeback_job = nullptr;
  }
  return 0;
}

// Bit i stands for slot i, so CRTCs 0 and 2 enabled give 0x5. Only CRTCs in the transaction count,
// which is why a second call shows what the driver's check has added.
static u32 enabled_crtc_mask(drm_atomic_state* state) {
  u32 mask = 0;
  for (int i = 0; i < state->dev->mode_config.num_crtc; i++)
    if (state->crtcs[i].ptr && state->crtcs[i].new_state->enable) mask |= 1u << i;
  return mask;
}

// Validates without committing, in a fixed order: planes, CRTCs and connectors by the core rules,
// then the driver's hook, then the modeset permission. The first error ends the check. New states
// may be changed on the way, such as max_bpc or an empty writeback job.
int drm_atomic_check_only(drm_atomic_state* state) {
  drm_device* dev = state->dev;
  drm_mode_config* config = &dev->mode_config;
  DRM_DEBUG_ATOMIC("checking %p\n", static_cast<void*>(state));
  // Taken before the driver's check can add CRTCs, for the comparison at the end.
  const u32 requested = enabled_crtc_mask(state);
  for (int i = 0; i < config->num_total_plane; i++) {
    drm_plane* plane = state->planes[i].ptr;
    if (!plane) continue;
    const int ret = plane_check(state->planes[i].old_state, state->planes[i].new_state);
    if (ret) {
      DRM_DEBUG_ATOMIC("[PLANE:%d:%s] atomic core check failed\n", plane->base.id, plane->name);
      return ret;
    }
  }
  for (int i = 0; i < config->num_crtc; i++) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    if (!crtc) continue;
    const int ret = crtc_check(dev, state->crtcs[i].old_state, state->crtcs[i].new_state);
    if (ret) {
      DRM_DEBUG_ATOMIC("[CRTC:%d:%s] atomic core check failed\n", crtc->base.id, crtc->name);
      return ret;
    }
  }
  for (int i = 0; i < state->num_connector; i++) {
    drm_connector* connector = state->connectors[i].ptr;
    if (!connector) continue;
    drm_connector_state* cs = state->connectors[i].new_state;
    // A display that reports no depth is treated as 8 bits per component.
    const u8 bpc = static_cast<u8>(connector->display_info.bpc ? connector->display_info.bpc : 8);
    cs->max_bpc = bpc;
    // The request can lower the limit but not raise it. On a 10-bit display a request of 8 gives
    // 8, while a request of 12 leaves 10.
    if (connector->max_bpc_property && cs->max_requested_bpc < bpc) cs->max_bpc = cs->max_requested_bpc;
    const int ret = writeback_check(state, connector, cs);
    if (ret) {
      DRM_DEBUG_ATOMIC("[CONNECTOR:%d:%s] atomic core check failed\n", connector->base.id, connector->name);
      return ret;
    }
  }
  // The hook is optional and runs only on states that passed the core checks.
  if (config->funcs && config->funcs->atomic_check) {
    const int ret = config->funcs->atomic_check(dev, state);
    if (ret) {
      DRM_DEBUG_ATOMIC("atomic driver check for %p failed: %d\n", static_cast<void*>(state), ret);
      return ret;
    }
  }
  // This has to follow the driver's hook, which may itself set the change flags or pull in further
  // CRTCs.
  if (!state->allow_modeset) {
    for (int i = 0; i < config->num_crtc; i++) {
      drm_crtc* crtc = state->crtcs[i].ptr;
      if (!crtc) continue;
      const drm_crtc_state* s = state->crtcs[i].new_state;
      if (s->mode_changed || s->active_changed || s->connectors_changed) {
        DRM_DEBUG_ATOMIC("[CRTC:%d:%s] requires full modeset\n", crtc->base.id, crtc->name);
        return -EINVAL;
      }
    }
  }
  const u32 affected = enabled_crtc_mask(state);
  // Growth of the CRTC set, say from 0x1 to 0x3, is logged and does not fail the check. The
  // warning fires only if modesets were not allowed.
  if (affected != requested) {
    DRM_DEBUG_ATOMIC("driver added CRTC to commit: requested 0x%x, affected 0x%0x\n", requested, affected);
    WARN(!state->allow_modeset, "adding CRTC not allowed without modesets: requested 0x%x, affected 0x%0x\n",
         requested, affected);
  }
  return 0;
}

// A failed check returns before the driver's commit hook is reached, so nothing is applied. Unlike
// the check hook, the commit hook is required. The false argument asks for a blocking commit.
int drm_atomic_commit(drm_atomic_state* state) {
  drm_mode_config* config = &state->dev->mode_config;
  const int ret = drm_atomic_check_only(state);
  if (ret) return ret;
  DRM_DEBUG_ATOMIC("committing %p\n", static_cast<void*>(state));
  return config->funcs->atomic_commit(state->dev, state, false);
}

// Runs the same full check synchronously; only the driver's commit is asked not to block, so check
// errors still reach the caller directly.
int drm_atomic_commit_nonblocking(drm_atomic_state* state) {
  drm_mode_config* config = &state->dev->mode_config;
  const int ret = drm_atomic_check_only(state);
  if (ret) return ret;
  DRM_DEBUG_ATOMIC("committing %p nonblocking\n", static_cast<void*>(state));
  return config->funcs->atomic_commit(state->dev, state, true);
}

}  // namespace orv

// --- plane disable, the legacy configuration through a transaction ---

namespace orv {

// Prepares the new state only; the plane goes off when the transaction is committed. CRTC and
// framebuffer are cleared together because plane_check refuses one without the other.
int drm_atomic_disable_plane_state(drm_plane* plane, drm_plane_state* plane_state) {
  (void)plane;
  // The one step here that can fail comes first, so on an error the framebuffer and coordinates
  // are still unchanged.
  const int ret = drm_atomic_link_plane_to_crtc(plane_state, nullptr);
  if (ret) return ret;
  drm_atomic_set_plane_fb(plane_state, nullptr);
  plane_state->crtc_x = 0;
  plane_state->crtc_y = 0;
  plane_state->crtc_w = 0;
  plane_state->crtc_h = 0;
  plane_state->src_x = 0;
  plane_state->src_y = 0;
  plane_state->src_h = 0;
  plane_state->src_w = 0;
  return 0;
}

// Routes the set's connectors to its CRTC: every connector now on the CRTC is
// unlinked (and its link retrained), then the set's connectors are linked;
// other CRTCs left without connectors are switched off.
static int update_output_state(drm_atomic_state* state, drm_mode_set* set) {
  drm_device* dev = set->crtc->dev;
  int ret = drm_modeset_lock(&dev->mode_config.connection_mutex, state->acquire_ctx);
  if (ret) return ret;
  // Without this the loop below would miss connectors that are on the CRTC but not yet in the
  // transaction.
  ret = drm_atomic_add_affected_connectors(state, set->crtc);
  if (ret) return ret;
  for (int i = 0; i < state->num_connector; i++) {
    drm_connector_state* cs = state->connectors[i].new_state;
    if (!state->connectors[i].ptr || cs->crtc != set->crtc) continue;
    // Connectors that stay in the set are unlinked too and linked again in the next loop, so no
    // comparison of old and new sets is needed.
    ret = drm_atomic_link_connector_to_crtc(cs, nullptr);
    if (ret) return ret;
    cs->link_status = DRM_MODE_LINK_STATUS_GOOD;
  }
  for (size_t i = 0; i < set->num_connectors; i++) {
    // Adding a connector may move state->connectors to a new allocation, so no pointer into that
    // array is kept across this call.
    drm_connector_state* cs = drm_atomic_get_connector_state(state, set->connectors[i]);
    if (IS_ERR(cs)) return static_cast<int>(PTR_ERR(cs));
    ret = drm_atomic_link_connector_to_crtc(cs, set->crtc);
    if (ret) return ret;
  }
  for (int i = 0; i < dev->mode_config.num_crtc; i++) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    drm_crtc_state* crtc_state = state->crtcs[i].new_state;
    // The null test comes first because an empty slot has no state to read. What remains are other
    // CRTCs in the transaction whose last connector was taken, and those are switched off.
    if (!crtc || crtc == set->crtc || crtc_state->connector_mask) continue;
    // Dropping the mode and clearing active go together, as crtc_check refuses an active CRTC that
    // is not enabled.
    ret = drm_atomic_set_crtc_mode_blob(crtc_state, nullptr);
    if (ret) return ret;
    crtc_state->active = false;
  }
  return 0;
}

// Translates a legacy request into edits of the transaction: mode, primary plane and connector
// routing. It neither checks nor commits; the caller does that. A request without a mode switches
// the CRTC off.
int drm_atomic_set_config(drm_mode_set* set, drm_atomic_state* state) {
  drm_crtc* crtc = set->crtc;
  drm_crtc_state* crtc_state = drm_atomic_get_crtc_state(state, crtc);
  if (IS_ERR(crtc_state)) return static_cast<int>(PTR_ERR(crtc_state));
  drm_plane_state* primary_state = drm_atomic_get_plane_state(state, crtc->primary);
  if (IS_ERR(primary_state)) return static_cast<int>(PTR_ERR(primary_state));
  int ret;
  if (!set->mode) {
    // A switch-off request should carry neither framebuffer nor connectors. These lines only warn,
    // and the request is carried out regardless.
    WARN_ON(set->fb);
    WARN_ON(set->num_connectors);
    ret = drm_atomic_set_crtc_mode(crtc_state, nullptr);
    if (ret) return ret;
    crtc_state->active = false;
    ret = drm_atomic_link_plane_to_crtc(primary_state, nullptr);
    if (ret) return ret;
    drm_atomic_set_plane_fb(primary_state, nullptr);
    // Called here as well, so that connectors still on the CRTC are unlinked when it goes off.
    return update_output_state(state, set);
  }
  WARN_ON(!set->fb);
  WARN_ON(!set->num_connectors);
  ret = drm_atomic_set_crtc_mode(crtc_state, set->mode);
  if (ret) return ret;
  crtc_state->active = true;
  ret = drm_atomic_link_plane_to_crtc(primary_state, crtc);
  if (ret) return ret;
  int hdisplay, vdisplay;
  // The plane covers the whole display area of the mode, so its size comes from the mode and not
  // from the framebuffer.
  drm_mode_crtc_display_size(set->mode, &hdisplay, &vdisplay);
  drm_atomic_set_plane_fb(primary_state, set->fb);
  primary_state->crtc_x = 0;
  primary_state->crtc_y = 0;
  primary_state->crtc_w = static_cast<u32>(hdisplay);
  primary_state->crtc_h = static_cast<u32>(vdisplay);
  // Source coordinates are 16.16 fixed point while the request is in whole pixels: x of 100
  // becomes 6553600.
  primary_state->src_x = set->x << 16;
  primary_state->src_y = set->y << 16;
  // A quarter turn swaps the axes of the source. A 1920x1080 mode then reads an area 1080 wide and
  // 1920 high from the framebuffer, while the CRTC rectangle stays 1920x1080.
  if (primary_state->rotation & (DRM_MODE_ROTATE_90 | DRM_MODE_ROTATE_270)) {
    primary_state->src_w = static_cast<u32>(vdisplay) << 16;
    primary_state->src_h = static_cast<u32>(hdisplay) << 16;
  } else {
    primary_state->src_w = static_cast<u32>(hdisplay) << 16;
    primary_state->src_h = static_cast<u32>(vdisplay) << 16;
  }
  return update_output_state(state, set);
}

}  // namespace orv

// --- printing states ---

namespace orv {

// A 16.16 value as its integer part and six decimal digits of its fraction.
static unsigned int frac6(u32 v) { return ((v & 0xffff) * 15625) >> 10; }

// Prints one plane state, with CRTC sizes in whole pixels and source values as decimals made by
// frac6. A plane that is off prints "(null)" and framebuffer 0.
void drm_atomic_plane_print_state(drm_printer* p, const drm_plane_state* state) {
  drm_plane* plane = state->plane;
  drm_printer_printf(p, "plane[%u]: %s\n", plane->index, plane->name);
  drm_printer_printf(p, "\tcrtc=%s\n", state->crtc ? state->crtc->name : "(null)");
  drm_printer_printf(p, "\tfb=%u\n", state->fb ? state->fb->base.id : 0);
  if (state->fb) drm_framebuffer_print_info(p, 2, state->fb);
  drm_printer_printf(p, "\tcrtc-pos=%dx%d%+d%+d\n", static_cast<int>(state->crtc_w), static_cast<int>(state->crtc_h),
                     state->crtc_x, state->crtc_y);
  drm_printer_printf(p, "\tsrc-pos=%d.%06ux%d.%06u%+d.%06u%+d.%06u\n", static_cast<int>(state->src_w >> 16),
                     frac6(state->src_w), static_cast<int>(state->src_h >> 16), frac6(state->src_h),
                     static_cast<int>(state->src_x >> 16), frac6(state->src_x), static_cast<int>(state->src_y >> 16),
                     frac6(state->src_y));
  drm_printer_printf(p, "\trotation=%x\n", state->rotation);
  drm_printer_printf(p, "\tnormalized-zpos=%x\n", state->normalized_zpos);
  drm_printer_printf(p, "\tcolor-encoding=%s\n", drm_get_color_encoding_name(state->color_encoding));
  drm_printer_printf(p, "\tcolor-range=%s\n", drm_get_color_range_name(state->color_range));
  // The driver's hook is optional and adds its private fields after the common ones; the CRTC and
  // connector printers do the same.
  if (plane->funcs->atomic_print_state) plane->funcs->atomic_print_state(p, state);
}

void drm_atomic_crtc_print_state(drm_printer* p, const drm_crtc_state* state) {
  drm_crtc* crtc = state->crtc;
  const drm_display_mode* m = &state->mode;
  drm_printer_printf(p, "crtc[%u]: %s\n", crtc->index, crtc->name);
  drm_printer_printf(p, "\tenable=%d\n", state->enable);
  drm_printer_printf(p, "\tactive=%d\n", state->active);
  drm_printer_printf(p, "\tself_refresh_active=%d\n", state->self_refresh_active);
  drm_printer_printf(p, "\tplanes_changed=%d\n", state->planes_changed);
  drm_printer_printf(p, "\tmode_changed=%d\n", state->mode_changed);
  drm_printer_printf(p, "\tactive_changed=%d\n", state->active_changed);
  drm_printer_printf(p, "\tconnectors_changed=%d\n", state->connectors_changed);
  drm_printer_printf(p, "\tcolor_mgmt_changed=%d\n", state->color_mgmt_changed);
  drm_printer_printf(p, "\tplane_mask=%x\n", state->plane_mask);
  drm_printer_printf(p, "\tconnector_mask=%x\n", state->connector_mask);
  drm_printer_printf(p, "\tencoder_mask=%x\n", state->encoder_mask);
  drm_printer_printf(p, "\tmode: \"%s\": %d %d %d %d %d %d %d %d %d %d 0x%x 0x%x\n", m->name, drm_mode_vrefresh(m),
                     m->clock, m->h_display, m->h_sync_start, m->h_sync_end, m->h_total, m->v_display, m->v_sync_start,
                     m->v_sync_end, m->v_total, m->type, m->flags);
  if (crtc->funcs->atomic_print_state) crtc->funcs->atomic_print_state(p, state);
}

// The framebuffer line appears only for a writeback connector with a job that has one, so its
// absence is normal for other connectors.
void drm_atomic_connector_print_state(drm_printer* p, const drm_connector_state* state) {
  drm_connector* connector = state->connector;
  drm_printer_printf(p, "connector[%u]: %s\n", connector->index, connector->name);
  drm_printer_printf(p, "\tcrtc=%s\n", state->crtc ? state->crtc->name : "(null)");
  drm_printer_printf(p, "\tself_refresh_aware=%d\n", state->self_refresh_aware);
  drm_printer_printf(p, "\tmax_requested_bpc=%d\n", state->max_requested_bpc);
  if (connector->connector_type == DRM_MODE_CONNECTOR_WRITEBACK && state->writeback_job &&
      state->writeback_job->fb)
    drm_printer_printf(p, "\tfb=%d\n", state->writeback_job->fb->base.id);
  if (connector->funcs->atomic_print_state) connector->funcs->atomic_print_state(p, state);
}

// Prints what a transaction would set, not what is active, and only for planes, CRTCs and
// connectors it contains. Private objects are left out.
void drm_atomic_print_new_state(const drm_atomic_state* state, drm_printer* p) {
  if (!p) {
    DRM_ERROR("invalid drm printer\n");
    return;
  }
  drm_mode_config* config = &state->dev->mode_config;
  DRM_DEBUG_ATOMIC("checking %p\n", static_cast<const void*>(state));
  for (int i = 0; i < config->num_total_plane; i++)
    if (state->planes[i].ptr) drm_atomic_plane_print_state(p, state->planes[i].new_state);
  for (int i = 0; i < config->num_crtc; i++)
    if (state->crtcs[i].ptr) drm_atomic_crtc_print_state(p, state->crtcs[i].new_state);
  for (int i = 0; i < state->num_connector; i++)
    if (state->connectors[i].ptr) drm_atomic_connector_print_state(p, state->connectors[i].new_state);
}

// Prints the current states of the whole device instead of a transaction. It takes no modeset
// locks itself, so a caller that needs a consistent picture must hold them. Objects without a
// state are skipped.
void drm_state_dump(drm_device* dev, drm_printer* p) {
  if (!drm_drv_uses_atomic_modeset(dev)) return;
  drm_plane* plane;
  drm_for_each_plane(plane, dev) {
    if (plane->state) drm_atomic_plane_print_state(p, plane->state);
  }
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) {
    if (crtc->state) drm_atomic_crtc_print_state(p, crtc->state);
  }
  drm_connector_list_iter conn_iter;
  drm_connector_list_iter_begin(dev, &conn_iter);
  drm_connector* connector;
  drm_for_each_connector_iter(connector, &conn_iter) {
    if (connector->state) drm_atomic_connector_print_state(p, connector->state);
  }
  drm_connector_list_iter_end(&conn_iter);
}

}  // namespace orv
