// Connector probing and output polling.
#include "include/drm/drm_probe_helper.h"
#include "include/drm/drm_client.h"

#include "include/drm/drm_bridge.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_encoder.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_modeset_lock.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_sysfs.h"
#include "include/kernel/device.h"
#include "include/kernel/mutex.h"
#include "include/kernel/printk.h"

namespace orv {

// Finds out what is attached to each connector, builds its list of usable modes, and reports
// changes. Detection runs under connection_mutex through an acquire context and raises the
// connector's epoch_counter when the result differs from the stored status; the poll worker and
// the hotplug-interrupt paths compare that counter before and after to decide whether to send an
// event. Filling the mode list detects too, but leaves its event to the poll worker by setting
// delayed_event. The status and mode-list updates rely on mode_config.mutex, and events are sent
// after it is released. Polling has to be initialised before it can be enabled or disabled.
constinit bool drm_kms_helper_poll = true;

namespace {

// A warning report naming the device: "<driver> <device>: <text>".
void dev_warn_report(drm_device* dev, const char* file, int line, const char* text) {
  // Either pointer may be null here, in which case an empty string is printed in its place.
  warn_at(file, line, 9, "%s %s: %s", dev->driver ? dev->driver->name : "", dev->dev ? dev_name(dev->dev) : "",
          text);
}
// Evaluates to the condition itself, so a caller can warn and branch in one `if`.
#define PROBE_WARN(dev, cond, text) \
  ((cond) ? (dev_warn_report((dev), __FILE__, __LINE__, (text)), true) : false)
// The flag is static per place of use, so one report is printed there for all devices together.
// The result is still the condition on each call, printed or not, so the branch that depends on it
// keeps working after the first report.
#define PROBE_WARN_ONCE(dev, cond, text)                                    \
  ({                                                                        \
    static bool __warned;                                                   \
    bool __c = (cond);                                                      \
    if (__c && !__warned) {                                                 \
      __warned = true;                                                      \
      dev_warn_report((dev), __FILE__, __LINE__, (text));                   \
    }                                                                       \
    __c;                                                                    \
  })

const device* kdev(const drm_connector* c) { return c->dev->dev; }

// A missing helper table or hook means no objection, so the mode passes; the CRTC check below
// follows the same rule.
drm_mode_status encoder_mode_valid(drm_encoder* encoder, const drm_display_mode* mode) {
  const drm_encoder_helper_funcs* f = drm_encoder_helper_funcs_of(encoder);
  if (!f || !f->mode_valid) return MODE_OK;
  return f->mode_valid(encoder, mode);
}

drm_mode_status crtc_mode_valid(drm_crtc* crtc, const drm_display_mode* mode) {
  const drm_crtc_helper_funcs* f = drm_crtc_helper_funcs_of(crtc);
  if (!f || !f->mode_valid) return MODE_OK;
  return f->mode_valid(crtc, mode);
}

// Takes connection_mutex into the caller's context and leaves it held on return; the caller drops
// it with the context. The result is a connector status when it is zero or more, and an error when
// negative. -EDEADLK means the caller must back off and start again. A connector with no detect
// hook at all counts as connected.
int detect_with_ctx(drm_connector* connector, drm_modeset_acquire_ctx* ctx, bool force) {
  int ret = drm_modeset_lock(&connector->dev->mode_config.connection_mutex, ctx);
  if (ret) return ret;
  const drm_connector_helper_funcs* f = drm_connector_helper_funcs_of(connector);
  int status;
  if (f && f->detect_ctx)
    status = f->detect_ctx(connector, ctx, force);
  else if (connector->funcs && connector->funcs->detect)
    status = connector->funcs->detect(connector, force);
  else
    status = connector_status_connected;
  // Only the counter moves here; storing the new status is left to the caller. Errors are kept out
  // by the first test, so a deadlock retry does not look like a change. For example, stored
  // connected and detected disconnected takes the counter from 4 to 5, while detecting connected
  // again leaves it at 4.
  if (status >= 0 && status != connector->status) connector->epoch_counter++;
  return status;
}

}  // namespace

// With a context the caller gets raw errors, -EDEADLK included, and has to do the backoff. Without
// one, a private context is used and the result is a plain status.
int drm_probe_helper_detect(drm_connector* connector, drm_modeset_acquire_ctx* ctx, bool force) {
  if (!ctx) return drm_probe_helper_detect_locked(connector, force);
  return detect_with_ctx(connector, ctx, force);
}

// Owns its acquire context from start to finish, so the caller must not already hold
// connection_mutex through another context. Callers get a status and never a negative value.
drm_connector_status drm_probe_helper_detect_locked(drm_connector* connector, bool force) {
  drm_modeset_acquire_ctx ctx;
  drm_modeset_acquire_init(&ctx, 0);
  int ret;
  for (;;) {
    ret = detect_with_ctx(connector, &ctx, force);
    if (ret != -EDEADLK) break;
    // Backoff drops the locks held in the context and waits for the contended one, after which the
    // detection is run again from the beginning.
    drm_modeset_backoff(&ctx);
  }
  // Any error other than a deadlock is reported and turned into unknown, because the value is cast
  // to the status enum below.
  if (WARN_ON(ret < 0)) ret = connector_status_unknown;
  drm_modeset_drop_locks(&ctx);
  drm_modeset_acquire_fini(&ctx);
  return static_cast<drm_connector_status>(ret);
}

// Two results travel separately: the return value carries locking or driver errors, while *status
// carries the verdict on the mode. The context-aware hook takes precedence and fills in *status
// itself.
int drm_probe_helper_connector_mode_valid(drm_connector* connector, drm_display_mode* mode,
                                          drm_modeset_acquire_ctx* ctx, drm_mode_status* status) {
  const drm_connector_helper_funcs* f = drm_connector_helper_funcs_of(connector);
  if (f && f->mode_valid_ctx) return f->mode_valid_ctx(connector, mode, ctx, status);
  *status = (f && f->mode_valid) ? f->mode_valid(connector, mode) : MODE_OK;
  return 0;
}

// Looks for one encoder, bridge chain and CRTC path that accepts the mode, and stops at the first.
// If the first encoder refuses and the second accepts with one of its CRTCs, the result is
// MODE_OK. If no path accepts, *status keeps the verdict of the last check made. If no encoder
// matches the connector, the connector's own verdict stands. A non-zero return comes only from the
// connector check.
int drm_mode_validate_pipeline(drm_connector* connector, drm_display_mode* mode, drm_modeset_acquire_ctx* ctx,
                               drm_mode_status* status) {
  drm_device* dev = connector->dev;
  int ret = drm_probe_helper_connector_mode_valid(connector, mode, ctx, status);
  if (ret || *status != MODE_OK) return ret;
  drm_encoder* encoder;
  drm_for_each_encoder(encoder, dev) {
    if (!(connector->possible_encoders & drm_encoder_mask(encoder))) continue;
    *status = encoder_mode_valid(encoder, mode);
    if (*status != MODE_OK) continue;
    *status = drm_bridge_chain_mode_valid(drm_bridge_chain_get_first_bridge(encoder), &connector->display_info, mode);
    if (*status != MODE_OK) continue;
    drm_crtc* crtc;
    drm_for_each_crtc(crtc, dev) {
      if (!(encoder->possible_crtcs & drm_crtc_mask(crtc))) continue;
      *status = crtc_mode_valid(crtc, mode);
      if (*status == MODE_OK) return 0;
    }
  }
  return 0;
}

// Runs the whole probe: detect, collect modes, merge them into connector->modes, validate, prune
// and sort. The caller must hold mode_config.mutex. A lock deadlock in any step jumps back to
// `retry`, so the steps are written to be repeated from the top. Modes above maxX by maxY are
// rejected. The return value is the number of modes gathered before pruning, or 0 when none
// survives.
int drm_probe_helper_fill_modes(drm_connector* connector, u32 maxX, u32 maxY) {
  drm_device* dev = connector->dev;
  const drm_connector_helper_funcs* f = drm_connector_helper_funcs_of(connector);
  drm_display_mode* mode;
  int count = 0, ret;
  drm_modeset_acquire_ctx ctx;
  drm_connector_status old_status;

  WARN_ON(!mutex_is_locked(&dev->mode_config.mutex));
  drm_modeset_acquire_init(&ctx, 0);
  DRM_DEV_DEBUG_KMS(kdev(connector), "[CONNECTOR:%d:%s]\n", connector->base.id, connector->name);

retry:
  ret = drm_modeset_lock(&dev->mode_config.connection_mutex, &ctx);
  if (ret == -EDEADLK) {
    drm_modeset_backoff(&ctx);
    goto retry;
  }
  WARN_ON(ret < 0);

  // Existing modes start out stale, and the merge below revives those the display still reports.
  // Whatever stays stale is skipped by validation and goes in the prune.
  list_for_each_entry(mode, &connector->modes, head) mode->status = MODE_STALE;

  old_status = connector->status;
  // A forced connector takes its status from the setting and is not detected. The driver's force
  // hook runs after the status is stored, so it can read the new value.
  if (connector->force) {
    connector->status = (connector->force == DRM_FORCE_ON || connector->force == DRM_FORCE_ON_DIGITAL)
                            ? connector_status_connected
                            : connector_status_disconnected;
    if (connector->funcs && connector->funcs->force) connector->funcs->force(connector);
  } else {
    ret = drm_probe_helper_detect(connector, &ctx, true);
    // connector->status has not been touched yet at this point, so the retry still compares
    // against the true old status.
    if (ret == -EDEADLK) {
      drm_modeset_backoff(&ctx);
      goto retry;
    }
    if (WARN(ret < 0, "Invalid return value %i for connector detection\n", ret)) ret = connector_status_unknown;
    connector->status = static_cast<drm_connector_status>(ret);
  }

  if (old_status != connector->status) {
    DRM_DEV_DEBUG_KMS(kdev(connector), "[CONNECTOR:%d:%s] status updated from %s to %s\n", connector->base.id,
                      connector->name, drm_connector_status_name(old_status),
                      drm_connector_status_name(connector->status));
    // The event is not sent from here because the caller holds mode_config.mutex. The worker is
    // instead scheduled at once and sends it, since it reads delayed_event before it tries that
    // mutex. With polling not initialised, only the flag is recorded.
    dev->mode_config.delayed_event = true;
    if (dev->mode_config.poll_enabled) mod_delayed_work(system_wq, &dev->mode_config.output_poll_work, 0);
  }

  // Acts on a change of the global switch since the last probe: with the switch on and
  // poll_running false, polling is armed. poll_running may only be updated afterwards, because the
  // enable function returns early when it is already set.
  if (dev->mode_config.poll_enabled && drm_kms_helper_poll != dev->mode_config.poll_running)
    drm_probe_helper_poll_enable(dev);
  dev->mode_config.poll_running = drm_kms_helper_poll;

  if (connector->status == connector_status_disconnected) {
    DRM_DEV_DEBUG_KMS(kdev(connector), "[CONNECTOR:%d:%s] disconnected\n", connector->base.id, connector->name);
    // Clears the old display's EDID. No new modes are merged on this path, so each old mode is
    // still stale when the prune runs.
    drm_connector_update_edid_property(connector, nullptr);
    drm_mode_list_prune(dev, &connector->modes, false);
    goto prune;
  }

  // The sources are tried in order and a later one is used only if the earlier ones gave nothing:
  // the driver, then an EDID override for a connected display, then standard modes up to 1024x768.
  // The last also serves an unknown status, so such a connector still has something to offer.
  count = (f && f->get_modes) ? f->get_modes(connector) : 0;
  if (count == 0 && connector->status == connector_status_connected)
    count = drm_edid_override_connector_update(connector);
  if (count == 0 &&
      (connector->status == connector_status_connected || connector->status == connector_status_unknown))
    count = drm_add_modes_noedid(connector, 1024, 768);

  // Must come before the merge, as it searches probed_modes. With 1920x1080 at 60 requested, a
  // probed 1920x1080 at 50 is passed over and the one at 60 is marked as the user's. Without a
  // requested refresh rate, the first mode of the right size is taken. Marking an existing mode
  // leaves the count alone; a newly made one adds to it.
  if (connector->cmdline_mode.specified) {
    const drm_cmdline_mode* cmd = &connector->cmdline_mode;
    bool found = false;
    list_for_each_entry(mode, &connector->probed_modes, head) {
      if (mode->h_display != cmd->xres || mode->v_display != cmd->yres) continue;
      if (cmd->refresh_specified && drm_mode_vrefresh(mode) != cmd->refresh) continue;
      mode->type |= DRM_MODE_TYPE_USERDEF;
      found = true;
      break;
    }
    if (!found) {
      drm_display_mode* made = drm_mode_create_from_cmdline(dev, cmd);
      if (made) {
        drm_mode_probed_add(connector, made);
        count++;
      }
    }
  }

  if (count == 0) {
    drm_mode_list_prune(dev, &connector->modes, true);
    goto prune;
  }

  drm_connector_merge_probed_modes(connector);
  {
    u32 mode_flags = 0;
    if (connector->interlace_allowed) mode_flags |= DRM_MODE_FLAG_INTERLACE;
    if (connector->doublescan_allowed) mode_flags |= DRM_MODE_FLAG_DBLSCAN;
    if (connector->stereo_allowed) mode_flags |= DRM_MODE_FLAG_3D_MASK;

    // The checks run from cheap, device-wide limits to the pipeline walk, which may need locks.
    // Each failure leaves its reason in mode->status and ends the checks for that mode.
    list_for_each_entry(mode, &connector->modes, head) {
      if (mode->status != MODE_OK) continue;
      mode->status = drm_mode_validate_for_device(dev, mode);
      if (mode->status != MODE_OK) continue;
      mode->status = drm_mode_validate_max_size(mode, static_cast<int>(maxX), static_cast<int>(maxY));
      if (mode->status != MODE_OK) continue;
      if ((mode->flags & DRM_MODE_FLAG_INTERLACE) && !(mode_flags & DRM_MODE_FLAG_INTERLACE))
        mode->status = MODE_NO_INTERLACE;
      else if ((mode->flags & DRM_MODE_FLAG_DBLSCAN) && !(mode_flags & DRM_MODE_FLAG_DBLSCAN))
        mode->status = MODE_NO_DBLESCAN;
      else if ((mode->flags & DRM_MODE_FLAG_3D_MASK) && !(mode_flags & DRM_MODE_FLAG_3D_MASK))
        mode->status = MODE_NO_STEREO;
      if (mode->status != MODE_OK) continue;
      drm_mode_status st = MODE_OK;
      ret = drm_mode_validate_pipeline(connector, mode, &ctx, &st);
      if (ret) {
        DRM_DEV_DEBUG_KMS(kdev(connector), "drm_mode_validate_pipeline failed: %d\n", ret);
        // The macro yields true for each error other than a deadlock, even when the report was
        // already printed, so such a mode is always marked MODE_ERROR. Only -EDEADLK reaches the
        // backoff, which restarts the whole probe, since the locks protecting the work so far were
        // dropped.
        if (PROBE_WARN_ONCE(dev, ret != -EDEADLK, "drm_WARN_ON_ONCE(ret != -35)")) {
          mode->status = MODE_ERROR;
        } else {
          drm_modeset_backoff(&ctx);
          goto retry;
        }
      } else {
        mode->status = st;
      }
      if (mode->status != MODE_OK) continue;
      mode->status = drm_mode_validate_420(mode, connector);
    }
  }
  drm_mode_list_prune(dev, &connector->modes, true);

prune:
  drm_modeset_drop_locks(&ctx);
  drm_modeset_acquire_fini(&ctx);
  // Pruning may have removed everything although modes were counted, so an empty list returns 0
  // regardless of count.
  if (list_empty(&connector->modes)) return 0;
  drm_mode_sort(&connector->modes);
  DRM_DEV_DEBUG_KMS(kdev(connector), "[CONNECTOR:%d:%s] probed modes :\n", connector->base.id, connector->name);
  list_for_each_entry(mode, &connector->modes, head) {
    drm_mode_set_crtc_timings(mode, CRTC_INTERLACE_HALVE_V);
    drm_mode_log_modeline(mode);
  }
  return count;
}

// Output polling.

void drm_probe_helper_poll_init(drm_device* dev) {
  // The work has to be initialised and poll_enabled set before the enable call, which refuses to
  // arm anything otherwise.
  INIT_DELAYED_WORK(&dev->mode_config.output_poll_work, drm_probe_helper_output_poll_work);
  dev->mode_config.poll_enabled = true;
  drm_probe_helper_poll_enable(dev);
}

// Queues the worker if there is a reason to: an event waiting to be delivered, or a connector that
// asks for connect or disconnect polling. Connectors that rely purely on hotplug interrupts do not
// start it.
void drm_probe_helper_poll_enable(drm_device* dev) {
  if (PROBE_WARN_ONCE(dev, !dev->mode_config.poll_enabled, "drm_WARN_ON_ONCE(!dev->mode_config.poll_enabled)"))
    return;
  if (!drm_kms_helper_poll || dev->mode_config.poll_running) return;
  bool poll = false;
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    if (connector->polled & (DRM_CONNECTOR_POLL_CONNECT | DRM_CONNECTOR_POLL_DISCONNECT)) poll = true;
  }
  drm_connector_list_iter_end(&iter);
  // A waiting event comes first and is queued even when no connector needs polling; otherwise
  // nobody would deliver it.
  if (dev->mode_config.delayed_event)
    queue_delayed_work(system_wq, &dev->mode_config.output_poll_work, DRM_OUTPUT_POLL_EVENT_DELAY);
  else if (poll)
    queue_delayed_work(system_wq, &dev->mode_config.output_poll_work, DRM_OUTPUT_POLL_PERIOD);
}

