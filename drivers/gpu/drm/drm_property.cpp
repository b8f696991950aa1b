// Properties and property blobs: creation and destruction, the check of a
// new value against a property's kind, and the property and blob requests.
#include "include/drm/drm_file.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/vmalloc.h"

namespace orv {

namespace {

// Creates typed properties and reference-counted data blobs, checks proposed values against a
// property's kind, and answers user-space requests about both. A property's kind decides what its
// values array means: two bounds for a range, an object type for an object property, or the
// permitted entries for an enum or bitmask. Blobs sit on a device-wide list and, when made by user
// space, also on their file's list, both guarded by blob_lock. The final put of a blob takes that
// lock itself, so it must not be held across a put. Blob creation reports failure through error
// pointers, while property creation returns null.
bool drm_property_flags_valid(u32 flags) {
  const u32 legacy_type = flags & DRM_MODE_PROP_LEGACY_TYPE;
  const u32 ext_type = flags & DRM_MODE_PROP_EXTENDED_TYPE;
  // Reject undefined and deprecated flags.
  if (flags & ~(DRM_MODE_PROP_LEGACY_TYPE | DRM_MODE_PROP_EXTENDED_TYPE | DRM_MODE_PROP_IMMUTABLE |
                DRM_MODE_PROP_ATOMIC))
    return false;
  // Exactly one kind: one legacy bit or an extended type, never both.
  if (!legacy_type && !ext_type) return false;
  if (legacy_type && ext_type) return false;
  // Clearing the lowest set bit leaves zero only for a single bit: 0b1000 & 0b0111 is 0 and
  // passes, 0b1010 & 0b1001 is 0b1000 and is refused.
  if (legacy_type && (legacy_type & (legacy_type - 1))) return false;
  return true;
}

// strncpy writes no terminator when the source fills the buffer, so the last byte is set by hand.
void copy_name(char* dst, const char* src) {
  strncpy(dst, src, DRM_PROP_NAME_LEN);
  dst[DRM_PROP_NAME_LEN - 1] = '\0';
}

}  // namespace

// Allocates the property with room for exactly num_values values, gives it an object id and links
// it into the device's list. The values start at zero and the typed creators fill them in. With
// num_values of 0 no array is allocated. The result is released with drm_property_destroy.
drm_property* drm_property_create(drm_device* dev, u32 flags, const char* name, int num_values) {
  if (WARN_ON(!drm_property_flags_valid(flags))) return nullptr;
  if (WARN_ON(strlen(name) >= DRM_PROP_NAME_LEN)) return nullptr;
  if (num_values < 0) return nullptr;
  auto* property = static_cast<drm_property*>(kzalloc(sizeof(drm_property), GFP_KERNEL));
  if (!property) return nullptr;
  property->dev = dev;
  if (num_values) {
    property->values = static_cast<u64*>(kcalloc(static_cast<size_t>(num_values), sizeof(u64), GFP_KERNEL));
    if (!property->values) {
      kfree(property);
      return nullptr;
    }
  }
  // The property is not on the device list yet, so the two allocations are freed directly here and
  // not through drm_property_destroy.
  if (drm_mode_object_add(dev, &property->base, DRM_MODE_OBJECT_PROPERTY)) {
    kfree(property->values);
    kfree(property);
    return nullptr;
  }
  property->flags = flags;
  property->num_values = static_cast<u32>(num_values);
  INIT_LIST_HEAD(&property->enum_list);
  copy_name(property->name, name);
  list_add_tail(&property->head, &dev->mode_config.property_list);
  return property;
}

drm_property* drm_property_create_enum(drm_device* dev, u32 flags, const char* name, const drm_prop_enum_list* props,
                                       int num_values) {
  drm_property* property = drm_property_create(dev, flags | DRM_MODE_PROP_ENUM, name, num_values);
  if (!property) return nullptr;
  for (int i = 0; i < num_values; i++) {
    if (drm_property_add_enum(property, static_cast<u64>(props[i].type), props[i].name)) {
      // Also releases the entries added before the one that failed.
      drm_property_destroy(dev, property);
      return nullptr;
    }
  }
  return property;
}

drm_property* drm_property_create_bitmask(drm_device* dev, u32 flags, const char* name,
                                          const drm_prop_enum_list* props, int num_props, u64 supported_bits) {
  // One slot per supported bit: a mask of 0b1101 gives three slots, for bits 0, 2 and 3.
  const int num_values = __builtin_popcountll(supported_bits);
  drm_property* property = drm_property_create(dev, flags | DRM_MODE_PROP_BITMASK, name, num_values);
  if (!property) return nullptr;
  for (int i = 0; i < num_props; i++) {
    // This test must precede the shift, because shifting a 64-bit value by a negative amount or by
    // more than 63 is undefined.
    if (props[i].type < 0 || props[i].type > 63) continue;
    // The caller may pass one table for several uses; entries outside the supported mask are left
    // out without an error.
    if (!(supported_bits & (1ull << props[i].type))) continue;
    if (drm_property_add_enum(property, static_cast<u64>(props[i].type), props[i].name)) {
      drm_property_destroy(dev, property);
      return nullptr;
    }
  }
  return property;
}

namespace {
// Both range kinds store the lower bound in slot 0 and the upper bound in slot 1, inclusive.
drm_property* property_create_range(drm_device* dev, u32 flags, const char* name, u64 min, u64 max) {
  drm_property* property = drm_property_create(dev, flags, name, 2);
  if (!property) return nullptr;
  property->values[0] = min;
  property->values[1] = max;
  return property;
}
}  // namespace

drm_property* drm_property_create_range(drm_device* dev, u32 flags, const char* name, u64 min, u64 max) {
  return property_create_range(dev, DRM_MODE_PROP_RANGE | flags, name, min, max);
}

// The bounds are stored as unsigned bit patterns, so -1 becomes 0xffffffffffffffff. The value
// check casts them back to signed before comparing.
drm_property* drm_property_create_signed_range(drm_device* dev, u32 flags, const char* name, s64 min, s64 max) {
  return property_create_range(dev, DRM_MODE_PROP_SIGNED_RANGE | flags, name, static_cast<u64>(min),
                               static_cast<u64>(max));
}

// The single slot holds the type of object that may be assigned, which the value check passes to
// its lookup. The atomic flag is mandatory for this kind.
drm_property* drm_property_create_object(drm_device* dev, u32 flags, const char* name, u32 type) {
  if (WARN_ON(!(flags & DRM_MODE_PROP_ATOMIC))) return nullptr;
  drm_property* property = drm_property_create(dev, DRM_MODE_PROP_OBJECT | flags, name, 1);
  if (!property) return nullptr;
  property->values[0] = type;
  return property;
}

drm_property* drm_property_create_bool(drm_device* dev, u32 flags, const char* name) {
  return drm_property_create_range(dev, flags, name, 0, 1);
}

// Adds one named entry to an enum or bitmask property. For a bitmask, value is the bit number and
// not the mask, so 3 stands for 0b1000. Duplicate values and entries beyond the capacity fixed at
// creation are refused with -EINVAL, leaving the property unchanged.
int drm_property_add_enum(drm_property* property, u64 value, const char* name) {
  if (WARN_ON(strlen(name) >= DRM_PROP_NAME_LEN)) return -EINVAL;
  if (WARN_ON(!drm_property_type_is(property, DRM_MODE_PROP_ENUM) &&
              !drm_property_type_is(property, DRM_MODE_PROP_BITMASK)))
    return -EINVAL;
  // A bitmask entry names a bit of a 64-bit value.
  if (WARN_ON(drm_property_type_is(property, DRM_MODE_PROP_BITMASK) && value > 63)) return -EINVAL;
  u32 index = 0;
  drm_property_enum* prop_enum;
  list_for_each_entry(prop_enum, &property->enum_list, head) {
    if (WARN_ON(prop_enum->value == value)) return -EINVAL;
    // After the loop, index is the number of existing entries and therefore the next free slot.
    index++;
  }
  if (WARN_ON(index >= property->num_values)) return -EINVAL;
  prop_enum = static_cast<drm_property_enum*>(kzalloc(sizeof(drm_property_enum), GFP_KERNEL));
  if (!prop_enum) return -ENOMEM;
  copy_name(prop_enum->name, name);
  prop_enum->value = value;
  // The array and the list are filled together, so slot i and the i-th list entry describe the
  // same value.
  property->values[index] = value;
  list_add_tail(&prop_enum->head, &property->enum_list);
  return 0;
}

void drm_property_destroy(drm_device* dev, drm_property* property) {
  drm_property_enum *prop_enum, *pt;
  // The safe form has already fetched the next entry, since the current one is freed in the body.
  list_for_each_entry_safe(prop_enum, pt, &property->enum_list, head) {
    list_del(&prop_enum->head);
    kfree(prop_enum);
  }
  if (property->num_values) kfree(property->values);
  // The id is withdrawn before the memory is freed, so a lookup cannot hand out a freed property.
  drm_mode_object_unregister(dev, &property->base);
  list_del(&property->head);
  kfree(property);
}

namespace {

// Runs when the last reference is dropped. It unlinks the blob from the device-wide list and
// withdraws its id before freeing it. It does not touch head_file, so a blob has to leave its
// file's list before the file's reference is put.
void drm_property_free_blob(kref* kref) {
  drm_property_blob* blob = container_of(kref, drm_property_blob, base.refcount);
  mutex_lock(&blob->dev->mode_config.blob_lock);
  list_del(&blob->head_global);
  mutex_unlock(&blob->dev->mode_config.blob_lock);
  drm_mode_object_unregister(blob->dev, &blob->base);
  kvfree(blob);
}

}  // namespace

// Returns a blob holding one reference that belongs to the caller, or an error pointer; it never
// returns null, so callers test with IS_ERR. A length of zero is an error.
drm_property_blob* drm_property_create_blob(drm_device* dev, size_t length, const void* data) {
  if (!length || length > DRM_PROPERTY_BLOB_MAX_LENGTH) return ERR_PTR<drm_property_blob>(-EINVAL);
  auto* blob = static_cast<drm_property_blob*>(kvzalloc(sizeof(drm_property_blob) + length, GFP_KERNEL));
  if (!blob) return ERR_PTR<drm_property_blob>(-ENOMEM);
  INIT_LIST_HEAD(&blob->head_file);
  // The payload sits directly behind the header in the same allocation, so a single kvfree
  // releases both.
  blob->data = blob + 1;
  blob->length = length;
  blob->dev = dev;
  // Without data the payload stays zeroed, and the caller can fill it in afterwards, as the create
  // request does.
  if (data) memcpy(blob->data, data, length);
  if (__drm_mode_object_add(dev, &blob->base, DRM_MODE_OBJECT_BLOB, true, drm_property_free_blob)) {
    kvfree(blob);
    return ERR_PTR<drm_property_blob>(-EINVAL);
  }
  mutex_lock(&dev->mode_config.blob_lock);
  list_add_tail(&blob->head_global, &dev->mode_config.property_blob_list);
  mutex_unlock(&dev->mode_config.blob_lock);
  return blob;
}

drm_property_blob* drm_property_blob_get(drm_property_blob* blob) {
  drm_mode_object_get(&blob->base);
  return blob;
}

// Null is accepted, which lets the replace and error paths put a blob without checking that there
// was one.
void drm_property_blob_put(drm_property_blob* blob) {
  if (!blob) return;
  drm_mode_object_put(&blob->base);
}

// A successful lookup adds a reference, which the caller has to put.
drm_property_blob* drm_property_lookup_blob(drm_device* dev, u32 id) {
  drm_mode_object* obj = __drm_mode_object_find(dev, nullptr, id, DRM_MODE_OBJECT_BLOB);
  return obj ? obj_to_blob(obj) : nullptr;
}

// Swaps the blob a pointer refers to and returns whether it changed. The pointer holds a reference
// of its own, so the caller keeps the one it had on new_blob. Null on either side is fine: it
// means no blob before or none after.
bool drm_property_replace_blob(drm_property_blob** blob, drm_property_blob* new_blob) {
  drm_property_blob* old_blob = *blob;
  if (old_blob == new_blob) return false;
  drm_property_blob_put(old_blob);
  if (new_blob) drm_property_blob_get(new_blob);
  *blob = new_blob;
  return true;
}

// Builds a new blob from data, publishes its id in a property of an object, then swaps the
// pointer. A zero length or null data clears the blob and stores id 0. On any failure *replace and
// the old blob stay as they were.
int drm_property_replace_global_blob(drm_device* dev, drm_property_blob** replace, size_t length, const void* data,
                                     drm_mode_object* obj_holds_id, drm_property* prop_holds_id) {
  drm_property_blob* new_blob = nullptr;
  drm_property_blob* old_blob = *replace;
  if (length && data) {
    new_blob = drm_property_create_blob(dev, length, data);
    if (IS_ERR(new_blob)) return static_cast<int>(PTR_ERR(new_blob));
  }
  if (obj_holds_id) {
    const int ret = drm_object_property_set_value(obj_holds_id, prop_holds_id, new_blob ? new_blob->base.id : 0);
    if (ret) {
      drm_property_blob_put(new_blob);
      return ret;
    }
  }
  // The old blob is put only after the property has accepted the new id, since the failure path
  // above must leave it usable. The reference from creation passes to *replace.
  drm_property_blob_put(old_blob);
  *replace = new_blob;
  return 0;
}

void drm_property_destroy_user_blobs(drm_device* dev, drm_file* file) {
  drm_property_blob *blob, *bt;
  // The mutex is only taken when the file owns blobs, so closing a file of a
  // device without mode setting touches no mode configuration.
  if (list_empty(&file->blobs)) return;
  mutex_lock(&dev->mode_config.blob_lock);
  list_for_each_entry_safe(blob, bt, &file->blobs, head_file) {
    list_del_init(&blob->head_file);
    // The last put takes blob_lock itself: drop the lock around it.
    mutex_unlock(&dev->mode_config.blob_lock);
    drm_property_blob_put(blob);
    mutex_lock(&dev->mode_config.blob_lock);
  }
  mutex_unlock(&dev->mode_config.blob_lock);
}

// Decides whether value may be assigned to the property. For blob and object kinds it also looks
// the target up and returns it in *ref, so that it stays alive while the caller uses it; the
// caller passes *ref to drm_property_change_valid_put afterwards. *ref is null for the other kinds
// and on refusal. Immutable properties refuse everything.
bool drm_property_change_valid_get(drm_property* property, u64 value, drm_mode_object** ref) {
  *ref = nullptr;
  if (property->flags & DRM_MODE_PROP_IMMUTABLE) return false;
  if (drm_property_type_is(property, DRM_MODE_PROP_RANGE)) {
    return value >= property->values[0] && value <= property->values[1];
  }
  if (drm_property_type_is(property, DRM_MODE_PROP_SIGNED_RANGE)) {
    const s64 svalue = static_cast<s64>(value);
    return svalue >= static_cast<s64>(property->values[0]) && svalue <= static_cast<s64>(property->values[1]);
  }
  if (drm_property_type_is(property, DRM_MODE_PROP_BITMASK)) {
    u64 valid_mask = 0;
    // Turns bit numbers into a mask: entries 0 and 2 give 0b101, so 0b100 is accepted and 0b010 is
    // refused.
    for (u32 i = 0; i < property->num_values; i++) valid_mask |= 1ull << property->values[i];
    return !(value & ~valid_mask);
  }
  if (drm_property_type_is(property, DRM_MODE_PROP_BLOB)) {
    // Zero means no blob and is valid, with no reference to hand back.
    if (value == 0) return true;
    drm_property_blob* blob = drm_property_lookup_blob(property->dev, static_cast<u32>(value));
    // Ids have 32 bits, but the lookup got a truncated value: 0x100000005 would find blob 5. The
    // upper bits are therefore checked too, and a blob found this way is put again.
    if (!blob || value > 0xffffffffu) {
      drm_property_blob_put(blob);
      return false;
    }
    *ref = &blob->base;
    return true;
  }
  if (drm_property_type_is(property, DRM_MODE_PROP_OBJECT)) {
    if (value == 0) return true;
    if (value > 0xffffffffu) return false;
    *ref = __drm_mode_object_find(property->dev, nullptr, static_cast<u32>(value),
                                  static_cast<u32>(property->values[0]));
    return *ref != nullptr;
  }
  // Only enum-like kinds get this far, where the value has to equal one of the listed ones.
  for (u32 i = 0; i < property->num_values; i++)
    if (property->values[i] == value) return true;
  return false;
}

void drm_property_change_valid_put(drm_property*, drm_mode_object* ref) {
  if (!ref) return;
  // Only blobs and counted objects carry a reference; the put ignores others.
  drm_mode_object_put(ref);
}

// The caller states how much room it has, and gets back the full counts. It can therefore ask
// first with counts of zero, allocate, and ask again.
int drm_mode_getproperty_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* out_resp = static_cast<drm_mode_get_property*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_mode_object* obj = drm_mode_object_find(dev, file, out_resp->prop_id, DRM_MODE_OBJECT_PROPERTY);
  if (!obj) return -ENOENT;
  drm_property* property = obj_to_property(obj);
  memset(out_resp->name, 0, sizeof(out_resp->name));
  strncpy(out_resp->name, property->name, DRM_PROP_NAME_LEN);
  out_resp->name[DRM_PROP_NAME_LEN - 1] = '\0';
  out_resp->flags = property->flags;

