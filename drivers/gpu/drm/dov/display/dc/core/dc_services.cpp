// The Display Core's small services to the display manager: interrupt
// control, CRC capture, per-stream adjustments of the committed state,
// raw I2C, MST remote sinks, PSR, clocks, the MPC 3D LUT, the stereo GPIO
// and DMUB AUX transfers and notifications.  Each acts on `current_state`;
// a hardware step whose block or sequencer slot is absent is reported and
// the call answers failure.
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/basics/conversion.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_layers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/gpio_service_interface.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/transform.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/irq_service.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_srv.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Folds the checks for a null dc and a missing committed state into one null result. A non-null
// result also proves that dc is non-null, which the callers below rely on.
pipe_ctx* current_pipes(const dc* dc) {
  return dc && dc->current_state ? dc->current_state->res_ctx.pipe_ctx : nullptr;
}

void warn_missing(const char* what) { DRM_ERROR("DC: the hardware has no %s\n", what); }

}  // namespace

// --- Interrupts ------------------------------------------------------------------

// A pool without an interrupt service (none is built for its generation)
// names no source and sets or acknowledges nothing.
dc_irq_source dc_interrupt_to_irq_source(dc* dc, u32 src_id, u32 ext_id) {
  if (!dc || !dc->res_pool || !dc->res_pool->irqs) return static_cast<dc_irq_source>(0);
  return dal_irq_service_to_irq_source(dc->res_pool->irqs, src_id, ext_id);
}

bool dc_interrupt_set(dc* dc, dc_irq_source src, bool enable) {
  if (!dc || !dc->res_pool || !dc->res_pool->irqs) return false;
  return dal_irq_service_set(dc->res_pool->irqs, src, enable);
}

void dc_interrupt_ack(dc* dc, dc_irq_source src) {
  if (dc && dc->res_pool && dc->res_pool->irqs) dal_irq_service_ack(dc->res_pool->irqs, src);
}

// --- Streams of the committed state --------------------------------------------

dc_stream_state* dc_link_find_stream(const dc* dc, const dc_link* link) {
  // The stream is returned without taking a reference. Several pipes may drive it, and the first
  // match suffices.
  pipe_ctx* pipes = current_pipes(dc);
  if (!pipes || !link) return nullptr;
  for (u32 i = 0; i < MAX_PIPES; ++i)
    if (pipes[i].stream && pipes[i].stream->link == link) return pipes[i].stream;
  return nullptr;
}

// Only streams[0] is looked at, whatever num_streams says. The outputs are written only when a
// matching pipe is found, so they are meaningful only on true.
bool dc_stream_get_crtc_position(dc* dc, dc_stream_state** streams, int num_streams, unsigned int* v_pos,
                                 unsigned int* nom_v_pos) {
  pipe_ctx* pipes = current_pipes(dc);
  if (!pipes || !streams || num_streams < 1 || !v_pos || !nom_v_pos) return false;
  const dc_stream_state* stream = streams[0];
  bool ret = false;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &pipes[i];
    // Pipes of the stream without a stream encoder are passed over. If several qualify, the last
    // one read supplies the result.
    if (pipe->stream != stream || !pipe->stream_res.stream_enc) continue;
    if (!dc->hwss.get_position) {
      warn_missing("position read-back (get_position)");
      return false;
    }
    crtc_position position = {};
    dc->hwss.get_position(&pipe, 1, &position);
    *v_pos = static_cast<unsigned int>(position.vertical_count);
    *nom_v_pos = static_cast<unsigned int>(position.nominal_vcount);
    ret = true;
  }
  return ret;
}

// The first pipe of the stream that has a timing generator decides. If that generator lacks the
// hook the call answers false without trying another pipe.
bool dc_stream_get_last_used_drr_vtotal(dc* dc, dc_stream_state* stream, u32* refresh_rate) {
  pipe_ctx* pipes = current_pipes(dc);
  if (!pipes || !stream) return false;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    timing_generator* tg = pipes[i].stream_res.tg;
    if (pipes[i].stream != stream || !tg) continue;
    if (tg->funcs && tg->funcs->get_last_used_drr_vtotal) return tg->funcs->get_last_used_drr_vtotal(tg, refresh_rate);
    return false;
  }
  return false;
}

