// The default atomic commit: per-CRTC commit records that let a commit wait
// for the hardware and flip completion of earlier ones and throttle commits
// that run ahead of their clean-up, the swap of the new states, and the tail
// that carries the state to the hardware through the helper tables.
#include "include/drm/drm_gem_atomic_helper.h"
#include "include/drm/drm_atomic_helper.h"
#include "include/drm/drm_self_refresh_helper.h"
#include "include/drm/drm_bridge.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_writeback.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_vblank.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Bounds both the clean-up wait in stall_checks and the flip wait in
// drm_atomic_helper_wait_for_flip_done. Running out is logged there and the commit goes on, so a
// stuck display does not block later updates forever.
constexpr long kCommitWaitTicks = 10 * HZ;  // 10 s
constexpr int kDpmsOn = 0;
constexpr int kDpmsOff = 3;

// The CRTC array has a slot for every CRTC of the device, and a slot the update does not touch has
// a null ptr and is skipped. A return inside the callback acts as continue, not break, so callers
// that want to stop early keep a flag such as result or ret.
template <typename F>
void for_each_crtc_entry(drm_atomic_state* state, F f) {
  for (int i = 0; i < state->dev->mode_config.num_crtc; i++)
    if (state->crtcs[i].ptr) f(state->crtcs[i]);
}
template <typename F>
void for_each_plane_entry(drm_atomic_state* state, F f) {
  for (int i = 0; i < state->dev->mode_config.num_total_plane; i++)
    if (state->planes[i].ptr) f(state->planes[i]);
}
// Connectors are bounded by the count held in the state itself, unlike CRTCs and planes, which use
// the device-wide counts.
template <typename F>
void for_each_connector_entry(drm_atomic_state* state, F f) {
  for (int i = 0; i < state->num_connector; i++)
    if (state->connectors[i].ptr) f(state->connectors[i]);
}

// Hands out one record, created on first use and shared by the connectors and planes that have no
// CRTC in either their old or new state. The state keeps the initial reference, and users take
// their own. Returns null when the allocation fails.
drm_crtc_commit* fake_commit(drm_atomic_state* state) {
  if (!state->fake_commit) {
    state->fake_commit = static_cast<drm_crtc_commit*>(kzalloc(sizeof(drm_crtc_commit), GFP_KERNEL));
    if (!state->fake_commit) return nullptr;
    drm_crtc_commit_init(state->fake_commit, nullptr);
  }
  return state->fake_commit;
}

}  // namespace

// Sets up a zeroed record with one reference, which belongs to the caller. The CRTC is null for
// the shared record of objects without a CRTC.
void drm_crtc_commit_init(drm_crtc_commit* commit, drm_crtc* crtc) {
  init_completion(&commit->flip_done);
  init_completion(&commit->hw_done);
  // Both are completed by the commit's tail (flip-done by the event it arms).
  lockcheck::completion_section(&commit->flip_done, lockcheck::kSection, "commit tail");
  lockcheck::completion_section(&commit->hw_done, lockcheck::kSection, "commit tail");
  init_completion(&commit->cleanup_done);
  INIT_LIST_HEAD(&commit->commit_entry);
  kref_init(&commit->ref);
  commit->crtc = crtc;
}

// Runs when the event lets go of the completion. It gets back from the embedded flip_done to its
// record and drops the reference that setup took on the event's behalf.
void drm_crtc_commit_release_completion(completion* c) {
  drm_crtc_commit_put(container_of(c, drm_crtc_commit, flip_done));
}

// --- setup ---

static int stall_checks(drm_crtc* crtc, bool nonblock) {
  // Looks at the earlier commits of this CRTC, newest first because the swap adds at the list
  // head. The newest decides whether a nonblocking caller gets -EBUSY; the second newest must be
  // cleaned up before anyone continues. With C3 and C2 pending, a new commit checks C3's flip and
  // then waits for C2's clean-up; with just C3 pending it does not wait here.
  drm_crtc_commit* stall_commit = nullptr;
  u32 flags;
  spin_lock_irqsave(&crtc->commit_lock, flags);
  int i = 0;
  drm_crtc_commit* commit;
  list_for_each_entry(commit, &crtc->commit_list, commit_entry) {
    if (i == 0) {
      if (!try_wait_for_completion(&commit->flip_done) && nonblock) {
        spin_unlock_irqrestore(&crtc->commit_lock, flags);
        DRM_DEBUG_ATOMIC("[CRTC:%d:%s] busy with a previous commit\n", crtc->base.id, crtc->name);
        return -EBUSY;
      }
    } else if (i == 1) {
      // The reference is taken under the lock because the tail may unlink the record and drop its
      // own references as soon as the lock is released. The wait sleeps and so has to happen after
      // the unlock.
      stall_commit = drm_crtc_commit_get(commit);
      break;
    }
    i++;
  }
  spin_unlock_irqrestore(&crtc->commit_lock, flags);
  if (!stall_commit) return 0;
  // A nonblocking commit waits here too, which limits how far commits can run ahead of their
  // clean-up. Zero means a timeout, which is logged and treated as success; a negative value means
  // a signal interrupted the wait and is passed on.
  const long ret = wait_for_completion_interruptible_timeout(&stall_commit->cleanup_done, kCommitWaitTicks);
  if (ret == 0) DRM_ERROR("[CRTC:%d:%s] cleanup_done timed out\n", crtc->base.id, crtc->name);
  drm_crtc_commit_put(stall_commit);
  return ret < 0 ? static_cast<int>(ret) : 0;
}