  const user_ptr<u64> values_ptr = u64_to_user_ptr<u64>(out_resp->values_ptr);
  for (u32 i = 0; i < property->num_values; i++) {
    // Copies only what fits: with three values and room for two, two are written and the count
    // below still reports three.
    if (i < out_resp->count_values &&
        copy_to_user(user_ptr<void>(values_ptr.offset(i * sizeof(u64)).addr()), &property->values[i], sizeof(u64)))
      return -EFAULT;
  }
  out_resp->count_values = property->num_values;

  if (drm_property_type_is(property, DRM_MODE_PROP_ENUM) || drm_property_type_is(property, DRM_MODE_PROP_BITMASK)) {
    const user_ptr<void> enum_ptr = u64_to_user_ptr(out_resp->enum_blob_ptr);
    u32 enum_count = 0;
    drm_property_enum* prop_enum;
    list_for_each_entry(prop_enum, &property->enum_list, head) {
      // Entry i is written only while i is below the caller's room.
      if (enum_count < out_resp->count_enum_blobs) {
        // Zero-initialised, so no leftover stack bytes are copied to user space.
        drm_mode_property_enum rec{};
        rec.value = prop_enum->value;
        memcpy(rec.name, prop_enum->name, DRM_PROP_NAME_LEN);
        if (copy_to_user(enum_ptr.offset(enum_count * sizeof(rec)), &rec, sizeof(rec))) return -EFAULT;
      }
      enum_count++;
    }
    out_resp->count_enum_blobs = enum_count;
  }
  // Blob properties report no entries; extended kinds leave the count alone.
  if (drm_property_type_is(property, DRM_MODE_PROP_BLOB)) out_resp->count_enum_blobs = 0;
  return 0;
}

