// The mode configuration: its managed initialisation with the standard
// properties, teardown, reset, registration of all objects, the consistency
// check made at registration and the resources request.
#include "include/drm/drm_lease.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

// Builds and tears down a device's mode configuration: init prepares the locks, lists and id
// allocators, creates the standard properties and ties cleanup to the device's managed release.
// Cleanup empties the object lists in a fixed order, then destroys the allocators. Registration
// goes through planes, CRTCs, encoders and connectors, and unregistration runs backwards. The
// consistency check reports problems as warnings and changes nothing but empty clone masks. The
// resources request uses each count first as the caller's room and then as the total.
constexpr drm_prop_enum_list drm_plane_type_enum_list[] = {
    {DRM_PLANE_TYPE_OVERLAY, "Overlay"},
    {DRM_PLANE_TYPE_PRIMARY, "Primary"},
    {DRM_PLANE_TYPE_CURSOR, "Cursor"},
};

// Stops at the first property that cannot be created and undoes nothing itself;
// drm_mode_config_init answers a failure with a full cleanup, which destroys whatever is on
// property_list.
int drm_mode_create_standard_properties(drm_device* dev) {
  drm_mode_config* mc = &dev->mode_config;
  if (drm_connector_create_standard_properties(dev)) return -ENOMEM;
  drm_property* prop;
// The macro hides a return: the field is assigned only after the null check, so a failed creation
// leaves it as it was.
#define CREATE(field, expr)      \
  prop = (expr);                 \
  if (!prop) return -ENOMEM;     \
  mc->field = prop;
  // The trailing 3 is the length of drm_plane_type_enum_list and has to change together with it.
  CREATE(plane_type_property,
         drm_property_create_enum(dev, DRM_MODE_PROP_IMMUTABLE, "type", drm_plane_type_enum_list, 3));
  // Source coordinates are unsigned 16.16 fixed point, so 0x10000 is one whole pixel and the full
  // 32-bit range is allowed.
  CREATE(prop_src_x, drm_property_create_range(dev, DRM_MODE_PROP_ATOMIC, "SRC_X", 0, 0xffffffffu));
  CREATE(prop_src_y, drm_property_create_range(dev, DRM_MODE_PROP_ATOMIC, "SRC_Y", 0, 0xffffffffu));
  CREATE(prop_src_w, drm_property_create_range(dev, DRM_MODE_PROP_ATOMIC, "SRC_W", 0, 0xffffffffu));
  CREATE(prop_src_h, drm_property_create_range(dev, DRM_MODE_PROP_ATOMIC, "SRC_H", 0, 0xffffffffu));
  // The position on the CRTC is signed, so a plane may start beyond the left or top edge, for
  // example at -16. The width and height below cannot be negative but share the same upper limit.
  CREATE(prop_crtc_x, drm_property_create_signed_range(dev, DRM_MODE_PROP_ATOMIC, "CRTC_X", -2147483648ll, 2147483647));
  CREATE(prop_crtc_y, drm_property_create_signed_range(dev, DRM_MODE_PROP_ATOMIC, "CRTC_Y", -2147483648ll, 2147483647));
  CREATE(prop_crtc_w, drm_property_create_range(dev, DRM_MODE_PROP_ATOMIC, "CRTC_W", 0, 2147483647));
  CREATE(prop_crtc_h, drm_property_create_range(dev, DRM_MODE_PROP_ATOMIC, "CRTC_H", 0, 2147483647));
  CREATE(prop_fb_id, drm_property_create_object(dev, DRM_MODE_PROP_ATOMIC, "FB_ID", DRM_MODE_OBJECT_FB));
  // -1 is the only negative value let through; it stands for no fence, next to the non-negative
  // file descriptors.
  CREATE(prop_in_fence_fd, drm_property_create_signed_range(dev, DRM_MODE_PROP_ATOMIC, "IN_FENCE_FD", -1, 2147483647));
  // The value is a user-space address, hence the whole 64-bit range.
  CREATE(prop_out_fence_ptr, drm_property_create_range(dev, DRM_MODE_PROP_ATOMIC, "OUT_FENCE_PTR", 0, ~0ull));
  CREATE(prop_crtc_id, drm_property_create_object(dev, DRM_MODE_PROP_ATOMIC, "CRTC_ID", DRM_MODE_OBJECT_CRTC));
  CREATE(prop_fb_damage_clips,
         drm_property_create(dev, DRM_MODE_PROP_ATOMIC | DRM_MODE_PROP_BLOB, "FB_DAMAGE_CLIPS", 0));
  CREATE(prop_active, drm_property_create_bool(dev, DRM_MODE_PROP_ATOMIC, "ACTIVE"));
  CREATE(prop_mode_id, drm_property_create(dev, DRM_MODE_PROP_ATOMIC | DRM_MODE_PROP_BLOB, "MODE_ID", 0));
  // From here on the properties lack DRM_MODE_PROP_ATOMIC, so drm_mode_object_get_properties lists
  // them to clients that have not asked for atomic support too.
  CREATE(prop_vrr_enabled, drm_property_create_bool(dev, 0, "VRR_ENABLED"));
  CREATE(degamma_lut_property, drm_property_create(dev, DRM_MODE_PROP_BLOB, "DEGAMMA_LUT", 0));
  CREATE(degamma_lut_size_property,
         drm_property_create_range(dev, DRM_MODE_PROP_IMMUTABLE, "DEGAMMA_LUT_SIZE", 0, 0xffffffffu));
  CREATE(ctm_property, drm_property_create(dev, DRM_MODE_PROP_BLOB, "CTM", 0));
  CREATE(gamma_lut_property, drm_property_create(dev, DRM_MODE_PROP_BLOB, "GAMMA_LUT", 0));
  CREATE(gamma_lut_size_property,
         drm_property_create_range(dev, DRM_MODE_PROP_IMMUTABLE, "GAMMA_LUT_SIZE", 0, 0xffffffffu));
  CREATE(modifiers_property,
         drm_property_create(dev, DRM_MODE_PROP_IMMUTABLE | DRM_MODE_PROP_BLOB, "IN_FORMATS", 0));
#undef CREATE
  return 0;
}

}  // namespace

