// Colour management: plane YCbCr properties, the CRTC colour tables, the
// legacy gamma table, colour-table checks and colour-matrix conversion.
#include "include/drm/drm_color_mgmt.h"

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_mode_object.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/uaccess.h"

namespace orv {

namespace {

// Indexed by encoding number, so the order must match the enum. The same strings become the enum
// names of the plane's COLOR_ENCODING property, which makes them visible to user space.
constexpr const char* color_encoding_name[DRM_COLOR_ENCODING_MAX] = {
    "ITU-R BT.601 YCbCr",
    "ITU-R BT.709 YCbCr",
    "ITU-R BT.2020 YCbCr",
};

// Indexed by range number and, like the encoding names, handed out through a plane property, here
// COLOR_RANGE.
constexpr const char* color_range_name[DRM_COLOR_RANGE_MAX] = {
    "YCbCr limited range",
    "YCbCr full range",
};

// Whether the CRTC has the property attached.
bool crtc_has_property(drm_crtc* crtc, const drm_property* prop) {
  // A null property counts as not attached, so callers can pass a config pointer without testing
  // it first.
  return prop && drm_mode_obj_find_prop_id(&crtc->base, prop->base.id) != nullptr;
}

// Bytes of one channel of a legacy gamma table of `size` entries, or false
// when three channels would not fit in a size_t.
bool gamma_channel_bytes(u32 size, size_t* bytes) {
  // Dividing the limit instead of multiplying the size keeps the test itself from overflowing. 256
  // entries give 512 bytes per channel and 1536 for the whole table.
  if (size > SIZE_MAX / (3 * sizeof(u16))) return false;
  *bytes = static_cast<size_t>(size) * sizeof(u16);
  return true;
}

// Loads a legacy gamma table as a colour-table blob in the CRTC's state:
// into the gamma table when the CRTC has one, else into the degamma table.
int gamma_set_atomic(drm_crtc* crtc, const u16* red, const u16* green, const u16* blue, u32 size,
                     drm_modeset_acquire_ctx* ctx) {
  drm_device* dev = crtc->dev;
  drm_mode_config* config = &dev->mode_config;
  const bool use_gamma = crtc_has_property(crtc, config->gamma_lut_property);
  if (!use_gamma && !crtc_has_property(crtc, config->degamma_lut_property)) return -ENODEV;
  if (size > SIZE_MAX / sizeof(drm_color_lut)) return -EINVAL;

  drm_atomic_state* state = drm_atomic_state_alloc(dev);
  if (!state) return -ENOMEM;
  // The commit takes its locks through the caller's context, so it works with the modeset locks
  // that the gamma ioctl already holds.
  state->acquire_ctx = ctx;

  int ret = 0;
  drm_property_blob* blob = drm_property_create_blob(dev, sizeof(drm_color_lut) * size, nullptr);
  if (IS_ERR(blob)) {
    ret = static_cast<int>(PTR_ERR(blob));
    // The shared exit path puts the blob, so the error pointer must be cleared before jumping
    // there.
    blob = nullptr;
    goto out;
  }
  {
    auto* lut = static_cast<drm_color_lut*>(blob->data);
    for (u32 i = 0; i < size; i++) {
      lut[i].red = red[i];
      lut[i].green = green[i];
      lut[i].blue = blue[i];
      lut[i].reserved = 0;
    }
    drm_crtc_state* crtc_state = drm_atomic_get_crtc_state(state, crtc);
    if (IS_ERR(crtc_state)) {
      ret = static_cast<int>(PTR_ERR(crtc_state));
      goto out;
    }
    // The table goes into one slot while the other slot and the colour matrix are emptied, so no
    // earlier colour setting is applied on top of the legacy table. Using |= rather than || makes
    // all three replacements run even when the first already reports a change.
    bool changed = drm_property_replace_blob(&crtc_state->degamma_lut, use_gamma ? nullptr : blob);
    changed |= drm_property_replace_blob(&crtc_state->ctm, nullptr);
    changed |= drm_property_replace_blob(&crtc_state->gamma_lut, use_gamma ? blob : nullptr);
    crtc_state->color_mgmt_changed |= changed;
    ret = drm_atomic_commit(state);
  }
out:
  // Both references taken here are dropped on success and failure alike; a committed state keeps
  // its own reference to the blob.
  drm_atomic_state_put(state);
  drm_property_blob_put(blob);
  return ret;
}

}  // namespace

// An out-of-range number warns and yields "unknown" instead of reading past the name table.
const char* drm_get_color_encoding_name(int encoding) {
  if (WARN_ON(encoding < 0 || encoding >= DRM_COLOR_ENCODING_MAX)) return "unknown";
  return color_encoding_name[encoding];
}

const char* drm_get_color_range_name(int range) {
  if (WARN_ON(range < 0 || range >= DRM_COLOR_RANGE_MAX)) return "unknown";
  return color_range_name[range];
}

// Each mask has bit i set for supported value i. It must be non-empty, hold no bits at or above
// the enum's maximum, and include the default; with a maximum of 3, encodings mask 0x6 accepts
// default 1 or 2 but not 0. Both masks are checked before either property is created.
int drm_plane_create_color_properties(drm_plane* plane, u32 supported_encodings, u32 supported_ranges,
                                      int default_encoding, int default_range) {
  drm_device* dev = plane->dev;
  if (WARN_ON(supported_encodings == 0 || (supported_encodings & (~0u << DRM_COLOR_ENCODING_MAX)) ||
              default_encoding < 0 || default_encoding >= DRM_COLOR_ENCODING_MAX ||
              !(supported_encodings & (1u << default_encoding))))
    return -EINVAL;
  if (WARN_ON(supported_ranges == 0 || (supported_ranges & (~0u << DRM_COLOR_RANGE_MAX)) || default_range < 0 ||
              default_range >= DRM_COLOR_RANGE_MAX || !(supported_ranges & (1u << default_range))))
    return -EINVAL;

  drm_prop_enum_list enum_list[DRM_COLOR_ENCODING_MAX] = {};
  int len = 0;
  for (int i = 0; i < DRM_COLOR_ENCODING_MAX; i++) {
    if (!(supported_encodings & (1u << i))) continue;
    enum_list[len].type = i;
    // Entries are packed by len while type keeps the real enum value, so mask 0x5 gives two
    // entries with types 0 and 2.
    enum_list[len].name = color_encoding_name[i];
    len++;
  }
  drm_property* prop = drm_property_create_enum(dev, 0, "COLOR_ENCODING", enum_list, len);
  if (!prop) return -ENOMEM;
  plane->color_encoding_property = prop;
  drm_object_attach_property(&plane->base, prop, static_cast<u64>(default_encoding));
  // A plane may not have a state yet; when it does, its value has to agree with the default just
  // given to the property.
  if (plane->state) plane->state->color_encoding = default_encoding;

  len = 0;
  for (int i = 0; i < DRM_COLOR_RANGE_MAX; i++) {
    if (!(supported_ranges & (1u << i))) continue;
    // The list sized for encodings is reused here, so there must not be more ranges than
    // encodings. Old entries past len are not used.
    enum_list[len].type = i;
    enum_list[len].name = color_range_name[i];
    len++;
  }
  prop = drm_property_create_enum(dev, 0, "COLOR_RANGE", enum_list, len);
  if (!prop) return -ENOMEM;
  plane->color_range_property = prop;
  drm_object_attach_property(&plane->base, prop, static_cast<u64>(default_range));
  if (plane->state) plane->state->color_range = default_range;
  return 0;
}

// A size of zero leaves out both that table and its size property. What is attached here later
// decides whether gamma_set_atomic uses the gamma table, the degamma table or neither. The tables
// and matrix start at 0, meaning no blob is set.
void drm_crtc_enable_color_mgmt(drm_crtc* crtc, unsigned int degamma_lut_size, bool has_ctm,
                                unsigned int gamma_lut_size) {
  drm_mode_config* config = &crtc->dev->mode_config;
  if (degamma_lut_size) {
    drm_object_attach_property(&crtc->base, config->degamma_lut_property, 0);
    drm_object_attach_property(&crtc->base, config->degamma_lut_size_property, degamma_lut_size);
  }
  if (has_ctm) drm_object_attach_property(&crtc->base, config->ctm_property, 0);
  if (gamma_lut_size) {
    drm_object_attach_property(&crtc->base, config->gamma_lut_property, 0);
    drm_object_attach_property(&crtc->base, config->gamma_lut_size_property, gamma_lut_size);
  }
}

int drm_crtc_set_gamma_size(drm_crtc* crtc, int gamma_size) {
  // A table set before is replaced, not leaked.
  kfree(crtc->gamma_store);
  // Pointer and size are cleared together before anything can fail, so a failed call leaves the
  // CRTC with no legacy table rather than a dangling one.
  crtc->gamma_store = nullptr;
  crtc->gamma_size = 0;
  if (gamma_size < 0) return -ENOMEM;
  const size_t size = static_cast<size_t>(gamma_size);
  // One allocation holds all red entries, then all green, then all blue. Both gamma ioctls rely on
  // this layout when they offset by size and 2 * size.
  u16* store = static_cast<u16*>(kcalloc(size, 3 * sizeof(u16), GFP_KERNEL));
  if (size && !store) return -ENOMEM;
  crtc->gamma_size = static_cast<u32>(gamma_size);
  crtc->gamma_store = store;
  u16* r = store;
  u16* g = r + size;
  u16* b = g + size;
  for (size_t i = 0; i < size; i++) {
    // The default is a linear ramp with the index in the high byte: entry 1 is 0x0100 and entry
    // 255 is 0xff00.
    r[i] = static_cast<u16>(i << 8);
    g[i] = static_cast<u16>(i << 8);
    b[i] = static_cast<u16>(i << 8);
  }
  return 0;
}

// Tests is a bit mask, and the first failing entry ends the check. A missing table or an empty
// mask passes.
int drm_color_lut_check(const drm_property_blob* lut, u32 tests) {
  if (!lut || !tests) return 0;
  const auto* entry = static_cast<const drm_color_lut*>(lut->data);
  const int n = drm_color_lut_size(lut);
  for (int i = 0; i < n; i++) {
    if (tests & DRM_COLOR_LUT_EQUAL_CHANNELS) {
      if (entry[i].red != entry[i].blue || entry[i].red != entry[i].green) {
        DRM_DEBUG_KMS("All LUT entries must have equal r/g/b\n");
        return -EINVAL;
      }
    }
    // Entry 0 has no predecessor. Equal neighbours pass, so red values 10, 10, 9 fail only at the
    // third entry.
    if (i > 0 && (tests & DRM_COLOR_LUT_NON_DECREASING)) {
      if (entry[i].red < entry[i - 1].red || entry[i].green < entry[i - 1].green ||
          entry[i].blue < entry[i - 1].blue) {
        DRM_DEBUG_KMS("LUT entries must never decrease.\n");
        return -EINVAL;
      }
    }
  }
  return 0;
}

// The input is sign and magnitude, with the sign in bit 63 and 32 fraction bits; the result is
// two's complement, sign-extended to 64 bits. With m = 3 and n = 12, 1.5 (0x180000000) shifts
// right by 20 to 0x1800. 5.0 becomes 20480 and is held at 16383, while -5.0 is held at -16384, as
// the negative side reaches one step further.
u64 drm_color_ctm_s31_32_to_qm_n(u64 user_input, u32 m, u32 n) {
  // Widths past 32 bits are a caller's fault; they are held at 32 so that
  // the shifts stay defined.
  if (WARN_ON(m > 32 || n > 32)) {
    if (m > 32) m = 32;
    if (n > 32) n = 32;
  }
  // With no bits at all, m + n - 1 would wrap to a huge shift count.
  if (m + n == 0) return 0;
  u64 mag = (user_input & ~(u64{1} << 63)) >> (32 - n);
  const bool negative = !!(user_input & (u64{1} << 63));
  const s64 val = static_cast<s64>(mag);
  const s64 max = static_cast<s64>(u64{1} << (m + n - 1));
  mag = negative ? static_cast<u64>(val < max ? val : max) : static_cast<u64>(val < max - 1 ? val : max - 1);
  return negative ? static_cast<u64>(-static_cast<s64>(mag)) : mag;
}

// Replaces the whole legacy table: the size must match the CRTC's exactly, so no partial update is
// possible. The driver's gamma_set hook is preferred, and gamma_set_atomic serves CRTCs that only
// have colour-table properties.
int drm_mode_gamma_set_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* lut = static_cast<drm_mode_crtc_lut*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_crtc* crtc = drm_crtc_find(dev, file, lut->crtc_id);
  if (!crtc) return -ENOENT;
  drm_mode_config* config = &dev->mode_config;
  if (!crtc->gamma_size ||
      (!(crtc->funcs && crtc->funcs->gamma_set) && !crtc_has_property(crtc, config->gamma_lut_property) &&
       !crtc_has_property(crtc, config->degamma_lut_property)))
    return -ENOSYS;
  if (lut->gamma_size != crtc->gamma_size) return -EINVAL;

