// Planes: universal initialisation with formats, modifiers and the
// "IN_FORMATS" blob, cleanup, registration, the pixel-format check, the
// legacy update paths and the plane requests.
#include "include/drm/drm_atomic.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_lease.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_fourcc.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Rounds up to a multiple of 8: 12 gives 19 & ~7 = 16, while 8 stays 8.
constexpr size_t align8(size_t n) { return (n + 7) & ~size_t{7}; }

// Packs header, format codes and modifier entries into one blob that userspace reads through
// offsets instead of pointers. If the blob cannot be created the plane simply goes without the
// property; plane_init does not fail.
void create_in_format_blob(drm_device* dev, drm_plane* plane) {
  const drm_mode_config* config = &dev->mode_config;
  const size_t formats_size = sizeof(u32) * plane->format_count;
  if (WARN_ON(!formats_size)) return;  // 0 formats are never expected
  const size_t modifiers_size = sizeof(drm_format_modifier) * plane->modifier_count;
  // The padding after the formats puts the 64-bit modifier entries on an 8-byte boundary: three
  // formats take 12 bytes and are given 16.
  const size_t blob_size = sizeof(drm_format_modifier_blob) + align8(formats_size) + modifiers_size;
  drm_property_blob* blob = drm_property_create_blob(dev, blob_size, nullptr);
  if (IS_ERR(blob)) return;
  auto* blob_data = static_cast<drm_format_modifier_blob*>(blob->data);
  blob_data->version = 1;
  blob_data->count_formats = plane->format_count;
  blob_data->formats_offset = sizeof(drm_format_modifier_blob);
  blob_data->count_modifiers = plane->modifier_count;
  blob_data->modifiers_offset = static_cast<u32>(align8(blob_data->formats_offset + formats_size));
  memcpy(reinterpret_cast<u8*>(blob_data) + blob_data->formats_offset, plane->format_types, formats_size);
  auto* mod = reinterpret_cast<drm_format_modifier*>(reinterpret_cast<u8*>(blob_data) + blob_data->modifiers_offset);
  // Without the slot the modifier entries stay zero.
  if (plane->funcs->format_mod_supported) {
    // Entry i carries a mask in which bit j stands for format_types[j]; a modifier usable with
    // formats 0 and 2 gets 0b101 = 5. One 64-bit mask with offset 0 covers the list because
    // plane_init refuses more than 64 formats.
    for (unsigned int i = 0; i < plane->modifier_count; i++) {
      for (unsigned int j = 0; j < plane->format_count; j++) {
        if (plane->funcs->format_mod_supported(plane, plane->format_types[j], plane->modifiers[i]))
          mod->formats |= 1ull << j;
      }
      mod->modifier = plane->modifiers[i];
      mod->offset = 0;
      mod->pad = 0;
      mod++;
    }
  }
  drm_object_attach_property(&plane->base, config->modifiers_property, blob->base.id);
}