// Adapts the cleanup to the signature of a managed action; the second argument is not needed.
void drm_mode_config_init_release(drm_device* dev, void*) { drm_mode_config_cleanup(dev); }

// On failure the configuration has already been cleaned up, either by the direct call below or by
// the add-or-reset helper running the action itself, so a caller must not clean up again. After
// success the cleanup runs with the device's managed release.
int drm_mode_config_init(drm_device* dev) {
  drm_mode_config* mc = &dev->mode_config;
  mutex_init(&mc->mutex, "&dev->mode_config.mutex");
  drm_modeset_lock_init(&mc->connection_mutex);
  mutex_init(&mc->idr_mutex, "&dev->mode_config.idr_mutex");
  mutex_init(&mc->fb_lock, "&dev->mode_config.fb_lock");
  mutex_init(&mc->blob_lock, "&dev->mode_config.blob_lock");
  // The heads have to be valid before the first step that can fail, because the cleanup walks
  // these lists even when no object was ever added.
  INIT_LIST_HEAD(&mc->fb_list);
  INIT_LIST_HEAD(&mc->crtc_list);
  INIT_LIST_HEAD(&mc->connector_list);
  INIT_LIST_HEAD(&mc->encoder_list);
  INIT_LIST_HEAD(&mc->property_list);
  INIT_LIST_HEAD(&mc->property_blob_list);
  INIT_LIST_HEAD(&mc->plane_list);
  INIT_LIST_HEAD(&mc->privobj_list);
  idr_init(&mc->object_idr);
  idr_init(&mc->tile_idr);
  ida_init(&mc->connector_ida);
  spin_lock_init(&mc->connector_list_lock);
  init_llist_head(&mc->connector_free_list);
  // Also needed before the property creation: cleanup flushes this work on the failure path.
  INIT_WORK(&mc->connector_free_work, drm_connector_free_work_fn);
  const int ret = drm_mode_create_standard_properties(dev);
  if (ret) {
    // The managed action is not registered yet at this point, so the properties made so far have
    // to be released by hand.
    drm_mode_config_cleanup(dev);
    return ret;
  }
  mc->num_fb = 0;
  mc->num_connector = 0;
  mc->num_crtc = 0;
  mc->num_encoder = 0;
  mc->num_total_plane = 0;
  return drm_managed_add_action_or_reset(dev, drm_mode_config_init_release, nullptr,
                                         "drm_mode_config_init_release");
}