// Starts or stops CRC capture on the timing generator of the stream's head pipe. The stream must
// be part of the committed state; otherwise nothing is programmed and the answer is false.
bool dc_stream_configure_crc(dc* dc, dc_stream_state* stream, const crc_params* crc_window, bool enable,
                             bool continuous) {
  if (!dc || !dc->current_state || !stream) return false;
  pipe_ctx* pipe = resource_get_head_pipe_for_stream(&dc->current_state->res_ctx, stream);
  if (!pipe) return false;

  // Both windows default to the whole addressable frame, so for a 1920x1080 timing they run from
  // 0,0 to 1920,1080.
  crc_params param = {};
  param.windowa_x_start = 0;
  param.windowa_y_start = 0;
  param.windowa_x_end = static_cast<u16>(pipe->stream->timing.h_addressable);
  param.windowa_y_end = static_cast<u16>(pipe->stream->timing.v_addressable);
  param.windowb_x_start = 0;
  param.windowb_y_start = 0;
  param.windowb_x_end = static_cast<u16>(pipe->stream->timing.h_addressable);
  param.windowb_y_end = static_cast<u16>(pipe->stream->timing.v_addressable);
  // A caller's window replaces all eight coordinates, so it has to fill in both windows and not
  // just one.
  if (crc_window) {
    param.windowa_x_start = crc_window->windowa_x_start;
    param.windowa_y_start = crc_window->windowa_y_start;
    param.windowa_x_end = crc_window->windowa_x_end;
    param.windowa_y_end = crc_window->windowa_y_end;
    param.windowb_x_start = crc_window->windowb_x_start;
    param.windowb_y_start = crc_window->windowb_y_start;
    param.windowb_x_end = crc_window->windowb_x_end;
    param.windowb_y_end = crc_window->windowb_y_end;
  }
  param.dsc_mode = pipe->stream->timing.flags.DSC ? 1 : 0;
  // The head pipe is the first slice, so a following ODM pipe is enough to tell that the stream is
  // combined.
  param.odm_mode = pipe->next_odm_pipe ? 1 : 0;
  param.selection = 0;  // the union of both windows
  param.continuous_mode = continuous;
  param.enable = enable;

  timing_generator* tg = pipe->stream_res.tg;
  if (tg && tg->funcs && tg->funcs->configure_crc) return tg->funcs->configure_crc(tg, &param);
  DRM_WARN("CRC capture not supported.");
  return false;
}

// Reads the values through the first pipe of the stream in array order. False can mean that the
// stream has no pipe, that the hook is absent or that the hook itself reported failure, and only
// the absent hook logs a warning here.
bool dc_stream_get_crc(dc* dc, dc_stream_state* stream, u32* r_cr, u32* g_y, u32* b_cb) {
  pipe_ctx* pipes = current_pipes(dc);
  if (!pipes || !stream) return false;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    if (pipes[i].stream != stream) continue;
    timing_generator* tg = pipes[i].stream_res.tg;
    if (tg && tg->funcs && tg->funcs->get_crc) return tg->funcs->get_crc(tg, r_cr, g_y, b_cb);
    DRM_WARN("CRC capture not supported.");
    return false;
  }
  return false;
}

// Applies the option to each pipe of the stream that has an OPP, so split and combined pipes stay
// alike.
void dc_stream_set_dyn_expansion(dc* dc, dc_stream_state* stream, u32 option) {
  pipe_ctx* pipes = current_pipes(dc);
  if (!pipes || !stream) return;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    output_pixel_processor* opp = pipes[i].stream_res.opp;
    if (pipes[i].stream != stream || !opp) continue;
    // Stored before the hook is tested, so the OPP keeps the option even if it cannot be
    // programmed right away.
    opp->dyn_expansion = option;
    if (opp->funcs && opp->funcs->opp_set_dyn_expansion)
      opp->funcs->opp_set_dyn_expansion(opp, COLOR_SPACE_YCBCR601, stream->timing.display_color_depth,
                                        stream->signal);
  }
}