void drm_probe_helper_poll_disable(drm_device* dev) {
  if (PROBE_WARN(dev, !dev->mode_config.poll_enabled, "drm_WARN_ON(!dev->mode_config.poll_enabled)")) return;
  // Waits for a running worker to finish. It must not be called from that worker, nor with
  // connection_mutex held, because the worker's detection may be waiting for that lock.
  cancel_delayed_work_sync(&dev->mode_config.output_poll_work);
  // The work is no longer armed: forget the setting the last probe saw, so
  // that the next enable arms polling again.
  dev->mode_config.poll_running = false;
}

void drm_probe_helper_poll_fini(drm_device* dev) {
  if (!dev->mode_config.poll_enabled) return;
  // Cleared before the cancel, so a worker that starts in between returns at once and does not
  // queue itself again. A second call finds the flag clear and does nothing.
  dev->mode_config.poll_enabled = false;
  cancel_delayed_work_sync(&dev->mode_config.output_poll_work);
}

// Compares the function of the work item running on this thread, so it is true inside the poll
// work of any device. Outside a worker there is no current work and the answer is false. Code
// reachable from a detect hook can use it to avoid waiting for the poll it is part of.
bool drm_probe_helper_in_poll_worker() {
  work_struct* w = current_work();
  return w && w->func == drm_probe_helper_output_poll_work;
}

