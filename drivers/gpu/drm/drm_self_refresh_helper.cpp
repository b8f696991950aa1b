// Self refresh: the entry work that switches an idle CRTC to self refresh,
// the check-time adjustments that leave it again, and the averages that
// decide how long a CRTC must be idle first.
#include "include/drm/drm_self_refresh_helper.h"

#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Runs once the idle delay has passed. It builds an atomic state of its own and commits it only if
// the CRTC is enabled and its connectors agree; otherwise the state is dropped and the CRTC stays
// as it was.
void drm_self_refresh_helper_entry_work(work_struct* work) {
  auto* sr_data = container_of(to_delayed_work(work), drm_self_refresh_data, entry_work);
  drm_crtc* crtc = sr_data->crtc;
  drm_device* dev = crtc->dev;
  drm_modeset_acquire_ctx ctx;
  drm_modeset_acquire_init(&ctx, 0);
  drm_atomic_state* state = drm_atomic_state_alloc(dev);
  int ret = 0;
  if (!state) goto out_drop_locks;

retry:
  state->acquire_ctx = &ctx;
  {
    // The enclosing block ends this variable's scope before the labels, since the jump to
    // out_drop_locks may not pass an initialisation.
    drm_crtc_state* crtc_state = drm_atomic_get_crtc_state(state, crtc);
    if (IS_ERR(crtc_state)) {
      ret = static_cast<int>(PTR_ERR(crtc_state));
      goto out;
    }
    if (!crtc_state->enable) goto out;
    ret = drm_atomic_add_affected_connectors(state, crtc);
    if (ret) goto out;
    for (int i = 0; i < state->num_connector; i++) {
      const drm_connector_state* conn_state = state->connectors[i].new_state;
      // A single connector that is not aware of self refresh vetoes the entry; ret is still 0, so
      // nothing is retried.
      if (state->connectors[i].ptr && !conn_state->self_refresh_aware) goto out;
    }
    // The CRTC goes inactive, while the flag marks this as self refresh and not as an ordinary
    // switch-off.
    crtc_state->active = false;
    crtc_state->self_refresh_active = true;
    ret = drm_atomic_commit(state);
  }

out:
  // Another holder of a lock forced a back-off. The collected state is cleared, the locks are
  // released and the whole check starts again.
  if (ret == -EDEADLK) {
    drm_atomic_state_clear(state);
    ret = drm_modeset_backoff(&ctx);
    if (!ret) goto retry;
  }
  drm_atomic_state_put(state);
out_drop_locks:
  drm_modeset_drop_locks(&ctx);
  drm_modeset_acquire_fini(&ctx);
}

}  // namespace

void drm_self_refresh_helper_update_avg_times(drm_atomic_state* state, unsigned int commit_time_ms,
                                              unsigned int new_self_refresh_mask) {
  for (int i = 0; i < state->dev->mode_config.num_crtc; i++) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    if (!crtc) continue;
    drm_self_refresh_data* sr_data = crtc->self_refresh_data;
    if (!sr_data) continue;
    const bool new_self_refresh = new_self_refresh_mask & (1u << i);
    // Only a change of state is measured. If bit 1 of the mask is set and CRTC 1 was not in self
    // refresh before, the time counts towards its entry average; the opposite change counts as an
    // exit.
    if (state->crtcs[i].old_state->self_refresh_active == new_self_refresh) continue;
    mutex_lock(&sr_data->avg_mutex);
    ewma_psr_time_add(new_self_refresh ? &sr_data->entry_avg_ms : &sr_data->exit_avg_ms, commit_time_ms);
    mutex_unlock(&sr_data->avg_mutex);
  }
}

void drm_self_refresh_helper_alter_state(drm_atomic_state* state) {
  const int n = state->dev->mode_config.num_crtc;
  // Leaving self refresh needs a full modeset, so one CRTC found in it is enough to forbid the
  // async path and allow the modeset for the commit.
  if (state->async_update || !state->allow_modeset) {
    for (int i = 0; i < n; i++) {
      if (!state->crtcs[i].ptr || !state->crtcs[i].old_state->self_refresh_active) continue;
      state->async_update = false;
      state->allow_modeset = true;
      break;
    }
  }
  for (int i = 0; i < n; i++) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    if (!crtc) continue;
    drm_self_refresh_data* sr_data = crtc->self_refresh_data;
    // A commit that itself enters self refresh must not arm the timer again.
    if (state->crtcs[i].new_state->self_refresh_active || !sr_data) continue;
    mutex_lock(&sr_data->avg_mutex);
    // Waits twice the cost of a round trip: averages of 30 ms in and 20 ms out give a delay of 100
    // ms.
    const unsigned int delay =
        (ewma_psr_time_read(&sr_data->entry_avg_ms) + ewma_psr_time_read(&sr_data->exit_avg_ms)) * 2;
    mutex_unlock(&sr_data->avg_mutex);
    // Moves a pending timer instead of adding one, so each new check restarts the idle period.
    mod_delayed_work(system_wq, &sr_data->entry_work, msecs_to_jiffies(static_cast<int>(delay)));
  }
}

int drm_self_refresh_helper_init(drm_crtc* crtc) {
  if (WARN_ON(crtc->self_refresh_data)) return -EINVAL;
  auto* sr_data = static_cast<drm_self_refresh_data*>(kzalloc(sizeof(drm_self_refresh_data), GFP_KERNEL));
  if (!sr_data) return -ENOMEM;
  INIT_DELAYED_WORK(&sr_data->entry_work, drm_self_refresh_helper_entry_work);
  sr_data->crtc = crtc;
  mutex_init(&sr_data->avg_mutex, "&sr_data->avg_mutex");
  // A first guess of 200 ms each way, so the first entry waits 800 ms.
  ewma_psr_time_add(&sr_data->entry_avg_ms, 200);
  ewma_psr_time_add(&sr_data->exit_avg_ms, 200);
  // Stored last, so a failed allocation leaves the CRTC without self-refresh data and the other
  // functions skip it.
  crtc->self_refresh_data = sr_data;
  return 0;
}

void drm_self_refresh_helper_cleanup(drm_crtc* crtc) {
  drm_self_refresh_data* sr_data = crtc->self_refresh_data;
  if (!sr_data) return;
  // Cleared before the cancel so that drm_self_refresh_helper_alter_state finds nothing to arm
  // again. The cancel then waits for a running entry work, which still uses sr_data, and only
  // after that is the memory freed.
  crtc->self_refresh_data = nullptr;
  cancel_delayed_work_sync(&sr_data->entry_work);
  kfree(sr_data);
}

}  // namespace orv