// Gives each CRTC in the state a commit record, then links the connectors and planes to those
// records. The CRTC loop must come first, since the later loops read the records it creates. It
// has to run before the swap, while the old states still point at the previous commits.
int drm_atomic_helper_setup_commit(drm_atomic_state* state, bool nonblock) {
  const int num_crtc = state->dev->mode_config.num_crtc;
  for (int i = 0; i < num_crtc; i++) {
    drm_crtc* crtc = state->crtcs[i].ptr;
    if (!crtc) continue;
    const drm_crtc_state* old_state = state->crtcs[i].old_state;
    drm_crtc_state* new_state = state->crtcs[i].new_state;
    auto* commit = static_cast<drm_crtc_commit*>(kzalloc(sizeof(drm_crtc_commit), GFP_KERNEL));
    if (!commit) return -ENOMEM;
    drm_crtc_commit_init(commit, crtc);
    // The new state takes over the initial reference from drm_crtc_commit_init, so no extra get is
    // needed.
    new_state->commit = commit;
    // The new record is not on the CRTC's list yet, as the swap adds it, so this check sees
    // earlier commits and cannot wait for itself.
    const int ret = stall_checks(crtc, nonblock);
    if (ret) return ret;
    // A CRTC that stays off sends no event; a cursor update does not wait.
    if ((!old_state->active && !new_state->active) || state->legacy_cursor_update) {
      // With no event to signal it, an open flip_done would make the next nonblocking commit fail
      // with -EBUSY. The continue also leaves the state's commit pointer for this CRTC unset, so
      // drm_atomic_helper_wait_for_flip_done has nothing to wait for.
      complete_all(&commit->flip_done);
      continue;
    }
    // An event requested by the caller is reused; otherwise one is allocated so that flip_done
    // still has something to signal it. commit->event marks an event allocated here until the swap
    // clears it.
    if (!new_state->event) {
      commit->event = static_cast<drm_pending_vblank_event*>(kzalloc(sizeof(drm_pending_vblank_event), GFP_KERNEL));
      if (!commit->event) return -ENOMEM;
      new_state->event = commit->event;
    }
    new_state->event->base.completion = &commit->flip_done;
    new_state->event->base.completion_release = drm_crtc_commit_release_completion;
    // This reference belongs to the event and is returned by drm_crtc_commit_release_completion.
    // Together with the one in the new state and the one taken below for the atomic state, an
    // active CRTC's record holds three references, plus one per linked connector or plane: with
    // one connector and two planes, six.
    drm_crtc_commit_get(commit);
    commit->abort_completion = true;
    state->crtcs[i].commit = commit;
    drm_crtc_commit_get(commit);
  }

  for (int i = 0; i < state->num_connector; i++) {
    drm_connector* connector = state->connectors[i].ptr;
    if (!connector) continue;
    const drm_connector_state* old_state = state->connectors[i].old_state;
    drm_connector_state* new_state = state->connectors[i].new_state;
    // The list checked by stall_checks holds CRTC records, so this test also covers a connector
    // whose last commit used the shared record, which is on no CRTC's list.
    if (nonblock && old_state->commit && !try_wait_for_completion(&old_state->commit->flip_done)) {
      DRM_DEBUG_ATOMIC("[CONNECTOR:%d:%s] busy with a previous commit\n", connector->base.id, connector->name);
      return -EBUSY;
    }
    // A connector being switched off is tracked by the CRTC it leaves, because that CRTC's flip is
    // what ends its use. The chosen CRTC must be part of this state, as its new state is
    // dereferenced directly.
    drm_crtc* crtc = new_state->crtc ? new_state->crtc : old_state->crtc;
    drm_crtc_commit* commit = crtc ? drm_atomic_get_new_crtc_state(state, crtc)->commit : fake_commit(state);
    if (!commit) return -ENOMEM;
    new_state->commit = drm_crtc_commit_get(commit);
  }

  for (int i = 0; i < state->dev->mode_config.num_total_plane; i++) {
    drm_plane* plane = state->planes[i].ptr;
    if (!plane) continue;
    const drm_plane_state* old_state = state->planes[i].old_state;
    drm_plane_state* new_state = state->planes[i].new_state;
    if (nonblock && old_state->commit && !try_wait_for_completion(&old_state->commit->flip_done)) {
      DRM_DEBUG_ATOMIC("[PLANE:%d:%s] busy with a previous commit\n", plane->base.id, plane->name);
      return -EBUSY;
    }
    // Same choice as for connectors: the new CRTC first, then the one being left, then the shared
    // record. The previous flip was tested just above through the old state, because the new
    // state's commit pointer is replaced here.
    drm_crtc* crtc = new_state->crtc ? new_state->crtc : old_state->crtc;
    drm_crtc_commit* commit = crtc ? drm_atomic_get_new_crtc_state(state, crtc)->commit : fake_commit(state);
    if (!commit) return -ENOMEM;
    new_state->commit = drm_crtc_commit_get(commit);
  }

  // The driver hook comes last, when every record is attached, and its result becomes the result
  // of the setup.
  const drm_mode_config_helper_funcs* funcs = drm_mode_config_helper_funcs_of(state->dev);
  if (funcs && funcs->atomic_commit_setup) return funcs->atomic_commit_setup(state);
  return 0;
}

// --- preparation, fences and the swap ---

u32* drm_atomic_helper_bridge_propagate_bus_fmt(drm_bridge*, drm_bridge_state*, drm_crtc_state*,
                                                drm_connector_state*, u32 output_fmt, unsigned int* num_input_fmts) {
  *num_input_fmts = 0;
  // The caller receives the array and must free it. On allocation failure the count stays at zero
  // alongside the null return.
  auto* input_fmts = static_cast<u32*>(kmalloc(sizeof(u32), GFP_KERNEL));
  if (!input_fmts) return nullptr;
  *num_input_fmts = 1;
  // The bridge passes its bus format through unchanged, so the one acceptable input format is the
  // output format that was asked for.
  input_fmts[0] = output_fmt;
  return input_fmts;
}

// Gets writeback jobs and plane framebuffers ready before the swap, while failure can still be
// reported. After success the caller owes a call to drm_atomic_helper_cleanup_planes; after
// failure the planes handled earlier have already been undone here.
int drm_atomic_helper_prepare_planes(drm_device* dev, drm_atomic_state* state) {
  for (int i = 0; i < state->num_connector; i++) {
    if (!state->connectors[i].ptr) continue;
    drm_writeback_job* job = state->connectors[i].new_state->writeback_job;
    if (!job) continue;
    const int ret = drm_writeback_prepare_job(job);
    if (ret < 0) return ret;
  }
  const int num_planes = dev->mode_config.num_total_plane;
  for (int i = 0; i < num_planes; i++) {
    drm_plane* plane = state->planes[i].ptr;
    if (!plane) continue;
    const drm_plane_helper_funcs* funcs = drm_plane_helper_funcs_of(plane);
    int ret;
    if (funcs && funcs->prepare_fb) {
      ret = funcs->prepare_fb(plane, state->planes[i].new_state);
    } else {
      // A cleanup_fb without a matching prepare_fb would release something that was not acquired
      // through this table.
      if (funcs) WARN_ON_ONCE(funcs->cleanup_fb);
      // Without GEM there is no buffer whose fence could be waited for.
      if (!drm_core_check_feature(dev, DRIVER_GEM)) continue;
      // The buffer's exclusive fence becomes the plane's in-fence.
      ret = drm_gem_plane_helper_prepare_fb(plane, state->planes[i].new_state);
    }
    if (!ret) continue;
    // Undoes the planes before the failing one; the failing plane itself gets no cleanup_fb. If
    // slots 0, 1 and 3 are in use and slot 3 fails, 0 and 1 are released and the empty slot 2 is
    // skipped.
    for (int j = 0; j < i; j++) {
      drm_plane* p = state->planes[j].ptr;
      if (!p) continue;
      const drm_plane_helper_funcs* f = drm_plane_helper_funcs_of(p);
      if (f && f->cleanup_fb) f->cleanup_fb(p, state->planes[j].new_state);
    }
    return ret;
  }
  return 0;
}

