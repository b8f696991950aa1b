// CRTCs: initialisation with their primary and cursor planes, cleanup,
// registration, out-fences, the legacy set-config path and the CRTC requests.
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_lease.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Declared ahead of the table because the table points at the name hooks, which reach back to it
// through fence_to_crtc; the accessor breaks that circle.
dma_fence_ops const* crtc_fence_ops_ptr();

// drm_crtc_create_fence gives each fence the address of its CRTC's fence_lock, so stepping back by
// that member's offset yields the CRTC without a separate back pointer. For a foreign fence the
// result would be a garbage pointer, hence the check on ops first.
drm_crtc* fence_to_crtc(dma_fence* fence) {
  BUG_ON(fence->ops != crtc_fence_ops_ptr());
  return container_of(fence->lock, drm_crtc, fence_lock);
}

const char* drm_crtc_fence_get_driver_name(dma_fence* fence) {
  drm_crtc* crtc = fence_to_crtc(fence);
  return crtc->dev->driver->name;
}

// The returned string lives inside the CRTC, so the CRTC has to outlast the fences that can still
// be asked for it.
const char* drm_crtc_fence_get_timeline_name(dma_fence* fence) {
  drm_crtc* crtc = fence_to_crtc(fence);
  return crtc->timeline_name;
}

// With no release hook set, the fence core frees the fence itself, which fits the plain kzalloc in
// drm_crtc_create_fence. Sequence numbers are compared as 32-bit values, so they may wrap.
constexpr dma_fence_ops drm_crtc_fence_ops = {
    .use_64bit_seqno = false,
    .get_driver_name = drm_crtc_fence_get_driver_name,
    .get_timeline_name = drm_crtc_fence_get_timeline_name,
};

dma_fence_ops const* crtc_fence_ops_ptr() { return &drm_crtc_fence_ops; }

// Common body of the two public initialisers. On failure the CRTC is neither on the device's list
// nor counted, so drm_crtc_cleanup, which unlinks and uncounts, must not be run on it.
int crtc_init_with_planes(drm_device* dev, drm_crtc* crtc, drm_plane* primary, drm_plane* cursor,
                          const drm_crtc_funcs* funcs, const char* name, va_list ap) {
  drm_mode_config* config = &dev->mode_config;
  WARN_ON(primary && primary->type != DRM_PLANE_TYPE_PRIMARY);
  WARN_ON(cursor && cursor->type != DRM_PLANE_TYPE_CURSOR);
  // CRTC masks are 32 bits wide.
  if (WARN_ON(config->num_crtc >= 32)) return -EINVAL;
  WARN_ON(drm_drv_uses_atomic_modeset(dev) && (!funcs->atomic_destroy_state || !funcs->atomic_duplicate_state));
  crtc->dev = dev;
  crtc->funcs = funcs;
  INIT_LIST_HEAD(&crtc->commit_list);
  spin_lock_init(&crtc->commit_lock);
  drm_modeset_lock_init(&crtc->mutex);
  // Registered before the name is built, because the id received here becomes part of
  // timeline_name.
  int ret = drm_mode_object_add(dev, &crtc->base, DRM_MODE_OBJECT_CRTC);
  if (ret) return ret;
  // A given name is a printf format consuming ap. The default uses num_crtc before it is
  // incremented, so it matches the index set below: the third CRTC is "crtc-2" with index 2.
  if (name)
    crtc->name = kvasprintf(GFP_KERNEL, name, ap);
  else
    crtc->name = kasprintf(GFP_KERNEL, "crtc-%d", config->num_crtc);
  if (!crtc->name) {
    drm_mode_object_unregister(dev, &crtc->base);
    return -ENOMEM;
  }
  // One context per CRTC puts its fences on a single timeline, ordered by fence_seqno.
  crtc->fence_context = dma_fence_context_alloc(1);
  spin_lock_init(&crtc->fence_lock);
  snprintf(crtc->timeline_name, sizeof(crtc->timeline_name), "CRTC:%d-%s", crtc->base.id, crtc->name);
  crtc->base.properties = &crtc->properties;
  list_add_tail(&crtc->head, &config->crtc_list);
  // The index is the count before this CRTC: the first gets 0 and mask 1, the third gets 2 and
  // mask 4. It must be set before drm_crtc_mask is used below.
  crtc->index = static_cast<unsigned int>(config->num_crtc++);
  crtc->primary = primary;
  crtc->cursor = cursor;
  // A zero mask means the driver made no choice, so the plane is tied to this CRTC alone. A mask
  // that is already set is kept.
  if (primary && !primary->possible_crtcs) primary->possible_crtcs = drm_crtc_mask(crtc);
  if (cursor && !cursor->possible_crtcs) cursor->possible_crtcs = drm_crtc_mask(crtc);
  if (drm_core_check_feature(dev, DRIVER_ATOMIC)) {
    drm_object_attach_property(&crtc->base, config->prop_active, 0);
    drm_object_attach_property(&crtc->base, config->prop_mode_id, 0);
    drm_object_attach_property(&crtc->base, config->prop_out_fence_ptr, 0);
    drm_object_attach_property(&crtc->base, config->prop_vrr_enabled, 0);
  }
  return 0;
}