// Takes none of the mode-setting locks itself, so nothing else may be using the configuration any
// more. It serves both a failed init and the final release, and therefore has to cope with empty
// lists.
void drm_mode_config_cleanup(drm_device* dev) {
  drm_mode_config* mc = &dev->mode_config;
  drm_encoder *encoder, *enct;
  // The safe form remembers the next entry, since destroy may unlink and free the current one. An
  // encoder may come without funcs; planes and CRTCs further down must have them.
  list_for_each_entry_safe(encoder, enct, &mc->encoder_list, head) {
    if (encoder->funcs && encoder->funcs->destroy) encoder->funcs->destroy(encoder);
  }

  drm_connector_list_iter conn_iter;
  drm_connector* connector;
  // Drops one reference per connector. One that somebody else still holds survives this walk and
  // is reported as leaked below.
  drm_connector_list_iter_begin(dev, &conn_iter);
  drm_for_each_connector_iter(connector, &conn_iter) {
    // The iterator's own reference keeps it alive until the next step.
    drm_connector_put(connector);
  }
  drm_connector_list_iter_end(&conn_iter);
  // Connectors whose last reference went inside the walk are freed by the
  // free work: wait for it.
  flush_work(&mc->connector_free_work);
  // Tested only after the flush, as a connector whose release was still queued would otherwise
  // look leaked. Leaked connectors are named in the log but not freed.
  if (WARN_ON(!list_empty(&mc->connector_list))) {
    drm_connector_list_iter_begin(dev, &conn_iter);
    drm_for_each_connector_iter(connector, &conn_iter) DRM_ERROR("connector %s leaked!\n", connector->name);
    drm_connector_list_iter_end(&conn_iter);
  }

  drm_property *property, *pt;
  // Objects hold plain pointers to their attached properties, so from here on the destroy hooks of
  // planes and CRTCs must not follow them.
  list_for_each_entry_safe(property, pt, &mc->property_list, head) drm_property_destroy(dev, property);
  drm_plane *plane, *plt;
  list_for_each_entry_safe(plane, plt, &mc->plane_list, head) {
    if (plane->funcs->destroy) plane->funcs->destroy(plane);
  }
  drm_crtc *crtc, *ct;
  list_for_each_entry_safe(crtc, ct, &mc->crtc_list, head) {
    if (crtc->funcs->destroy) crtc->funcs->destroy(crtc);
  }
  drm_property_blob *blob, *bt;
  // Comes after the planes and CRTCs, whose states may hold blob references of their own. Each
  // blob loses one reference here.
  list_for_each_entry_safe(blob, bt, &mc->property_blob_list, head_global) drm_property_blob_put(blob);

  // Framebuffers still here are leaked: report and free each.
  drm_framebuffer *fb, *fbt;
  WARN_ON(!list_empty(&mc->fb_list));
  list_for_each_entry_safe(fb, fbt, &mc->fb_list, head) {
    drm_printer p = drm_debug_printer("[leaked fb]");
    drm_printer_printf(&p, "framebuffer[%u]:\n", fb->base.id);
    drm_framebuffer_print_info(&p, 1, fb);
    // Calls the release function directly instead of dropping a reference: a framebuffer with a
    // count of 2 is released too, where drm_mode_object_put would only lower the count to 1.
    fb->base.free_cb(&fb->base.refcount);
  }

  // The allocators go last because objects destroyed above still give their ids back, as
  // drm_mode_object_unregister does with object_idr.
  ida_destroy(&mc->connector_ida);
  idr_destroy(&mc->tile_idr);
  idr_destroy(&mc->object_idr);
  drm_modeset_lock_fini(&mc->connection_mutex);
}