// Waits for the in-fence of each plane's new state and drops it once it has signalled. A blocking
// commit calls this before the swap and again from the tail, where the cleared pointers leave
// nothing to do. After the first error the remaining planes are skipped and keep their fences.
int drm_atomic_helper_wait_for_fences(drm_device*, drm_atomic_state* state, bool pre_swap) {
  int result = 0;
  for_each_plane_entry(state, [&](__drm_planes_state& e) {
    if (result) return;
    drm_plane_state* s = e.new_state;
    if (!s->fence) return;
    WARN_ON(!s->fb);
    // pre_swap doubles as the interruptible flag: before the swap a signal may still cancel the
    // commit, but in the tail the new states are already current and the wait must run to its end.
    const long ret = dma_fence_wait_timeout(s->fence, pre_swap, MAX_SCHEDULE_TIMEOUT);
    if (ret < 0) {
      result = static_cast<int>(ret);
      return;
    }
    dma_fence_put(s->fence);
    s->fence = nullptr;
  });
  return result;
}

// Makes the new states current. The only failure is an interrupted wait in the stall part, which
// comes before any pointer is changed, so the caller can still back out by releasing the prepared
// planes. Past that part the swap cannot fail.
int drm_atomic_helper_swap_state(drm_atomic_state* state, bool stall) {
  if (stall) {
    // Wait for the previous commit of every object to reach the hardware.
    int ret = 0;
    for_each_crtc_entry(state, [&](__drm_crtcs_state& e) {
      if (!ret && e.old_state->commit) ret = wait_for_completion_interruptible(&e.old_state->commit->hw_done);
    });
    for_each_connector_entry(state, [&](__drm_connnectors_state& e) {
      if (!ret && e.old_state->commit) ret = wait_for_completion_interruptible(&e.old_state->commit->hw_done);
    });
    for_each_plane_entry(state, [&](__drm_planes_state& e) {
      if (!ret && e.old_state->commit) ret = wait_for_completion_interruptible(&e.old_state->commit->hw_done);
    });
    if (ret) return ret;
  }
  // Ownership crosses over: the object points at the new state and the atomic state's slot keeps
  // the old one. The back pointer moves to the old state as well, which lets
  // drm_atomic_helper_commit_planes_on_crtc find the atomic state from an old CRTC state.
  for_each_connector_entry(state, [&](__drm_connnectors_state& e) {
    WARN_ON(e.ptr->state != e.old_state);
    e.old_state->state = state;
    e.new_state->state = nullptr;
    e.state = e.old_state;
    e.ptr->state = e.new_state;
  });
  for_each_crtc_entry(state, [&](__drm_crtcs_state& e) {
    WARN_ON(e.ptr->state != e.old_state);
    e.old_state->state = state;
    e.new_state->state = nullptr;
    e.state = e.old_state;
    e.ptr->state = e.new_state;
    if (drm_crtc_commit* commit = e.new_state->commit) {
      u32 flags;
      spin_lock_irqsave(&e.ptr->commit_lock, flags);
      // Adding at the head keeps the list newest first, the order stall_checks counts in. The lock
      // is the one that guards the walk there and the removal in
      // drm_atomic_helper_commit_cleanup_done.
      list_add(&commit->commit_entry, &e.ptr->commit_list);
      spin_unlock_irqrestore(&e.ptr->commit_lock, flags);
      // The event now belongs to the delivery.
      commit->event = nullptr;
    }
  });
  for_each_plane_entry(state, [&](__drm_planes_state& e) {
    WARN_ON(e.ptr->state != e.old_state);
    e.old_state->state = state;
    e.new_state->state = nullptr;
    e.state = e.old_state;
    e.ptr->state = e.new_state;
  });
  // Private objects are swapped in the same way, but the stall part above does not wait for them.
  for (int i = 0; i < state->num_private_objs; i++) {
    __drm_private_objs_state& e = state->private_objs[i];
    WARN_ON(e.ptr->state != e.old_state);
    e.old_state->state = state;
    e.new_state->state = nullptr;
    e.state = e.old_state;
    e.ptr->state = e.new_state;
  }
  return 0;
}

// --- the commit and its tail ---

void drm_atomic_helper_run_commit_tail(drm_atomic_state* state) {
  // Runs either in the caller of a blocking commit or on a worker. The states are already swapped,
  // so there is no error to return: problems are logged and the sequence goes on to signal its
  // completions, which later commits wait for.
  drm_device* dev = state->dev;
  // Hardware-done and flip-done are waited for as the end of this section.
  lockcheck::section_begin(state, lockcheck::kSection, "commit tail");
  // The clock starts before the waits, so the time given to the self-refresh averages includes
  // fences and earlier commits.
  const s64 start = ktime_get_ns();
  (void)drm_atomic_helper_wait_for_fences(dev, state, false);
  // Earlier commits on the same objects must be finished before this one programs the hardware. It
  // also has to precede hardware-done, which replaces the old CRTC state's record with this
  // commit's own.
  drm_atomic_helper_wait_for_dependencies(state);
  // Which CRTCs enter self refresh, read before hardware-done hands the new
  // states over.
  unsigned int new_self_refresh_mask = 0;
  for (int i = 0; i < dev->mode_config.num_crtc; i++) {
    const drm_crtc_state* new_state = state->crtcs[i].new_state;
    // Bit i stands for CRTC slot i, so slots 0 and 2 entering self refresh give 1 | 4 = 5.
    if (state->crtcs[i].ptr && new_state && new_state->self_refresh_active) new_self_refresh_mask |= 1u << i;
  }
  const drm_mode_config_helper_funcs* funcs = drm_mode_config_helper_funcs_of(dev);
  // A driver's own tail replaces the default one entirely. It has to signal hardware-done itself,
  // because drm_atomic_helper_commit_cleanup_done warns if that is still open.
  if (funcs && funcs->atomic_commit_tail)
    funcs->atomic_commit_tail(state);
  else
    drm_atomic_helper_commit_tail(state);
  // Integer division drops partial milliseconds: 16,700,000 ns counts as 16, and 999,999 ns as 0,
  // which is not recorded.
  const s64 commit_time_ms = (ktime_get_ns() - start) / 1000000;
  if (commit_time_ms > 0)
    drm_self_refresh_helper_update_avg_times(state, static_cast<unsigned int>(commit_time_ms), new_self_refresh_mask);
  // Signalled after the tail's work, since it releases commits held back in stall_checks.
  drm_atomic_helper_commit_cleanup_done(state);
  lockcheck::section_end(state);
  // Drops the reference taken in drm_atomic_helper_commit. It may be the last one, so the state
  // must not be touched afterwards.
  drm_atomic_state_put(state);
}