// Stores the option in the stream and programs the resulting bit depth reduction on the first pipe
// that carries it. A stream without a pipe in the committed state is left unchanged, since the
// option is stored only after the search succeeds.
void dc_stream_set_dither_option(dc_stream_state* stream, dc_dither_option option) {
  if (!stream || option > DITHER_OPTION_MAX) return;
  pipe_ctx* pipes = stream->ctx ? current_pipes(stream->ctx->dc) : nullptr;
  if (!pipes) return;
  pipe_ctx* pipe = nullptr;
  for (u32 i = 0; i < MAX_PIPES; ++i)
    if (pipes[i].stream == stream) {
      pipe = &pipes[i];
      break;
    }
  if (!pipe) return;

  // The builder receives only the stream, so the new option has to be in place before it is
  // called.
  stream->dither_option = option;
  bit_depth_reduction_params params = {};
  resource_build_bit_depth_reduction_params(stream, &params);
  stream->bit_depth_params = params;
  // A DCE pipe's transform stores the line buffer at its depth with the same
  // reduction; the DCN pipes have none and reduce only in the OPP.
  transform* xfm = pipe->plane_res.xfm;
  // The depth is the one that resource_build_scaling_params settled on for this pipe, including a
  // possible fallback to 24 bits.
  if (xfm && xfm->funcs && xfm->funcs->transform_set_pixel_storage_depth)
    xfm->funcs->transform_set_pixel_storage_depth(xfm, pipe->plane_res.scl_data.lb_params.depth, &params);
  output_pixel_processor* opp = pipe->stream_res.opp;
  if (opp && opp->funcs && opp->funcs->opp_program_bit_depth_reduction)
    opp->funcs->opp_program_bit_depth_reduction(opp, &params);
}

// Reprograms the remap on all pipes of the stream. True means that at least one pipe was handed to
// the sequencer; a stream without pipes answers false, as does a sequencer without the slot.
bool dc_stream_set_gamut_remap(dc* dc, const dc_stream_state* stream) {
  pipe_ctx* pipes = current_pipes(dc);
  if (!pipes || !stream) return false;
  bool ret = false;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    if (pipes[i].stream != stream) continue;
    if (!dc->hwss.program_gamut_remap) {
      warn_missing("gamut remap (program_gamut_remap)");
      return false;
    }
    dc->hwss.program_gamut_remap(&pipes[i]);
    ret = true;
  }
  return ret;
}

// Follows the same pattern as dc_stream_set_gamut_remap: true needs at least one pipe of the
// stream and a filled sequencer slot.
bool dc_stream_program_csc_matrix(dc* dc, dc_stream_state* stream) {
  pipe_ctx* pipes = current_pipes(dc);
  if (!pipes || !stream) return false;
  bool ret = false;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    if (pipes[i].stream != stream) continue;
    if (!dc->hwss.program_output_csc) {
      warn_missing("output CSC (program_output_csc)");
      return false;
    }
    // A pipe without an OPP is programmed as instance 0.
    const int opp_inst = pipes[i].stream_res.opp ? static_cast<int>(pipes[i].stream_res.opp->inst) : 0;
    // The matrix in the register form (S2.13) the output CSC takes.
    u16 matrix[12];
    // With 13 fraction bits a coefficient of 1.0 becomes 8192. All 12 entries are converted for
    // each pipe.
    convert_float_matrix(matrix, stream->csc_color_matrix.matrix, 12);
    dc->hwss.program_output_csc(dc, &pipes[i], stream->output_color_space, matrix, opp_inst);
    ret = true;
  }
  return ret;
}

// --- I2C ------------------------------------------------------------------------------

bool dc_submit_i2c(dc* dc, u32 link_index, i2c_command* cmd) {
  // The index is checked against both the number of links and the size of the array before it is
  // used, and the slot itself may still be null.
  if (!dc || link_index >= dc->link_count || link_index >= MAX_LINKS || !dc->links[link_index]) return false;
  const dc_layer_funcs* layers = dc_layers();
  if (!layers->submit_i2c_on_ddc_service) {
    warn_missing("I2C engines");
    return false;
  }
  return layers->submit_i2c_on_ddc_service(dc->res_pool, dc->links[link_index]->ddc, cmd);
}

// Uses the pool's OEM DDC service in place of that of a link, so no link index is needed. Boards
// without such a device get false and no log message.
bool dc_submit_i2c_oem(dc* dc, i2c_command* cmd) {
  if (!dc || !dc->res_pool || !dc->res_pool->oem_device) return false;
  const dc_layer_funcs* layers = dc_layers();
  if (!layers->submit_i2c_on_ddc_service) {
    warn_missing("I2C engines");
    return false;
  }
  return layers->submit_i2c_on_ddc_service(dc->res_pool, dc->res_pool->oem_device, cmd);
}