int plane_init(drm_device* dev, drm_plane* plane, u32 possible_crtcs, const drm_plane_funcs* funcs,
               const u32* formats, unsigned int format_count, const u64* format_modifiers, drm_plane_type type,
               const char* name, va_list ap) {
  drm_mode_config* config = &dev->mode_config;
  // Indexes are handed out from this count, so the limit keeps each new index within 0 to 31,
  // small enough for a bit in a 32-bit plane mask.
  if (WARN_ON(config->num_total_plane >= 32)) return -EINVAL;
  if (WARN_ON(format_count > 64)) return -EINVAL;
  WARN_ON(drm_drv_uses_atomic_modeset(dev) && (!funcs->atomic_destroy_state || !funcs->atomic_duplicate_state));
  int ret = drm_mode_object_add(dev, &plane->base, DRM_MODE_OBJECT_PLANE);
  if (ret) return ret;
  drm_modeset_lock_init(&plane->mutex);
  plane->base.properties = &plane->properties;
  plane->dev = dev;
  plane->funcs = funcs;
  plane->format_types = static_cast<u32*>(kmalloc_array(format_count ? format_count : 1, sizeof(u32), GFP_KERNEL));
  if (!plane->format_types) {
    DRM_DEBUG_KMS("out of memory when allocating plane\n");
    drm_mode_object_unregister(dev, &plane->base);
    return -ENOMEM;
  }
  // The caller's modifier list ends with DRM_FORMAT_MOD_INVALID, which is not counted: a list of
  // one modifier and the terminator gives 1. A null list gives 0.
  unsigned int format_modifier_count = 0;
  if (format_modifiers) {
    while (format_modifiers[format_modifier_count] != DRM_FORMAT_MOD_INVALID) format_modifier_count++;
  }
  // The switch is device-wide, so planes are expected to agree: it warns when the first modifiers
  // turn up after other planes were added without, and when a plane brings none although the
  // switch is already on. Neither warning stops the initialisation.
  if (format_modifier_count) {
    if (!config->allow_fb_modifiers && !list_empty(&config->plane_list))
      WARN(true, "%s %s: %s", dev->driver->name, dev->dev ? dev_name(dev->dev) : "",
           "drm_WARN_ON(!config->allow_fb_modifiers && !list_empty(&config->plane_list))");
    config->allow_fb_modifiers = true;
  } else if (config->allow_fb_modifiers) {
    WARN(true, "%s %s: %s", dev->driver->name, dev->dev ? dev_name(dev->dev) : "",
         "drm_WARN_ON(config->allow_fb_modifiers)");
  }
  plane->modifier_count = format_modifier_count;
  plane->modifiers = static_cast<u64*>(
      kmalloc_array(format_modifier_count ? format_modifier_count : 1, sizeof(u64), GFP_KERNEL));
  if (!plane->modifiers) {
    DRM_DEBUG_KMS("out of memory when allocating plane\n");
    kfree(plane->format_types);
    drm_mode_object_unregister(dev, &plane->base);
    return -ENOMEM;
  }
  // A null name gives a default built from the count before it is raised further down, so the
  // number matches plane->index: the first plane is plane-0.
  if (name)
    plane->name = kvasprintf(GFP_KERNEL, name, ap);
  else
    plane->name = kasprintf(GFP_KERNEL, "plane-%d", config->num_total_plane);
  if (!plane->name) {
    kfree(plane->format_types);
    kfree(plane->modifiers);
    drm_mode_object_unregister(dev, &plane->base);
    return -ENOMEM;
  }
  if (format_count) memcpy(plane->format_types, formats, format_count * sizeof(u32));
  plane->format_count = format_count;
  if (format_modifier_count) memcpy(plane->modifiers, format_modifiers, format_modifier_count * sizeof(u64));
  plane->possible_crtcs = possible_crtcs;
  plane->type = type;
  // The plane joins the list after the last step that can fail, so the error paths above never
  // have to unlink it or lower the count.
  list_add_tail(&plane->head, &config->plane_list);
  plane->index = static_cast<unsigned int>(config->num_total_plane++);

  drm_object_attach_property(&plane->base, config->plane_type_property, plane->type);
  if (drm_core_check_feature(dev, DRIVER_ATOMIC)) {
    drm_object_attach_property(&plane->base, config->prop_fb_id, 0);
    drm_object_attach_property(&plane->base, config->prop_in_fence_fd, static_cast<u64>(-1));
    drm_object_attach_property(&plane->base, config->prop_crtc_id, 0);
    drm_object_attach_property(&plane->base, config->prop_crtc_x, 0);
    drm_object_attach_property(&plane->base, config->prop_crtc_y, 0);
    drm_object_attach_property(&plane->base, config->prop_crtc_w, 0);
    drm_object_attach_property(&plane->base, config->prop_crtc_h, 0);
    drm_object_attach_property(&plane->base, config->prop_src_x, 0);
    drm_object_attach_property(&plane->base, config->prop_src_y, 0);
    drm_object_attach_property(&plane->base, config->prop_src_w, 0);
    drm_object_attach_property(&plane->base, config->prop_src_h, 0);
  }
  if (config->allow_fb_modifiers) create_in_format_blob(dev, plane);
  return 0;
}

// drm_plane_cleanup zeroes the plane, so a null dev here means it has already been cleaned up, and
// a second pass would work on cleared pointers.
void drmm_universal_plane_alloc_release(drm_device*, void* ptr) {
  auto* plane = static_cast<drm_plane*>(ptr);
  if (WARN_ON(!plane->dev)) return;
  drm_plane_cleanup(plane);
}

}  // namespace

int drm_universal_plane_init(drm_device* dev, drm_plane* plane, u32 possible_crtcs, const drm_plane_funcs* funcs,
                             const u32* formats, unsigned int format_count, const u64* format_modifiers,
                             drm_plane_type type, const char* name, ...) {
  WARN_ON(!funcs->destroy);
  va_list ap;
  va_start(ap, name);
  const int ret =
      plane_init(dev, plane, possible_crtcs, funcs, formats, format_count, format_modifiers, type, name, ap);
  va_end(ap);
  return ret;
}

int drm_plane_init(drm_device* dev, drm_plane* plane, u32 possible_crtcs, const drm_plane_funcs* funcs,
                   const u32* formats, unsigned int format_count, bool is_primary) {
  return drm_universal_plane_init(dev, plane, possible_crtcs, funcs, formats, format_count, nullptr,
                                  is_primary ? DRM_PLANE_TYPE_PRIMARY : DRM_PLANE_TYPE_OVERLAY, nullptr);
}

// Allocates a driver structure of size bytes with the plane embedded offset bytes in, and returns
// the start of that structure, not the plane. Errors come back as ERR_PTR values, so callers test
// with IS_ERR and not for null.
void* drmm_universal_plane_alloc(drm_device* dev, size_t size, size_t offset, u32 possible_crtcs,
                                 const drm_plane_funcs* funcs, const u32* formats, unsigned int format_count,
                                 const u64* format_modifiers, drm_plane_type type, const char* name, ...) {
  // Cleanup belongs to the managed release action here; a destroy callback would be a second
  // owner.
  if (WARN_ON(!funcs || funcs->destroy)) return ERR_PTR<void>(-EINVAL);
  void* container = drmm_kzalloc(dev, size, GFP_KERNEL);
  if (!container) return ERR_PTR<void>(-ENOMEM);
  auto* plane = reinterpret_cast<drm_plane*>(static_cast<char*>(container) + offset);
  va_list ap;
  va_start(ap, name);
  int ret = plane_init(dev, plane, possible_crtcs, funcs, formats, format_count, format_modifiers, type, name, ap);
  va_end(ap);
  if (ret) return ERR_PTR<void>(ret);
  // Registered after the allocation because managed resources are released in reverse order: the
  // plane is cleaned up before the memory it lives in is freed. If registering fails, the release
  // runs at once, so no cleanup is needed below.
  ret = drm_managed_add_action_or_reset(dev, drmm_universal_plane_alloc_release, plane,
                                        "drmm_universal_plane_alloc_release");
  if (ret) return ERR_PTR<void>(ret);
  return container;
}

