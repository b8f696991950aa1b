// Connector probing (filling a connector's mode list from the sink), output
// polling of connectors that cannot signal hot-plug, and hotplug events.
#pragma once

#include "include/drm/drm_connector.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_modes.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct drm_modeset_acquire_ctx;

inline constexpr u8 DRM_CONNECTOR_POLL_HPD = 1 << 0;
inline constexpr u8 DRM_CONNECTOR_POLL_CONNECT = 1 << 1;
inline constexpr u8 DRM_CONNECTOR_POLL_DISCONNECT = 1 << 2;

// Poll period and the delay of the first poll after a pending change, in ticks.
inline constexpr unsigned long DRM_OUTPUT_POLL_PERIOD = 1000;
inline constexpr unsigned long DRM_OUTPUT_POLL_EVENT_DELAY = 100;

// "orvdrm.poll": output polling allowed.
extern bool drm_kms_helper_poll;

// Mode-configuration mutex held.  The number of modes gathered.
int drm_probe_helper_fill_modes(drm_connector* connector, u32 maxX, u32 maxY);
// Status or a negative error (-35: back off); the stored status is left alone.
int drm_probe_helper_detect(drm_connector* connector, drm_modeset_acquire_ctx* ctx, bool force);
drm_connector_status drm_probe_helper_detect_locked(drm_connector* connector, bool force);
int drm_probe_helper_connector_mode_valid(drm_connector* connector, drm_display_mode* mode,
                                          drm_modeset_acquire_ctx* ctx, drm_mode_status* status);
int drm_mode_validate_pipeline(drm_connector* connector, drm_display_mode* mode, drm_modeset_acquire_ctx* ctx,
                               drm_mode_status* status);

void drm_probe_helper_poll_init(drm_device* dev);
void drm_probe_helper_poll_enable(drm_device* dev);
void drm_probe_helper_poll_disable(drm_device* dev);
void drm_probe_helper_poll_fini(drm_device* dev);
bool drm_probe_helper_in_poll_worker();
void drm_probe_helper_output_poll_work(work_struct* work);

void drm_probe_helper_hotplug_event(drm_device* dev);
bool drm_probe_helper_hpd_irq_event(drm_device* dev);
bool drm_probe_helper_connector_hpd_irq_event(drm_connector* connector);
bool drm_probe_helper_check_connector_changed(drm_connector* connector);

}  // namespace orv
