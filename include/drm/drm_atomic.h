// Atomic state: one mode-setting transaction holding, for every CRTC, plane,
// connector and private object it touches, the state the object had when it
// was added (old) and the duplicate the transaction edits (new).  Also the
// setters and per-object property get/set that map properties onto states.
#pragma once

#include "include/drm/drm_connector.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/drm/drm_plane.h"
#include "include/drm/drm_rect.h"
#include "include/drm/drm_writeback.h"
#include "include/kernel/list.h"
#include "include/kernel/refcount.h"
#include "include/kernel/uaccess.h"
#include "include/kernel/wait.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct drm_atomic_state;
struct drm_property_blob;
struct drm_pending_vblank_event;
struct drm_encoder;
struct drm_file;
struct drm_mode_object;
struct drm_property;
struct dma_fence;

// Tracks one CRTC's commit; the last reference frees it.
struct drm_crtc_commit {
  drm_crtc* crtc;
  kref ref;
  completion flip_done;
  completion hw_done;
  completion cleanup_done;
  list_head commit_entry;
  drm_pending_vblank_event* event;
  bool abort_completion;
};

struct drm_crtc_state {
  drm_crtc* crtc;
  bool enable;
  bool active;
  bool planes_changed : 1;
  bool mode_changed : 1;
  bool active_changed : 1;
  bool connectors_changed : 1;
  bool zpos_changed : 1;
  bool color_mgmt_changed : 1;
  bool no_vblank : 1;
  u32 plane_mask;
  u32 connector_mask;
  u32 encoder_mask;
  drm_display_mode adjusted_mode;
  drm_display_mode mode;
  drm_property_blob* mode_blob;
  drm_property_blob* degamma_lut;
  drm_property_blob* ctm;
  drm_property_blob* gamma_lut;
  u32 target_vblank;
  bool async_flip;
  bool vrr_enabled;
  bool self_refresh_active;
  int scaling_filter;
  drm_pending_vblank_event* event;
  drm_crtc_commit* commit;
  drm_atomic_state* state;
};

struct drm_plane_state {
  drm_plane* plane;
  drm_crtc* crtc;
  drm_framebuffer* fb;  // holds a reference
  dma_fence* fence;
  s32 crtc_x, crtc_y;
  u32 crtc_w, crtc_h;
  u32 src_x, src_y, src_h, src_w;  // 16.16
  u16 alpha;
  u16 pixel_blend_mode;
  unsigned int rotation;
  unsigned int zpos;
  unsigned int normalized_zpos;
  int color_encoding;
  int color_range;
  drm_property_blob* fb_damage_clips;
  drm_rect src, dst;
  bool visible;
  int scaling_filter;
  drm_crtc_commit* commit;
  drm_atomic_state* state;
};

struct drm_tv_connector_state {
  u32 subconnector;
  struct {
    u32 bottom, left, right, top;
  } margins;
  u32 mode;
  u32 brightness;
  u32 contrast;
  u32 flicker_reduction;
  u32 overscan;
  u32 saturation;
  u32 hue;
};

struct drm_connector_state {
  drm_connector* connector;
  drm_crtc* crtc;
  drm_encoder* best_encoder;
  int link_status;
  drm_atomic_state* state;
  drm_crtc_commit* commit;
  drm_tv_connector_state tv;
  bool self_refresh_aware;
  u32 picture_aspect_ratio;
  u32 content_type;
  u32 scaling_mode;
  u32 colorspace;
  drm_writeback_job* writeback_job;
  u8 max_requested_bpc;
  u8 max_bpc;
  drm_property_blob* hdr_output_metadata;
};

struct drm_private_obj;

// Embedded at the start of the owner's state record.
struct drm_private_state {
  drm_atomic_state* state;
};

struct drm_private_state_funcs {
  // A new state copied from the object's current one, or none (out of memory).
  drm_private_state* (*atomic_duplicate_state)(drm_private_obj* obj);
  // Frees a state the transaction or the object owns.
  void (*atomic_destroy_state)(drm_private_obj* obj, drm_private_state* state);
};