// The work item is embedded in the atomic state, so the state is recovered from its address, and
// the reference held for the tail keeps it alive until then.
void drm_atomic_helper_commit_work(work_struct* work) {
  drm_atomic_helper_run_commit_tail(container_of(work, drm_atomic_state, commit_work));
}

// Takes a checked state to the hardware. Everything that can fail comes before the swap has
// changed a pointer; from then on the function returns 0, and a nonblocking caller returns while
// the tail may still be running.
int drm_atomic_helper_commit(drm_device* dev, drm_atomic_state* state, bool nonblock) {
  // The async path uses no commit records and no swap: the plane's current state is updated in
  // place. That is why the clean-up right after it picks the new states, which by then hold the
  // replaced framebuffers.
  if (state->async_update) {
    int ret = drm_atomic_helper_prepare_planes(dev, state);
    if (ret) return ret;
    drm_atomic_helper_async_commit(dev, state);
    drm_atomic_helper_cleanup_planes(dev, state);
    return 0;
  }
  int ret = drm_atomic_helper_setup_commit(state, nonblock);
  if (ret) return ret;
  INIT_WORK(&state->commit_work, drm_atomic_helper_commit_work);
  ret = drm_atomic_helper_prepare_planes(dev, state);
  if (ret) return ret;
  // A blocking commit waits for fences here, while a signal can still cancel it with the old
  // states untouched. A nonblocking one must not sleep on them and leaves the wait to the worker.
  if (!nonblock) {
    ret = drm_atomic_helper_wait_for_fences(dev, state, true);
    if (ret) {
      drm_atomic_helper_cleanup_planes(dev, state);
      return ret;
    }
  }
  ret = drm_atomic_helper_swap_state(state, true);
  if (ret) {
    drm_atomic_helper_cleanup_planes(dev, state);
    return ret;
  }
  // The tail gets its own reference, which it drops at its end. Without it, a nonblocking caller
  // could release the state before the worker has run.
  drm_atomic_state_get(state);
  if (nonblock)
    queue_work(system_unbound_wq, &state->commit_work);
  else
    drm_atomic_helper_run_commit_tail(state);
  return 0;
}

// Default order: switch off, update planes, switch on. Faking vblanks must come before
// hardware-done, which warns about an event nobody consumed. The old framebuffers are released
// after the vblank wait, because the hardware may scan them out until then.
void drm_atomic_helper_commit_tail(drm_atomic_state* state) {
  drm_device* dev = state->dev;
  drm_atomic_helper_commit_modeset_disables(dev, state);
  drm_atomic_helper_commit_planes(dev, state, 0);
  drm_atomic_helper_commit_modeset_enables(dev, state);
  drm_atomic_helper_fake_vblank(state);
  drm_atomic_helper_commit_hw_done(state);
  drm_atomic_helper_wait_for_vblanks(dev, state);
  drm_atomic_helper_cleanup_planes(dev, state);
}

// Variant for hardware that takes plane settings only while its CRTC is powered. Enables therefore
// run before the planes, and planes and CRTC hooks of inactive CRTCs are skipped.
void drm_atomic_helper_commit_tail_rpm(drm_atomic_state* state) {
  drm_device* dev = state->dev;
  drm_atomic_helper_commit_modeset_disables(dev, state);
  drm_atomic_helper_commit_modeset_enables(dev, state);
  drm_atomic_helper_commit_planes(dev, state, DRM_PLANE_COMMIT_ACTIVE_ONLY);
  drm_atomic_helper_fake_vblank(state);
  drm_atomic_helper_commit_hw_done(state);
  drm_atomic_helper_wait_for_vblanks(dev, state);
  drm_atomic_helper_cleanup_planes(dev, state);
}

// --- phase 1: disables, legacy state, mode set ---

bool drm_atomic_helper_crtc_needs_disable(const drm_crtc_state* old_state, const drm_crtc_state* new_state) {
  // A null new state means the connector ends up without a CRTC, so whatever was running, self
  // refresh included, has to be shut down.
  if (!new_state) return old_state->active || old_state->self_refresh_active;
  // A connector moving to another CRTC leaves the old one behind in self refresh, and that one
  // needs a full disable.
  if (old_state->self_refresh_active && old_state->crtc != new_state->crtc) return true;
  // Entering self refresh counts as a disable, and so does going from self refresh to off. Waking
  // on the same CRTC does not: with old active 0 and self refresh 1, and new active 1 and self
  // refresh 0, all three terms are false.
  return old_state->active || (old_state->self_refresh_active && !new_state->active) ||
         new_state->self_refresh_active;
}