// Calls the optional reset hook of each object. Drivers that keep atomic state set up the first
// one there; before that, property reads fall back on the stored values. The hooks' outcome is not
// reported.
void drm_mode_config_reset(drm_device* dev) {
  drm_plane* plane;
  drm_for_each_plane(plane, dev) if (plane->funcs->reset) plane->funcs->reset(plane);
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) if (crtc->funcs->reset) crtc->funcs->reset(crtc);
  drm_encoder* encoder;
  drm_for_each_encoder(encoder, dev) if (encoder->funcs && encoder->funcs->reset) encoder->funcs->reset(encoder);
  drm_connector_list_iter conn_iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &conn_iter);
  drm_for_each_connector_iter(connector, &conn_iter) if (connector->funcs->reset) connector->funcs->reset(connector);
  drm_connector_list_iter_end(&conn_iter);
}

// Each label is named after the step that failed and undoes only the steps before it: if the
// encoders fail, CRTCs and then planes are unregistered. A failing step therefore has to undo its
// own partial work.
int drm_modeset_register_all(drm_device* dev) {
  int ret = drm_plane_register_all(dev);
  if (ret) return ret;
  ret = drm_crtc_register_all(dev);
  if (ret) goto err_crtc;
  ret = drm_encoder_register_all(dev);
  if (ret) goto err_encoder;
  ret = drm_connector_register_all(dev);
  if (ret) goto err_connector;
  return 0;
err_connector:
  drm_encoder_unregister_all(dev);
err_encoder:
  drm_crtc_unregister_all(dev);
err_crtc:
  drm_plane_unregister_all(dev);
  return ret;
}

void drm_modeset_unregister_all(drm_device* dev) {
  drm_connector_unregister_all(dev);
  drm_encoder_unregister_all(dev);
  drm_crtc_unregister_all(dev);
  drm_plane_unregister_all(dev);
}

namespace {

// Combines one bit per encoder: encoders with indexes 0, 1 and 2 give 0x7. With no encoders the
// mask is 0.
u32 full_encoder_mask(drm_device* dev) {
  u32 mask = 0;
  drm_encoder* encoder;
  drm_for_each_encoder(encoder, dev) mask |= drm_encoder_mask(encoder);
  return mask;
}

u32 full_crtc_mask(drm_device* dev) {
  u32 mask = 0;
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) mask |= drm_crtc_mask(crtc);
  return mask;
}

// Reports driver mistakes without correcting them. Relies on drm_mode_config_validate having
// replaced empty clone masks first.
void validate_encoder(drm_encoder* encoder) {
  drm_device* dev = encoder->dev;
  const u32 encoder_mask = full_encoder_mask(dev);
  drm_encoder* other;
  drm_for_each_encoder(other, dev) {
    // Cloning has to be mutual. The double negation reduces both tests to true or false, as they
    // look at different bits: if encoder 0 has 0x3 and encoder 1 has 0x2, the first names the
    // second but not the reverse, and this warns. An encoder compared with itself always matches.
    WARN(!!(encoder->possible_clones & drm_encoder_mask(other)) != !!(other->possible_clones & drm_encoder_mask(encoder)),
         "possible_clones mismatch: [ENCODER:%d:%s] mask=0x%x possible_clones=0x%x vs. [ENCODER:%d:%s] mask=0x%x "
         "possible_clones=0x%x\n",
         encoder->base.id, encoder->name, drm_encoder_mask(encoder), encoder->possible_clones, other->base.id,
         other->name, drm_encoder_mask(other), other->possible_clones);
  }
  // The mask must contain the encoder's own bit and no bit without an encoder. With two encoders
  // (0x3), a mask of 0x5 on encoder 0 fails because of bit 2.
  WARN((encoder->possible_clones & drm_encoder_mask(encoder)) == 0 || (encoder->possible_clones & ~encoder_mask) != 0,
       "Bogus possible_clones: [ENCODER:%d:%s] possible_clones=0x%x (full encoder mask=0x%x)\n", encoder->base.id,
       encoder->name, encoder->possible_clones, encoder_mask);
  const u32 crtc_mask = full_crtc_mask(dev);
  // At least one existing CRTC is required and no unknown one: with two CRTCs (0x3), both 0x0 and
  // 0x6 warn.
  WARN((encoder->possible_crtcs & crtc_mask) == 0 || (encoder->possible_crtcs & ~crtc_mask) != 0,
       "Bogus possible_crtcs: [ENCODER:%d:%s] possible_crtcs=0x%x (full crtc mask=0x%x)\n", encoder->base.id,
       encoder->name, encoder->possible_crtcs, crtc_mask);
}

