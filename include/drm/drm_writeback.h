// A writeback job: the framebuffer a writeback connector writes its CRTC's
// picture into, and the fence that signals when the write is done.
#pragma once

#include "include/kernel/list.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct drm_connector;
struct drm_connector_state;
struct drm_framebuffer;
struct dma_fence;

struct drm_writeback_job {
  drm_connector* connector;
  bool prepared;  // the driver's prepare hook succeeded
  work_struct cleanup_work;
  list_head list_entry;  // in the connector's job queue
  drm_framebuffer* fb;   // holds a reference
  dma_fence* out_fence;  // holds a reference
  void* priv;
};

}  // namespace orv