// Undoes plane_init and frees the current atomic state. The caller must make sure nobody still
// uses the plane; the structure itself is not freed, that stays with its owner.
void drm_plane_cleanup(drm_plane* plane) {
  drm_device* dev = plane->dev;
  drm_modeset_lock_fini(&plane->mutex);
  kfree(plane->format_types);
  kfree(plane->modifiers);
  drm_mode_object_unregister(dev, &plane->base);
  BUG_ON(list_empty(&plane->head));
  list_del(&plane->head);
  dev->mode_config.num_total_plane--;
  WARN_ON(plane->state && !plane->funcs->atomic_destroy_state);
  if (plane->state && plane->funcs->atomic_destroy_state) plane->funcs->atomic_destroy_state(plane, plane->state);
  kfree(plane->name);
  memset(plane, 0, sizeof(*plane));
}

int drm_plane_register_all(drm_device* dev) {
  unsigned int num_planes = 0, num_zpos = 0;
  drm_plane* plane;
  drm_for_each_plane(plane, dev) {
    if (plane->funcs->late_register) {
      const int ret = plane->funcs->late_register(plane);
      if (ret) return ret;
    }
    if (plane->zpos_property) num_zpos++;
    num_planes++;
  }
  // Stacking order is only comparable if all planes have the property or none: 0 of 3 or 3 of 3
  // passes, 2 of 3 warns. Registration still succeeds after the warning.
  if (num_zpos != 0 && num_zpos != num_planes)
    WARN(true, "%s %s: Mixing planes with and without zpos property is invalid\n", dev->driver->name,
         dev->dev ? dev_name(dev->dev) : "");
  return 0;
}

void drm_plane_unregister_all(drm_device* dev) {
  drm_plane* plane;
  drm_for_each_plane(plane, dev) if (plane->funcs->early_unregister) plane->funcs->early_unregister(plane);
}

drm_plane* drm_plane_from_index(drm_device* dev, int idx) {
  drm_plane* plane;
  drm_for_each_plane(plane, dev) if (idx >= 0 && plane->index == static_cast<unsigned int>(idx)) return plane;
  return nullptr;
}

drm_plane* drm_plane_find(drm_device* dev, drm_file* file, u32 id) {
  drm_mode_object* mo = drm_mode_object_find(dev, file, id, DRM_MODE_OBJECT_PLANE);
  return mo ? obj_to_plane(mo) : nullptr;
}

// Legacy teardown outside a request, hence the null context passed to the driver. On success the
// plane's own reference to the framebuffer is dropped; on failure fb, crtc and that reference stay
// as they were.
void drm_plane_force_disable(drm_plane* plane) {
  if (!plane->fb) return;
  WARN_ON(drm_drv_uses_atomic_modeset(plane->dev));
  plane->old_fb = plane->fb;
  const int ret = plane->funcs->disable_plane(plane, nullptr);
  if (ret) {
    DRM_ERROR("failed to disable plane with busy fb\n");
    plane->old_fb = nullptr;
    return;
  }
  drm_framebuffer_put(plane->old_fb);
  plane->old_fb = nullptr;
  plane->fb = nullptr;
  plane->crtc = nullptr;
}

int drm_mode_plane_set_obj_prop(drm_plane* plane, drm_property* property, u64 value) {
  if (!plane->funcs->set_property) return -EINVAL;
  const int ret = plane->funcs->set_property(plane, property, value);
  if (!ret) drm_object_property_set_value(&plane->base, property, value);
  return ret;
}

// The format must be in the plane's list first. The modifier is then judged by
// format_mod_supported if the driver has it, else by the modifier list; with neither, any modifier
// passes. Returns 0 for a match and -EINVAL otherwise.
int drm_plane_check_pixel_format(drm_plane* plane, u32 format, u64 modifier) {
  unsigned int i;
  for (i = 0; i < plane->format_count; i++)
    if (format == plane->format_types[i]) break;
  if (i == plane->format_count) return -EINVAL;
  if (plane->funcs->format_mod_supported) {
    if (!plane->funcs->format_mod_supported(plane, format, modifier)) return -EINVAL;
  } else {
    if (!plane->modifier_count) return 0;
    for (i = 0; i < plane->modifier_count; i++)
      if (modifier == plane->modifiers[i]) break;
    if (i == plane->modifier_count) return -EINVAL;
  }
  return 0;
}

bool drm_any_plane_has_format(drm_device* dev, u32 format, u64 modifier) {
  drm_plane* plane;
  drm_for_each_plane(plane, dev) if (drm_plane_check_pixel_format(plane, format, modifier) == 0) return true;
  return false;
}

void drm_plane_enable_fb_damage_clips(drm_plane* plane) {
  drm_object_attach_property(&plane->base, plane->dev->mode_config.prop_fb_damage_clips, 0);
}