// Both masks collect the planes seen so far, so the caller starts them at 0 and passes the same
// two for every CRTC. A missing primary plane is reported, while a missing cursor plane is
// accepted.
void validate_crtc(drm_crtc* crtc, u32* primary_with_crtc, u32* cursor_with_crtc) {
  drm_plane* primary = crtc->primary;
  drm_plane* cursor = crtc->cursor;
  WARN(!primary, "Missing primary plane on [CRTC:%d:%s]\n", crtc->base.id, crtc->name);
  // A cursor plane and the cursor hooks are alternative ways to drive the cursor. Each hook is
  // tested separately so that the message names the one in conflict.
  WARN(cursor && crtc->funcs->cursor_set, "[CRTC:%d:%s] must not have both a cursor plane and a cursor_set func",
       crtc->base.id, crtc->name);
  WARN(cursor && crtc->funcs->cursor_set2, "[CRTC:%d:%s] must not have both a cursor plane and a cursor_set2 func",
       crtc->base.id, crtc->name);
  WARN(cursor && crtc->funcs->cursor_move, "[CRTC:%d:%s] must not have both a cursor plane and a cursor_move func",
       crtc->base.id, crtc->name);
  if (primary) {
    WARN(!(primary->possible_crtcs & drm_crtc_mask(crtc)),
         "Bogus primary plane possible_crtcs: [PLANE:%d:%s] must be compatible with [CRTC:%d:%s]\n",
         primary->base.id, primary->name, crtc->base.id, crtc->name);
    // Has to come before the bit is set below, or every plane would collide with itself. If CRTC 0
    // records plane mask 0x4, a second CRTC with the same primary plane finds that bit set and
    // warns.
    WARN(*primary_with_crtc & drm_plane_mask(primary), "Primary plane [PLANE:%d:%s] used for multiple CRTCs",
         primary->base.id, primary->name);
    *primary_with_crtc |= drm_plane_mask(primary);
  }
  if (cursor) {
    WARN(!(cursor->possible_crtcs & drm_crtc_mask(crtc)),
         "Bogus cursor plane possible_crtcs: [PLANE:%d:%s] must be compatible with [CRTC:%d:%s]\n",
         cursor->base.id, cursor->name, crtc->base.id, crtc->name);
    // Cursor planes have their own mask, so a plane that is primary on one CRTC and cursor on
    // another is not reported by this test.
    WARN(*cursor_with_crtc & drm_plane_mask(cursor), "Cursor plane [PLANE:%d:%s] used for multiple CRTCs",
         cursor->base.id, cursor->name);
    *cursor_with_crtc |= drm_plane_mask(cursor);
  }
}

}  // namespace

// Run this once all objects exist, since the reference masks and counts are taken from the current
// lists.
void drm_mode_config_validate(drm_device* dev) {
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return;
  drm_encoder* encoder;
  // An empty clone mask names the encoder alone.
  drm_for_each_encoder(encoder, dev) if (!encoder->possible_clones) encoder->possible_clones = drm_encoder_mask(encoder);
  // The fill above must come first: an encoder still at 0 would fail the own-bit test.
  drm_for_each_encoder(encoder, dev) validate_encoder(encoder);
  u32 primary_with_crtc = 0, cursor_with_crtc = 0;
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) validate_crtc(crtc, &primary_with_crtc, &cursor_with_crtc);
  unsigned int num_primary = 0;
  drm_plane* plane;
  drm_for_each_plane(plane, dev) if (plane->type == DRM_PLANE_TYPE_PRIMARY) num_primary++;
  // Counts all primary planes on the device, so it also catches a spare one that no CRTC points
  // to, which validate_crtc cannot see.
  WARN(num_primary != static_cast<unsigned int>(dev->mode_config.num_crtc),
       "Must have as many primary planes as there are CRTCs, but have %u primary planes and %u CRTCs", num_primary,
       static_cast<unsigned int>(dev->mode_config.num_crtc));
}