// One polling pass. It takes over any delayed event, detects the connectors that need polling,
// sends a single event for all changes, and queues itself again only while there is something left
// to poll.
void drm_probe_helper_output_poll_work(work_struct* work) {
  delayed_work* dwork = to_delayed_work(work);
  drm_device* dev = container_of(dwork, drm_device, mode_config.output_poll_work);
  if (!dev->mode_config.poll_enabled) return;
  bool changed = dev->mode_config.delayed_event;
  // Cleared before the probing starts, so an event flagged by a later probe is kept for the next
  // run and not wiped at the end of this one.
  dev->mode_config.delayed_event = false;
  bool repoll = false;

  if (drm_kms_helper_poll) {
    // Blocking here could deadlock with a holder of the mutex that is waiting in the poll-disable
    // function for this worker to end. When the lock is busy, the pass is put off by one period;
    // an event taken over above is still sent.
    if (!mutex_trylock(&dev->mode_config.mutex)) {
      repoll = true;
    } else {
      drm_connector_list_iter iter;
      drm_connector* connector;
      drm_connector_list_iter_begin(dev, &iter);
      drm_for_each_connector_iter(connector, &iter) {
        if (connector->force) continue;
        if (!connector->polled || connector->polled == DRM_CONNECTOR_POLL_HPD) continue;
        // A connected display is checked again only if the connector asks for disconnect polling.
        if (connector->status == connector_status_connected &&
            !(connector->polled & DRM_CONNECTOR_POLL_DISCONNECT))
          continue;
        // Set only for connectors that are really probed, which lets polling die out. A lone
        // connector polled for connection only is probed, found connected, and queued once more;
        // the next pass skips it and nothing is queued again.
        repoll = true;
        drm_connector_status old_status = connector->status;
        u64 old_epoch = connector->epoch_counter;
        connector->status = drm_probe_helper_detect_locked(connector, false);
        if (old_epoch != connector->epoch_counter) {
          // An unknown result is no proof of change. The former status is put back so the next
          // pass compares with the last definite answer, and no event is sent for this connector.
          if (connector->status == connector_status_unknown) {
            connector->status = old_status;
            continue;
          }
          DRM_DEV_DEBUG_KMS(kdev(connector), "[CONNECTOR:%d:%s] status updated from %s to %s\n",
                            connector->base.id, connector->name, drm_connector_status_name(old_status),
                            drm_connector_status_name(connector->status));
          DRM_DEV_DEBUG_KMS(kdev(connector), "[CONNECTOR:%d:%s] epoch counter %llu -> %llu\n", connector->base.id,
                            connector->name, static_cast<unsigned long long>(old_epoch),
                            static_cast<unsigned long long>(connector->epoch_counter));
          changed = true;
        }
      }
      drm_connector_list_iter_end(&iter);
      mutex_unlock(&dev->mode_config.mutex);
    }
  }
  // Sent after the mutex is released, because listeners may respond by probing connectors, which
  // requires that mutex.
  if (changed) drm_probe_helper_hotplug_event(dev);
  if (repoll) queue_delayed_work(system_wq, dwork, DRM_OUTPUT_POLL_PERIOD);
}

