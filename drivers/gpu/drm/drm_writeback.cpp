// Writeback connectors: creation with their virtual encoder and properties,
// the jobs that connector states carry, their out-fences, queueing at commit
// and completion in queue order.
#include "include/drm/drm_writeback.h"

#include "include/drm/drm_atomic.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_framebuffer.h"
#include "include/drm/drm_mode_config.h"
#include "include/drm/drm_modeset_helper_vtables.h"
#include "include/drm/drm_property.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Works because each fence made by drm_writeback_get_out_fence is given the connector's own
// `fence_lock`, so the lock's address leads back to the connector. A fence with another lock must
// not be passed in.
drm_writeback_connector* fence_to_wb_connector(dma_fence* fence) {
  return container_of(fence->lock, drm_writeback_connector, fence_lock);
}

const char* drm_writeback_fence_get_driver_name(dma_fence* fence) {
  return fence_to_wb_connector(fence)->base.dev->driver->name;
}

const char* drm_writeback_fence_get_timeline_name(dma_fence* fence) {
  return fence_to_wb_connector(fence)->timeline_name;
}

// There is nothing to switch on: drm_writeback_signal_completion signals the fence without being
// asked.
bool drm_writeback_fence_enable_signaling(dma_fence*) { return true; }

constexpr dma_fence_ops drm_writeback_fence_ops = {
    .use_64bit_seqno = false,
    .get_driver_name = drm_writeback_fence_get_driver_name,
    .get_timeline_name = drm_writeback_fence_get_timeline_name,
    .enable_signaling = drm_writeback_fence_enable_signaling,
};

constexpr drm_encoder_funcs drm_writeback_encoder_funcs = {
    .destroy = drm_encoder_cleanup,
};

// The three properties exist once per device; the first writeback connector
// makes them.
int create_writeback_properties(drm_device* dev) {
  drm_mode_config* config = &dev->mode_config;
  if (!config->writeback_fb_id_property) {
    drm_property* prop =
        drm_property_create_object(dev, DRM_MODE_PROP_ATOMIC, "WRITEBACK_FB_ID", DRM_MODE_OBJECT_FB);
    // Properties made before a failure stay in the config, so a later call creates just the
    // missing ones.
    if (!prop) return -ENOMEM;
    config->writeback_fb_id_property = prop;
  }
  if (!config->writeback_pixel_formats_property) {
    drm_property* prop = drm_property_create(dev, DRM_MODE_PROP_BLOB | DRM_MODE_PROP_ATOMIC | DRM_MODE_PROP_IMMUTABLE,
                                             "WRITEBACK_PIXEL_FORMATS", 0);
    if (!prop) return -ENOMEM;
    config->writeback_pixel_formats_property = prop;
  }
  if (!config->writeback_out_fence_ptr_property) {
    // The full 64-bit range is allowed because the value carries a pointer.
    drm_property* prop = drm_property_create_range(dev, DRM_MODE_PROP_ATOMIC, "WRITEBACK_OUT_FENCE_PTR", 0, ~0ull);
    if (!prop) return -ENOMEM;
    config->writeback_out_fence_ptr_property = prop;
  }
  return 0;
}

void cleanup_work(work_struct* work) {
  drm_writeback_job* job = container_of(work, drm_writeback_job, cleanup_work);
  drm_writeback_cleanup_job(job);
}

}  // namespace