namespace {

// Writes id n of a list to the caller's array while n is below its room.
int put_id(user_ptr<u32> array, u32 n, u32 room, u32 id) {
  // Lack of room counts as success, so the caller keeps counting. With a room of 0 the user
  // pointer is never touched.
  if (n >= room) return 0;
  return copy_to_user(user_ptr<void>(array.offset(n * sizeof(u32)).addr()), &id, sizeof(id));
}

}  // namespace

// Each count enters as the room in the caller's array and leaves as the number available. With
// room for 2 and 3 visible CRTCs, two ids are written and the count becomes 3, so a client can ask
// with zero counts first, allocate, and ask again.
int drm_mode_getresources(drm_device* dev, void* data, drm_file* file) {
  auto* card_res = static_cast<drm_mode_card_res*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  u32 count = 0;
  int ret = 0;
  const user_ptr<u32> fb_id = u64_to_user_ptr<u32>(card_res->fb_id_ptr);
  mutex_lock(&file->fbs_lock);
  drm_framebuffer* fb;
  list_for_each_entry(fb, &file->fbs, filp_head) {
    // Leaves the loop instead of returning, so that fbs_lock is released before the error is
    // passed on.
    if (put_id(fb_id, count, card_res->count_fbs, fb->base.id)) {
      ret = -EFAULT;
      break;
    }
    count++;
  }
  mutex_unlock(&file->fbs_lock);
  if (ret) return ret;
  card_res->count_fbs = count;

  card_res->max_height = static_cast<u32>(dev->mode_config.max_height);
  card_res->min_height = static_cast<u32>(dev->mode_config.min_height);
  card_res->max_width = static_cast<u32>(dev->mode_config.max_width);
  card_res->min_width = static_cast<u32>(dev->mode_config.min_width);

  count = 0;
  const user_ptr<u32> crtc_id = u64_to_user_ptr<u32>(card_res->crtc_id_ptr);
  drm_crtc* crtc;
  drm_for_each_crtc(crtc, dev) {
    // CRTCs outside the client's lease are neither written nor counted, which keeps the array free
    // of gaps. The encoders below are listed without this filter.
    if (drm_lease_held(file, static_cast<int>(crtc->base.id))) {
      if (put_id(crtc_id, count, card_res->count_crtcs, crtc->base.id)) return -EFAULT;
      count++;
    }
  }
  card_res->count_crtcs = count;

  count = 0;
  const user_ptr<u32> encoder_id = u64_to_user_ptr<u32>(card_res->encoder_id_ptr);
  drm_encoder* encoder;
  drm_for_each_encoder(encoder, dev) {
    if (put_id(encoder_id, count, card_res->count_encoders, encoder->base.id)) return -EFAULT;
    count++;
  }
  card_res->count_encoders = count;

  count = 0;
  const user_ptr<u32> connector_id = u64_to_user_ptr<u32>(card_res->connector_id_ptr);
  drm_connector_list_iter conn_iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &conn_iter);
  drm_for_each_connector_iter(connector, &conn_iter) {
    // Writeback connectors stay hidden, and uncounted, until the client has asked for them.
    if (connector->connector_type == DRM_MODE_CONNECTOR_WRITEBACK && !file->writeback_connectors) continue;
    if (drm_lease_held(file, static_cast<int>(connector->base.id))) {
      if (put_id(connector_id, count, card_res->count_connectors, connector->base.id)) {
        // A direct return would skip the end of the iteration, which has to release what the
        // iterator holds.
        ret = -EFAULT;
        break;
      }
      count++;
    }
  }
  drm_connector_list_iter_end(&conn_iter);
  if (ret) return ret;
  card_res->count_connectors = count;
  return 0;
}

}  // namespace orv