// --- Remote sinks ---------------------------------------------------------------------

namespace {

// Appends at sink_count, which relies on the array having no gaps. Room is checked before the
// reference is taken, so a refusal leaves the sink's count unchanged. The link's reference is
// dropped in dc_link_remove_remote_sink.
bool link_add_remote_sink_helper(dc_link* link, dc_sink* sink) {
  if (link->sink_count >= MAX_SINKS_PER_LINK) {
    DRM_DEBUG_DRIVER("%s():%d\n", "link_add_remote_sink_helper", __LINE__);
    return false;
  }
  dc_sink_retain(sink);
  link->remote_sinks[link->sink_count] = sink;
  link->sink_count++;
  return true;
}

}  // namespace

// Creates a sink, copies the EDID into it and attaches it to the link. On success the link holds a
// reference of its own, and the one from creation is not dropped here. Null means that nothing was
// attached.
dc_sink* dc_link_add_remote_sink(dc_link* link, const u8* edid, int len, const dc_sink_init_data* init_data) {
  // A null EDID is allowed only with length 0. Negative lengths must be refused here, because the
  // next test converts the length to unsigned.
  if (!link || len < 0 || (len > 0 && !edid)) return nullptr;
  if (static_cast<u32>(len) > DC_MAX_EDID_BUFFER_SIZE) {
    DRM_ERROR("Max EDID buffer size breached!\n");
    return nullptr;
  }
  if (!init_data || !init_data->link) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dc_link_add_remote_sink", __LINE__);
    return nullptr;
  }

  dc_sink* sink = dc_sink_create(init_data);
  if (!sink) return nullptr;
  memmove(sink->dc_edid.raw_edid, edid, static_cast<size_t>(len));
  sink->dc_edid.length = static_cast<u32>(len);

  if (!link_add_remote_sink_helper(link, sink)) {
    // Gives up the reference from dc_sink_create; the helper took none when it refused.
    dc_sink_release(sink);
    return nullptr;
  }

  const dc_edid_status status = dm_helpers_parse_edid_caps(link->ctx, &sink->dc_edid, &sink->edid_caps);
  // A sink whose EDID cannot be parsed stays, as a display without EDID.
  if (status != EDID_OK) {
    // A length of 0 marks the EDID as unusable while the raw bytes stay in the buffer. Callers see
    // a non-null sink in this case too, so they have to look at the length.
    sink->dc_edid.length = 0;
    DRM_ERROR("Bad EDID, status%d!\n", static_cast<int>(status));
  }
  return sink;
}

// Detaches the sink and drops the reference that link_add_remote_sink_helper took. A sink that is
// not on the link is not released.
void dc_link_remove_remote_sink(dc_link* link, dc_sink* sink) {
  if (!link) return;
  if (!link->sink_count) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dc_link_remove_remote_sink", __LINE__);
    return;
  }
  // Limits the walk to the array even if the stored count were larger.
  const u32 count = link->sink_count < MAX_SINKS_PER_LINK ? link->sink_count : MAX_SINKS_PER_LINK;
  for (u32 i = 0; i < count; ++i) {
    if (link->remote_sinks[i] != sink) continue;
    dc_sink_release(sink);
    link->remote_sinks[i] = nullptr;
    // Closes the gap so that the next sink can be appended at sink_count. Removing A from A, B, C
    // leaves B, C, null with a count of 2.
    for (u32 j = i; j + 1 < count; ++j) link->remote_sinks[j] = link->remote_sinks[j + 1];
    link->remote_sinks[count - 1] = nullptr;
    link->sink_count = count - 1;
    return;
  }
}

// --- PSR, idle, DMCU, clocks ----------------------------------------------------------

bool dc_set_psr_allow_active(dc* dc, bool enable) {
  if (!dc || !dc->current_state) return false;
  const dc_layer_funcs* layers = dc_layers();
  for (u8 i = 0; i < dc->current_state->stream_count; ++i) {
    dc_stream_state* stream = dc->current_state->streams[i];
    dc_link* link = stream ? stream->link : nullptr;
    // Links without PSR are skipped and do not count as failures, so a state with no PSR link at
    // all answers true.
    if (!link || !link->psr_settings.psr_feature_enabled) continue;
    // Links already in the wanted state are not touched, which makes a repeated call cheap and
    // keeps it from reprogramming them.
    const bool change = enable ? !link->psr_settings.psr_allow_active : link->psr_settings.psr_allow_active;
    if (!change) continue;
    if (!layers->link_set_psr_allow_active) {
      warn_missing("PSR control of the link layer");
      return false;
    }
    // The first failure ends the walk. Links handled before it keep their new setting, and later
    // ones their old.
    if (!layers->link_set_psr_allow_active(link, enable, !enable, false)) return false;
  }
  return true;
}

