// The property interface of atomic states: setters linking planes and
// connectors to CRTCs and giving CRTCs their modes and planes their
// framebuffers and fences, and the per-object property get and set.
#include <string.h>

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/sync_file.h"
#include "include/kernel/uaccess.h"
#include "include/uapi/drm_mode.h"

namespace orv {

// Records requested display settings in atomic states and reads settings back.
// drm_atomic_set_property validates a value, fetches the object's state from the transaction and
// passes it to the setter for that object type, while drm_atomic_get_property reads the state
// currently installed. The link functions keep the CRTC pointer of a plane or connector in step
// with the masks in the CRTC states, so they can pull further CRTCs into the transaction and fail
// on their locks. References held by a state are swapped along with its pointers, as the duplicate
// and destroy helpers expect.
int drm_atomic_set_crtc_mode(drm_crtc_state* state, const drm_display_mode* mode) {
  drm_crtc* crtc = state->crtc;
  // The comparison covers the whole struct byte by byte, so a difference in any field counts as a
  // new mode. An equal mode keeps its blob and therefore its blob id.
  if (mode && memcmp(&state->mode, mode, sizeof(*mode)) == 0) return 0;
  drm_property_blob_put(state->mode_blob);
  state->mode_blob = nullptr;
  if (mode) {
    drm_mode_modeinfo umode;
    // Userspace reads the mode through the blob, so the blob holds the userspace layout and not
    // the kernel's own struct.
    drm_mode_to_uapi(&umode, mode);
    drm_property_blob* blob = drm_property_create_blob(crtc->dev, sizeof(umode), &umode);
    if (IS_ERR(blob)) return static_cast<int>(PTR_ERR(blob));
    memcpy(&state->mode, mode, sizeof(*mode));
    state->mode_blob = blob;
    state->enable = true;
    DRM_DEBUG_ATOMIC("Set [MODE:%s] for [CRTC:%d:%s] state %p\n", mode->name, crtc->base.id, crtc->name,
                     static_cast<void*>(state));
  } else {
    memset(&state->mode, 0, sizeof(state->mode));
    state->enable = false;
    DRM_DEBUG_ATOMIC("Set [NOMODE] for [CRTC:%d:%s] state %p\n", crtc->base.id, crtc->name,
                     static_cast<void*>(state));
  }
  return 0;
}

// Counterpart of drm_atomic_set_crtc_mode that starts from a blob and derives the mode from it.
// The caller keeps its own reference to blob. A null blob switches the mode off and clears enable.
int drm_atomic_set_crtc_mode_blob(drm_crtc_state* state, drm_property_blob* blob) {
  drm_crtc* crtc = state->crtc;
  // Pointers are compared, not contents: a different blob with the same timings takes the full
  // path below.
  if (blob == state->mode_blob) return 0;
  drm_property_blob_put(state->mode_blob);
  state->mode_blob = nullptr;
  memset(&state->mode, 0, sizeof(state->mode));
  if (blob) {
    // The data is about to be read as a drm_mode_modeinfo, so any other length, shorter or longer,
    // is refused first.
    if (blob->length != sizeof(drm_mode_modeinfo)) {
      DRM_DEBUG_ATOMIC("[CRTC:%d:%s] bad mode blob length: %zu\n", crtc->base.id, crtc->name, blob->length);
      return -EINVAL;
    }
    const int ret =
        drm_mode_from_uapi(crtc->dev, &state->mode, static_cast<const drm_mode_modeinfo*>(blob->data));
    if (ret) {
      DRM_DEBUG_ATOMIC("[CRTC:%d:%s] invalid mode (ret=%d, status=%s):\n", crtc->base.id, crtc->name, ret,
                       drm_mode_status_name(state->mode.status));
      drm_mode_log_modeline(&state->mode);
      // The failed conversion may have filled in part of the mode. It is wiped after the logging,
      // which still needs those values.
      memset(&state->mode, 0, sizeof(state->mode));
      return -EINVAL;
    }
    // The state takes its own reference, so the caller can drop the one from its lookup whatever
    // the result.
    state->mode_blob = drm_property_blob_get(blob);
    state->enable = true;
    DRM_DEBUG_ATOMIC("Set [MODE:%s] for [CRTC:%d:%s] state %p\n", state->mode.name, crtc->base.id, crtc->name,
                     static_cast<void*>(state));
  } else {
    state->enable = false;
    DRM_DEBUG_ATOMIC("Set [NOMODE] for [CRTC:%d:%s] state %p\n", crtc->base.id, crtc->name,
                     static_cast<void*>(state));
  }
  return 0;
}

// Moves a plane to another CRTC, or off with a null crtc. Assigning plane_state->crtc directly
// would leave plane_mask out of date in the CRTC states. The plane state has to belong to a
// transaction, since the CRTC states are fetched through plane_state->state.
int drm_atomic_link_plane_to_crtc(drm_plane_state* plane_state, drm_crtc* crtc) {
  drm_plane* plane = plane_state->plane;
  if (plane_state->crtc == crtc) return 0;
  if (plane_state->crtc) {
    // The CRTC being left changes as well, because it loses a plane, so its state must be in the
    // same transaction.
    drm_crtc_state* cs = drm_atomic_get_crtc_state(plane_state->state, plane_state->crtc);
    if (WARN_ON(IS_ERR(cs))) return static_cast<int>(PTR_ERR(cs));
    // For a plane with index 2 the mask bit is 0x4, so a plane_mask of 0x7 becomes 0x3.
    cs->plane_mask &= ~drm_plane_mask(plane);
  }
  plane_state->crtc = crtc;
  if (crtc) {
    drm_crtc_state* cs = drm_atomic_get_crtc_state(plane_state->state, crtc);
    if (IS_ERR(cs)) return static_cast<int>(PTR_ERR(cs));
    cs->plane_mask |= drm_plane_mask(plane);
    DRM_DEBUG_ATOMIC("Link [PLANE:%d:%s] state %p to [CRTC:%d:%s]\n", plane->base.id, plane->name,
                     static_cast<void*>(plane_state), crtc->base.id, crtc->name);
  } else {
    DRM_DEBUG_ATOMIC("Link [PLANE:%d:%s] state %p to [NOCRTC]\n", plane->base.id, plane->name,
                     static_cast<void*>(plane_state));
  }
  return 0;
}

// Replaces the framebuffer of the plane state; null removes it. The state takes its own reference,
// and the caller's is left untouched.
void drm_atomic_set_plane_fb(drm_plane_state* plane_state, drm_framebuffer* fb) {
  drm_plane* plane = plane_state->plane;
  if (fb)
    DRM_DEBUG_ATOMIC("Set [FB:%d] for [PLANE:%d:%s] state %p\n", fb->base.id, plane->base.id, plane->name,
                     static_cast<void*>(plane_state));
  else
    DRM_DEBUG_ATOMIC("Set [NOFB] for [PLANE:%d:%s] state %p\n", plane->base.id, plane->name,
                     static_cast<void*>(plane_state));
  // The new reference is taken before the old one is dropped. If fb is already the state's
  // framebuffer and this is its last reference, the reverse order would free it while still in
  // use.
  if (fb) drm_framebuffer_get(fb);
  if (plane_state->fb) drm_framebuffer_put(plane_state->fb);
  plane_state->fb = fb;
}

// Takes over the caller's reference in both branches: the fence is either stored or dropped. A
// fence that is already set wins, so one given explicitly through the in-fence property is not
// replaced by one offered later.
void drm_atomic_set_fence_for_plane(drm_plane_state* plane_state, dma_fence* fence) {
  if (plane_state->fence) {
    dma_fence_put(fence);
    return;
  }
  plane_state->fence = fence;
}

// Works like the plane link, with one addition: a linked state holds a reference to its connector,
// so each link takes one and each unlink drops one. A null crtc just unlinks.
int drm_atomic_link_connector_to_crtc(drm_connector_state* conn_state, drm_crtc* crtc) {
  drm_connector* connector = conn_state->connector;
  if (conn_state->crtc == crtc) return 0;
  if (conn_state->crtc) {
    // This lookup does not add the old CRTC to the transaction; its mask is updated if its state
    // is there.
    drm_crtc_state* cs = drm_atomic_get_new_crtc_state(conn_state->state, conn_state->crtc);
    if (cs) cs->connector_mask &= ~drm_connector_mask(connector);
    drm_connector_put(connector);
    // Cleared together with the dropped reference. If fetching the new CRTC's state fails below,
    // the state is then plainly unlinked, and destroying it does not drop the reference a second
    // time.
    conn_state->crtc = nullptr;
  }
  if (crtc) {
    drm_crtc_state* cs = drm_atomic_get_crtc_state(conn_state->state, crtc);
    if (IS_ERR(cs)) return static_cast<int>(PTR_ERR(cs));
    cs->connector_mask |= drm_connector_mask(connector);
    drm_connector_get(connector);
    conn_state->crtc = crtc;
    DRM_DEBUG_ATOMIC("Link [CONNECTOR:%d:%s] state %p to [CRTC:%d:%s]\n", connector->base.id, connector->name,
                     static_cast<void*>(conn_state), crtc->base.id, crtc->name);
  } else {
    DRM_DEBUG_ATOMIC("Link [CONNECTOR:%d:%s] state %p to [NOCRTC]\n", connector->base.id, connector->name,
                     static_cast<void*>(conn_state));
  }
  return 0;
}

// Replaces *blob by the blob with that id (0: none), checking its size;
// any_size / any_elem: -1.
static int replace_blob_by_id(drm_device* dev, drm_property_blob** blob, u64 blob_id, ssize_t expected_size,
                              ssize_t expected_elem_size, bool* replaced) {
  drm_property_blob* new_blob = nullptr;
  if (blob_id != 0) {
    new_blob = drm_property_lookup_blob(dev, static_cast<u32>(blob_id));
    if (!new_blob) return -EINVAL;
    // A limit of -1 turns its check off, as only positive limits are tested. With an element size
    // of 8, a blob of 2048 bytes passes and one of 2050 is refused because 2 bytes are left over.
    if ((expected_size > 0 && new_blob->length != static_cast<size_t>(expected_size)) ||
        (expected_elem_size > 0 && new_blob->length % static_cast<size_t>(expected_elem_size) != 0)) {
      drm_property_blob_put(new_blob);
      return -EINVAL;
    }
  }
  *replaced |= drm_property_replace_blob(blob, new_blob);
  // The lookup returned a reference and the slot keeps one of its own, so the local one is
  // dropped.
  drm_property_blob_put(new_blob);
  return 0;
}

// Stores one property value in the CRTC state. Standard properties are matched by pointer first;
// the driver's hook sees only those that none of the branches claim, and without a hook such a
// property is an error.
static int crtc_set_property(drm_crtc* crtc, drm_crtc_state* state, drm_property* property, u64 val) {
  drm_device* dev = crtc->dev;
  drm_mode_config* config = &dev->mode_config;
  // replace_blob_by_id only ever turns this on, so it has to start out false.
  bool replaced = false;
  int ret;
  if (property == config->prop_active) {
    state->active = val != 0;
  } else if (property == config->prop_mode_id) {
    // The lookup's reference is dropped after the setter has run, whether or not it succeeded,
    // since the setter takes its own. A null result is handed on and means no mode.
    drm_property_blob* mode = drm_property_lookup_blob(dev, static_cast<u32>(val));
    ret = drm_atomic_set_crtc_mode_blob(state, mode);
    drm_property_blob_put(mode);
    return ret;
  } else if (property == config->prop_vrr_enabled) {
    state->vrr_enabled = val != 0;
  } else if (property == config->degamma_lut_property) {
    // Any number of 8-byte entries is accepted. The colour flag is raised only when the blob
    // really changed, so setting the same table again does not count as a colour update.
    ret = replace_blob_by_id(dev, &state->degamma_lut, val, -1, 8, &replaced);
    state->color_mgmt_changed |= replaced;
    return ret;
  } else if (property == config->ctm_property) {
    // Here the size is fixed: the blob must be exactly 72 bytes long, or the id 0 to remove it.
    ret = replace_blob_by_id(dev, &state->ctm, val, 72, -1, &replaced);
    state->color_mgmt_changed |= replaced;
    return ret;
  } else if (property == config->gamma_lut_property) {
    ret = replace_blob_by_id(dev, &state->gamma_lut, val, -1, 8, &replaced);
    state->color_mgmt_changed |= replaced;
    return ret;
  } else if (property == config->prop_out_fence_ptr) {
    // A zero address means that no fence is wanted, which is not an error.
    if (!val) return 0;
    // Property values are 64 bits wide. Where pointers are narrower, the cast below would cut the
    // address and write somewhere else.
    if (val > UINTPTR_MAX) return -EFAULT;
    // The caller's slot is outside input: it must take the 32-bit -1 whole.
    const user_ptr<s32> fence_ptr(static_cast<uintptr_t>(val));
    const s32 none = -1;
    // Writing now finds a bad address before anything is committed, and it leaves -1, no fence, in
    // the slot in case the transaction fails later.
    if (copy_to_user(fence_ptr, &none, sizeof(none))) return -EFAULT;
    // The address goes into the transaction's slot for this CRTC and not into the CRTC state, so
    // later duplicates of that state do not inherit it.
    state->state->crtcs[crtc->index].out_fence_ptr = fence_ptr;
  } else if (property == crtc->scaling_filter_property) {
    state->scaling_filter = static_cast<int>(val);
  } else if (crtc->funcs->atomic_set_property) {
    return crtc->funcs->atomic_set_property(crtc, state, property, val);
  } else {
    DRM_DEBUG_ATOMIC("[CRTC:%d:%s] unknown property [PROP:%d:%s]]\n", crtc->base.id, crtc->name,
                     property->base.id, property->name);
    return -EINVAL;
  }
  return 0;
}

// Reads one property from the given state. A CRTC in self refresh is reported as active, matching
// what the duplicate helper assumes. The out-fence address reads as 0, because it belongs to a
// single request.
static int crtc_get_property(drm_crtc* crtc, const drm_crtc_state* state, drm_property* property, u64* val) {
  drm_mode_config* config = &crtc->dev->mode_config;
  if (property == config->prop_active)
    *val = (state->active || state->self_refresh_active) ? 1 : 0;
  else if (property == config->prop_mode_id)
    *val = state->mode_blob ? state->mode_blob->base.id : 0;
  else if (property == config->prop_vrr_enabled)
    *val = state->vrr_enabled;
  else if (property == config->degamma_lut_property)
    *val = state->degamma_lut ? state->degamma_lut->base.id : 0;
  else if (property == config->ctm_property)
    *val = state->ctm ? state->ctm->base.id : 0;
  else if (property == config->gamma_lut_property)
    *val = state->gamma_lut ? state->gamma_lut->base.id : 0;
  else if (property == config->prop_out_fence_ptr)
    *val = 0;
  else if (property == crtc->scaling_filter_property)
    *val = static_cast<u64>(state->scaling_filter);
  else if (crtc->funcs->atomic_get_property)
    return crtc->funcs->atomic_get_property(crtc, state, property, val);
  else
    return -EINVAL;
  return 0;
}

// Stores one property value in the plane state; nothing is checked against the other fields here.
// file is used for looking up framebuffer and CRTC ids on behalf of the client.
static int plane_set_property(drm_plane* plane, drm_plane_state* state, drm_file* file, drm_property* property,
                              u64 val) {
  drm_device* dev = plane->dev;
  drm_mode_config* config = &dev->mode_config;
  bool replaced = false;
  if (property == config->prop_fb_id) {
    drm_framebuffer* fb = drm_framebuffer_lookup(dev, file, static_cast<u32>(val));
    drm_atomic_set_plane_fb(state, fb);
    // The state has taken its own reference, so the one from the lookup goes. An id that finds
    // nothing gives a null fb, which clears the plane's framebuffer.
    if (fb) drm_framebuffer_put(fb);
  } else if (property == config->prop_in_fence_fd) {
    // One fence per plane and transaction: the duplicate helper starts with none, so a fence found
    // here was set earlier in the same request.
    if (state->fence) return -EINVAL;
    // -1 stands for no fence and leaves the state as it is. It has to be caught before the value
    // is used as a file descriptor.
    if (static_cast<s64>(val) == -1) return 0;
    dma_fence* fence = sync_file_get_fence(static_cast<int>(val));
    if (!fence) return -EINVAL;
    // The reference from the file descriptor lookup passes to the state, so there is no put here.
    drm_atomic_set_fence_for_plane(state, fence);
  } else if (property == config->prop_crtc_id) {
    drm_crtc* crtc = drm_crtc_find(dev, file, static_cast<u32>(val));
    // Id 0 is a request to unlink, so a null crtc is an error only when an id was given.
    if (val && !crtc) return -EACCES;
    return drm_atomic_link_plane_to_crtc(state, crtc);
  } else if (property == config->prop_crtc_x) {
    // Positions can be negative, for a plane that starts left of or above the screen. The low 32
    // bits are read as signed: 0xfffffff6 becomes -10.
    state->crtc_x = static_cast<s32>(static_cast<u32>(val));
  } else if (property == config->prop_crtc_y) {
    state->crtc_y = static_cast<s32>(static_cast<u32>(val));
  } else if (property == config->prop_crtc_w) {
    state->crtc_w = static_cast<u32>(val);
  } else if (property == config->prop_crtc_h) {
    state->crtc_h = static_cast<u32>(val);
  } else if (property == config->prop_src_x) {
    // Source coordinates are 16.16 fixed point, unlike the whole pixels of the CRTC rectangle. A
    // source width of 1920 pixels arrives as 1920 * 65536 = 125829120 and is stored unconverted.
    state->src_x = static_cast<u32>(val);
  } else if (property == config->prop_src_y) {
    state->src_y = static_cast<u32>(val);
  } else if (property == config->prop_src_w) {
    state->src_w = static_cast<u32>(val);
  } else if (property == config->prop_src_h) {
    state->src_h = static_cast<u32>(val);
  } else if (property == plane->alpha_property) {
    state->alpha = static_cast<u16>(val);
  } else if (property == plane->blend_mode_property) {
    state->pixel_blend_mode = static_cast<u16>(val);
  } else if (property == plane->rotation_property) {
    const u64 angle = val & 0xf;  // exactly one of the four angle bits
    // Subtracting 1 and masking clears the lowest set bit, so anything left means a second angle.
    // 0x4 & 0x3 is 0 and passes; 0x5 & 0x4 is 0x4 and is refused. Bits above the low four are not
    // tested and are stored too: 0x11 has angle 0x1 and stays 0x11.
    if (!angle || (angle & (angle - 1))) {
      DRM_DEBUG_ATOMIC("[PLANE:%d:%s] bad rotation bitmask: 0x%llx\n", plane->base.id, plane->name,
                       static_cast<unsigned long long>(val));
      return -EINVAL;
    }
    state->rotation = static_cast<unsigned int>(val);
  } else if (property == plane->zpos_property) {
    state->zpos = static_cast<unsigned int>(val);
  } else if (property == plane->color_encoding_property) {
    state->color_encoding = static_cast<int>(val);
  } else if (property == plane->color_range_property) {
    state->color_range = static_cast<int>(val);
  } else if (property == config->prop_fb_damage_clips) {
    // Damage is an array of 16-byte rectangles, so 3 rectangles make 48 bytes and a length of 40
    // is refused. The replaced flag is required by the call but has no further use here.
    return replace_blob_by_id(dev, &state->fb_damage_clips, val, -1, 16, &replaced);
  } else if (property == plane->scaling_filter_property) {
    state->scaling_filter = static_cast<int>(val);
  } else if (plane->funcs->atomic_set_property) {
    return plane->funcs->atomic_set_property(plane, state, property, val);
  } else {
    DRM_DEBUG_ATOMIC("[PLANE:%d:%s] unknown property [PROP:%d:%s]]\n", plane->base.id, plane->name,
                     property->base.id, property->name);
    return -EINVAL;
  }
  return 0;
}

// Reads one property from the given plane state. The in-fence reads as -1, since a descriptor is
// used up when set and cannot be handed back. Positions are sign-extended to 64 bits, so -10 reads
// as 0xfffffffffffffff6; sizes are unsigned and widen with zeros.
static int plane_get_property(drm_plane* plane, const drm_plane_state* state, drm_property* property, u64* val) {
  drm_mode_config* config = &plane->dev->mode_config;
  if (property == config->prop_fb_id)
    *val = state->fb ? state->fb->base.id : 0;
  else if (property == config->prop_in_fence_fd)
    *val = static_cast<u64>(-1);
  else if (property == config->prop_crtc_id)
    *val = state->crtc ? state->crtc->base.id : 0;
  else if (property == config->prop_crtc_x)
    *val = static_cast<u64>(static_cast<s64>(state->crtc_x));
  else if (property == config->prop_crtc_y)
    *val = static_cast<u64>(static_cast<s64>(state->crtc_y));
  else if (property == config->prop_crtc_w)
    *val = state->crtc_w;
  else if (property == config->prop_crtc_h)
    *val = state->crtc_h;
  else if (property == config->prop_src_x)
    *val = state->src_x;
  else if (property == config->prop_src_y)
    *val = state->src_y;
  else if (property == config->prop_src_w)
    *val = state->src_w;
  else if (property == config->prop_src_h)
    *val = state->src_h;
  else if (property == plane->alpha_property)
    *val = state->alpha;
  else if (property == plane->blend_mode_property)
    *val = state->pixel_blend_mode;
  else if (property == plane->rotation_property)
    *val = state->rotation;
  else if (property == plane->zpos_property)
    *val = state->zpos;
  else if (property == plane->color_encoding_property)
    *val = static_cast<u64>(state->color_encoding);
  else if (property == plane->color_range_property)
    *val = static_cast<u64>(state->color_range);
  else if (property == config->prop_fb_damage_clips)
    *val = state->fb_damage_clips ? state->fb_damage_clips->base.id : 0;
  else if (property == plane->scaling_filter_property)
    *val = static_cast<u64>(state->scaling_filter);
  else if (plane->funcs->atomic_get_property)
    return plane->funcs->atomic_get_property(plane, state, property, val);
  else
    return -EINVAL;
  return 0;
}

// Stores one property value in the connector state, with the same fallback to the driver's hook as
// for CRTCs and planes. Most values are narrowed to the width of their field without a range check
// here, so that check has to happen earlier, in drm_atomic_set_property.
static int connector_set_property(drm_connector* connector, drm_connector_state* state, drm_file* file,
                                  drm_property* property, u64 val) {
  drm_device* dev = connector->dev;
  drm_mode_config* config = &dev->mode_config;
  bool replaced = false;
  if (property == config->prop_crtc_id) {
    drm_crtc* crtc = drm_crtc_find(dev, file, static_cast<u32>(val));
    // As for planes, id 0 unlinks and a non-zero id that finds no CRTC is refused.
    if (val && !crtc) return -EACCES;
    return drm_atomic_link_connector_to_crtc(state, crtc);
  } else if (property == config->dpms_property) {
    // DPMS goes through the legacy property path.
    return -EINVAL;
  } else if (property == config->tv_select_subconnector_property) {
    state->tv.subconnector = static_cast<u32>(val);
  } else if (property == config->tv_left_margin_property) {
    state->tv.margins.left = static_cast<u32>(val);
  } else if (property == config->tv_right_margin_property) {
    state->tv.margins.right = static_cast<u32>(val);
  } else if (property == config->tv_top_margin_property) {
    state->tv.margins.top = static_cast<u32>(val);
  } else if (property == config->tv_bottom_margin_property) {
    state->tv.margins.bottom = static_cast<u32>(val);
  } else if (property == config->tv_mode_property) {
    state->tv.mode = static_cast<u32>(val);
  } else if (property == config->tv_brightness_property) {
    state->tv.brightness = static_cast<u32>(val);
  } else if (property == config->tv_contrast_property) {
    state->tv.contrast = static_cast<u32>(val);
  } else if (property == config->tv_flicker_reduction_property) {
    state->tv.flicker_reduction = static_cast<u32>(val);
  } else if (property == config->tv_overscan_property) {
    state->tv.overscan = static_cast<u32>(val);
  } else if (property == config->tv_saturation_property) {
    state->tv.saturation = static_cast<u32>(val);
  } else if (property == config->tv_hue_property) {
    state->tv.hue = static_cast<u32>(val);
  } else if (property == config->link_status_property) {
    // A request never turns a good link bad.
    if (state->link_status != DRM_MODE_LINK_STATUS_GOOD) state->link_status = static_cast<int>(val);
  } else if (property == config->hdr_output_metadata_property) {
    // The blob must be exactly 32 bytes long; id 0 removes the metadata.
    return replace_blob_by_id(dev, &state->hdr_output_metadata, val, 32, -1, &replaced);
  } else if (property == config->aspect_ratio_property) {
    state->picture_aspect_ratio = static_cast<u32>(val);
  } else if (property == config->content_type_property) {
    state->content_type = static_cast<u32>(val);
  } else if (property == connector->scaling_mode_property) {
    state->scaling_mode = static_cast<u32>(val);
  } else if (property == connector->colorspace_property) {
    state->colorspace = static_cast<u32>(val);
  } else if (property == config->writeback_fb_id_property) {
    drm_framebuffer* fb = drm_framebuffer_lookup(dev, file, static_cast<u32>(val));
    // The result is kept and not returned at once, because the lookup's reference still has to be
    // dropped, and the log line reads fb before that.
    const int ret = drm_writeback_set_fb(state, fb);
    if (fb)
      DRM_DEBUG_ATOMIC("Set [FB:%d] for connector state %p\n", fb->base.id, static_cast<void*>(state));
    else
      DRM_DEBUG_ATOMIC("Set [NOFB] for connector state %p\n", static_cast<void*>(state));
    if (fb) drm_framebuffer_put(fb);
    return ret;
  } else if (property == config->writeback_out_fence_ptr_property) {
    // Follows the same steps as the CRTC's out-fence: zero is ignored, the address must fit a
    // pointer, and -1 is written at once to test it. The address is kept in the connector's slot
    // of the transaction.
    if (!val) return 0;
    if (val > UINTPTR_MAX) return -EFAULT;
    const user_ptr<s32> fence_ptr(static_cast<uintptr_t>(val));
    const s32 none = -1;
    if (copy_to_user(fence_ptr, &none, sizeof(none))) return -EFAULT;
    state->state->connectors[connector->index].out_fence_ptr = fence_ptr;
  } else if (property == connector->max_bpc_property) {
    state->max_requested_bpc = static_cast<u8>(val);
  } else if (connector->funcs->atomic_set_property) {
    return connector->funcs->atomic_set_property(connector, state, property, val);
  } else {
    DRM_DEBUG_ATOMIC("[CONNECTOR:%d:%s] unknown property [PROP:%d:%s]]\n", connector->base.id, connector->name,
                     property->base.id, property->name);
    return -EINVAL;
  }
  return 0;
}

// Reads one property from the given connector state. DPMS is the exception: it lives in the
// connector itself, and it reads as on while the CRTC is in self refresh, whatever connector->dpms
// says. The writeback framebuffer and fence address read as 0, because they apply to one job only.
static int connector_get_property(drm_connector* connector, const drm_connector_state* state,
                                  drm_property* property, u64* val) {
  drm_mode_config* config = &connector->dev->mode_config;
  if (property == config->prop_crtc_id)
    *val = state->crtc ? state->crtc->base.id : 0;
  else if (property == config->dpms_property)
    *val = (state->crtc && state->crtc->state && state->crtc->state->self_refresh_active)
               ? static_cast<u64>(DRM_MODE_DPMS_ON)
               : static_cast<u64>(connector->dpms);
  else if (property == config->tv_select_subconnector_property)
    *val = state->tv.subconnector;
  else if (property == config->tv_left_margin_property)
    *val = state->tv.margins.left;
  else if (property == config->tv_right_margin_property)
    *val = state->tv.margins.right;
  else if (property == config->tv_top_margin_property)
    *val = state->tv.margins.top;
  else if (property == config->tv_bottom_margin_property)
    *val = state->tv.margins.bottom;
  else if (property == config->tv_mode_property)
    *val = state->tv.mode;
  else if (property == config->tv_brightness_property)
    *val = state->tv.brightness;
  else if (property == config->tv_contrast_property)
    *val = state->tv.contrast;
  else if (property == config->tv_flicker_reduction_property)
    *val = state->tv.flicker_reduction;
  else if (property == config->tv_overscan_property)
    *val = state->tv.overscan;
  else if (property == config->tv_saturation_property)
    *val = state->tv.saturation;
  else if (property == config->tv_hue_property)
    *val = state->tv.hue;
  else if (property == config->link_status_property)
    *val = static_cast<u64>(state->link_status);
  else if (property == config->hdr_output_metadata_property)
    *val = state->hdr_output_metadata ? state->hdr_output_metadata->base.id : 0;
  else if (property == config->aspect_ratio_property)
    *val = state->picture_aspect_ratio;
  else if (property == config->content_type_property)
    *val = state->content_type;
  else if (property == connector->scaling_mode_property)
    *val = state->scaling_mode;
  else if (property == connector->colorspace_property)
    *val = state->colorspace;
  else if (property == config->writeback_fb_id_property || property == config->writeback_out_fence_ptr_property)
    *val = 0;
  else if (property == connector->max_bpc_property)
    *val = state->max_requested_bpc;
  else if (connector->funcs->atomic_get_property)
    return connector->funcs->atomic_get_property(connector, state, property, val);
  else
    return -EINVAL;
  return 0;
}

// Reads from the installed state, not from a pending transaction, so the caller must hold the lock
// that protects it: the device-wide connection_mutex for connectors, the object's own mutex for
// CRTCs and planes. A missing lock triggers a warning, but the read still goes ahead. Other object
// types give -EINVAL.
int drm_atomic_get_property(drm_mode_object* obj, drm_property* property, u64* val) {
  switch (obj->type) {
    case DRM_MODE_OBJECT_CONNECTOR: {
      drm_connector* connector = obj_to_connector(obj);
      WARN_ON(!drm_modeset_is_locked(&connector->dev->mode_config.connection_mutex));
      return connector_get_property(connector, connector->state, property, val);
    }
    case DRM_MODE_OBJECT_CRTC: {
      drm_crtc* crtc = obj_to_crtc(obj);
      WARN_ON(!drm_modeset_is_locked(&crtc->mutex));
      return crtc_get_property(crtc, crtc->state, property, val);
    }
    case DRM_MODE_OBJECT_PLANE: {
      drm_plane* plane = obj_to_plane(obj);
      WARN_ON(!drm_modeset_is_locked(&plane->mutex));
      return plane_get_property(plane, plane->state, property, val);
    }
    default:
      return -EINVAL;
  }
}

// Adds one property change to the transaction; nothing takes effect until the state is committed.
// Errors from fetching the object's state, such as -EDEADLK, are returned unchanged so that the
// caller can back off and build the request again.
int drm_atomic_set_property(drm_atomic_state* state, drm_file* file, drm_mode_object* obj, drm_property* prop,
                            u64 prop_value) {
  drm_mode_object* ref = nullptr;
  // For properties whose value names another object, this also takes a reference in ref, which
  // keeps that object alive while the setter looks it up again. Every path after this point must
  // therefore reach the put, which is why the cases break and do not return.
  if (!drm_property_change_valid_get(prop, prop_value, &ref)) return -EINVAL;
  int ret;
  switch (obj->type) {
    case DRM_MODE_OBJECT_CONNECTOR: {
      drm_connector* connector = obj_to_connector(obj);
      drm_connector_state* cs = drm_atomic_get_connector_state(state, connector);
      ret = IS_ERR(cs) ? static_cast<int>(PTR_ERR(cs)) : connector_set_property(connector, cs, file, prop, prop_value);
      break;
    }
    case DRM_MODE_OBJECT_CRTC: {
      drm_crtc* crtc = obj_to_crtc(obj);
      drm_crtc_state* cs = drm_atomic_get_crtc_state(state, crtc);
      ret = IS_ERR(cs) ? static_cast<int>(PTR_ERR(cs)) : crtc_set_property(crtc, cs, prop, prop_value);
      break;
    }
    case DRM_MODE_OBJECT_PLANE: {
      drm_plane* plane = obj_to_plane(obj);
      drm_plane_state* ps = drm_atomic_get_plane_state(state, plane);
      ret = IS_ERR(ps) ? static_cast<int>(PTR_ERR(ps)) : plane_set_property(plane, ps, file, prop, prop_value);
      break;
    }
    default:
      ret = -EINVAL;
      break;
  }
  drm_property_change_valid_put(prop, ref);
  return ret;
}

// Carries out a legacy DPMS change by working out whether the connector's CRTC should run and
// committing the result. The caller provides an empty state with its acquire_ctx set and keeps its
// reference to it. connection_mutex protects both connector->dpms and the routing read below.
int drm_atomic_connector_commit_dpms(drm_atomic_state* state, drm_connector* connector, int mode) {
  drm_mode_config* config = &connector->dev->mode_config;
  int ret = drm_modeset_lock(&config->connection_mutex, state->acquire_ctx);
  if (ret) return ret;
  // Atomic drivers know only on and off, so the intermediate power levels count as off.
  if (mode != DRM_MODE_DPMS_ON) mode = DRM_MODE_DPMS_OFF;
  const int old_mode = connector->dpms;
  if (old_mode == mode) return 0;
  // Set before the loop below, which reads dpms of every connector on the CRTC, this one included.
  connector->dpms = mode;
  drm_crtc* crtc = connector->state->crtc;
  // A connector without a CRTC has nothing to switch, so the new value is just remembered.
  if (!crtc) return 0;
  // Brings in the other connectors on this CRTC. Without them the loop could miss one that is
  // still on and turn its picture off.
  ret = drm_atomic_add_affected_connectors(state, crtc);
  if (!ret) {
    drm_crtc_state* crtc_state = drm_atomic_get_crtc_state(state, crtc);
    if (IS_ERR(crtc_state)) {
      ret = static_cast<int>(PTR_ERR(crtc_state));
    } else {
      // The CRTC runs while any connector routed to it is on.
      bool active = false;
      for (int i = 0; i < state->num_connector; i++) {
        drm_connector* c = state->connectors[i].ptr;
        // With two connectors on the CRTC, turning the first off leaves active true as long as the
        // second is on; turning the second off as well makes it false.
        if (c && state->connectors[i].new_state->crtc == crtc && c->dpms == DRM_MODE_DPMS_ON) active = true;
      }
      crtc_state->active = active;
      ret = drm_atomic_commit(state);
    }
  }
  // Restores the value on failure. Otherwise a retry after -EDEADLK would find the mode already
  // set, return 0 early and never commit.
  if (ret) connector->dpms = old_mode;
  return ret;
}

}  // namespace orv