// Shuts down the old routing from the outputs inwards, encoders and bridges before CRTCs, then
// updates the legacy fields and programs the new modes. It runs after the swap, so crtc->state
// here is the new state.
void drm_atomic_helper_commit_modeset_disables(drm_device* dev, drm_atomic_state* state) {
  for_each_connector_entry(state, [&](__drm_connnectors_state& e) {
    const drm_connector_state* old_conn = e.old_state;
    const drm_connector_state* new_conn = e.new_state;
    drm_crtc* old_crtc = old_conn->crtc;
    if (!old_crtc) return;
    const drm_crtc_state* old_crtc_state = drm_atomic_get_old_crtc_state(state, old_crtc);
    const drm_crtc_state* new_crtc_state =
        new_conn->crtc ? drm_atomic_get_new_crtc_state(state, new_conn->crtc) : nullptr;
    // Two different CRTCs may be involved: the modeset test looks at the CRTC being left, while
    // new_crtc_state belongs to the one the connector goes to.
    if (!old_crtc_state || !drm_atomic_helper_crtc_needs_disable(old_crtc_state, new_crtc_state) ||
        !drm_atomic_crtc_needs_modeset(old_crtc->state))
      return;
    drm_encoder* encoder = old_conn->best_encoder;
    if (WARN_ON(!encoder)) return;
    DRM_DEBUG_ATOMIC("disabling [ENCODER:%d:%s]\n", encoder->base.id, encoder->name);
    // The bridges switch off around the encoder, nearest the connector first.
    drm_bridge* bridge = drm_bridge_chain_get_first_bridge(encoder);
    drm_bridge_chain_atomic_disable(bridge, state);
    const drm_encoder_helper_funcs* funcs = drm_encoder_helper_funcs_of(encoder);
    if (funcs) {
      // The first hook present wins. prepare is considered just when the connector stays on some
      // CRTC, as it announces a mode set to follow; a connector going dark falls through to
      // disable or dpms.
      if (funcs->atomic_disable)
        funcs->atomic_disable(encoder, state);
      else if (new_conn->crtc && funcs->prepare)
        funcs->prepare(encoder);
      else if (funcs->disable)
        funcs->disable(encoder);
      else if (funcs->dpms)
        funcs->dpms(encoder, kDpmsOff);
    }
    drm_bridge_chain_atomic_post_disable(bridge, state);
  });

  for_each_crtc_entry(state, [&](__drm_crtcs_state& e) {
    drm_crtc* crtc = e.ptr;
    const drm_crtc_state* new_state = e.new_state;
    if (!drm_atomic_crtc_needs_modeset(new_state)) return;
    if (!drm_atomic_helper_crtc_needs_disable(e.old_state, new_state)) return;
    const drm_crtc_helper_funcs* funcs = drm_crtc_helper_funcs_of(crtc);
    DRM_DEBUG_ATOMIC("disabling [CRTC:%d:%s]\n", crtc->base.id, crtc->name);
    if (funcs) {
      // For a CRTC that stays enabled, the legacy prepare takes precedence even over
      // atomic_disable.
      if (new_state->enable && funcs->prepare)
        funcs->prepare(crtc);
      else if (funcs->atomic_disable)
        funcs->atomic_disable(crtc, state);
      else if (funcs->disable)
        funcs->disable(crtc);
      else if (funcs->dpms)
        funcs->dpms(crtc, kDpmsOff);
    }
    if (!drm_dev_has_vblank(dev)) return;
    // Probes whether the driver turned vblanks off. After a real disable the get should fail with
    // -EINVAL; in self refresh it should succeed. A successful get has to be balanced by the put
    // below, or the vblank interrupt would stay in use.
    const int ret = drm_crtc_vblank_get(crtc);
    if (new_state->self_refresh_active)
      WARN_ONCE(ret != 0, "driver disabled vblank in self-refresh\n");
    else
      WARN_ONCE(ret != -EINVAL, "driver forgot to call drm_crtc_vblank_off()\n");
    if (ret == 0) drm_crtc_vblank_put(crtc);
  });

  // Placed between disabling and mode setting, so the disable hooks still see the old connector
  // and encoder links and the mode-set hooks see the new ones.
  drm_atomic_helper_update_legacy_modeset_state(dev, state);
  drm_atomic_helper_calc_timestamping_constants(state);

  for_each_crtc_entry(state, [&](__drm_crtcs_state& e) {
    // The test is enable, not active, so a CRTC that is configured but switched off is given its
    // mode as well.
    if (!e.new_state->mode_changed || !e.new_state->enable) return;
    const drm_crtc_helper_funcs* funcs = drm_crtc_helper_funcs_of(e.ptr);
    if (funcs && funcs->mode_set_nofb) {
      DRM_DEBUG_ATOMIC("modeset on [CRTC:%d:%s]\n", e.ptr->base.id, e.ptr->name);
      funcs->mode_set_nofb(e.ptr);
    }
  });
  for_each_connector_entry(state, [&](__drm_connnectors_state& e) {
    drm_connector_state* new_conn = e.new_state;
    drm_encoder* encoder = new_conn->best_encoder;
    if (!encoder || !new_conn->crtc) return;
    drm_crtc_state* crtc_state = new_conn->crtc->state;
    // A connector change counts even if the mode is the same, since a newly attached encoder has
    // not been given that mode. A change of active alone sets no mode.
    if (!crtc_state->mode_changed && !crtc_state->connectors_changed) return;
    DRM_DEBUG_ATOMIC("modeset on [ENCODER:%d:%s]\n", encoder->base.id, encoder->name);
    const drm_encoder_helper_funcs* funcs = drm_encoder_helper_funcs_of(encoder);
    if (funcs) {
      if (funcs->atomic_mode_set)
        funcs->atomic_mode_set(encoder, crtc_state, new_conn);
      else if (funcs->mode_set)
        funcs->mode_set(encoder, &crtc_state->mode, &crtc_state->adjusted_mode);
    }
    drm_bridge_chain_mode_set(drm_bridge_chain_get_first_bridge(encoder), &crtc_state->mode,
                              &crtc_state->adjusted_mode);
  });
}