// Blob length over rectangle size: 48 bytes of 16-byte rectangles are 3 clips. A null state or a
// missing blob counts as 0.
unsigned int drm_plane_get_damage_clips_count(const drm_plane_state* state) {
  return state && state->fb_damage_clips
             ? static_cast<unsigned int>(state->fb_damage_clips->length / sizeof(drm_mode_rect))
             : 0;
}

// Unlike the count above, this reads state->plane before anything else, so state must not be null.
// The result points into the blob's own data and is usable only while that blob lives.
drm_mode_rect* drm_plane_get_damage_clips(const drm_plane_state* state) {
  drm_device* dev = state->plane->dev;
  drm_property* prop = dev->mode_config.prop_fb_damage_clips;
  // Clips on a plane that never offered the property are a driver's mistake.
  static constinit bool warned = false;
  if (!warned && (!prop || !drm_mode_obj_find_prop_id(&state->plane->base, prop->base.id))) {
    warned = true;
    printk(KERN_WARNING "[drm] drm_plane_enable_fb_damage_clips() not called\n");
  }
  return state->fb_damage_clips ? static_cast<drm_mode_rect*>(state->fb_damage_clips->data) : nullptr;
}

// supported_filters has one bit per entry of props, and bit 0, Default, is mandatory: 0x1 and 0x3
// give one and two enum values, while 0x2 and 0x4 are refused with -EINVAL.
drm_property* drm_create_scaling_filter_prop(drm_device* dev, unsigned int supported_filters) {
  static constexpr drm_prop_enum_list props[] = {{0, "Default"}, {1, "Nearest Neighbor"}};
  const unsigned int valid_mode_mask = 0x3;
  if (WARN_ON((supported_filters & ~valid_mode_mask) || !(supported_filters & 1u)))
    return ERR_PTR<drm_property>(-EINVAL);
  const int num = __builtin_popcount(supported_filters);
  drm_property* prop = drm_property_create(dev, DRM_MODE_PROP_ENUM, "SCALING_FILTER", num);
  if (!prop) return ERR_PTR<drm_property>(-ENOMEM);
  for (int i = 0; i < 2; i++) {
    if (!(supported_filters & (1u << i))) continue;
    const int ret = drm_property_add_enum(prop, static_cast<u64>(props[i].type), props[i].name);
    if (ret) {
      drm_property_destroy(dev, prop);
      return ERR_PTR<drm_property>(ret);
    }
  }
  return prop;
}

int drm_plane_create_scaling_filter_property(drm_plane* plane, unsigned int supported_filters) {
  drm_property* prop = drm_create_scaling_filter_prop(plane->dev, supported_filters);
  if (IS_ERR(prop)) return static_cast<int>(PTR_ERR(prop));
  drm_object_attach_property(&plane->base, prop, 0);
  plane->scaling_filter_property = prop;
  return 0;
}

namespace {

int __setplane_check(drm_plane* plane, drm_crtc* crtc, drm_framebuffer* fb, s32 crtc_x, s32 crtc_y, u32 crtc_w,
                     u32 crtc_h, u32 src_x, u32 src_y, u32 src_w, u32 src_h) {
  // Bit n of possible_crtcs stands for the CRTC with index n: a mask of 0b10 admits index 1 alone.
  if (!(plane->possible_crtcs & drm_crtc_mask(crtc))) {
    DRM_DEBUG_KMS("Invalid crtc for plane\n");
    return -EINVAL;
  }
  int ret = drm_plane_check_pixel_format(plane, fb->format->format, fb->modifier);
  if (ret) {
    DRM_DEBUG_KMS("Invalid pixel format %p4cc, modifier 0x%llx\n", &fb->format->format,
                  static_cast<unsigned long long>(fb->modifier));
    return ret;
  }
  const u32 int_max = 2147483647u;
  // Keeps the right and bottom edges within s32. Sizes are tested before the subtraction so it
  // cannot wrap; with crtc_w = 1920 the largest crtc_x is 2147481727. Negative positions pass,
  // which lets a plane hang over the left or top edge.
  if (crtc_w > int_max || crtc_x > static_cast<s32>(int_max - crtc_w) || crtc_h > int_max ||
      crtc_y > static_cast<s32>(int_max - crtc_h)) {
    DRM_DEBUG_KMS("Invalid CRTC coordinates %ux%u+%d+%d\n", crtc_w, crtc_h, crtc_x, crtc_y);
    return -ERANGE;
  }
  ret = drm_framebuffer_check_src_coords(src_x, src_y, src_w, src_h, fb);
  return ret;
}

}  // namespace

// Leaves plane->fb, plane->crtc and framebuffer references alone, since an atomic driver keeps
// these in the plane state; compare __setplane_internal. Needs the modeset locks held under ctx,
// and a -EDEADLK goes back to the caller for the back-off.
int __setplane_atomic(drm_plane* plane, drm_crtc* crtc, drm_framebuffer* fb, s32 crtc_x, s32 crtc_y, u32 crtc_w,
                      u32 crtc_h, u32 src_x, u32 src_y, u32 src_w, u32 src_h, drm_modeset_acquire_ctx* ctx) {
  WARN_ON(!drm_drv_uses_atomic_modeset(plane->dev));
  if (!fb) return plane->funcs->disable_plane(plane, ctx);
  const int ret = __setplane_check(plane, crtc, fb, crtc_x, crtc_y, crtc_w, crtc_h, src_x, src_y, src_w, src_h);
  if (ret) return ret;
  return plane->funcs->update_plane(plane, crtc, fb, crtc_x, crtc_y, crtc_w, crtc_h, src_x, src_y, src_w, src_h,
                                    ctx);
}

