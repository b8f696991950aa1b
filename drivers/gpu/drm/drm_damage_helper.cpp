// Plane damage helpers.
#include "include/drm/drm_damage_helper.h"

#include "include/drm/drm_property.h"
#include "include/kernel/printk.h"

namespace orv {

// Turns a plane's damage clips into the rectangles that need repainting. The check step drops the
// clips when the CRTC undergoes a mode set. An iterator is then initialised from the old and new
// plane state and yields either the whole source rectangle once or each clip cut to it. The merged
// variant drives that iterator to the end and returns one bounding box.
void drm_atomic_helper_check_plane_damage(drm_atomic_state* state, drm_plane_state* plane_state) {
  if (!plane_state->crtc) return;
  drm_crtc_state* crtc_state = drm_atomic_get_new_crtc_state(state, plane_state->crtc);
  if (WARN_ON(!crtc_state)) return;
  // A full mode set repaints everything; the damage says nothing any more.
  if (crtc_state->mode_changed || crtc_state->active_changed || crtc_state->connectors_changed) {
    // Clearing the pointer after the put keeps the state from using the released blob, and a
    // missing blob makes the iterator choose a full update.
    drm_property_blob_put(plane_state->fb_damage_clips);
    plane_state->fb_damage_clips = nullptr;
  }
}

namespace {

const drm_mode_rect* damage_clips(const drm_plane_state* s, u32* count) {
  if (!s->fb_damage_clips) {
    *count = 0;
    return nullptr;
  }
  *count = static_cast<u32>(s->fb_damage_clips->length / sizeof(drm_mode_rect));
  return static_cast<const drm_mode_rect*>(s->fb_damage_clips->data);
}

}  // namespace

void drm_atomic_helper_damage_iter_init(drm_atomic_helper_damage_iter* iter, const drm_plane_state* old_state,
                                        const drm_plane_state* state) {
  *iter = {};
  // The zeroed iterator has no clips and no full update, so an invisible or disabled plane yields
  // nothing.
  if (!state || !state->crtc || !state->fb || !state->visible) return;
  iter->clips = damage_clips(state, &iter->num_clips);
  // The 16.16 source rectangle widened to whole pixels.
  iter->plane_src.x1 = state->src.x1 >> 16;
  iter->plane_src.y1 = state->src.y1 >> 16;
  // The end edges round up so a partly covered pixel counts: 0x640001 gives 101, while 0x640000
  // stays 100.
  iter->plane_src.x2 = (state->src.x2 >> 16) + !!(state->src.x2 & 0xFFFF);
  iter->plane_src.y2 = (state->src.y2 >> 16) + !!(state->src.y2 & 0xFFFF);
  const bool moved = !old_state || old_state->src.x1 != state->src.x1 || old_state->src.y1 != state->src.y1 ||
                     old_state->src.x2 != state->src.x2 || old_state->src.y2 != state->src.y2;
  if (!iter->clips || moved) {
    iter->clips = nullptr;
    iter->num_clips = 0;
    iter->full_update = true;
  }
}

bool drm_atomic_helper_damage_iter_next(drm_atomic_helper_damage_iter* iter, drm_rect* rect) {
  if (iter->full_update) {
    *rect = iter->plane_src;
    // With num_clips at 0, the next call falls through the loop and ends the walk.
    iter->full_update = false;
    return true;
  }
  while (iter->curr_clip < iter->num_clips) {
    const drm_mode_rect& c = iter->clips[iter->curr_clip++];
    *rect = {c.x1, c.y1, c.x2, c.y2};
    // Clips that miss the source rectangle are skipped, not returned empty.
    if (drm_rect_intersect(rect, &iter->plane_src)) return true;
  }
  return false;
}

bool drm_atomic_helper_damage_merged(const drm_plane_state* old_state, const drm_plane_state* state, drm_rect* rect) {
  drm_atomic_helper_damage_iter iter;
  drm_rect clip;
  bool valid = false;
  // Starts inverted so the first clip replaces every edge; rect is meaningful only when the result
  // is true.
  rect->x1 = rect->y1 = 2147483647;
  rect->x2 = rect->y2 = 0;
  drm_atomic_helper_damage_iter_init(&iter, old_state, state);
  while (drm_atomic_helper_damage_iter_next(&iter, &clip)) {
    if (clip.x1 < rect->x1) rect->x1 = clip.x1;
    if (clip.y1 < rect->y1) rect->y1 = clip.y1;
    if (clip.x2 > rect->x2) rect->x2 = clip.x2;
    if (clip.y2 > rect->y2) rect->y2 = clip.y2;
    valid = true;
  }
  return valid;
}

}  // namespace orv
