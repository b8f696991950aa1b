// Sinks: a display found on a link.  A sink starts with one reference; the
// last release frees its container id and the sink.
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "include/kernel/slab.h"

namespace orv {

dc_sink* dc_sink_create(const dc_sink_init_data* init_params) {
  if (!init_params || !init_params->link) return nullptr;
  auto* sink = static_cast<dc_sink*>(kzalloc(sizeof(dc_sink), GFP_KERNEL));
  if (!sink) return nullptr;

  dc_link* link = init_params->link;
  sink->sink_signal = init_params->sink_signal;
  sink->link = link;
  sink->ctx = link->ctx;
  sink->dongle_max_pix_clk = init_params->dongle_max_pix_clk;
  sink->converter_disable_audio = init_params->converter_disable_audio;
  sink->dc_container_id = nullptr;
  if (sink->ctx) sink->sink_id = sink->ctx->dc_sink_id_count++;
  refcount_set(&sink->refcount, 1);
  return sink;
}

void dc_sink_retain(dc_sink* sink) {
  if (sink) refcount_inc(&sink->refcount);
}

void dc_sink_release(dc_sink* sink) {
  if (!sink || !refcount_dec_and_test(&sink->refcount)) return;
  kfree(sink->dc_container_id);
  kfree(sink);
}

}  // namespace orv