// The legacy counterpart does the bookkeeping itself. plane->fb owns one reference: a successful
// update takes one on the new framebuffer and drops the old one's at out. Setting the same
// framebuffer again adds one and drops one, leaving the count unchanged.
int __setplane_internal(drm_plane* plane, drm_crtc* crtc, drm_framebuffer* fb, s32 crtc_x, s32 crtc_y, u32 crtc_w,
                        u32 crtc_h, u32 src_x, u32 src_y, u32 src_w, u32 src_h, drm_modeset_acquire_ctx* ctx) {
  WARN_ON(drm_drv_uses_atomic_modeset(plane->dev));
  int ret = 0;
  if (!fb) {
    plane->old_fb = plane->fb;
    ret = plane->funcs->disable_plane(plane, ctx);
    if (!ret) {
      plane->crtc = nullptr;
      plane->fb = nullptr;
    } else {
      // The plane is still showing the framebuffer, so its reference must survive the put at out.
      plane->old_fb = nullptr;
    }
    goto out;
  }
  ret = __setplane_check(plane, crtc, fb, crtc_x, crtc_y, crtc_w, crtc_h, src_x, src_y, src_w, src_h);
  if (ret) goto out;
  plane->old_fb = plane->fb;
  ret = plane->funcs->update_plane(plane, crtc, fb, crtc_x, crtc_y, crtc_w, crtc_h, src_x, src_y, src_w, src_h,
                                   ctx);
  if (!ret) {
    plane->crtc = crtc;
    plane->fb = fb;
    drm_framebuffer_get(plane->fb);
  } else {
    plane->old_fb = nullptr;
  }
out:
  if (plane->old_fb) drm_framebuffer_put(plane->old_fb);
  plane->old_fb = nullptr;
  return ret;
}

// Reports the number of planes this client may see even if its array is shorter: room for 2 with 5
// visible planes copies 2 ids and returns 5. A client can thus ask with 0 first and size its array
// from the answer.
int drm_mode_getplane_res(drm_device* dev, void* data, drm_file* file) {
  auto* plane_resp = static_cast<drm_mode_get_plane_res*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  const user_ptr<u32> plane_ptr = u64_to_user_ptr<u32>(plane_resp->plane_id_ptr);
  u32 count = 0;
  drm_plane* plane;
  drm_for_each_plane(plane, dev) {
    // Primary and cursor planes are only for clients that ask for them.
    if (plane->type != DRM_PLANE_TYPE_OVERLAY && !file->universal_planes) continue;
    if (!drm_lease_held(file, static_cast<int>(plane->base.id))) continue;
    if (count < plane_resp->count_planes &&
        copy_to_user(user_ptr<void>(plane_ptr.offset(count * sizeof(u32)).addr()), &plane->base.id, sizeof(u32)))
      return -EFAULT;
    count++;
  }
  plane_resp->count_planes = count;
  return 0;
}

int drm_mode_getplane(drm_device* dev, void* data, drm_file* file) {
  auto* plane_resp = static_cast<drm_mode_get_plane*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_plane* plane = drm_plane_find(dev, file, plane_resp->plane_id);
  if (!plane) return -ENOENT;
  (void)drm_modeset_lock(&plane->mutex, nullptr);
  // The plane's state holds what an atomic driver scans out; the legacy
  // fields answer only for a plane without one.
  drm_crtc* crtc = plane->state ? plane->state->crtc : plane->crtc;
  drm_framebuffer* fb = plane->state ? plane->state->fb : plane->fb;
  // A CRTC outside the client's lease is reported as 0, the same as no CRTC, and possible_crtcs is
  // filtered by the lease below.
  if (crtc && drm_lease_held(file, static_cast<int>(crtc->base.id)))
    plane_resp->crtc_id = crtc->base.id;
  else
    plane_resp->crtc_id = 0;
  plane_resp->fb_id = fb ? fb->base.id : 0;
  drm_modeset_unlock(&plane->mutex);
  plane_resp->plane_id = plane->base.id;
  plane_resp->possible_crtcs = drm_lease_filter_crtcs(file, plane->possible_crtcs);
  plane_resp->gamma_size = 0;
  // The list is copied whole or not at all: with 10 formats and room for 8 nothing is written, but
  // the count of 10 still goes back so the client can retry.
  if (plane->format_count && plane_resp->count_format_types >= plane->format_count) {
    if (copy_to_user(u64_to_user_ptr(plane_resp->format_type_ptr), plane->format_types,
                     sizeof(u32) * plane->format_count))
      return -EFAULT;
  }
  plane_resp->count_format_types = plane->format_count;
  return 0;
}