// A driver's or helper's object taking part in transactions without being a
// mode object.  Begins with {list link, modeset lock}, as the mode
// configuration's private-object list expects.
struct drm_private_obj {
  list_head head;
  struct drm_modeset_lock lock;
  drm_private_state* state;
  const drm_private_state_funcs* funcs;
};

struct __drm_planes_state {
  drm_plane* ptr;
  drm_plane_state *state, *old_state, *new_state;
};

struct __drm_crtcs_state {
  drm_crtc* ptr;
  drm_crtc_state *state, *old_state, *new_state;
  drm_crtc_commit* commit;
  user_ptr<s32> out_fence_ptr;
  u64 last_vblank_count;
};

struct __drm_connnectors_state {
  drm_connector* ptr;
  drm_connector_state *state, *old_state, *new_state;
  user_ptr<s32> out_fence_ptr;
};

struct __drm_private_objs_state {
  drm_private_obj* ptr;
  drm_private_state *state, *old_state, *new_state;
};

struct drm_atomic_state {
  kref ref;
  drm_device* dev;
  bool allow_modeset : 1;
  bool legacy_cursor_update : 1;
  bool async_update : 1;
  bool duplicated : 1;
  __drm_planes_state* planes;
  __drm_crtcs_state* crtcs;
  int num_connector;
  __drm_connnectors_state* connectors;
  int num_private_objs;
  __drm_private_objs_state* private_objs;
  drm_modeset_acquire_ctx* acquire_ctx;
  drm_crtc_commit* fake_commit;
  work_struct commit_work;
};

drm_atomic_state* drm_atomic_state_alloc(drm_device* dev);
[[nodiscard]] int drm_atomic_state_init(drm_device* dev, drm_atomic_state* state);
void drm_atomic_state_default_release(drm_atomic_state* state);
void drm_atomic_state_clear(drm_atomic_state* state);
void drm_atomic_state_default_clear(drm_atomic_state* state);
void drm_atomic_state_free(kref* ref);
inline drm_atomic_state* drm_atomic_state_get(drm_atomic_state* state) {
  kref_get(&state->ref);
  return state;
}
inline void drm_atomic_state_put(drm_atomic_state* state) { kref_put(&state->ref, drm_atomic_state_free); }

drm_crtc_state* drm_atomic_get_crtc_state(drm_atomic_state* state, drm_crtc* crtc);
drm_plane_state* drm_atomic_get_plane_state(drm_atomic_state* state, drm_plane* plane);
drm_connector_state* drm_atomic_get_connector_state(drm_atomic_state* state, drm_connector* connector);

void drm_atomic_private_obj_init(drm_device* dev, drm_private_obj* obj, drm_private_state* state,
                                 const drm_private_state_funcs* funcs);
void drm_atomic_private_obj_fini(drm_private_obj* obj);
drm_private_state* drm_atomic_get_private_obj_state(drm_atomic_state* state, drm_private_obj* obj);
drm_private_state* drm_atomic_get_old_private_obj_state(drm_atomic_state* state, drm_private_obj* obj);
drm_private_state* drm_atomic_get_new_private_obj_state(drm_atomic_state* state, drm_private_obj* obj);
drm_connector* drm_atomic_get_old_connector_for_encoder(drm_atomic_state* state, drm_encoder* encoder);
drm_connector* drm_atomic_get_new_connector_for_encoder(drm_atomic_state* state, drm_encoder* encoder);

[[nodiscard]] int drm_atomic_add_affected_connectors(drm_atomic_state* state, drm_crtc* crtc);
[[nodiscard]] int drm_atomic_add_affected_planes(drm_atomic_state* state, drm_crtc* crtc);

