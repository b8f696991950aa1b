// Encoders: plain and managed initialisation, cleanup, registration of all
// encoders and the encoder request.
#include "include/drm/drm_lease.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_file.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/drm/drm_bridge.h"

namespace orv {

namespace {

// Sets up, lists and tears down encoders, and answers the user request that describes one. Both
// init paths go through encoder_init, which registers the mode object, names it and links it into
// the device's encoder_list; drm_encoder_cleanup undoes this. A managed encoder gets that cleanup
// from an action tied to the device, while a plain one needs it called for it. The names in this
// table are indexed by encoder type, so their order must follow the type values up to
// DRM_MODE_ENCODER_DPI.
constexpr const char* drm_encoder_enum_list[] = {
    "None", "DAC", "TMDS", "LVDS", "TV", "Virtual", "DSI", "DP MST", "DPI",
};

// Shared by both public init functions, which own the va_list: they start it before this call and
// end it after, whatever the result.
int encoder_init(drm_device* dev, drm_encoder* encoder, const drm_encoder_funcs* funcs, int encoder_type,
                 const char* name, va_list ap) {
  // Encoder masks are 32 bits wide.
  if (WARN_ON(dev->mode_config.num_encoder >= 32)) return -EINVAL;
  // Comes first because the default name below contains base.id. If it fails, the encoder is not
  // yet linked or counted, so there is nothing to undo.
  int ret = drm_mode_object_add(dev, &encoder->base, DRM_MODE_OBJECT_ENCODER);
  if (ret) return ret;
  encoder->dev = dev;
  encoder->encoder_type = encoder_type;
  encoder->funcs = funcs;
  if (name) {
    encoder->name = kvasprintf(GFP_KERNEL, name, ap);
  } else if (encoder_type >= 0 && encoder_type <= DRM_MODE_ENCODER_DPI) {
    // Type 2 with object id 40 becomes "TMDS-40".
    encoder->name = kasprintf(GFP_KERNEL, "%s-%d", drm_encoder_enum_list[encoder_type], encoder->base.id);
  } else {
    // A type outside the table has no name to build one from.
    DRM_DEBUG_KMS("encoder type %d has no name\n", encoder_type);
    encoder->name = nullptr;
  }
  // Catches both a failed allocation and a type without a name, so either one returns -ENOMEM. The
  // object added above must be taken out again.
  if (!encoder->name) {
    drm_mode_object_unregister(dev, &encoder->base);
    return -ENOMEM;
  }
  INIT_LIST_HEAD(&encoder->bridge_chain);
  list_add_tail(&encoder->head, &dev->mode_config.encoder_list);
  // Uses the count before the increment, so the first encoder gets index 0. The limit of 32 at the
  // top keeps the index usable as a bit number in a 32-bit mask.
  encoder->index = static_cast<unsigned int>(dev->mode_config.num_encoder++);
  return 0;
}

void drmm_encoder_alloc_release(drm_device*, void* ptr) {
  auto* encoder = static_cast<drm_encoder*>(ptr);
  // drm_encoder_cleanup zeroes the encoder, so a null dev means it has already run; a second pass
  // would go through null pointers.
  if (WARN_ON(!encoder->dev)) return;
  drm_encoder_cleanup(encoder);
}

}  // namespace

int drm_encoder_init(drm_device* dev, drm_encoder* encoder, const drm_encoder_funcs* funcs, int encoder_type,
                     const char* name, ...) {
  // Only warns and carries on: a missing destroy hook does not make init fail.
  WARN_ON(!funcs->destroy);
  va_list ap;
  va_start(ap, name);
  const int ret = encoder_init(dev, encoder, funcs, encoder_type, name, ap);
  va_end(ap);
  return ret;
}

void* drm_encoder_alloc_managed(drm_device* dev, size_t size, size_t offset, const drm_encoder_funcs* funcs,
                                int encoder_type, const char* name, ...) {
  // Managed encoders are cleaned up by the release action, so a destroy hook would be a second
  // owner. A null funcs is accepted.
  if (WARN_ON(funcs && funcs->destroy)) return ERR_PTR<void>(-EINVAL);
  void* container = drmm_kzalloc(dev, size, GFP_KERNEL);
  if (!container) return ERR_PTR<void>(-EINVAL);
  // The encoder may sit inside a larger driver structure: size covers the whole structure and
  // offset locates the encoder in it. The caller gets the container back, not the encoder.
  auto* encoder = reinterpret_cast<drm_encoder*>(static_cast<char*>(container) + offset);
  va_list ap;
  va_start(ap, name);
  int ret = encoder_init(dev, encoder, funcs, encoder_type, name, ap);
  va_end(ap);
  if (ret) return ERR_PTR<void>(ret);
  // The action receives the encoder, not the container. By the or_reset convention a failed
  // registration runs the action at once, so no cleanup is needed on the error return.
  ret = drm_managed_add_action_or_reset(dev, drmm_encoder_alloc_release, encoder, "drmm_encoder_alloc_release");
  if (ret) return ERR_PTR<void>(ret);
  return container;
}

void drm_encoder_cleanup(drm_encoder* encoder) {
  drm_device* dev = encoder->dev;
  drm_encoder_detach_bridges(encoder);
  drm_mode_object_unregister(dev, &encoder->base);
  kfree(encoder->name);
  list_del(&encoder->head);
  dev->mode_config.num_encoder--;
  // Must stay last, since the steps above still need the name, the list links and the base object.
  // The cleared dev is also what drmm_encoder_alloc_release tests.
  memset(encoder, 0, sizeof(*encoder));
}

// The first hook that returns nonzero ends the walk and its code goes to the caller; encoders
// further down the list are not called.
int drm_encoder_register_all(drm_device* dev) {
  drm_encoder* encoder;
  drm_for_each_encoder(encoder, dev) {
    if (encoder->funcs && encoder->funcs->late_register) {
      const int ret = encoder->funcs->late_register(encoder);
      if (ret) return ret;
    }
  }
  return 0;
}

void drm_encoder_unregister_all(drm_device* dev) {
  drm_encoder* encoder;
  drm_for_each_encoder(encoder, dev) {
    if (encoder->funcs && encoder->funcs->early_unregister) encoder->funcs->early_unregister(encoder);
  }
}

drm_encoder* drm_encoder_find(drm_device* dev, drm_file* file, u32 id) {
  drm_mode_object* mo = drm_mode_object_find(dev, file, id, DRM_MODE_OBJECT_ENCODER);
  return mo ? obj_to_encoder(mo) : nullptr;
}

namespace {

// The encoder's current CRTC.  Connector states come with the atomic state;
// until then no connector has one and the legacy `crtc` answers.
drm_crtc* drm_encoder_get_crtc(drm_encoder* encoder) { return encoder->crtc; }

}  // namespace

// The data block is both input and output: encoder_id selects the encoder, then the fields are
// overwritten with the answer.
int drm_mode_getencoder(drm_device* dev, void* data, drm_file* file) {
  auto* enc_resp = static_cast<drm_mode_get_encoder*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_encoder* encoder = drm_encoder_find(dev, file, enc_resp->encoder_id);
  if (!encoder) return -ENOENT;
  (void)drm_modeset_lock(&dev->mode_config.connection_mutex, nullptr);
  drm_crtc* crtc = drm_encoder_get_crtc(encoder);
  // A file that does not hold the CRTC through its lease sees 0, the same answer as for an encoder
  // with no CRTC.
  if (crtc && drm_lease_held(file, static_cast<int>(crtc->base.id)))
    enc_resp->crtc_id = crtc->base.id;
  else
    enc_resp->crtc_id = 0;
  drm_modeset_unlock(&dev->mode_config.connection_mutex);
  enc_resp->encoder_type = static_cast<u32>(encoder->encoder_type);
  enc_resp->encoder_id = encoder->base.id;
  // The mask goes through the lease filter too, so it agrees with the crtc_id check above.
  enc_resp->possible_crtcs = drm_lease_filter_crtcs(file, encoder->possible_crtcs);
  enc_resp->possible_clones = encoder->possible_clones;
  return 0;
}

}  // namespace orv