// A sequencer without the MALL test answers false, so the optimisation is then simply not used.
bool dc_is_plane_eligible_for_idle_optimizations(dc* dc, dc_plane_state* plane, dc_cursor_attributes* cursor_attr) {
  return dc && dc->hwss.does_plane_fit_in_mall && dc->hwss.does_plane_fit_in_mall(dc, plane, cursor_attr);
}

bool dc_is_dmcu_initialized(dc* dc) {
  if (!dc || !dc->res_pool) return false;
  dmcu* dmcu = dc->res_pool->dmcu;
  return dmcu && dmcu->funcs && dmcu->funcs->is_dmcu_initialized && dmcu->funcs->is_dmcu_initialized(dmcu);
}

dc_status dc_set_clock(dc* dc, dc_clock_type clock_type, u32 clk_khz, u32 stepping) {
  if (dc && dc->hwss.set_clock) return dc->hwss.set_clock(dc, clock_type, clk_khz, stepping);
  return DC_ERROR_UNEXPECTED;
}

// Without the hook clock_cfg is left as it was and nothing is returned to tell, so the caller
// should initialise it first.
void dc_get_clock(dc* dc, dc_clock_type clock_type, dc_clock_config* clock_cfg) {
  if (dc && dc->hwss.get_clock) dc->hwss.get_clock(dc, clock_type, clock_cfg);
}

// Copies the clocks already computed for this state, all in kHz, and asks no hardware. The numbers
// are only as current as the bandwidth results stored in the state.
bool get_clock_requirements_for_state(dc_state* state, dc_asic_state_clocks* info) {
  if (!state || !info) return false;
  const dc_clocks& c = state->bw_ctx.bw.dcn.clk;
  info->display_clk_khz = static_cast<u32>(c.dispclk_khz);
  info->dcf_clk_khz = static_cast<u32>(c.dcfclk_khz);
  info->dram_clk_khz = static_cast<u32>(c.dramclk_khz);
  info->max_supported_dpp_clk_khz = static_cast<u32>(c.max_supported_dppclk_khz);
  info->dpp_clk_khz = static_cast<u32>(c.dppclk_khz);
  info->soc_clk_khz = static_cast<u32>(c.socclk_khz);
  info->dcf_deep_sleep_clk_khz = static_cast<u32>(c.dcfclk_deep_sleep_khz);
  info->fabric_clk_khz = static_cast<u32>(c.fclk_khz);
  info->phy_clk_khz = static_cast<u32>(c.phyclk_khz);
  return true;
}

// Counterpart of dc_lock_memory_clock_frequency. The streams of pipes with a plane are disabled
// first, so the memory clock limits change while those pipes are not scanning out.
void dc_unlock_memory_clock_frequency(dc* dc) {
  pipe_ctx* pipes = current_pipes(dc);
  if (!pipes) return;
  const dc_layer_funcs* layers = dc_layers();
  for (u32 i = 0; i < MAX_PIPES; ++i)
    if (pipes[i].plane_state && layers->core_link_disable_stream) layers->core_link_disable_stream(&pipes[i]);
  clk_mgr* clk = dc->clk_mgr;
  if (!clk || !clk->funcs) return;
  if (clk->funcs->set_hard_min_memclk) clk->funcs->set_hard_min_memclk(clk, false);
  if (clk->funcs->set_hard_max_memclk) clk->funcs->set_hard_max_memclk(clk);
}