// Adapts drm_crtc_cleanup to the signature of a managed release action.
void drmm_crtc_alloc_with_planes_cleanup(drm_device*, void* ptr) { drm_crtc_cleanup(static_cast<drm_crtc*>(ptr)); }

}  // namespace

// For drivers that own the CRTC's memory and release it from their destroy hook. A missing hook
// only warns; initialisation still goes on.
int drm_crtc_init_with_planes(drm_device* dev, drm_crtc* crtc, drm_plane* primary, drm_plane* cursor,
                              const drm_crtc_funcs* funcs, const char* name, ...) {
  WARN_ON(!funcs->destroy);
  va_list ap;
  va_start(ap, name);
  const int ret = crtc_init_with_planes(dev, crtc, primary, cursor, funcs, name, ap);
  va_end(ap);
  return ret;
}

// Allocates a driver structure with the CRTC embedded at offset and ties both to the device's
// lifetime. It returns the container, not the CRTC; failures come back as error pointers, never as
// null.
void* drmm_crtc_alloc_with_planes(drm_device* dev, size_t size, size_t offset, drm_plane* primary,
                                  drm_plane* cursor, const drm_crtc_funcs* funcs, const char* name, ...) {
  // A destroy hook would compete with the managed action registered below, so here it is refused,
  // the reverse of drm_crtc_init_with_planes.
  if (WARN_ON(!funcs || funcs->destroy)) return ERR_PTR<void>(-EINVAL);
  void* container = drmm_kzalloc(dev, size, GFP_KERNEL);
  if (!container) return ERR_PTR<void>(-ENOMEM);
  auto* crtc = reinterpret_cast<drm_crtc*>(static_cast<char*>(container) + offset);
  va_list ap;
  va_start(ap, name);
  int ret = crtc_init_with_planes(dev, crtc, primary, cursor, funcs, name, ap);
  va_end(ap);
  // The container is not freed here: it is a managed allocation and goes away with the device. The
  // cleanup action is not registered yet, so it will not run on a half-initialised CRTC.
  if (ret) return ERR_PTR<void>(ret);
  // Registered after the container's allocation; managed resources are released in reverse order,
  // so cleanup runs while the memory still exists. If registration fails, the action is run at
  // once, which is why the error path does no cleanup of its own.
  ret = drm_managed_add_action_or_reset(dev, drmm_crtc_alloc_with_planes_cleanup, crtc,
                                        "drmm_crtc_alloc_with_planes_cleanup");
  if (ret) return ERR_PTR<void>(ret);
  return container;
}

