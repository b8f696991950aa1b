// The DCN 3.1 pool's integer bandwidth steps: the FPU sections around the
// validation and the watermark calculation, the validation profile and the
// pipe-record slot.
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_resource.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// Runs DCN 3.1 mode validation and times it on request. The voltage level and pipe count found by
// the DCN 3.0 body feed the pool's watermark slot, which is skipped after a failure or a fast pass
// that has pipes. The other two functions adapt the untyped pipe array of the slots to the typed
// floating-point code.
u32 pool_pipe_count(const resource_pool* pool) {
  return pool->pipe_count < MAX_PIPES ? pool->pipe_count : MAX_PIPES;
}

}  // namespace

bool dcn31_validate_bandwidth(dc* dc, dc_state* context, bool fast_validate) {
  dc_bw_validation_profile& prof = dc->debug.bw_val_profile;
  // Read once, so that switching profiling on or off during the call cannot pair an end stamp with
  // a start of zero.
  const bool profile = prof.enable;
  u64 start = 0, voltage_stamp = 0, wm_stamp = 0;
  bool have_wm_stamp = false;
  if (profile) start = static_cast<u64>(ktime_get_raw_ns());

  // The body gets the array without its length; this clamped count is what sizes it.
  const u32 count = pool_pipe_count(dc->res_pool);
  // A missing array fails in the body.
  auto* pipes = count ? static_cast<dml_pipe_params*>(kzalloc(sizeof(dml_pipe_params) * count, GFP_ATOMIC)) : nullptr;
  if (profile) ++prof.total_count;
  int pipe_cnt = 0;
  int vlevel = 0;

  dc_fpu_begin("dcn31_validate_bandwidth", __LINE__);
  const bool out = dcn30_internal_validate_bw(dc, context, pipes, &pipe_cnt, &vlevel, fast_validate);
  // Closed before the watermark step, because dcn31_calculate_wm_and_dlg opens a section of its
  // own.
  dc_fpu_end("dcn31_validate_bandwidth", __LINE__);

  // A state without pipes still runs the watermark step (its DCFCLK).
  if (pipe_cnt == 0) fast_validate = false;

  if (!out) {
    const display_mode_lib& lib = context->bw_ctx.dml;
    // The status reported is that of entry num_states, held to DML_MAX_STATES - 1 at most.
    const u32 top = lib.soc.num_states < DML_MAX_STATES - 1 ? lib.soc.num_states : DML_MAX_STATES - 1;
    printk("\0014[drm] Mode Validation Warning: %s failed alidation.\n",
           dml_get_status_message(static_cast<int32_t>(lib.vba.ValidationStatus[top])));
    if (profile) {
      ++prof.skip_fail_count;
      voltage_stamp = static_cast<u64>(ktime_get_raw_ns());
    }
  } else {
    if (profile) voltage_stamp = static_cast<u64>(ktime_get_raw_ns());
    if (fast_validate) {
      if (profile) ++prof.skip_fast_count;
    } else {
      if (dc->res_pool->funcs && dc->res_pool->funcs->calculate_wm_and_dlg)
        dc->res_pool->funcs->calculate_wm_and_dlg(dc, context, pipes, pipe_cnt, vlevel);
      if (profile) {
        wm_stamp = static_cast<u64>(ktime_get_raw_ns());
        have_wm_stamp = true;
      }
    }
  }

  // Reached on success and failure alike; kfree accepts the null left by a pool without pipes or a
  // failed allocation.
  kfree(pipes);
  if (profile) {
    const u64 end = static_cast<u64>(ktime_get_raw_ns());
    prof.total_ticks += end - start;
    prof.voltage_level_ticks += voltage_stamp - start;
    // Without a watermark stamp, after a failed or fast validation, only the total and
    // voltage-level times grow; subtracting a zero stamp would corrupt the other two sums.
    if (have_wm_stamp) {
      prof.watermark_ticks += wm_stamp - voltage_stamp;
      prof.rq_dlg_ticks += end - wm_stamp;
    }
  }
  return out;
}

void dcn31_calculate_wm_and_dlg(dc* dc, dc_state* context, void* pipes, int pipe_cnt, int vlevel) {
  dc_fpu_begin("dcn31_calculate_wm_and_dlg", __LINE__);
  dcn31_calculate_wm_and_dlg_fp(dc, context, static_cast<dml_pipe_params*>(pipes), pipe_cnt, vlevel);
  dc_fpu_end("dcn31_calculate_wm_and_dlg", __LINE__);
}

int dcn31_populate_dml_pipes_slot(dc* dc, dc_state* context, void* pipes, bool fast_validate) {
  return dcn31_populate_dml_pipes_from_context(dc, context, static_cast<dml_pipe_params*>(pipes), fast_validate);
}

}  // namespace orv