// Builds the format blob, the encoder and the connector, then links them; a failure undoes the
// finished steps in reverse. The device's properties are kept even then.
int drm_writeback_connector_init(drm_device* dev, drm_writeback_connector* wb_connector,
                                 const drm_connector_funcs* con_funcs,
                                 const drm_encoder_helper_funcs* enc_helper_funcs, const u32* formats,
                                 int n_formats) {
  drm_connector* connector = &wb_connector->base;
  drm_mode_config* config = &dev->mode_config;
  int ret = create_writeback_properties(dev);
  if (ret) return ret;
  // Tested before the cast below, where -1 would become a huge size.
  if (n_formats < 0) return -EINVAL;
  drm_property_blob* blob =
      drm_property_create_blob(dev, static_cast<size_t>(n_formats) * sizeof(*formats), formats);
  if (IS_ERR(blob)) return static_cast<int>(PTR_ERR(blob));

  drm_encoder_helper_add(&wb_connector->encoder, enc_helper_funcs);
  ret = drm_encoder_init(dev, &wb_connector->encoder, &drm_writeback_encoder_funcs, DRM_MODE_ENCODER_VIRTUAL,
                         nullptr);
  if (ret) goto fail;
  connector->interlace_allowed = false;
  ret = drm_connector_init(dev, connector, con_funcs, DRM_MODE_CONNECTOR_WRITEBACK);
  if (ret) goto connector_fail;
  ret = drm_connector_attach_encoder(connector, &wb_connector->encoder);
  if (ret) goto attach_fail;

  INIT_LIST_HEAD(&wb_connector->job_queue);
  spin_lock_init(&wb_connector->job_lock);
  wb_connector->fence_context = static_cast<u32>(dma_fence_context_alloc(1));
  spin_lock_init(&wb_connector->fence_lock);
  // The name uses the connector's id and name, so it can be built only after drm_connector_init.
  snprintf(wb_connector->timeline_name, sizeof(wb_connector->timeline_name), "CONNECTOR:%d-%s",
           connector->base.id, connector->name);

  drm_object_attach_property(&connector->base, config->writeback_out_fence_ptr_property, 0);
  drm_object_attach_property(&connector->base, config->writeback_fb_id_property, 0);
  drm_object_attach_property(&connector->base, config->writeback_pixel_formats_property, blob->base.id);
  // The connector takes over the blob reference from creation; the failure path drops it instead.
  wb_connector->pixel_formats_blob_ptr = blob;
  return 0;

// The labels fall through: a failed attach cleans up connector, encoder and blob, a failed
// connector init just the last two.
attach_fail:
  drm_connector_cleanup(connector);
connector_fail:
  drm_encoder_cleanup(&wb_connector->encoder);
fail:
  drm_property_blob_put(blob);
  return ret;
}

// Creates the state's job on first use; later calls swap the framebuffer in the same job. A null
// `fb` leaves the job in place without one.
int drm_writeback_set_fb(drm_connector_state* conn_state, drm_framebuffer* fb) {
  WARN_ON(conn_state->connector->connector_type != DRM_MODE_CONNECTOR_WRITEBACK);
  if (!conn_state->writeback_job) {
    auto* job = static_cast<drm_writeback_job*>(kzalloc(sizeof(drm_writeback_job), GFP_KERNEL));
    if (!job) return -ENOMEM;
    job->connector = drm_connector_to_writeback(conn_state->connector);
    conn_state->writeback_job = job;
  }
  drm_writeback_job* job = conn_state->writeback_job;
  // The new reference is taken before the old one is dropped. Setting the same framebuffer again
  // then goes from 1 to 2 and back to 1, instead of reaching 0 and freeing it.
  if (fb) drm_framebuffer_get(fb);
  if (job->fb) drm_framebuffer_put(job->fb);
  job->fb = fb;
  return 0;
}

int drm_writeback_prepare_job(drm_writeback_job* job) {
  drm_writeback_connector* connector = job->connector;
  const drm_connector_helper_funcs* funcs = drm_connector_helper_funcs_of(&connector->base);
  if (funcs && funcs->prepare_writeback_job) {
    const int ret = funcs->prepare_writeback_job(connector, job);
    if (ret < 0) return ret;
  }
  // Set only on success, as cleanup calls the driver's cleanup hook just for prepared jobs. A
  // positive result from the prepare hook counts as success.
  job->prepared = true;
  return 0;
}