int drm_mode_setplane(drm_device* dev, void* data, drm_file* file) {
  auto* plane_req = static_cast<drm_mode_set_plane*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_plane* plane = drm_plane_find(dev, file, plane_req->plane_id);
  if (!plane) {
    DRM_DEBUG_KMS("Unknown plane ID %d\n", plane_req->plane_id);
    return -ENOENT;
  }
  drm_framebuffer* fb = nullptr;
  drm_crtc* crtc = nullptr;
  // fb_id 0 asks for the plane to be turned off; crtc_id is then not looked up and both pointers
  // stay null.
  if (plane_req->fb_id) {
    fb = drm_framebuffer_lookup(dev, file, plane_req->fb_id);
    if (!fb) {
      DRM_DEBUG_KMS("Unknown framebuffer ID %d\n", plane_req->fb_id);
      return -ENOENT;
    }
    crtc = drm_crtc_find(dev, file, plane_req->crtc_id);
    if (!crtc) {
      drm_framebuffer_put(fb);
      DRM_DEBUG_KMS("Unknown crtc ID %d\n", plane_req->crtc_id);
      return -ENOENT;
    }
  }
  drm_modeset_acquire_ctx ctx;
  int ret;
  // The BEGIN and END macros form a retry loop: after -EDEADLK the locks are dropped and the code
  // between them runs again. The lookups stay outside so that their reference is taken once.
  DRM_MODESET_LOCK_ALL_BEGIN(dev, ctx, DRM_MODESET_ACQUIRE_INTERRUPTIBLE, ret);
  if (drm_drv_uses_atomic_modeset(dev))
    ret = __setplane_atomic(plane, crtc, fb, plane_req->crtc_x, plane_req->crtc_y, plane_req->crtc_w,
                            plane_req->crtc_h, plane_req->src_x, plane_req->src_y, plane_req->src_w,
                            plane_req->src_h, &ctx);
  else
    ret = __setplane_internal(plane, crtc, fb, plane_req->crtc_x, plane_req->crtc_y, plane_req->crtc_w,
                              plane_req->crtc_h, plane_req->src_x, plane_req->src_y, plane_req->src_w,
                              plane_req->src_h, &ctx);
  DRM_MODESET_LOCK_ALL_END(dev, ctx, ret);
  if (fb) drm_framebuffer_put(fb);
  return ret;
}

// --- cursor and page-flip requests ---

namespace {

// The cursor through the CRTC's cursor plane: a framebuffer wrapped around
// the cursor buffer, placed at the cursor position.
int cursor_universal(drm_crtc* crtc, const drm_mode_cursor2* req, drm_file* file, drm_modeset_acquire_ctx* ctx) {
  drm_device* dev = crtc->dev;
  drm_plane* plane = crtc->cursor;
  BUG_ON(!plane);
  WARN_ON(plane->crtc && plane->crtc != crtc);
  drm_framebuffer* fb = nullptr;
  // Three cases: a new buffer with a handle is wrapped, handle 0 leaves fb null and so turns the
  // cursor off, and without the BO flag the current framebuffer is reused.
  if (req->flags & DRM_MODE_CURSOR_BO) {
    if (req->handle) {
      drm_mode_fb_cmd2 fbreq{};
      fbreq.width = req->width;
      fbreq.height = req->height;
      fbreq.pixel_format = DRM_FORMAT_ARGB8888;
      // ARGB8888 takes 4 bytes a pixel, so a 64-pixel-wide cursor has a pitch of 256.
      fbreq.pitches[0] = req->width * 4;
      fbreq.handles[0] = req->handle;
      fb = drm_internal_framebuffer_create(dev, &fbreq, file);
      if (IS_ERR(fb)) {
        DRM_DEBUG_KMS("failed to wrap cursor buffer in drm framebuffer\n");
        return PTR_ERR(fb);
      }
      fb->hot_x = req->hot_x;
      fb->hot_y = req->hot_y;
    }
  } else {
    fb = plane->state ? plane->state->fb : plane->fb;
    // An extra reference, so that the put after the update is right for a reused framebuffer as
    // well as for a fresh one.
    if (fb) drm_framebuffer_get(fb);
  }
  s32 crtc_x, crtc_y;
  if (req->flags & DRM_MODE_CURSOR_MOVE) {
    crtc_x = req->x;
    crtc_y = req->y;
  } else {
    crtc_x = crtc->cursor_x;
    crtc_y = crtc->cursor_y;
  }
  u32 crtc_w = 0, crtc_h = 0, src_w = 0, src_h = 0;
  if (fb) {
    crtc_w = fb->width;
    crtc_h = fb->height;
    // Source sizes are 16.16 fixed point: a width of 64 becomes 4194304. The CRTC size stays in
    // whole pixels, so the cursor is not scaled.
    src_w = fb->width << 16;
    src_h = fb->height << 16;
  }
  int ret;
  if (drm_drv_uses_atomic_modeset(dev))
    ret = __setplane_atomic(plane, crtc, fb, crtc_x, crtc_y, crtc_w, crtc_h, 0, 0, src_w, src_h, ctx);
  else
    ret = __setplane_internal(plane, crtc, fb, crtc_x, crtc_y, crtc_w, crtc_h, 0, 0, src_w, src_h, ctx);
  if (fb) drm_framebuffer_put(fb);
  // Remembered only after success, since later requests without the MOVE flag place the cursor
  // from these fields.
  if (ret == 0 && (req->flags & DRM_MODE_CURSOR_MOVE)) {
    crtc->cursor_x = req->x;
    crtc->cursor_y = req->y;
  }
  return ret;
}

int cursor_common(drm_device* dev, const drm_mode_cursor2* req, drm_file* file) {
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  if (!req->flags || (req->flags & ~DRM_MODE_CURSOR_FLAGS)) return -EINVAL;
  drm_crtc* crtc = drm_crtc_find(dev, file, req->crtc_id);
  if (!crtc) {
    DRM_DEBUG_KMS("Unknown CRTC ID %d\n", req->crtc_id);
    return -ENOENT;
  }
  drm_modeset_acquire_ctx ctx;
  drm_modeset_acquire_init(&ctx, DRM_MODESET_ACQUIRE_INTERRUPTIBLE);
  int ret;
retry:
  ret = drm_modeset_lock(&crtc->mutex, &ctx);
  if (ret) goto out;
  // With a cursor plane the request becomes a plane update and the legacy callbacks below are not
  // used. Its lock is taken in addition to the CRTC's because the update changes the plane too.
  if (crtc->cursor) {
    ret = drm_modeset_lock(&crtc->cursor->mutex, &ctx);
    if (ret) goto out;
    if (!drm_lease_held(file, static_cast<int>(crtc->cursor->base.id))) {
      ret = -EACCES;
      goto out;
    }
    ret = cursor_universal(crtc, req, file, &ctx);
    goto out;
  }
  // One request may carry both flags; the image is set first, and if that fails the move is
  // skipped.
  if (req->flags & DRM_MODE_CURSOR_BO) {
    if (!crtc->funcs->cursor_set && !crtc->funcs->cursor_set2) {
      ret = -ENXIO;
      goto out;
    }
    // cursor_set2 is preferred as it also carries the hot spot, which cursor_set cannot receive.
    if (crtc->funcs->cursor_set2)
      ret = crtc->funcs->cursor_set2(crtc, file, req->handle, req->width, req->height, req->hot_x, req->hot_y);
    else
      ret = crtc->funcs->cursor_set(crtc, file, req->handle, req->width, req->height);
    if (ret) goto out;
  }
  if (req->flags & DRM_MODE_CURSOR_MOVE) {
    if (crtc->funcs->cursor_move)
      ret = crtc->funcs->cursor_move(crtc, req->x, req->y);
    else
      ret = -EFAULT;
  }
out:
  if (ret == -EDEADLK) {
    // A successful back-off already holds the lock that was contended, and the retry simply locks
    // it again. If the wait fails, for example on a signal, the error falls through to the release
    // below.
    ret = drm_modeset_backoff(&ctx);
    if (!ret) goto retry;
  }
  drm_modeset_drop_locks(&ctx);
  drm_modeset_acquire_fini(&ctx);
  return ret;
}

}  // namespace