void drm_atomic_helper_update_legacy_modeset_state(drm_device*, drm_atomic_state* state) {
  // All old links are cut before any new one is made. In a single pass, if connector 0 took over
  // the encoder of connector 1, the later visit to connector 1 would clear the encoder->crtc just
  // set for connector 0.
  for_each_connector_entry(state, [&](__drm_connnectors_state& e) {
    drm_connector* connector = e.ptr;
    const drm_connector_state* old_conn = e.old_state;
    const drm_connector_state* new_conn = e.new_state;
    if (connector->encoder) {
      WARN_ON(!connector->encoder->crtc);
      connector->encoder->crtc = nullptr;
      connector->encoder = nullptr;
    }
    drm_crtc* crtc = new_conn->crtc;
    // The legacy power level changes when the connector loses its CRTC or its CRTC goes through a
    // modeset; otherwise it keeps its value. A connector that lost its CRTC takes the level from
    // the CRTC it left.
    if ((!crtc && old_conn->crtc) || (crtc && drm_atomic_crtc_needs_modeset(crtc->state))) {
      drm_crtc* which = crtc ? crtc : old_conn->crtc;
      connector->dpms = which->state->active ? kDpmsOn : kDpmsOff;
    }
  });
  for_each_connector_entry(state, [&](__drm_connnectors_state& e) {
    const drm_connector_state* new_conn = e.new_state;
    if (!new_conn->crtc) return;
    if (WARN_ON(!new_conn->best_encoder)) return;
    e.ptr->encoder = new_conn->best_encoder;
    e.ptr->encoder->crtc = new_conn->crtc;
  });
  for_each_crtc_entry(state, [&](__drm_crtcs_state& e) {
    drm_crtc* crtc = e.ptr;
    const drm_crtc_state* new_state = e.new_state;
    drm_mode_copy(&crtc->mode, &new_state->mode);
    crtc->enabled = new_state->enable;
    const drm_plane_state* primary =
        crtc->primary ? drm_atomic_get_new_plane_state(state, crtc->primary) : nullptr;
    // The legacy position follows the primary plane if that is in this update and shown on this
    // CRTC; otherwise the previous x and y remain.
    if (primary && primary->crtc == crtc) {
      // Source coordinates are 16.16 fixed point and the shift drops the fraction: 0x00280000
      // gives 40.
      crtc->x = static_cast<int>(primary->src_x >> 16);
      crtc->y = static_cast<int>(primary->src_y >> 16);
    }
  });
}

void drm_atomic_helper_calc_timestamping_constants(drm_atomic_state* state) {
  for_each_crtc_entry(state, [&](__drm_crtcs_state& e) {
    if (e.new_state->enable) drm_calc_timestamping_constants(e.ptr, &e.new_state->adjusted_mode);
  });
}

// --- phase 2: planes ---

static bool plane_disabling(const drm_plane_state* old_state, const drm_plane_state* new_state) {
  // A plane needs both a CRTC and a framebuffer, or neither. Disabling then means the CRTC went
  // from set to null; a plane that was already off does not count.
  WARN_ON((new_state->crtc == nullptr) != (new_state->fb == nullptr));
  return old_state->crtc && !new_state->crtc;
}

// Brackets the plane updates with atomic_begin and atomic_flush: every begin runs before the first
// plane, and every flush after the last, across all CRTCs of the state. Needs swapped states,
// because activity is read through crtc->state.
void drm_atomic_helper_commit_planes(drm_device*, drm_atomic_state* state, u32 flags) {
  const bool active_only = flags & DRM_PLANE_COMMIT_ACTIVE_ONLY;
  const bool no_disable = flags & DRM_PLANE_COMMIT_NO_DISABLE_AFTER_MODESET;
  for_each_crtc_entry(state, [&](__drm_crtcs_state& e) {
    const drm_crtc_helper_funcs* funcs = drm_crtc_helper_funcs_of(e.ptr);
    if (!funcs || !funcs->atomic_begin) return;
    if (active_only && !e.new_state->active) return;
    funcs->atomic_begin(e.ptr, state);
  });
  for_each_plane_entry(state, [&](__drm_planes_state& e) {
    drm_plane* plane = e.ptr;
    const drm_plane_helper_funcs* funcs = drm_plane_helper_funcs_of(plane);
    if (!funcs) return;
    const drm_plane_state* old_state = e.old_state;
    const drm_plane_state* new_state = e.new_state;
    const bool disabling = plane_disabling(old_state, new_state);
    // A plane being shown is judged by its new CRTC. One being disabled has no new CRTC, so the
    // CRTC it leaves decides.
    if (active_only) {
      if (!disabling && !(new_state->crtc && new_state->crtc->state->active)) return;
      if (disabling && !old_state->crtc->state->active) return;
    }
    if (disabling && funcs->atomic_disable) {
      // With this flag the modeset of the CRTC is taken to have stopped its planes already. The
      // return also keeps the plane from falling back to atomic_update.
      if (no_disable && drm_atomic_crtc_needs_modeset(old_state->crtc->state)) return;
      funcs->atomic_disable(plane, state);
    } else if (new_state->crtc || disabling) {
      // Also reached by a plane being disabled whose driver has no atomic_disable. A plane that
      // was off and stays off gets neither call.
      if (funcs->atomic_update) funcs->atomic_update(plane, state);
    }
  });
  for_each_crtc_entry(state, [&](__drm_crtcs_state& e) {
    const drm_crtc_helper_funcs* funcs = drm_crtc_helper_funcs_of(e.ptr);
    if (!funcs || !funcs->atomic_flush) return;
    if (active_only && !e.new_state->active) return;
    funcs->atomic_flush(e.ptr, state);
  });
}

// Does the same for one CRTC, for drivers that commit CRTC by CRTC. It finds the atomic state
// through the old CRTC state's back pointer, which the swap sets.
void drm_atomic_helper_commit_planes_on_crtc(drm_crtc_state* old_crtc_state) {
  drm_crtc* crtc = old_crtc_state->crtc;
  drm_atomic_state* state = old_crtc_state->state;
  const drm_crtc_state* new_crtc_state = drm_atomic_get_new_crtc_state(state, crtc);
  // Both masks are needed so that planes leaving the CRTC are visited too: old 0b0011 and new
  // 0b0110 give 0b0111, where plane 0 is the one to disable.
  const u32 plane_mask = old_crtc_state->plane_mask | new_crtc_state->plane_mask;
  const drm_crtc_helper_funcs* crtc_funcs = drm_crtc_helper_funcs_of(crtc);
  if (crtc_funcs && crtc_funcs->atomic_begin) crtc_funcs->atomic_begin(crtc, state);
  drm_plane* plane;
  drm_for_each_plane(plane, crtc->dev) {
    if (!(plane_mask & drm_plane_mask(plane))) continue;
    const drm_plane_state* old_state = drm_atomic_get_old_plane_state(state, plane);
    const drm_plane_state* new_state = drm_atomic_get_new_plane_state(state, plane);
    const drm_plane_helper_funcs* funcs = drm_plane_helper_funcs_of(plane);
    // The mask may name planes that this update does not contain; those have no old state here and
    // stay as they are.
    if (!old_state || !funcs) continue;
    WARN_ON(new_state->crtc && new_state->crtc != crtc);
    const bool disabling = plane_disabling(old_state, new_state);
    if (disabling && funcs->atomic_disable)
      funcs->atomic_disable(plane, state);
    else if ((new_state->crtc || disabling) && funcs->atomic_update)
      funcs->atomic_update(plane, state);
  }
  if (crtc_funcs && crtc_funcs->atomic_flush) crtc_funcs->atomic_flush(crtc, state);
}

