// Plane blending properties and the normalisation of stacking positions.
#include "include/drm/drm_blend.h"

#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_mode_object.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

// The property starts out opaque, and an existing plane state is set to match so that both agree.
// On -ENOMEM the plane is left untouched.
int drm_plane_create_alpha_property(drm_plane* plane) {
  drm_property* prop = drm_property_create_range(plane->dev, 0, "alpha", 0, DRM_BLEND_ALPHA_OPAQUE);
  if (!prop) return -ENOMEM;
  drm_object_attach_property(&plane->base, prop, DRM_BLEND_ALPHA_OPAQUE);
  plane->alpha_property = prop;
  if (plane->state) plane->state->alpha = DRM_BLEND_ALPHA_OPAQUE;
  return 0;
}

int drm_plane_create_rotation_property(drm_plane* plane, unsigned int rotation, unsigned int supported_rotations) {
  // The property wants bit positions, while the DRM_MODE constants are masks with a single bit
  // set; counting trailing zeros turns one into the other.
  static constexpr drm_prop_enum_list props[] = {
      {__builtin_ctz(DRM_MODE_ROTATE_0), "rotate-0"},     {__builtin_ctz(DRM_MODE_ROTATE_90), "rotate-90"},
      {__builtin_ctz(DRM_MODE_ROTATE_180), "rotate-180"}, {__builtin_ctz(DRM_MODE_ROTATE_270), "rotate-270"},
      {__builtin_ctz(DRM_MODE_REFLECT_X), "reflect-x"},   {__builtin_ctz(DRM_MODE_REFLECT_Y), "reflect-y"},
  };
  // These three checks only warn and creation goes on: some angle must be supported, the initial
  // value must hold exactly one angle, and it may use supported bits only.
  WARN_ON(!(supported_rotations & DRM_MODE_ROTATE_MASK));
  WARN_ON(__builtin_popcount(rotation & DRM_MODE_ROTATE_MASK) != 1);
  WARN_ON(rotation & ~supported_rotations);
  drm_property* prop = drm_property_create_bitmask(plane->dev, 0, "rotation", props, 6, supported_rotations);
  if (!prop) return -ENOMEM;
  drm_object_attach_property(&plane->base, prop, rotation);
  if (plane->state) plane->state->rotation = rotation;
  plane->rotation_property = prop;
  return 0;
}

// Swaps an unsupported rotation for an equivalent one by flipping both reflections and turning the
// angle by 180 degrees. The result is not tested against the supported set again, so a caller
// still has to check it.
unsigned int drm_rotation_simplify(unsigned int rotation, unsigned int supported_rotations) {
  if (rotation & ~supported_rotations) {
    rotation ^= DRM_MODE_REFLECT_X | DRM_MODE_REFLECT_Y;
    const unsigned int angle = rotation & DRM_MODE_ROTATE_MASK;
    // Two reflections are a turn by 180 degrees; no angle bit reads as 0.
    const unsigned int k = angle ? static_cast<unsigned int>(__builtin_ctz(angle)) : 0u;
    // With the angle bits at positions 0 to 3, two steps make a half turn and the modulo wraps it.
    // For rotate-270, k is 3 and (3 + 2) % 4 is 1, so reflect-x with rotate-270 becomes reflect-y
    // with rotate-90.
    const unsigned int turned = angle ? 1u << ((k + 2) % 4) : DRM_MODE_ROTATE_90;
    rotation = (rotation & ~DRM_MODE_ROTATE_MASK) | turned;
  }
  return rotation;
}

namespace {

// Shared by the mutable and the immutable property. The normalized position starts equal to the
// raw one and holds until normalize_zpos_crtc ranks the planes of a CRTC.
int create_zpos(drm_plane* plane, u32 flags, unsigned int zpos, unsigned int min, unsigned int max) {
  drm_property* prop = drm_property_create_range(plane->dev, flags, "zpos", min, max);
  if (!prop) return -ENOMEM;
  drm_object_attach_property(&plane->base, prop, zpos);
  plane->zpos_property = prop;
  if (plane->state) {
    plane->state->zpos = zpos;
    plane->state->normalized_zpos = zpos;
  }
  return 0;
}

// zpos ascending; equal positions by object id ascending.
bool zpos_before(const drm_plane_state* a, const drm_plane_state* b) {
  if (a->zpos != b->zpos) return a->zpos < b->zpos;
  return a->plane->base.id < b->plane->base.id;
}

// Ranks the planes of one CRTC from 0 to n - 1 without gaps. Planes 40, 41 and 38 with zpos 5, 2
// and 5 end in the order 41, 38, 40 and get 0, 1 and 2.
int normalize_zpos_crtc(drm_crtc* crtc, drm_crtc_state* crtc_state) {
  drm_device* dev = crtc->dev;
  drm_atomic_state* state = crtc_state->state;
  const int total_planes = dev->mode_config.num_total_plane;
  DRM_DEBUG_ATOMIC("[CRTC:%d:%s] calculating normalized zpos values\n", crtc->base.id, crtc->name);
  auto** states =
      static_cast<drm_plane_state**>(kmalloc_array(static_cast<size_t>(total_planes), sizeof(drm_plane_state*), GFP_KERNEL));
  if (!states) return -ENOMEM;
  int n = 0;
  drm_plane* plane;
  drm_for_each_plane(plane, dev) {
    if (!(crtc_state->plane_mask & drm_plane_mask(plane))) continue;
    // This pulls planes the transaction did not touch into it, since their rank can shift when a
    // neighbour moves. It can fail, and the error is passed up after the array is freed.
    drm_plane_state* plane_state = drm_atomic_get_plane_state(state, plane);
    if (IS_ERR(plane_state)) {
      kfree(states);
      return static_cast<int>(PTR_ERR(plane_state));
    }
    states[n++] = plane_state;
    DRM_DEBUG_ATOMIC("[PLANE:%d:%s] processing zpos value %d\n", plane->base.id, plane->name, plane_state->zpos);
  }
  // Insertion sort: a CRTC has a handful of planes, and the order of equal
  // keys is fixed by the object id.
  for (int i = 1; i < n; i++) {
    drm_plane_state* s = states[i];
    int j = i;
    for (; j > 0 && zpos_before(s, states[j - 1]); j--) states[j] = states[j - 1];
    states[j] = s;
  }
  for (int i = 0; i < n; i++) {
    plane = states[i]->plane;
    states[i]->normalized_zpos = static_cast<unsigned int>(i);
    DRM_DEBUG_ATOMIC("[PLANE:%d:%s] normalized zpos value %d\n", plane->base.id, plane->name, i);
  }
  // The flag is also set when only the plane mask changed, so later code sees that the stacking
  // was recomputed.
  crtc_state->zpos_changed = true;
  kfree(states);
  return 0;
}

}  // namespace