// Takes the CRTC apart but does not free the structure, which belongs to the driver or to the
// managed container.
void drm_crtc_cleanup(drm_crtc* crtc) {
  drm_device* dev = crtc->dev;
  kfree(crtc->gamma_store);
  crtc->gamma_store = nullptr;
  drm_modeset_lock_fini(&crtc->mutex);
  drm_mode_object_unregister(dev, &crtc->base);
  list_del(&crtc->head);
  dev->mode_config.num_crtc--;
  WARN_ON(crtc->state && !crtc->funcs->atomic_destroy_state);
  // Must come before the memset, since both the hook table and the state pointer are read from the
  // CRTC.
  if (crtc->state && crtc->funcs->atomic_destroy_state) crtc->funcs->atomic_destroy_state(crtc, crtc->state);
  kfree(crtc->name);
  // Wipes dev, funcs and the list links too, so nothing may use the CRTC after this, and a second
  // cleanup would dereference a null device.
  memset(crtc, 0, sizeof(*crtc));
}

drm_crtc* drm_crtc_from_index(drm_device* dev, int idx) {
  drm_crtc* crtc;
  // The sign test comes before the cast, as -1 would otherwise turn into 4294967295 and be
  // compared as an index.
  drm_for_each_crtc(crtc, dev) if (idx >= 0 && crtc->index == static_cast<unsigned int>(idx)) return crtc;
  return nullptr;
}

// The type argument makes an id that belongs to another kind of object fail like an unknown one,
// so the cast in obj_to_crtc is valid.
drm_crtc* drm_crtc_find(drm_device* dev, drm_file* file, u32 id) {
  drm_mode_object* mo = drm_mode_object_find(dev, file, id, DRM_MODE_OBJECT_CRTC);
  return mo ? obj_to_crtc(mo) : nullptr;
}

// Stops at the first hook that fails and returns its error; CRTCs registered before it stay
// registered.
int drm_crtc_register_all(drm_device* dev) {
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) {
    if (crtc->funcs->late_register) {
      const int ret = crtc->funcs->late_register(crtc);
      if (ret) return ret;
    }
  }
  return 0;
}

void drm_crtc_unregister_all(drm_device* dev) {
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) if (crtc->funcs->early_unregister) crtc->funcs->early_unregister(crtc);
}

// The caller receives the initial reference, or null when memory is short. The counter is raised
// before use, so a CRTC whose fence_seqno is 0 issues 1 first. No lock is taken here, so calls for
// one CRTC must be serialised by the callers.
dma_fence* drm_crtc_create_fence(drm_crtc* crtc) {
  auto* fence = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
  if (!fence) return nullptr;
  dma_fence_init(fence, &drm_crtc_fence_ops, &crtc->fence_lock, crtc->fence_context, ++crtc->fence_seqno);
  return fence;
}

// Legacy set-config with framebuffer reference accounting. The driver hook may swap plane
// framebuffers without touching references; the difference between old_fb and fb on each primary
// plane is settled afterwards. The modeset locks must already be held.
int __drm_mode_set_config_internal(drm_mode_set* set, drm_modeset_acquire_ctx* ctx) {
  drm_crtc* crtc = set->crtc;
  drm_device* dev = crtc->dev;
  WARN_ON(drm_drv_uses_atomic_modeset(dev));
  // A set-config may take connectors from other CRTCs: every primary plane's
  // framebuffer reference is moved afterwards.
  drm_crtc* tmp;
  drm_for_each_crtc(tmp, dev) {
    if (tmp->primary) tmp->primary->old_fb = tmp->primary->fb;
  }
  // Read before the call because the hook gets a writable set and may clear its framebuffer, as
  // drm_crtc_helper_set_config does.
  drm_framebuffer* fb = set->fb;
  const int ret = crtc->funcs->set_config(set, ctx);
  if (ret == 0 && crtc->primary) {
    crtc->primary->crtc = fb ? crtc : nullptr;
    crtc->primary->fb = fb;
  }
  // Runs on failure too. A plane going from A to B gains a reference on B and drops one on A; an
  // unchanged plane gains and drops the same one. Getting before putting keeps an unchanged
  // framebuffer from reaching zero in between.
  drm_for_each_crtc(tmp, dev) {
    drm_plane* plane = tmp->primary;
    if (!plane) continue;
    if (plane->fb) drm_framebuffer_get(plane->fb);
    if (plane->old_fb) drm_framebuffer_put(plane->old_fb);
    plane->old_fb = nullptr;
  }
  return ret;
}