// Hotplug events.

void drm_probe_helper_hotplug_event(drm_device* dev) {
  drm_sysfs_hotplug_event(dev);
  if (dev->mode_config.funcs && dev->mode_config.funcs->output_poll_changed)
    dev->mode_config.funcs->output_poll_changed(dev);
  // The in-kernel clients (the desktop) learn of the change here.
  drm_client_dev_hotplug(dev);
}

// Detects again and stores the new status, returning whether the epoch counter moved. The caller
// must hold mode_config.mutex and is responsible for sending the event. The two checks at the top
// only warn; detection goes ahead either way. Comparing counters and not statuses also catches a
// detect hook that advances the counter while the status stays the same.
bool drm_probe_helper_check_connector_changed(drm_connector* connector) {
  drm_device* dev = connector->dev;
  PROBE_WARN(dev, !(connector->polled & DRM_CONNECTOR_POLL_HPD), "drm_WARN_ON(!(connector->polled & (1 << 0)))");
  PROBE_WARN(dev, !mutex_is_locked(&dev->mode_config.mutex),
             "drm_WARN_ON(!mutex_is_locked(&dev->mode_config.mutex))");
  drm_connector_status old_status = connector->status;
  u64 old_epoch = connector->epoch_counter;
  connector->status = drm_probe_helper_detect_locked(connector, false);
  if (old_epoch == connector->epoch_counter) {
    DRM_DEV_DEBUG_KMS(kdev(connector), "[CONNECTOR:%d:%s] Same epoch counter %llu\n", connector->base.id,
                      connector->name, static_cast<unsigned long long>(old_epoch));
    return false;
  }
  DRM_DEV_DEBUG_KMS(kdev(connector), "[CONNECTOR:%d:%s] status updated from %s to %s\n", connector->base.id,
                    connector->name, drm_connector_status_name(old_status),
                    drm_connector_status_name(connector->status));
  DRM_DEV_DEBUG_KMS(kdev(connector), "[CONNECTOR:%d:%s] Changed epoch counter %llu => %llu\n", connector->base.id,
                    connector->name, static_cast<unsigned long long>(old_epoch),
                    static_cast<unsigned long long>(connector->epoch_counter));
  return true;
}