// Turns off the planes that the old state had on this CRTC, whatever the new state says. The hooks
// receive a null atomic state, so a driver using this must not dereference it in them. atomic
// chooses whether begin and flush surround the plane calls.
void drm_atomic_helper_disable_planes_on_crtc(drm_crtc_state* old_crtc_state, bool atomic) {
  drm_crtc* crtc = old_crtc_state->crtc;
  const drm_crtc_helper_funcs* crtc_funcs = drm_crtc_helper_funcs_of(crtc);
  if (atomic && crtc_funcs && crtc_funcs->atomic_begin) crtc_funcs->atomic_begin(crtc, nullptr);
  drm_plane* plane;
  drm_for_each_plane(plane, crtc->dev) {
    if (!(old_crtc_state->plane_mask & drm_plane_mask(plane))) continue;
    const drm_plane_helper_funcs* funcs = drm_plane_helper_funcs_of(plane);
    if (!funcs) continue;
    if (!WARN_ON(!funcs->atomic_disable)) funcs->atomic_disable(plane, nullptr);
  }
  if (atomic && crtc_funcs && crtc_funcs->atomic_flush) crtc_funcs->atomic_flush(crtc, nullptr);
}

// --- phase 3: enables ---

void drm_atomic_helper_commit_modeset_enables(drm_device*, drm_atomic_state* state) {
  // Enabling mirrors the shutdown: CRTCs first, then the encoders and bridges fed by them. enable
  // without active means configured but switched off, so both are required.
  for_each_crtc_entry(state, [&](__drm_crtcs_state& e) {
    const drm_crtc_state* s = e.new_state;
    if (!drm_atomic_crtc_needs_modeset(s) || !s->active || !s->enable) return;
    DRM_DEBUG_ATOMIC("enabling [CRTC:%d:%s]\n", e.ptr->base.id, e.ptr->name);
    const drm_crtc_helper_funcs* funcs = drm_crtc_helper_funcs_of(e.ptr);
    if (!funcs) return;
    if (funcs->atomic_enable)
      funcs->atomic_enable(e.ptr, state);
    else if (funcs->commit)
      funcs->commit(e.ptr);
  });
  for_each_connector_entry(state, [&](__drm_connnectors_state& e) {
    const drm_connector_state* new_conn = e.new_state;
    drm_encoder* encoder = new_conn->best_encoder;
    if (!encoder || !new_conn->crtc) return;
    const drm_crtc_state* crtc_state = new_conn->crtc->state;
    if (!crtc_state->active || !drm_atomic_crtc_needs_modeset(crtc_state)) return;
    DRM_DEBUG_ATOMIC("enabling [ENCODER:%d:%s]\n", encoder->base.id, encoder->name);
    drm_bridge* bridge = drm_bridge_chain_get_first_bridge(encoder);
    // The bridges come up around the encoder, in two stages: pre-enable before it has a signal and
    // enable after it. Both calls are made even if the encoder has no helper table.
    drm_bridge_chain_atomic_pre_enable(bridge, state);
    const drm_encoder_helper_funcs* funcs = drm_encoder_helper_funcs_of(encoder);
    if (funcs) {
      if (funcs->atomic_enable)
        funcs->atomic_enable(encoder, state);
      else if (funcs->enable)
        funcs->enable(encoder);
      else if (funcs->commit)
        funcs->commit(encoder);
    }
    drm_bridge_chain_atomic_enable(bridge, state);
  });

  // Writeback connectors queue their jobs once the outputs run.
  for_each_connector_entry(state, [&](__drm_connnectors_state& e) {
    drm_connector* connector = e.ptr;
    const drm_connector_helper_funcs* funcs = drm_connector_helper_funcs_of(connector);
    if (!funcs || !funcs->atomic_commit) return;
    const drm_writeback_job* job = e.new_state->writeback_job;
    // A job without a framebuffer has nowhere to write, so nothing is queued.
    if (!job || !job->fb) return;
    WARN_ON(connector->connector_type != DRM_MODE_CONNECTOR_WRITEBACK);
    funcs->atomic_commit(connector, state);
  });
}

// --- fake vblank, hardware done, waits and clean-up ---

void drm_atomic_helper_fake_vblank(drm_atomic_state* state) {
  drm_device* dev = state->dev;
  for_each_crtc_entry(state, [&](__drm_crtcs_state& e) {
    drm_crtc_state* s = e.new_state;
    // These CRTCs have no vblank to deliver the event, so it is sent directly, which also signals
    // flip_done. Clearing the pointer prevents a second delivery and satisfies the check in
    // drm_atomic_helper_commit_hw_done.
    if (!s->no_vblank) return;
    u32 flags;
    spin_lock_irqsave(&dev->event_lock, flags);
    if (s->event) {
      drm_crtc_send_vblank_event(e.ptr, s->event);
      s->event = nullptr;
    }
    spin_unlock_irqrestore(&dev->event_lock, flags);
  });
}

// Tells later commits that the hardware is programmed. The references are rearranged before each
// complete_all, because a waiting commit may swap in its own states right after it.
void drm_atomic_helper_commit_hw_done(drm_atomic_state* state) {
  for_each_crtc_entry(state, [&](__drm_crtcs_state& e) {
    drm_crtc_commit* commit = e.new_state->commit;
    if (!commit) return;
    // The new state may be replaced from here on; the old one keeps the
    // record for the clean-up.
    if (e.old_state->commit) drm_crtc_commit_put(e.old_state->commit);
    e.old_state->commit = drm_crtc_commit_get(commit);
    WARN_ON(e.new_state->event);
    complete_all(&commit->hw_done);
  });
  // No CRTC stands behind the shared record, so no event will arrive and the flip is completed
  // together with the hardware.
  if (state->fake_commit) {
    complete_all(&state->fake_commit->hw_done);
    complete_all(&state->fake_commit->flip_done);
  }
}