int drm_plane_create_zpos_property(drm_plane* plane, unsigned int zpos, unsigned int min, unsigned int max) {
  return create_zpos(plane, 0, zpos, min, max);
}

int drm_plane_create_zpos_immutable_property(drm_plane* plane, unsigned int zpos) {
  // Minimum and maximum both equal zpos, so the range holds a single value.
  return create_zpos(plane, DRM_MODE_PROP_IMMUTABLE, zpos, zpos, zpos);
}

// Works in two passes: the first flags each CRTC that has a plane with a changed zpos, the second
// renumbers the flagged ones and those whose set of planes changed. The flags must be complete
// before the second pass reads them.
int drm_atomic_normalize_zpos(drm_device* dev, drm_atomic_state* state) {
  const int num_planes = dev->mode_config.num_total_plane;
  for (int i = 0; i < num_planes; i++) {
    if (!state->planes[i].ptr) continue;
    const drm_plane_state* old_state = state->planes[i].old_state;
    const drm_plane_state* new_state = state->planes[i].new_state;
    // A plane without a CRTC in the new state has no stack to take part in; the CRTC it left is
    // caught by its changed plane mask.
    if (!new_state->crtc) continue;
    drm_crtc_state* crtc_state = drm_atomic_get_new_crtc_state(state, new_state->crtc);
    if (crtc_state && old_state->zpos != new_state->zpos) crtc_state->zpos_changed = true;
  }
  const int num_crtc = dev->mode_config.num_crtc;
  for (int i = 0; i < num_crtc; i++) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    if (!crtc) continue;
    const drm_crtc_state* old_crtc_state = state->crtcs[i].old_state;
    drm_crtc_state* new_crtc_state = state->crtcs[i].new_state;
    if (old_crtc_state->plane_mask != new_crtc_state->plane_mask || new_crtc_state->zpos_changed) {
      const int ret = normalize_zpos_crtc(crtc, new_crtc_state);
      if (ret) return ret;
    }
  }
  return 0;
}

int drm_plane_create_blend_mode_property(drm_plane* plane, unsigned int supported_modes) {
  static constexpr drm_prop_enum_list props[] = {
      {DRM_MODE_BLEND_PIXEL_NONE, "None"},
      {DRM_MODE_BLEND_PREMULTI, "Pre-multiplied"},
      {DRM_MODE_BLEND_COVERAGE, "Coverage"},
  };
  // supported_modes has one bit per mode number, so the enum values serve as shift counts here and
  // in the loop below.
  constexpr unsigned int valid = (1u << DRM_MODE_BLEND_PIXEL_NONE) | (1u << DRM_MODE_BLEND_PREMULTI) |
                                 (1u << DRM_MODE_BLEND_COVERAGE);
  // Pre-multiplied is mandatory because it is the initial value attached below. Unknown bits are
  // refused as well, since no name exists for them.
  if (WARN_ON(!(supported_modes & (1u << DRM_MODE_BLEND_PREMULTI)) || (supported_modes & ~valid)))
    return -EINVAL;
  drm_property* prop = drm_property_create(plane->dev, DRM_MODE_PROP_ENUM, "pixel blend mode",
                                           __builtin_popcount(supported_modes));
  if (!prop) return -ENOMEM;
  for (const drm_prop_enum_list& p : props) {
    if (!(supported_modes & (1u << p.type))) continue;
    const int ret = drm_property_add_enum(prop, static_cast<u64>(p.type), p.name);
    if (ret) {
      // The property is not attached yet, so destroying it leaves no trace on the plane.
      drm_property_destroy(plane->dev, prop);
      return ret;
    }
  }
  drm_object_attach_property(&plane->base, prop, DRM_MODE_BLEND_PREMULTI);
  plane->blend_mode_property = prop;
  return 0;
}

}  // namespace orv