  // The three channels come from the program before anything is locked or
  // changed: an unreadable one refuses the request with the table as it was.
  size_t bytes;
  if (!gamma_channel_bytes(lut->gamma_size, &bytes)) return -EINVAL;
  const size_t size = lut->gamma_size;
  auto* table = static_cast<u16*>(kmalloc_array(3 * size, sizeof(u16), GFP_KERNEL));
  if (!table) return -ENOMEM;
  u16* r = table;
  u16* g = r + size;
  u16* b = g + size;
  if (copy_from_user(r, u64_to_user_ptr<const void>(lut->red), bytes) ||
      copy_from_user(g, u64_to_user_ptr<const void>(lut->green), bytes) ||
      copy_from_user(b, u64_to_user_ptr<const void>(lut->blue), bytes)) {
    kfree(table);
    return -EFAULT;
  }

  drm_modeset_acquire_ctx ctx;
  int ret;
  // The locking macros may back off and run the enclosed part again on a lock conflict. The copied
  // table is therefore freed only after the closing macro, and a repeat starts from the same
  // values.
  DRM_MODESET_LOCK_ALL_BEGIN(dev, ctx, 0, ret);
  // The stored copy is what drm_mode_gamma_get_ioctl reports back.
  memcpy(crtc->gamma_store, table, 3 * bytes);
  if (crtc->funcs->gamma_set)
    ret = crtc->funcs->gamma_set(crtc, crtc->gamma_store, crtc->gamma_store + size,
                                 crtc->gamma_store + 2 * size, crtc->gamma_size, &ctx);
  else
    ret = gamma_set_atomic(crtc, r, g, b, crtc->gamma_size, &ctx);
  DRM_MODESET_LOCK_ALL_END(dev, ctx, ret);
  kfree(table);
  return ret;
}