int drm_mode_cursor_ioctl(drm_device* dev, void* data, drm_file* file) {
  const auto* req = static_cast<const drm_mode_cursor*>(data);
  // The older request is a prefix of the newer one, so the copy is limited to its size; the hot
  // spot it lacks is 0.
  drm_mode_cursor2 new_req{};
  memcpy(&new_req, req, sizeof(*req));
  new_req.hot_x = new_req.hot_y = 0;
  return cursor_common(dev, &new_req, file);
}

int drm_mode_cursor2_ioctl(drm_device* dev, void* data, drm_file* file) {
  return cursor_common(dev, static_cast<const drm_mode_cursor2*>(data), file);
}

int drm_mode_page_flip_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* page_flip = static_cast<drm_mode_crtc_page_flip_target*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  if (page_flip->flags & ~DRM_MODE_PAGE_FLIP_FLAGS) return -EINVAL;
  if (page_flip->sequence != 0 && !(page_flip->flags & DRM_MODE_PAGE_FLIP_TARGET)) return -EINVAL;
  if ((page_flip->flags & DRM_MODE_PAGE_FLIP_TARGET) == DRM_MODE_PAGE_FLIP_TARGET) return -EINVAL;
  if ((page_flip->flags & DRM_MODE_PAGE_FLIP_ASYNC) && !dev->mode_config.async_page_flip) return -EINVAL;
  drm_crtc* crtc = drm_crtc_find(dev, file, page_flip->crtc_id);
  if (!crtc) return -ENOENT;
  drm_plane* plane = crtc->primary;
  if (!drm_lease_held(file, static_cast<int>(plane->base.id))) return -EACCES;

  u32 target_vblank = 0;
  if (crtc->funcs->page_flip_target) {
    // The reference keeps the vblank counter running so that the target stays meaningful. Once
    // taken, each error exit has to put it back; those past the locks do so at the end of the
    // function.
    int r = drm_crtc_vblank_get(crtc);
    if (r) return r;
    const u32 current_vblank = static_cast<u32>(drm_crtc_vblank_count(crtc));
    switch (page_flip->flags & DRM_MODE_PAGE_FLIP_TARGET) {
      case DRM_MODE_PAGE_FLIP_TARGET_ABSOLUTE:
        // The signed difference survives counter wrap-around: with the count at 4294967295,
        // sequence 0 differs by 1 and is accepted. At 100, 101 passes and 102 is refused, and a
        // target already past passes as well.
        if (static_cast<s32>(page_flip->sequence - current_vblank) > 1) {
          DRM_DEBUG("Invalid absolute flip target %u, must be <= %u\n", page_flip->sequence, current_vblank + 1);
          drm_crtc_vblank_put(crtc);
          return -EINVAL;
        }
        target_vblank = page_flip->sequence;
        break;
      case DRM_MODE_PAGE_FLIP_TARGET_RELATIVE:
        if (page_flip->sequence > 1) {
          DRM_DEBUG("Invalid relative flip target %u, must be 0 or 1\n", page_flip->sequence);
          drm_crtc_vblank_put(crtc);
          return -EINVAL;
        }
        target_vblank = current_vblank + page_flip->sequence;
        break;
      default:
        // No explicit target: an asynchronous flip aims at the current vblank, any other at the
        // next, so a count of 100 gives 100 or 101.
        target_vblank = current_vblank + ((page_flip->flags & DRM_MODE_PAGE_FLIP_ASYNC) ? 0 : 1);
        break;
    }
  } else if (!crtc->funcs->page_flip || (page_flip->flags & DRM_MODE_PAGE_FLIP_TARGET)) {
    // page_flip has no target argument, so an explicit target cannot be honoured without
    // page_flip_target.
    return -EINVAL;
  }

  drm_framebuffer* fb = nullptr;
  drm_pending_vblank_event* e = nullptr;
  drm_modeset_acquire_ctx ctx;
  drm_modeset_acquire_init(&ctx, DRM_MODESET_ACQUIRE_INTERRUPTIBLE);
  int ret;
