// Damage of a plane's framebuffer: dropping it on a full mode set and
// iterating or merging it clipped to the plane's source rectangle.
#pragma once

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_rect.h"
#include "include/uapi/drm_mode.h"

namespace orv {

struct drm_atomic_helper_damage_iter {
  drm_rect plane_src;  // whole pixels
  const drm_mode_rect* clips;
  u32 num_clips;
  u32 curr_clip;
  bool full_update;
};

void drm_atomic_helper_check_plane_damage(drm_atomic_state* state, drm_plane_state* plane_state);
void drm_atomic_helper_damage_iter_init(drm_atomic_helper_damage_iter* iter, const drm_plane_state* old_state,
                                        const drm_plane_state* new_state);
bool drm_atomic_helper_damage_iter_next(drm_atomic_helper_damage_iter* iter, drm_rect* rect);
// The framebuffer funcs' `dirty` for atomic drivers: the clips (every
// second one with the copy annotation) become the damage of each plane that
// shows the framebuffer, committed at once; the colour is not used.  Takes
// modeset locks, sleeps.
int drm_atomic_helper_dirtyfb(drm_framebuffer* fb, drm_file* file, unsigned int flags, unsigned int color,
                              drm_clip_rect* clips, unsigned int num_clips);
bool drm_atomic_helper_damage_merged(const drm_plane_state* old_state, const drm_plane_state* new_state,
                                     drm_rect* rect);

}  // namespace orv