// The data is copied only when the caller's length matches exactly. For a 128-byte blob, a call
// with length 0 returns 128 and no data, and a second call with 128 gets the contents.
int drm_mode_getblob_ioctl(drm_device* dev, void* data, drm_file*) {
  auto* out_resp = static_cast<drm_mode_get_blob*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_property_blob* blob = drm_property_lookup_blob(dev, out_resp->blob_id);
  if (!blob) return -ENOENT;
  int ret = 0;
  if (out_resp->length == blob->length &&
      copy_to_user(u64_to_user_ptr(out_resp->data), blob->data, blob->length))
    ret = -EFAULT;
  if (!ret) out_resp->length = static_cast<u32>(blob->length);
  // Balances the lookup on both the success and the fault path.
  drm_property_blob_put(blob);
  return ret;
}

int drm_mode_createblob_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* out_resp = static_cast<drm_mode_create_blob*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  if (!out_resp->length || out_resp->length > DRM_PROPERTY_BLOB_MAX_LENGTH) return -EINVAL;
  // Created without data so that the user's bytes can be copied straight into the payload, with no
  // intermediate buffer.
  drm_property_blob* blob = drm_property_create_blob(dev, out_resp->length, nullptr);
  if (IS_ERR(blob)) return static_cast<int>(PTR_ERR(blob));
  if (copy_from_user(blob->data, u64_to_user_ptr<const void>(out_resp->data), out_resp->length)) {
    drm_property_blob_put(blob);
    return -EFAULT;
  }
  mutex_lock(&dev->mode_config.blob_lock);
  out_resp->blob_id = blob->base.id;
  // The creation reference now belongs to the file. It is dropped by the destroy request or,
  // failing that, when the file's blobs are cleaned up.
  list_add_tail(&blob->head_file, &file->blobs);
  mutex_unlock(&dev->mode_config.blob_lock);
  return 0;
}

