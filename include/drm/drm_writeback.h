// Writeback connectors: pseudo-outputs that write their CRTC's composed
// picture into a framebuffer. A job (target framebuffer and out-fence) is
// born in a connector state, prepared at commit, queued when the hardware is
// programmed and completed in queue order.
#pragma once

#include "include/drm/drm_connector.h"
#include "include/drm/drm_encoder.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/list.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct drm_connector_funcs;
struct drm_connector_state;
struct drm_encoder_helper_funcs;
struct drm_framebuffer;
struct drm_property_blob;

struct drm_writeback_connector {
  drm_connector base;  // type writeback, no interlace
  drm_encoder encoder;  // the internal virtual encoder
  drm_property_blob* pixel_formats_blob_ptr;
  list_head job_queue;  // queued jobs, oldest first
  spinlock_t job_lock;  // guards job_queue against the completion path
  u32 fence_context;
  spinlock_t fence_lock;
  u32 fence_seqno;  // last out-fence's sequence number
  char timeline_name[32];
};

struct drm_writeback_job {
  drm_writeback_connector* connector;
  bool prepared;  // the driver's prepare hook succeeded
  work_struct cleanup_work;
  list_head list_entry;  // in the connector's job queue
  drm_framebuffer* fb;   // holds a reference
  dma_fence* out_fence;  // holds a reference
  void* priv;
};

inline drm_writeback_connector* drm_connector_to_writeback(drm_connector* connector) {
  return container_of(connector, drm_writeback_connector, base);
}

[[nodiscard]] int drm_writeback_connector_init(drm_device* dev, drm_writeback_connector* wb_connector,
                                               const drm_connector_funcs* con_funcs,
                                               const drm_encoder_helper_funcs* enc_helper_funcs,
                                               const u32* formats, int n_formats);
[[nodiscard]] int drm_writeback_set_fb(drm_connector_state* conn_state, drm_framebuffer* fb);
[[nodiscard]] int drm_writeback_prepare_job(drm_writeback_job* job);
void drm_writeback_queue_job(drm_writeback_connector* wb_connector, drm_connector_state* conn_state);
// Releases the job (may sleep: it drops the framebuffer).
void drm_writeback_cleanup_job(drm_writeback_job* job);
// Completes the oldest queued job; may run in interrupt context.
void drm_writeback_signal_completion(drm_writeback_connector* wb_connector, int status);
dma_fence* drm_writeback_get_out_fence(drm_writeback_connector* wb_connector);

}  // namespace orv