// For callers that already hold the modeset locks and have no acquire context to pass on.
int drm_mode_set_config_internal(drm_mode_set* set) {
  WARN_ON(drm_drv_uses_atomic_modeset(set->crtc->dev));
  return __drm_mode_set_config_internal(set, nullptr);
}

// The zeroed set has no mode, framebuffer or connectors, which set_config takes as a request to
// switch the CRTC off.
int drm_crtc_force_disable(drm_crtc* crtc) {
  WARN_ON(drm_drv_uses_atomic_modeset(crtc->dev));
  drm_mode_set set{};
  set.crtc = crtc;
  return drm_mode_set_config_internal(&set);
}

// Returns 0 when the area to scan out, placed at x and y, lies inside the framebuffer, otherwise
// the error of the coordinate check.
int drm_crtc_check_viewport(const drm_crtc* crtc, int x, int y, const drm_display_mode* mode,
                            const drm_framebuffer* fb) {
  int hdisplay, vdisplay;
  drm_mode_crtc_display_size(mode, &hdisplay, &vdisplay);
  // A primary plane turned by 90 or 270 degrees scans the framebuffer's
  // columns as lines.
  if (crtc->state && crtc->primary && crtc->primary->state &&
      (crtc->primary->state->rotation & (DRM_MODE_ROTATE_90 | DRM_MODE_ROTATE_270))) {
    // A 1920x1080 mode on a plane turned by 90 degrees needs a source area 1080 wide and 1920
    // high.
    const int t = hdisplay;
    hdisplay = vdisplay;
    vdisplay = t;
  }
  // Whole pixels become 16.16 fixed point, so 100 is passed as 6553600. Values of 65536 and above
  // would lose their top bits in the shift; drm_mode_setcrtc rejects such offsets beforehand.
  return drm_framebuffer_check_src_coords(static_cast<u32>(x) << 16, static_cast<u32>(y) << 16,
                                          static_cast<u32>(hdisplay) << 16, static_cast<u32>(vdisplay) << 16, fb);
}

int drm_mode_crtc_set_obj_prop(drm_mode_object* obj, drm_property* property, u64 value) {
  drm_crtc* crtc = obj_to_crtc(obj);
  if (!crtc->funcs->set_property) return -EINVAL;
  const int ret = crtc->funcs->set_property(crtc, property, value);
  // Stored only once the driver has accepted the value, so what is read back matches what was
  // applied.
  if (!ret) drm_object_property_set_value(obj, property, value);
  return ret;
}

int drm_crtc_create_scaling_filter_property(drm_crtc* crtc, unsigned int supported_filters) {
  drm_property* prop = drm_create_scaling_filter_prop(crtc->dev, supported_filters);
  if (IS_ERR(prop)) return static_cast<int>(PTR_ERR(prop));
  // The pointer is kept in the CRTC only after the property exists, so a failed creation leaves
  // the old field untouched.
  drm_object_attach_property(&crtc->base, prop, 0);
  crtc->scaling_filter_property = prop;
  return 0;
}

// Fills the reply in two steps, the plane part under the plane's lock and the CRTC part under the
// CRTC's.
int drm_mode_getcrtc(drm_device* dev, void* data, drm_file* file) {
  auto* crtc_resp = static_cast<drm_mode_crtc*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_crtc* crtc = drm_crtc_find(dev, file, crtc_resp->crtc_id);
  if (!crtc) return -ENOENT;
  drm_plane* plane = crtc->primary;
  crtc_resp->gamma_size = crtc->gamma_size;
  // An atomic driver keeps what scans out in the primary plane's and the
  // CRTC's states; the legacy fields answer only where there is no state.
  crtc_resp->fb_id = 0;
  if (plane) {
    (void)drm_modeset_lock(&plane->mutex, nullptr);
    // A state without a framebuffer leaves fb_id at 0 and does not fall back to the legacy
    // pointer.
    if (plane->state) {
      if (plane->state->fb) crtc_resp->fb_id = plane->state->fb->base.id;
      // Drops the fraction of the 16.16 value: 0x00648000, which is 100.5, is reported as 100.
      crtc_resp->x = plane->state->src_x >> 16;
      crtc_resp->y = plane->state->src_y >> 16;
    } else if (plane->fb) {
      crtc_resp->fb_id = plane->fb->base.id;
    }
    drm_modeset_unlock(&plane->mutex);
  }
  (void)drm_modeset_lock(&crtc->mutex, nullptr);
  if (crtc->state) {
    if (crtc->state->enable) {
      drm_mode_to_uapi(&crtc_resp->mode, &crtc->state->mode);
      crtc_resp->mode_valid = 1;
    } else {
      crtc_resp->mode_valid = 0;
    }
  } else {
    crtc_resp->x = static_cast<u32>(crtc->x);
    crtc_resp->y = static_cast<u32>(crtc->y);
    if (crtc->enabled) {
      drm_mode_to_uapi(&crtc_resp->mode, &crtc->mode);
      crtc_resp->mode_valid = 1;
    } else {
      crtc_resp->mode_valid = 0;
    }
  }
  // Clients that did not ask for aspect-ratio support must not see those flag bits;
  // drm_mode_setcrtc rejects them from the same clients.
  if (!file->aspect_ratio_allowed) crtc_resp->mode.flags &= ~DRM_MODE_FLAG_PIC_AR_MASK;
  drm_modeset_unlock(&crtc->mutex);
  return 0;
}

