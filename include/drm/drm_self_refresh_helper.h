// Self refresh: a CRTC whose sinks can hold the picture on their own is
// switched to self refresh after a quiet time, derived from how long entering
// and leaving self refresh took before.
#pragma once

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_crtc.h"
#include "include/kernel/mutex.h"
#include "include/kernel/workqueue.h"

namespace orv {

// A moving average of milliseconds: the state is the average x 16.
struct ewma_psr_time {
  u32 internal;
};
inline void ewma_psr_time_add(ewma_psr_time* e, u32 ms) {
  e->internal = e->internal ? (3 * e->internal + 16 * ms) >> 2 : 16 * ms;
}
inline u32 ewma_psr_time_read(const ewma_psr_time* e) { return e->internal >> 4; }

struct drm_self_refresh_data {
  drm_crtc* crtc;
  delayed_work entry_work;  // runs on the system work queue
  ::orv::mutex avg_mutex;   // "&sr_data->avg_mutex": both averages
  ewma_psr_time entry_avg_ms;
  ewma_psr_time exit_avg_ms;
};

// 0, -22 when the CRTC already has self-refresh data, -12.
[[nodiscard]] int drm_self_refresh_helper_init(drm_crtc* crtc);
// Cancels the entry work (waiting for a running one) and frees the data.
void drm_self_refresh_helper_cleanup(drm_crtc* crtc);
// Commit tail: adds the commit's duration to the entry or exit average of
// every CRTC of the state whose self-refresh flag changes.
void drm_self_refresh_helper_update_avg_times(drm_atomic_state* state, unsigned int commit_time_ms,
                                              unsigned int new_self_refresh_mask);
// End of the atomic check: leaving self refresh needs a synchronous commit
// that may set modes; CRTCs that are busy again re-arm their entry work.
void drm_self_refresh_helper_alter_state(drm_atomic_state* state);

}  // namespace orv
