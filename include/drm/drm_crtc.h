// CRTCs: the scan-out engines that read planes and feed one display timing
// to the encoders; the legacy configuration and its requests.
#pragma once

#include "include/drm/drm_mode_object.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/kernel/list.h"
#include "include/kernel/spinlock.h"

namespace orv {

struct drm_crtc;
struct drm_plane;
struct drm_connector;
struct drm_framebuffer;
struct drm_pending_vblank_event;
struct drm_crtc_state;
struct drm_property;
struct drm_printer;
struct dma_fence;

struct drm_mode_set {
  drm_framebuffer* fb;
  drm_crtc* crtc;
  drm_display_mode* mode;
  u32 x, y;
  drm_connector** connectors;
  size_t num_connectors;
};

// The driver's CRTC operations.  All run in thread context and may sleep
// unless said otherwise; the modeset locks named are held by the caller.
struct drm_crtc_funcs {
  void (*reset)(drm_crtc* crtc);  // mode-configuration reset; single-threaded
  int (*cursor_set)(drm_crtc* crtc, drm_file* file, u32 handle, u32 width, u32 height);
  int (*cursor_set2)(drm_crtc* crtc, drm_file* file, u32 handle, u32 width, u32 height, s32 hot_x, s32 hot_y);
  int (*cursor_move)(drm_crtc* crtc, int x, int y);
  int (*gamma_set)(drm_crtc* crtc, u16* r, u16* g, u16* b, u32 size, drm_modeset_acquire_ctx* ctx);
  void (*destroy)(drm_crtc* crtc);  // mode-configuration cleanup; required by plain init
  int (*set_config)(drm_mode_set* set, drm_modeset_acquire_ctx* ctx);  // all modeset locks
  int (*page_flip)(drm_crtc* crtc, drm_framebuffer* fb, drm_pending_vblank_event* event, u32 flags,
                   drm_modeset_acquire_ctx* ctx);
  int (*page_flip_target)(drm_crtc* crtc, drm_framebuffer* fb, drm_pending_vblank_event* event, u32 flags,
                          u32 target, drm_modeset_acquire_ctx* ctx);
  int (*set_property)(drm_crtc* crtc, drm_property* property, u64 val);  // all modeset locks
  drm_crtc_state* (*atomic_duplicate_state)(drm_crtc* crtc);
  void (*atomic_destroy_state)(drm_crtc* crtc, drm_crtc_state* state);
  int (*atomic_set_property)(drm_crtc* crtc, drm_crtc_state* state, drm_property* property, u64 val);
  int (*atomic_get_property)(drm_crtc* crtc, const drm_crtc_state* state, drm_property* property, u64* val);
  int (*late_register)(drm_crtc* crtc);      // after the device registers
  void (*early_unregister)(drm_crtc* crtc);  // before it unregisters
  void* unused16;
  void* unused17;
  void* unused18;
  void (*atomic_print_state)(drm_printer* p, const drm_crtc_state* state);
  u32 (*get_vblank_counter)(drm_crtc* crtc);  // may run in interrupt context
  int (*enable_vblank)(drm_crtc* crtc);
  void (*disable_vblank)(drm_crtc* crtc);
  bool (*get_vblank_timestamp)(drm_crtc* crtc, int* max_error, s64* vblank_time, bool in_vblank_irq);
};

struct drm_crtc {
  drm_device* dev;
  list_head head;
  char* name;
  struct drm_modeset_lock mutex;
  drm_mode_object base;
  drm_plane* primary;
  drm_plane* cursor;
  unsigned int index;
  int cursor_x, cursor_y;
  bool enabled;
  drm_display_mode mode;
  // The mode as the hardware runs it (legacy drivers); vblank timestamps of
  // non-atomic drivers take their timings from here.
  drm_display_mode hwmode;
  int x, y;
  const drm_crtc_funcs* funcs;
  u32 gamma_size;
  u16* gamma_store;
  const void* helper_private;
  drm_object_properties properties;
  drm_property* scaling_filter_property;
  drm_crtc_state* state;
  list_head commit_list;
  spinlock_t commit_lock;
  u64 fence_context;
  spinlock_t fence_lock;
  unsigned long fence_seqno;
  char timeline_name[32];
  // Self-refresh data of the self-refresh helpers; none: not in use.
  struct drm_self_refresh_data* self_refresh_data;
};

inline drm_crtc* obj_to_crtc(drm_mode_object* obj) { return container_of(obj, drm_crtc, base); }
inline unsigned int drm_crtc_index(const drm_crtc* crtc) { return crtc->index; }
inline u32 drm_crtc_mask(const drm_crtc* crtc) { return 1u << crtc->index; }

[[gnu::format(printf, 6, 7)]] int drm_crtc_init_with_planes(drm_device* dev, drm_crtc* crtc, drm_plane* primary,
                                                            drm_plane* cursor, const drm_crtc_funcs* funcs,
                                                            const char* name, ...);
[[gnu::format(printf, 7, 8)]] void* drmm_crtc_alloc_with_planes(drm_device* dev, size_t size, size_t offset,
                                                                drm_plane* primary, drm_plane* cursor,
                                                                const drm_crtc_funcs* funcs, const char* name, ...);
void drm_crtc_cleanup(drm_crtc* crtc);
drm_crtc* drm_crtc_from_index(drm_device* dev, int idx);
drm_crtc* drm_crtc_find(drm_device* dev, drm_file* file, u32 id);
[[nodiscard]] int drm_crtc_register_all(drm_device* dev);
void drm_crtc_unregister_all(drm_device* dev);
dma_fence* drm_crtc_create_fence(drm_crtc* crtc);
int drm_mode_set_config_internal(drm_mode_set* set);
int __drm_mode_set_config_internal(drm_mode_set* set, drm_modeset_acquire_ctx* ctx);
int drm_crtc_force_disable(drm_crtc* crtc);
int drm_crtc_check_viewport(const drm_crtc* crtc, int x, int y, const drm_display_mode* mode,
                            const drm_framebuffer* fb);
int drm_mode_crtc_set_obj_prop(drm_mode_object* obj, drm_property* property, u64 value);
int drm_crtc_create_scaling_filter_property(drm_crtc* crtc, unsigned int supported_filters);

int drm_mode_getcrtc(drm_device* dev, void* data, drm_file* file);
int drm_mode_setcrtc(drm_device* dev, void* data, drm_file* file);

#define drm_for_each_crtc(crtc, dev) list_for_each_entry(crtc, &(dev)->mode_config.crtc_list, head)

}  // namespace orv