// The state must carry a job, since it is used without a null test. Ownership moves to the queue,
// and the state's pointer is cleared so that the job has one owner.
void drm_writeback_queue_job(drm_writeback_connector* wb_connector, drm_connector_state* conn_state) {
  drm_writeback_job* job = conn_state->writeback_job;
  conn_state->writeback_job = nullptr;
  unsigned long flags;
  spin_lock_irqsave(&wb_connector->job_lock, flags);
  // Added at the tail while completion takes from the head, so jobs complete in the order they
  // were queued.
  list_add_tail(&job->list_entry, &wb_connector->job_queue);
  spin_unlock_irqrestore(&wb_connector->job_lock, flags);
}

// Frees a job and the references it holds; null is accepted. It runs from the worker after
// completion, and also suits a job that was never queued.
void drm_writeback_cleanup_job(drm_writeback_job* job) {
  if (!job) return;
  drm_writeback_connector* connector = job->connector;
  const drm_connector_helper_funcs* funcs = connector ? drm_connector_helper_funcs_of(&connector->base) : nullptr;
  // The hook runs first, while the job still holds its framebuffer.
  if (job->prepared && funcs && funcs->cleanup_writeback_job) funcs->cleanup_writeback_job(connector, job);
  if (job->fb) drm_framebuffer_put(job->fb);
  // Completion clears this pointer, so a fence found here did not go through it; its reference is
  // dropped without signalling.
  if (job->out_fence) dma_fence_put(job->out_fence);
  kfree(job);
}

// Finishes the oldest queued job, so it must be called once per finished job and in queue order.
// `status` is 0 for success or a negative error code from -1 to -4095.
void drm_writeback_signal_completion(drm_writeback_connector* wb_connector, int status) {
  drm_writeback_job* job = nullptr;
  unsigned long flags;
  spin_lock_irqsave(&wb_connector->job_lock, flags);
  if (!list_empty(&wb_connector->job_queue)) {
    job = container_of(wb_connector->job_queue.next, drm_writeback_job, list_entry);
    list_del(&job->list_entry);
  }
  // The lock covers just the unlinking; the fence is signalled after it is released, so fence
  // callbacks do not run under `job_lock`.
  spin_unlock_irqrestore(&wb_connector->job_lock, flags);
  if (WARN_ON(!job)) return;
  dma_fence* out_fence = job->out_fence;
  if (out_fence) {
    if (status) {
      WARN_ON(dma_fence_test_flag(out_fence, DMA_FENCE_FLAG_SIGNALED_BIT) || status < -4095 || status > -1);
      // Stored before signalling, so that whoever is woken by the fence already sees the error.
      // The warning above only reports; the value is stored regardless.
      out_fence->error = status;
    }
    dma_fence_signal(out_fence);
    dma_fence_put(out_fence);
    // The job's reference is gone, and clearing the pointer keeps the cleanup from dropping it
    // again.
    job->out_fence = nullptr;
  }
  // Dropping the framebuffer may sleep: the worker does it.
  INIT_WORK(&job->cleanup_work, cleanup_work);
  queue_work(system_long_wq, &job->cleanup_work);
}

// Gives the caller a new fence with one reference, or null for a wrong connector type or a failed
// allocation. Once stored in a job's `out_fence`, that reference is dropped by completion or
// cleanup.
dma_fence* drm_writeback_get_out_fence(drm_writeback_connector* wb_connector) {
  if (WARN_ON(wb_connector->base.connector_type != DRM_MODE_CONNECTOR_WRITEBACK)) return nullptr;
  auto* fence = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
  if (!fence) return nullptr;
  // Advanced only after the allocation succeeded, so a failed call uses up no number.
  wb_connector->fence_seqno++;
  dma_fence_init(fence, &drm_writeback_fence_ops, &wb_connector->fence_lock, wb_connector->fence_context,
                 wb_connector->fence_seqno);
  return fence;
}

}  // namespace orv