// For an interrupt that does not say which connector fired: each connector with hotplug detection
// is checked, and one event covers all the changes. It takes a sleeping mutex, so it must run in a
// context that may sleep.
bool drm_probe_helper_hpd_irq_event(drm_device* dev) {
  if (!dev->mode_config.poll_enabled) return false;
  bool changed = false;
  mutex_lock(&dev->mode_config.mutex);
  drm_connector_list_iter iter;
  drm_connector* connector;
  drm_connector_list_iter_begin(dev, &iter);
  drm_for_each_connector_iter(connector, &iter) {
    if (!(connector->polled & DRM_CONNECTOR_POLL_HPD)) continue;
    // No early exit on the first change, since the remaining connectors need their stored status
    // refreshed too.
    if (drm_probe_helper_check_connector_changed(connector)) changed = true;
  }
  drm_connector_list_iter_end(&iter);
  mutex_unlock(&dev->mode_config.mutex);
  if (changed) {
    drm_probe_helper_hotplug_event(dev);
    DRM_DEBUG_KMS("Sent hotplug event\n");
  }
  return changed;
}

// For an interrupt whose connector is known. Unlike the device-wide version, it does not depend on
// polling being initialised. It also takes mode_config.mutex, so the caller must not hold it.
bool drm_probe_helper_connector_hpd_irq_event(drm_connector* connector) {
  drm_device* dev = connector->dev;
  mutex_lock(&dev->mode_config.mutex);
  bool changed = drm_probe_helper_check_connector_changed(connector);
  mutex_unlock(&dev->mode_config.mutex);
  if (changed) {
    drm_probe_helper_hotplug_event(dev);
    DRM_DEV_DEBUG_KMS(kdev(connector), "[CONNECTOR:%d:%s] Sent hotplug event\n", connector->base.id,
                      connector->name);
  }
  return changed;
}

}  // namespace orv