[[nodiscard]] int drm_crtc_commit_wait(drm_crtc_commit* commit);
void drm_crtc_commit_put(drm_crtc_commit* commit);
inline drm_crtc_commit* drm_crtc_commit_get(drm_crtc_commit* commit) {
  kref_get(&commit->ref);
  return commit;
}

// Existing-state lookups: plain reads of the entry, none when absent.
inline drm_crtc_state* drm_atomic_get_existing_crtc_state(drm_atomic_state* s, drm_crtc* crtc) {
  return s->crtcs[crtc->index].state;
}
inline drm_crtc_state* drm_atomic_get_old_crtc_state(drm_atomic_state* s, drm_crtc* crtc) {
  return s->crtcs[crtc->index].old_state;
}
inline drm_crtc_state* drm_atomic_get_new_crtc_state(drm_atomic_state* s, drm_crtc* crtc) {
  return s->crtcs[crtc->index].new_state;
}
inline drm_plane_state* drm_atomic_get_old_plane_state(drm_atomic_state* s, drm_plane* plane) {
  return s->planes[plane->index].old_state;
}
inline drm_plane_state* drm_atomic_get_new_plane_state(drm_atomic_state* s, drm_plane* plane) {
  return s->planes[plane->index].new_state;
}
inline drm_connector_state* drm_atomic_get_old_connector_state(drm_atomic_state* s, drm_connector* c) {
  const int i = static_cast<int>(c->index);
  return i < s->num_connector ? s->connectors[i].old_state : nullptr;
}
inline drm_connector_state* drm_atomic_get_new_connector_state(drm_atomic_state* s, drm_connector* c) {
  const int i = static_cast<int>(c->index);
  return i < s->num_connector ? s->connectors[i].new_state : nullptr;
}

// The core's check, then the driver's; the commit runs the check first.
[[nodiscard]] int drm_atomic_check_only(drm_atomic_state* state);
[[nodiscard]] int drm_atomic_commit(drm_atomic_state* state);
[[nodiscard]] int drm_atomic_commit_nonblocking(drm_atomic_state* state);

// Setters and property mapping.
[[nodiscard]] int drm_atomic_set_crtc_mode(drm_crtc_state* state, const drm_display_mode* mode);
[[nodiscard]] int drm_atomic_set_crtc_mode_blob(drm_crtc_state* state, drm_property_blob* blob);
[[nodiscard]] int drm_atomic_link_plane_to_crtc(drm_plane_state* plane_state, drm_crtc* crtc);
void drm_atomic_set_plane_fb(drm_plane_state* plane_state, drm_framebuffer* fb);
void drm_atomic_set_fence_for_plane(drm_plane_state* plane_state, dma_fence* fence);
[[nodiscard]] int drm_atomic_link_connector_to_crtc(drm_connector_state* conn_state, drm_crtc* crtc);
int drm_atomic_get_property(drm_mode_object* obj, drm_property* property, u64* val);
int drm_atomic_set_property(drm_atomic_state* state, drm_file* file, drm_mode_object* obj, drm_property* property,
                            u64 prop_value);

int drm_atomic_connector_commit_dpms(drm_atomic_state* state, drm_connector* connector, int mode);

// Plane disable and the legacy configuration (one mode, one framebuffer, a
// list of connectors on one CRTC) expressed in a transaction.
[[nodiscard]] int drm_atomic_disable_plane_state(drm_plane* plane, drm_plane_state* plane_state);
[[nodiscard]] int drm_atomic_set_config(drm_mode_set* set, drm_atomic_state* state);

// State printing through a printer.
void drm_atomic_plane_print_state(drm_printer* p, const drm_plane_state* state);
void drm_atomic_crtc_print_state(drm_printer* p, const drm_crtc_state* state);
void drm_atomic_connector_print_state(drm_printer* p, const drm_connector_state* state);
void drm_atomic_print_new_state(const drm_atomic_state* state, drm_printer* p);
// Current states of every plane, CRTC and connector; takes no locks.
void drm_state_dump(drm_device* dev, drm_printer* p);

}  // namespace orv