// Runs in the reverse order of the unlock: the limits are set first, and only then are the streams
// enabled again.
void dc_lock_memory_clock_frequency(dc* dc) {
  pipe_ctx* pipes = current_pipes(dc);
  if (!pipes) return;
  clk_mgr* clk = dc->clk_mgr;
  if (clk && clk->funcs) {
    // Refreshes the memory clock states before the limits are set.
    if (clk->funcs->get_memclk_states_from_smu) clk->funcs->get_memclk_states_from_smu(clk);
    if (clk->funcs->set_hard_min_memclk) clk->funcs->set_hard_min_memclk(clk, true);
    if (clk->funcs->set_hard_max_memclk) clk->funcs->set_hard_max_memclk(clk);
  }
  const dc_layer_funcs* layers = dc_layers();
  for (u32 i = 0; i < MAX_PIPES; ++i)
    if (pipes[i].plane_state && layers->core_link_enable_stream)
      layers->core_link_enable_stream(dc->current_state, &pipes[i]);
}

// Acquires or releases the 3D LUT and shaper through the pool. Acquiring needs a pipe of the
// stream to find the MPCC; releasing goes by lut and shaper alone and ignores stream.
bool dc_acquire_release_mpc_3dlut(dc* dc, bool acquire, dc_stream_state* stream, dc_3dlut** lut,
                                  dc_transfer_func** shaper) {
  if (!dc || !dc->res_pool || !dc->current_state || !dc->res_pool->funcs) return false;
  resource_pool* pool = dc->res_pool;
  resource_context* res_ctx = &dc->current_state->res_ctx;
  if (acquire) {
    int mpcc_id = -1;
    for (u32 i = 0; i < pool->pipe_count && i < MAX_PIPES; ++i)
      if (res_ctx->pipe_ctx[i].stream == stream) {
        // The HUBP instance serves as the MPCC id. The search stops at the stream's first pipe
        // even if that has no HUBP; the id then stays -1 and the call answers false.
        if (res_ctx->pipe_ctx[i].plane_res.hubp) mpcc_id = res_ctx->pipe_ctx[i].plane_res.hubp->inst;
        break;
      }
    if (mpcc_id < 0 || !pool->funcs->acquire_post_bldn_3dlut) return false;
    return pool->funcs->acquire_post_bldn_3dlut(res_ctx, pool, mpcc_id, lut, shaper);
  }
  if (!pool->funcs->release_post_bldn_3dlut) return false;
  return pool->funcs->release_post_bldn_3dlut(res_ctx, pool, lut, shaper);
}

// --- Stereo sync GPIO -----------------------------------------------------------------

bool dc_set_generic_gpio_for_stereo(bool enable, gpio_service* gpio_service) {
  // Output of the mux: the stereo sync passed through.
  constexpr u32 GPIO_SIGNAL_SOURCE_PASS_THROUGH_STEREO_SYNC = 1;
  // The configuration lives on the heap, so each return after this point has to free it.
  auto* config = static_cast<gpio_generic_mux_config*>(kzalloc(sizeof(gpio_generic_mux_config), GFP_KERNEL));
  if (!config) return false;

  const gpio_pin_info pin_info = dal_gpio_get_generic_pin_info(gpio_service, GPIO_ID_GENERIC, 0);
  // All ones in either field means that there is no usable pin. The check comes before the mux is
  // created, so only the configuration has to be freed.
  if (pin_info.mask == 0xFFFFFFFF || pin_info.offset == 0xFFFFFFFF) {
    kfree(config);
    return false;
  }
  gpio* generic = dal_gpio_service_create_generic_mux(gpio_service, pin_info.offset, pin_info.mask);
  if (!generic) {
    kfree(config);
    return false;
  }

  // The result is not acted on at once, because the close, destroy and free below must run whether
  // or not the open succeeded.
  const gpio_result open_result = dal_gpio_open(generic, GPIO_MODE_OUTPUT);
  config->enable_output_from_mux = enable;
  config->mux_select = GPIO_SIGNAL_SOURCE_PASS_THROUGH_STEREO_SYNC;
  // Starts as an error, so a failed open, which skips the setup, cannot be taken for a successful
  // configuration.
  gpio_result config_result = GPIO_RESULT_NULL_HANDLE;
  if (open_result == GPIO_RESULT_OK) config_result = dal_mux_setup_config(generic, config);

  // The pin is closed before its mux object is destroyed, since destroying it first would leave
  // nothing to close.
  dal_gpio_close(generic);
  dal_gpio_destroy_generic_mux(&generic);
  kfree(config);
  return open_result == GPIO_RESULT_OK && config_result == GPIO_RESULT_OK;
}

// --- DMUB AUX and notifications -------------------------------------------------------

