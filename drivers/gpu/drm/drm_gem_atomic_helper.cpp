#include "include/drm/drm_gem_atomic_helper.h"

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_gem.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/dma-resv.h"
#include "include/kernel/rcupdate.h"

namespace orv {

int drm_gem_plane_helper_prepare_fb(drm_plane*, drm_plane_state* state) {
  if (!state->fb) return 0;
  drm_gem_object* obj = state->fb->obj[0];
  if (!obj) return 0;
  // The exclusive fence is read without the reservation lock; the reference
  // is taken with a retry should the fence change meanwhile.
  rcu_read_lock();
  dma_fence* fence = dma_fence_get_rcu_safe(&obj->resv->fence_excl);
  rcu_read_unlock();
  // Takes over the reference, or drops it when the state has a fence already.
  drm_atomic_set_fence_for_plane(state, fence);
  return 0;
}

}  // namespace orv
