// Properties (named, typed attributes of mode objects) and property blobs
// (reference-counted byte blocks with an object id).
#pragma once

#include "include/drm/drm_mode_object.h"
#include "include/kernel/list.h"

namespace orv {

inline constexpr int DRM_PROP_NAME_LEN = 32;

// Property flags.
inline constexpr u32 DRM_MODE_PROP_PENDING = 0x1;  // never valid
inline constexpr u32 DRM_MODE_PROP_RANGE = 0x2;
inline constexpr u32 DRM_MODE_PROP_IMMUTABLE = 0x4;
inline constexpr u32 DRM_MODE_PROP_ENUM = 0x8;
inline constexpr u32 DRM_MODE_PROP_BLOB = 0x10;
inline constexpr u32 DRM_MODE_PROP_BITMASK = 0x20;
inline constexpr u32 DRM_MODE_PROP_LEGACY_TYPE = 0x3a;
inline constexpr u32 DRM_MODE_PROP_EXTENDED_TYPE = 0xffc0;
inline constexpr u32 DRM_MODE_PROP_OBJECT = 1u << 6;
inline constexpr u32 DRM_MODE_PROP_SIGNED_RANGE = 2u << 6;
inline constexpr u32 DRM_MODE_PROP_ATOMIC = 0x80000000u;

inline constexpr size_t DRM_PROPERTY_BLOB_MAX_LENGTH = 0x7fffffcf;  // 2147483599

struct drm_property_enum {
  u64 value;
  list_head head;
  char name[DRM_PROP_NAME_LEN];
};

struct drm_property {
  list_head head;  // in the mode configuration's property_list
  drm_mode_object base;
  u32 flags;
  char name[DRM_PROP_NAME_LEN];
  u32 num_values;
  u64* values;
  drm_device* dev;
  list_head enum_list;  // drm_property_enum, in order of addition
};

struct drm_property_blob {
  drm_mode_object base;
  drm_device* dev;
  list_head head_global;  // the mode configuration's property_blob_list
  list_head head_file;    // the creating file's blobs; self while no file owns it
  size_t length;
  void* data;  // follows the record in the same allocation
};

// {value, name} pairs for enum and bitmask creation.
struct drm_prop_enum_list {
  int type;
  const char* name;
};

inline drm_property* obj_to_property(drm_mode_object* obj) { return container_of(obj, drm_property, base); }
inline drm_property_blob* obj_to_blob(drm_mode_object* obj) { return container_of(obj, drm_property_blob, base); }

// True when the property is of kind `type` (a legacy bit or an extended type).
inline bool drm_property_type_is(const drm_property* property, u32 type) {
  if (property->flags & DRM_MODE_PROP_EXTENDED_TYPE) return (property->flags & DRM_MODE_PROP_EXTENDED_TYPE) == type;
  return (property->flags & type) != 0;
}

// Creation: the new property, or none (warnings say why).  Device set-up only.
drm_property* drm_property_create(drm_device* dev, u32 flags, const char* name, int num_values);
drm_property* drm_property_create_enum(drm_device* dev, u32 flags, const char* name, const drm_prop_enum_list* props,
                                       int num_values);
drm_property* drm_property_create_bitmask(drm_device* dev, u32 flags, const char* name,
                                          const drm_prop_enum_list* props, int num_props, u64 supported_bits);
drm_property* drm_property_create_range(drm_device* dev, u32 flags, const char* name, u64 min, u64 max);
drm_property* drm_property_create_signed_range(drm_device* dev, u32 flags, const char* name, s64 min, s64 max);
drm_property* drm_property_create_object(drm_device* dev, u32 flags, const char* name, u32 type);
drm_property* drm_property_create_bool(drm_device* dev, u32 flags, const char* name);
int drm_property_add_enum(drm_property* property, u64 value, const char* name);
void drm_property_destroy(drm_device* dev, drm_property* property);

// Blobs.
drm_property_blob* drm_property_create_blob(drm_device* dev, size_t length, const void* data);
drm_property_blob* drm_property_blob_get(drm_property_blob* blob);
void drm_property_blob_put(drm_property_blob* blob);
drm_property_blob* drm_property_lookup_blob(drm_device* dev, u32 id);
bool drm_property_replace_blob(drm_property_blob** blob, drm_property_blob* new_blob);
int drm_property_replace_global_blob(drm_device* dev, drm_property_blob** replace, size_t length, const void* data,
                                     drm_mode_object* obj_holds_id, drm_property* prop_holds_id);
void drm_property_destroy_user_blobs(drm_device* dev, drm_file* file);

// Value checks for legacy sets.
bool drm_property_change_valid_get(drm_property* property, u64 value, drm_mode_object** ref);
void drm_property_change_valid_put(drm_property* property, drm_mode_object* ref);

// Requests.
int drm_mode_getproperty_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_getblob_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_createblob_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_destroyblob_ioctl(drm_device* dev, void* data, drm_file* file);

}  // namespace orv