// Reads back the stored legacy table, not the colour-table blobs in the CRTC's state.
int drm_mode_gamma_get_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* lut = static_cast<drm_mode_crtc_lut*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_crtc* crtc = drm_crtc_find(dev, file, lut->crtc_id);
  if (!crtc) return -ENOENT;
  if (lut->gamma_size != crtc->gamma_size) return -EINVAL;
  size_t bytes;
  if (!gamma_channel_bytes(lut->gamma_size, &bytes)) return -EINVAL;
  const size_t size = lut->gamma_size;

  // Every channel's range is checked before the first is written, so a bad
  // address leaves the program's arrays untouched.
  const user_ptr<void> red = u64_to_user_ptr(lut->red);
  const user_ptr<void> green = u64_to_user_ptr(lut->green);
  const user_ptr<void> blue = u64_to_user_ptr(lut->blue);
  if (user_access_check(red, bytes, true) || user_access_check(green, bytes, true) ||
      user_access_check(blue, bytes, true))
    return -EFAULT;

  // Setting the table takes all modeset locks, this one included, so holding it keeps the three
  // channels from one and the same update.
  int ret = drm_modeset_lock(&crtc->mutex, nullptr);
  if (ret) return ret;
  const u16* store = crtc->gamma_store;
  // The earlier range check does not rule out a fault during the copy, so the result still counts,
  // and the lock is released either way.
  if (copy_to_user(red, store, bytes) || copy_to_user(green, store + size, bytes) ||
      copy_to_user(blue, store + 2 * size, bytes))
    ret = -EFAULT;
  drm_modeset_unlock(&crtc->mutex);
  return ret;
}

}  // namespace orv