namespace {

// The values combine by bits: a read adds 0x10 to the write, MOT adds 0x40 and native access sets
// 0x80. An I2C read with MOT is thus 0x10 + 0x40 = 0x50.
constexpr u8 AUX_I2C_WRITE = 0x00;
constexpr u8 AUX_I2C_READ = 0x10;
constexpr u8 AUX_I2C_WRITE_MOT = 0x40;
constexpr u8 AUX_I2C_READ_MOT = 0x50;
constexpr u8 AUX_NATIVE_WRITE = 0x80;
constexpr u8 AUX_NATIVE_READ = 0x90;

u8 aux_action(const dc_dmub_aux_payload& payload) {
  if (payload.i2c_over_aux) {
    if (payload.write) return payload.mot ? AUX_I2C_WRITE_MOT : AUX_I2C_WRITE;
    return payload.mot ? AUX_I2C_READ_MOT : AUX_I2C_READ;
  }
  // Native transfers have no MOT form, so payload.mot is ignored here.
  return payload.write ? AUX_NATIVE_WRITE : AUX_NATIVE_READ;
}

}  // namespace

// Builds one AUX command for the DMUB from the payload and hands it over. True means that the
// command was submitted; it says nothing about the sink's answer, and no read data is copied back
// into the payload.
bool dc_process_dmub_aux_transfer_async(dc* dc, u32 link_index, const dc_dmub_aux_payload* payload) {
  if (!dc || !payload || link_index >= dc->link_count || link_index >= MAX_LINKS || !dc->links[link_index])
    return false;
  // Bounds the copy into the command's data array below, so it must stay ahead of the memcpy.
  if (payload->length > DMUB_AUX_MAX_DATA) return false;
  // A write needs data unless it is empty; a zero-length write with a null pointer is accepted.
  if (payload->write && payload->length && !payload->data) return false;
  dc_dmub_srv* srv = dc->ctx ? dc->ctx->dmub_srv : nullptr;
  if (!srv) {
    DRM_ERROR("DC: no DMUB service for the AUX transfer\n");
    return false;
  }

  // The command is zeroed first, so a read goes out with an empty data area and no stale stack
  // contents.
  dmub_rb_cmd cmd = {};
  cmd.dp_aux_access.header.type = DMUB_CMD__DP_AUX_ACCESS;
  cmd.dp_aux_access.header.payload_bytes = 0;
  // The DMUB is addressed by the DDC hardware instance of the link, which need not equal
  // link_index.
  cmd.dp_aux_access.instance = dc->links[link_index]->ddc_hw_inst;
  cmd.dp_aux_access.action = aux_action(*payload);
  cmd.dp_aux_access.length = static_cast<u8>(payload->length);
  cmd.dp_aux_access.address = payload->address;
  // Only writes carry data; for a read the length alone says how much is requested.
  if (payload->write) memcpy(cmd.dp_aux_access.data, payload->data, payload->length);

  // The order matters: queueing only places the command in the ring, executing makes the DMUB
  // start on it, and the wait returns once it has gone idle or the wait gives up. The caller is
  // therefore blocked meanwhile, in spite of the name.
  dc_dmub_srv_cmd_queue(srv, &cmd);
  dc_dmub_srv_cmd_execute(srv);
  dc_dmub_srv_wait_idle(srv);
  return true;
}

// Fetches a notification from the DMUB into notify. Nothing is returned, and a failure is only
// warned about once, so the caller should initialise notify to be able to tell.
void dc_stat_get_dmub_notification(const dc* dc, dmub_notification* notify) {
  if (!dc || !dc->ctx || !dc->ctx->dmub_srv || !notify) return;
  const dmub_status status = dmub_srv_stat_get_notification(dc->ctx->dmub_srv->dmub, notify);
  WARN_ON_ONCE(status != DMUB_STATUS_OK);
}

// Same contract as dc_stat_get_dmub_notification: with no DMUB service the output is untouched,
// and a failed read shows only as a warning.
void dc_stat_get_dmub_dataout(const dc* dc, u32* dataout) {
  if (!dc || !dc->ctx || !dc->ctx->dmub_srv || !dataout) return;
  const dmub_status status = dmub_srv_get_gpint_dataout(dc->ctx->dmub_srv->dmub, dataout);
  WARN_ON_ONCE(status != DMUB_STATUS_OK);
}

}  // namespace orv
