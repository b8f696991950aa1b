// In-kernel clients: users of a DRM device that live inside the driver.  A
// client owns its own DRM file, so its buffers and framebuffers belong to it
// as they would to a program, and one mode set per CRTC describing what it
// wants on the screens.  Probing fills the mode sets, committing applies them.
#pragma once

#include "include/drm/drm_crtc.h"
#include "include/drm/drm_gem.h"
#include "include/kernel/list.h"
#include "include/kernel/mutex.h"

namespace orv {

struct drm_device;
struct drm_atomic_state;
struct drm_file;
struct drm_framebuffer;
struct drm_client_dev;
struct drm_rect;

// A registered client's notifications.  Each slot may be empty; all run on
// the notifying thread with the device's client-list mutex held, so none may
// register or unregister clients.
struct drm_client_funcs {
  void (*unregister)(drm_client_dev* client);  // device unregistering; the client releases itself
  int (*restore)(drm_client_dev* client);      // last program closed the device; 0: display restored
  int (*hotplug)(drm_client_dev* client);      // a hot-plug event; 0 or a negative error
};

struct drm_client_dev {
  drm_device* dev;  // a device reference is held from init to release
  const char* name;
  list_head list;  // the device's client list (registered clients only)
  const drm_client_funcs* funcs;
  drm_file* file;
  mutex modeset_mutex;     // "&client->modeset_mutex": guards modesets
  drm_mode_set* modesets;  // one per CRTC, then an entry without a CRTC
};

struct drm_client_buffer {
  drm_client_dev* client;
  u32 handle;  // the dumb buffer's handle in the client's file
  u32 pitch;
  drm_gem_object* gem;  // one reference held
  dma_buf_map map;
  drm_framebuffer* fb;  // no reference: the client's file keeps it alive
};

[[nodiscard]] int drm_client_init(drm_device* dev, drm_client_dev* client, const char* name,
                                  const drm_client_funcs* funcs);
void drm_client_register(drm_client_dev* client);
void drm_client_release(drm_client_dev* client);
void drm_client_dev_unregister(drm_device* dev);
void drm_client_dev_hotplug(drm_device* dev);
void drm_client_dev_restore(drm_device* dev);

drm_client_buffer* drm_client_framebuffer_create(drm_client_dev* client, u32 width, u32 height, u32 format);
void drm_client_framebuffer_delete(drm_client_buffer* buffer);
[[nodiscard]] int drm_client_buffer_vmap(drm_client_buffer* buffer, dma_buf_map* map);
void drm_client_buffer_vunmap(drm_client_buffer* buffer);
int drm_client_framebuffer_flush(drm_client_buffer* buffer, const drm_rect* rect);

// Mode sets.
[[nodiscard]] int drm_client_modeset_create(drm_client_dev* client);
void drm_client_modeset_free(drm_client_dev* client);
[[nodiscard]] int drm_client_modeset_probe(drm_client_dev* client, unsigned int width, unsigned int height);
[[nodiscard]] bool drm_client_rotation(drm_mode_set* modeset, unsigned int* rotation);
[[nodiscard]] int drm_client_modeset_check(drm_client_dev* client);
// Adds every plane of the device to the transaction, unrotated, with all
// but the primary planes switched off: the base of a client's commit.
[[nodiscard]] int drm_client_modeset_reset_planes(drm_device* dev, drm_atomic_state* state);
[[nodiscard]] int drm_client_modeset_commit_locked(drm_client_dev* client);
[[nodiscard]] int drm_client_modeset_commit(drm_client_dev* client);
[[nodiscard]] int drm_client_modeset_dpms(drm_client_dev* client, int mode);

#define drm_client_for_each_modeset(modeset, client) \
  for ((modeset) = (client)->modesets; (modeset)->crtc; (modeset)++)

}  // namespace orv