// Turns the request's ids into referenced objects, checks them and passes them to the driver as a
// drm_mode_set. With mode_valid clear, fb_id is ignored and the set stays empty, which disables
// the CRTC.
int drm_mode_setcrtc(drm_device* dev, void* data, drm_file* file) {
  drm_mode_config* config = &dev->mode_config;
  auto* crtc_req = static_cast<drm_mode_crtc*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  // Plane source offsets are 16.16 fixed point.
  if (crtc_req->x & 0xffff0000u || crtc_req->y & 0xffff0000u) return -ERANGE;
  drm_crtc* crtc = drm_crtc_find(dev, file, crtc_req->crtc_id);
  if (!crtc) {
    DRM_DEBUG_KMS("Unknown CRTC ID %d\n", crtc_req->crtc_id);
    return -ENOENT;
  }
  DRM_DEBUG_KMS("[CRTC:%d:%s]\n", crtc->base.id, crtc->name);
  drm_plane* plane = crtc->primary;
  // Disabling stays allowed outside the lease.
  if (crtc_req->mode_valid && plane && !drm_lease_held(file, static_cast<int>(plane->base.id))) return -EACCES;

  drm_framebuffer* fb = nullptr;
  drm_display_mode* mode = nullptr;
  drm_connector** connector_set = nullptr;
  u32 num_connectors = 0;
  drm_modeset_acquire_ctx ctx;
  int ret;
  // Together with the END macro this forms a retry loop: on a lock deadlock the locks are dropped
  // and the body runs again from here.
  DRM_MODESET_LOCK_ALL_BEGIN(dev, ctx, DRM_MODESET_ACQUIRE_INTERRUPTIBLE, ret);
  if (crtc_req->mode_valid) {
    // This id keeps the framebuffer now being scanned out, taken from the plane's state if it has
    // one and otherwise from the legacy field.
    if (crtc_req->fb_id == 0xffffffffu) {
      drm_framebuffer* old_fb = !plane ? nullptr : plane->state ? plane->state->fb : plane->fb;
      if (!old_fb) {
        DRM_DEBUG_KMS("CRTC doesn't have current FB\n");
        ret = -EINVAL;
        goto out;
      }
      fb = old_fb;
      // Matches the reference a lookup would return, so the exit path can drop one in either case.
      drm_framebuffer_get(fb);
    } else {
      fb = drm_framebuffer_lookup(dev, file, crtc_req->fb_id);
      if (!fb) {
        DRM_DEBUG_KMS("Unknown FB ID%d\n", crtc_req->fb_id);
        ret = -ENOENT;
        goto out;
      }
    }
    mode = drm_mode_create(dev);
    if (!mode) {
      ret = -ENOMEM;
      goto out;
    }
    if (!file->aspect_ratio_allowed && (crtc_req->mode.flags & DRM_MODE_FLAG_PIC_AR_MASK)) {
      DRM_DEBUG_KMS("Unexpected aspect-ratio flag bits\n");
      ret = -EINVAL;
      goto out;
    }
    ret = drm_mode_from_uapi(dev, mode, &crtc_req->mode);
    if (ret) {
      DRM_DEBUG_KMS("Invalid mode (ret=%d, status=%s)\n", ret, drm_mode_status_name(mode->status));
      drm_mode_log_modeline(mode);
      goto out;
    }
    // Planes with format_default set carry no real format list from the driver, so there is
    // nothing to check against.
    if (plane && !plane->format_default) {
      ret = drm_plane_check_pixel_format(plane, fb->format->format, fb->modifier);
      if (ret) {
        DRM_DEBUG_KMS("Invalid pixel format %p4cc, modifier 0x%llx\n", &fb->format->format,
                      static_cast<unsigned long long>(fb->modifier));
        goto out;
      }
    }
    ret = drm_crtc_check_viewport(crtc, static_cast<int>(crtc_req->x), static_cast<int>(crtc_req->y), mode, fb);
    if (ret) goto out;
    if (crtc_req->count_connectors == 0) {
      DRM_DEBUG_KMS("Count connectors is 0 but mode set\n");
      ret = -EINVAL;
      goto out;
    }
    // Bounds the allocation below, whose size comes from user space.
    if (crtc_req->count_connectors > static_cast<u32>(config->num_connector)) {
      ret = -EINVAL;
      goto out;
    }
    connector_set =
        static_cast<drm_connector**>(kcalloc(crtc_req->count_connectors, sizeof(drm_connector*), GFP_KERNEL));
    if (!connector_set) {
      ret = -ENOMEM;
      goto out;
    }
    const user_ptr<u32> set_connectors_ptr = u64_to_user_ptr<u32>(crtc_req->set_connectors_ptr);
    for (u32 i = 0; i < crtc_req->count_connectors; i++) {
      connector_set[i] = nullptr;
      u32 out_id;
      if (copy_from_user(&out_id, set_connectors_ptr.offset(i * sizeof(u32)), sizeof(u32))) {
        ret = -EFAULT;
        goto out;
      }
      drm_connector* connector = drm_connector_lookup(dev, file, out_id);
      if (!connector) {
        DRM_DEBUG_KMS("Connector id %d unknown\n", out_id);
        ret = -ENOENT;
        goto out;
      }
      DRM_DEBUG_KMS("[CONNECTOR:%d:%s]\n", connector->base.id, connector->name);
      connector_set[i] = connector;
      // Counts only connectors whose lookup took a reference, so after a failure on the third id
      // the exit path puts exactly two.
      num_connectors++;
    }
  } else if (crtc_req->count_connectors) {
    DRM_DEBUG_KMS("Count connectors is %d but no mode or fb set\n", crtc_req->count_connectors);
    ret = -EINVAL;
    goto out;
  }
  {
    drm_mode_set set{};
    set.crtc = crtc;
    set.x = crtc_req->x;
    set.y = crtc_req->y;
    set.mode = mode;
    set.connectors = connector_set;
    set.num_connectors = num_connectors;
    set.fb = fb;
    // Atomic drivers manage plane framebuffers in their states, so they bypass the legacy
    // reference accounting.
    if (drm_drv_uses_atomic_modeset(dev))
      ret = crtc->funcs->set_config(&set, &ctx);
    else
      ret = __drm_mode_set_config_internal(&set, &ctx);
  }
// Success and failure both end here, dropping the references taken for the request; what stays in
// use is held by references of its own.
out:
  if (fb) drm_framebuffer_put(fb);
  // The pointers and the count are reset because the END macro may jump back for another pass,
  // which would otherwise release the same objects twice.
  fb = nullptr;
  if (connector_set) {
    for (u32 i = 0; i < num_connectors; i++)
      if (connector_set[i]) drm_connector_put(connector_set[i]);
  }
  kfree(connector_set);
  connector_set = nullptr;
  num_connectors = 0;
  drm_mode_destroy(dev, mode);
  mode = nullptr;
  DRM_MODESET_LOCK_ALL_END(dev, ctx, ret);
  return ret;
}

}  // namespace orv
