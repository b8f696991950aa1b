// Encoders: turn a CRTC's pixel stream into a connector's signal.  The core
// keeps the object, its name, its possible CRTCs and clones and its bridges.
#pragma once

#include "include/drm/drm_mode_object.h"
#include "include/kernel/list.h"

namespace orv {

// Defines the encoder record, its table of driver callbacks and the calls that create, register,
// find and clean it up. An encoder hangs on its device's mode configuration list through one
// member and is reached from a generic mode object through another, so both conversions rely on
// these being embedded in the record.
struct drm_crtc;
struct drm_encoder;

inline constexpr int DRM_MODE_ENCODER_NONE = 0;
inline constexpr int DRM_MODE_ENCODER_DAC = 1;
inline constexpr int DRM_MODE_ENCODER_TMDS = 2;
inline constexpr int DRM_MODE_ENCODER_LVDS = 3;
inline constexpr int DRM_MODE_ENCODER_TVDAC = 4;
inline constexpr int DRM_MODE_ENCODER_VIRTUAL = 5;
inline constexpr int DRM_MODE_ENCODER_DSI = 6;
inline constexpr int DRM_MODE_ENCODER_DPMST = 7;
inline constexpr int DRM_MODE_ENCODER_DPI = 8;

struct drm_encoder_funcs {
  void (*reset)(drm_encoder* encoder);          // mode-configuration reset
  void (*destroy)(drm_encoder* encoder);        // required by plain init, forbidden with managed init
  int (*late_register)(drm_encoder* encoder);   // after the device registers; non-zero aborts it
  void (*early_unregister)(drm_encoder* encoder);
};

struct drm_encoder {
  drm_device* dev;
  // Link in the device's mode_config.encoder_list, the list drm_for_each_encoder walks.
  list_head head;
  drm_mode_object base;
  char* name;
  int encoder_type;
  unsigned int index;
  u32 possible_crtcs;
  u32 possible_clones;
  drm_crtc* crtc;
  list_head bridge_chain;
  // Only the pointer is held, so the table must outlive the encoder.
  const drm_encoder_funcs* funcs;
  const void* helper_private;
};

// Steps back from the embedded base to the record around it without checking the type, so obj must
// really be an encoder's base. A null obj does not come out as null, because base is not the first
// member.
inline drm_encoder* obj_to_encoder(drm_mode_object* obj) { return container_of(obj, drm_encoder, base); }
inline unsigned int drm_encoder_index(const drm_encoder* encoder) { return encoder->index; }
// Index 3 gives 0x8. The index must stay below 32, as a wider shift of a 32-bit value is
// undefined.
inline u32 drm_encoder_mask(const drm_encoder* encoder) { return 1u << encoder->index; }

[[gnu::format(printf, 5, 6)]] int drm_encoder_init(drm_device* dev, drm_encoder* encoder,
                                                   const drm_encoder_funcs* funcs, int encoder_type,
                                                   const char* name, ...);
[[gnu::format(printf, 6, 7)]] void* drm_encoder_alloc_managed(drm_device* dev, size_t size, size_t offset,
                                                              const drm_encoder_funcs* funcs, int encoder_type,
                                                              const char* name, ...);
void drm_encoder_cleanup(drm_encoder* encoder);
[[nodiscard]] int drm_encoder_register_all(drm_device* dev);
void drm_encoder_unregister_all(drm_device* dev);
drm_encoder* drm_encoder_find(drm_device* dev, drm_file* file, u32 id);
int drm_mode_getencoder(drm_device* dev, void* data, drm_file* file);

// The walk reads the next link from the current encoder, so the loop body must not unlink or free
// it.
#define drm_for_each_encoder(encoder, dev) list_for_each_entry(encoder, &(dev)->mode_config.encoder_list, head)

}  // namespace orv