// Waits until each active CRTC has passed a vblank. The first loop takes references and notes
// counters for all of them before the second starts waiting, so the waits overlap and do not add
// up. CRTCs whose vblank cannot be enabled are left out of the mask.
void drm_atomic_helper_wait_for_vblanks(drm_device* dev, drm_atomic_state* state) {
  if (state->legacy_cursor_update) return;
  u32 crtc_mask = 0;
  for (int i = 0; i < dev->mode_config.num_crtc; i++) {
    __drm_crtcs_state& e = state->crtcs[i];
    if (!e.ptr || !e.new_state->active) continue;
    if (drm_crtc_vblank_get(e.ptr) != 0) continue;
    crtc_mask |= 1u << i;
    e.last_vblank_count = drm_crtc_vblank_count(e.ptr);
  }
  for (int i = 0; i < dev->mode_config.num_crtc; i++) {
    if (!(crtc_mask & (1u << i))) continue;
    __drm_crtcs_state& e = state->crtcs[i];
    const long left = wait_event_timeout(*drm_crtc_vblank_waitqueue(e.ptr),
                                         e.last_vblank_count != drm_crtc_vblank_count(e.ptr), 10);
    WARN(!left, "[CRTC:%d:%s] vblank wait timed out\n", e.ptr->base.id, e.ptr->name);
    // Balances the get of the first loop, after a timeout as well.
    drm_crtc_vblank_put(e.ptr);
  }
}

// Alternative to the vblank wait that follows the flip event itself. It uses the atomic state's
// own reference to the record, since the new CRTC state may already have been replaced after
// hardware-done.
void drm_atomic_helper_wait_for_flip_done(drm_device* dev, drm_atomic_state* state) {
  for (int i = 0; i < dev->mode_config.num_crtc; i++) {
    drm_crtc_commit* commit = state->crtcs[i].commit;
    if (!commit) continue;
    if (!wait_for_completion_timeout(&commit->flip_done, kCommitWaitTicks)) {
      drm_crtc* crtc = state->crtcs[i].ptr;
      DRM_ERROR("[CRTC:%d:%s] flip_done timed out\n", crtc->base.id, crtc->name);
    }
  }
  if (state->fake_commit) complete_all(&state->fake_commit->flip_done);
}

// The old states still point at the previous commits here. Connectors and planes are checked
// separately from CRTCs because their last commit may have been on another CRTC or the shared
// record. A timeout is logged and the commit proceeds.
void drm_atomic_helper_wait_for_dependencies(drm_atomic_state* state) {
  for_each_crtc_entry(state, [&](__drm_crtcs_state& e) {
    if (drm_crtc_commit_wait(e.old_state->commit))
      DRM_ERROR("[CRTC:%d:%s] commit wait timed out\n", e.ptr->base.id, e.ptr->name);
  });
  for_each_connector_entry(state, [&](__drm_connnectors_state& e) {
    if (drm_crtc_commit_wait(e.old_state->commit))
      DRM_ERROR("[CONNECTOR:%d:%s] commit wait timed out\n", e.ptr->base.id, e.ptr->name);
  });
  for_each_plane_entry(state, [&](__drm_planes_state& e) {
    if (drm_crtc_commit_wait(e.old_state->commit))
      DRM_ERROR("[PLANE:%d:%s] commit wait timed out\n", e.ptr->base.id, e.ptr->name);
  });
}

// Counterpart of drm_atomic_helper_prepare_planes, used when a commit is abandoned before the
// swap, after an async update, and at the end of the tail.
void drm_atomic_helper_cleanup_planes(drm_device*, drm_atomic_state* state) {
  for_each_plane_entry(state, [&](__drm_planes_state& e) {
    const drm_plane_helper_funcs* funcs = drm_plane_helper_funcs_of(e.ptr);
    // Before the swap the new states are the ones to release.
    drm_plane_state* s = e.ptr->state == e.old_state ? e.new_state : e.old_state;
    if (funcs && funcs->cleanup_fb) funcs->cleanup_fb(e.ptr, s);
  });
}

void drm_atomic_helper_commit_cleanup_done(drm_atomic_state* state) {
  for_each_crtc_entry(state, [&](__drm_crtcs_state& e) {
    // Hardware-done stored this commit's own record in the old state, which is why it is read from
    // there. A null record means that step did not take place for this CRTC.
    drm_crtc_commit* commit = e.old_state->commit;
    if (WARN_ON(!commit)) return;
    // Completing before unlinking leaves no gap: a commit that still finds the record on the list
    // gets through its wait at once, and one that comes later does not see it.
    complete_all(&commit->cleanup_done);
    WARN_ON(!try_wait_for_completion(&commit->hw_done));
    u32 flags;
    spin_lock_irqsave(&e.ptr->commit_lock, flags);
    list_del_init(&commit->commit_entry);
    spin_unlock_irqrestore(&e.ptr->commit_lock, flags);
  });
  if (state->fake_commit) {
    complete_all(&state->fake_commit->cleanup_done);
    WARN_ON(!try_wait_for_completion(&state->fake_commit->hw_done));
  }
}

// Applies plane changes without waiting for earlier commits. Each plane's driver must provide
// atomic_async_update, which is called without a check.
void drm_atomic_helper_async_commit(drm_device*, drm_atomic_state* state) {
  for_each_plane_entry(state, [&](__drm_planes_state& e) {
    drm_plane* plane = e.ptr;
    drm_plane_state* new_state = e.new_state;
    // Read before the update, because the hook exchanges the framebuffers and the last check needs
    // the original one.
    drm_framebuffer* old_fb = plane->state->fb;
    drm_framebuffer* new_fb = new_state->fb;
    const drm_plane_helper_funcs* funcs = drm_plane_helper_funcs_of(plane);
    funcs->atomic_async_update(plane, state);
    // The update works on the current state in place and swaps the
    // framebuffers, so the clean-up of the new state releases the old one.
    WARN_ON_ONCE(plane->state->fb != new_fb);
    // The hook must copy the new position into the current state too. The new state is not swapped
    // in, so anything left out would be lost when it is released.
    WARN_ON_ONCE(plane->state->crtc_x != new_state->crtc_x);
    WARN_ON_ONCE(plane->state->crtc_y != new_state->crtc_y);
    WARN_ON_ONCE(plane->state->src_x != new_state->src_x);
    WARN_ON_ONCE(plane->state->src_y != new_state->src_y);
    WARN_ON_ONCE(new_state->fb != old_fb);
  });
}

}  // namespace orv