retry:
  ret = drm_modeset_lock(&crtc->mutex, &ctx);
  if (ret) goto out;
  ret = drm_modeset_lock(&plane->mutex, &ctx);
  if (ret) goto out;
  {
    const drm_framebuffer* old = plane->state ? plane->state->fb : plane->fb;
    // Unbound meanwhile (a hot-plug, say): nothing to flip from.
    if (!old) {
      ret = -EBUSY;
      goto out;
    }
    fb = drm_framebuffer_lookup(dev, file, page_flip->fb_id);
    if (!fb) {
      ret = -ENOENT;
      goto out;
    }
    // A flip keeps the plane's geometry, so the new framebuffer has to cover the area now being
    // scanned out: the state's source rectangle, or for a legacy plane the CRTC position and mode.
    if (plane->state) {
      const drm_plane_state* ps = plane->state;
      ret = drm_framebuffer_check_src_coords(ps->src_x, ps->src_y, ps->src_w, ps->src_h, fb);
    } else {
      ret = drm_crtc_check_viewport(crtc, crtc->x, crtc->y, &crtc->mode, fb);
    }
    if (ret) goto out;
    if (old->format->format != fb->format->format) {
      DRM_DEBUG_KMS("Page flip is not allowed to change frame buffer format.\n");
      ret = -EINVAL;
      goto out;
    }
  }
  if (page_flip->flags & DRM_MODE_PAGE_FLIP_EVENT) {
    e = static_cast<drm_pending_vblank_event*>(kzalloc(sizeof(drm_pending_vblank_event), GFP_KERNEL));
    if (!e) {
      ret = -ENOMEM;
      goto out;
    }
    e->event.base.type = DRM_EVENT_FLIP_COMPLETE;
    e->event.base.length = sizeof(e->event.vbl);
    e->event.vbl.user_data = page_flip->user_data;
    e->event.vbl.crtc_id = crtc->base.id;
    ret = drm_event_reserve_init(dev, file, &e->base, &e->event.base);
    if (ret) {
      // Nothing was reserved, so a plain kfree is right; once reserved, the event must go through
      // drm_event_cancel_free, which also gives the file's event space back.
      kfree(e);
      e = nullptr;
      goto out;
    }
  }
  // Hands the plane's current reference to old_fb, to be dropped at out if the flip succeeds.
  plane->old_fb = plane->fb;
  if (crtc->funcs->page_flip_target)
    ret = crtc->funcs->page_flip_target(crtc, fb, e, page_flip->flags, target_vblank, &ctx);
  else
    ret = crtc->funcs->page_flip(crtc, fb, e, page_flip->flags, &ctx);
  if (ret) {
    if (e) drm_event_cancel_free(dev, &e->base);
    // The old framebuffer keeps its reference.
    plane->old_fb = nullptr;
  } else if (!plane->state) {
    // The plane needs a reference of its own because the lookup's is dropped at out.
    plane->fb = fb;
    drm_framebuffer_get(fb);
  }
  e = nullptr;
out:
  if (fb) drm_framebuffer_put(fb);
  // Both pointers are cleared because a retry passes here again and must not put the same
  // reference twice.
  fb = nullptr;
  if (plane->old_fb) drm_framebuffer_put(plane->old_fb);
  plane->old_fb = nullptr;
  if (ret == -EDEADLK) {
    ret = drm_modeset_backoff(&ctx);
    if (!ret) goto retry;
  }
  drm_modeset_drop_locks(&ctx);
  drm_modeset_acquire_fini(&ctx);
  // On success the driver's flip gives the reference back when it completes.
  if (ret && crtc->funcs->page_flip_target) drm_crtc_vblank_put(crtc);
  return ret;
}

}  // namespace orv
