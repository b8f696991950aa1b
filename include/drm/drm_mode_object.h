// Mode objects: the base record every mode-setting object starts with, its
// id from the device's object id allocator, lookup by id, the reference count
// of the counted kinds and the fixed-size property set with its values.
#pragma once

#include "include/kernel/refcount.h"
#include "include/kernel/uaccess.h"
#include "include/uapi/drm_mode.h"
#include "include/kernel/types.h"

namespace orv {

struct drm_device;
struct drm_file;
struct drm_property;

// Object type codes (the same values travel in the request records).
inline constexpr u32 DRM_MODE_OBJECT_ANY = 0;
inline constexpr u32 DRM_MODE_OBJECT_CRTC = 0xcccccccc;
inline constexpr u32 DRM_MODE_OBJECT_CONNECTOR = 0xc0c0c0c0;
inline constexpr u32 DRM_MODE_OBJECT_ENCODER = 0xe0e0e0e0;
inline constexpr u32 DRM_MODE_OBJECT_PROPERTY = 0xb0b0b0b0;
inline constexpr u32 DRM_MODE_OBJECT_FB = 0xfbfbfbfb;
inline constexpr u32 DRM_MODE_OBJECT_BLOB = 0xbbbbbbbb;
inline constexpr u32 DRM_MODE_OBJECT_PLANE = 0xeeeeeeee;

inline constexpr int DRM_OBJECT_MAX_PROPERTY = 24;

struct drm_object_properties {
  int count;
  drm_property* properties[DRM_OBJECT_MAX_PROPERTY];  // in the order of attachment
  u64 values[DRM_OBJECT_MAX_PROPERTY];
};

struct drm_mode_object {
  u32 id;  // 0: no id (never added, or unregistered)
  u32 type;
  drm_object_properties* properties;  // none for encoders, framebuffers, properties, blobs
  kref refcount;                      // used only with free_cb
  void (*free_cb)(kref* kref);        // the counted kinds' release
};

// Ids.  Both add forms sleep (the allocator mutex).
[[nodiscard]] int __drm_mode_object_add(drm_device* dev, drm_mode_object* obj, u32 obj_type, bool register_obj,
                                        void (*obj_free_cb)(kref* kref));
[[nodiscard]] int drm_mode_object_add(drm_device* dev, drm_mode_object* obj, u32 obj_type);
void drm_mode_object_register(drm_device* dev, drm_mode_object* obj);
void drm_mode_object_unregister(drm_device* dev, drm_mode_object* object);
bool drm_mode_object_lease_required(u32 type);

// Lookup; a counted object comes with a reference.
drm_mode_object* __drm_mode_object_find(drm_device* dev, drm_file* file, u32 id, u32 type);
drm_mode_object* drm_mode_object_find(drm_device* dev, drm_file* file, u32 id, u32 type);
void drm_mode_object_get(drm_mode_object* obj);
void drm_mode_object_put(drm_mode_object* obj);

// Properties of an object.
void drm_object_attach_property(drm_mode_object* obj, drm_property* property, u64 init_val);
int drm_object_property_set_value(drm_mode_object* obj, drm_property* property, u64 val);
int __drm_object_property_get_value(drm_mode_object* obj, drm_property* property, u64* val);
int drm_object_property_get_value(drm_mode_object* obj, drm_property* property, u64* val);
// Lists into the caller's arrays (checked copies); *arg_count_props in: room,
// out: the number that qualify.
int drm_mode_object_get_properties(drm_mode_object* obj, bool atomic, user_ptr<u32> prop_ptr,
                                   user_ptr<u64> prop_values, u32* arg_count_props);
drm_property* drm_mode_obj_find_prop_id(drm_mode_object* obj, u32 prop_id);

// Requests.
int drm_mode_obj_get_properties_ioctl(drm_device* dev, void* data, drm_file* file);
int drm_mode_obj_set_property_ioctl(drm_device* dev, void* data, drm_file* file);

}  // namespace orv