// Gives up a file's ownership of a blob. Only a blob on this file's own list qualifies; one that
// exists but belongs elsewhere gives -EPERM. Other holders, such as a state using the blob, keep
// it alive through their own references.
int drm_mode_destroyblob_ioctl(drm_device* dev, void* data, drm_file* file) {
  auto* out_resp = static_cast<drm_mode_destroy_blob*>(data);
  if (!drm_core_check_feature(dev, DRIVER_MODESET)) return -EOPNOTSUPP;
  drm_property_blob* blob = drm_property_lookup_blob(dev, out_resp->blob_id);
  if (!blob) return -ENOENT;
  mutex_lock(&dev->mode_config.blob_lock);
  drm_property_blob* bt;
  bool found = false;
  list_for_each_entry(bt, &file->blobs, head_file) {
    if (bt == blob) {
      found = true;
      break;
    }
  }
  if (!found) {
    mutex_unlock(&dev->mode_config.blob_lock);
    drm_property_blob_put(blob);
    return -EPERM;
  }
  // Unlinked while the lock is still held, so of two simultaneous requests for the same blob only
  // one finds it and puts the file's reference.
  list_del_init(&blob->head_file);
  mutex_unlock(&dev->mode_config.blob_lock);
  // The lookup's reference and the file's.
  drm_property_blob_put(blob);
  drm_property_blob_put(blob);
  return 0;
}

}  // namespace orv
