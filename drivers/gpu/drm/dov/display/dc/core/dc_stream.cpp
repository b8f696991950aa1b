// Streams: creation for a sink, copies, references, the stream's status in
// a state, and the stream-level services (cursor, secondary data packets,
// dynamic metadata, writeback warm-up, the stream log).  Services that
// touch the hardware go through the Display Core's sequencer table and act
// on the pipes of the committed state.
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dwb.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Single-link TMDS carries at most this pixel clock (kHz).
constexpr u32 kDviSingleLinkMaxKhz = 165000;

// The DSC defaults every new stream starts with: 8 bits per pixel (in
// 1/16), block prediction, a 9-bit line buffer, version 1.2.
constexpr u32 kDefaultDscBitsPerPixel = 128;
constexpr u32 kDefaultDscLinebufDepth = 9;
constexpr u32 kDefaultDscVersionMinor = 2;

// Fills the stream's audio description by value from the sink's parsed EDID, so later changes to
// the sink's capabilities do not reach a stream that already exists.
void copy_audio_info(dc_stream_state* stream, const dc_sink* sink) {
  const dc_edid_caps& caps = sink->edid_caps;
  // The EDID parser fills the count; the table holds at most 16 modes.
  u32 count = caps.audio_mode_count;
  // The same clamped count bounds the loop and is stored as mode_count, so readers of the stream's
  // table never run past the entries filled here.
  if (count > DC_MAX_AUDIO_DESC_COUNT) count = DC_MAX_AUDIO_DESC_COUNT;
  for (u32 i = 0; i < count; ++i) {
    stream->audio_info.modes[i].channel_count = caps.audio_modes[i].channel_count;
    stream->audio_info.modes[i].format_code = caps.audio_modes[i].format_code;
    stream->audio_info.modes[i].sample_rates = caps.audio_modes[i].sample_rate;
    stream->audio_info.modes[i].sample_size = caps.audio_modes[i].sample_size;
  }
  stream->audio_info.mode_count = count;
  stream->audio_info.audio_latency = caps.audio_latency;
  stream->audio_info.video_latency = caps.video_latency;
  memcpy(stream->audio_info.display_name, caps.display_name, AUDIO_INFO_DISPLAY_NAME_SIZE_IN_CHARS);
  stream->audio_info.manufacture_id = caps.manufacturer_id;
  stream->audio_info.product_id = caps.product_id;
  stream->audio_info.speaker_flags = caps.speaker_flags;

  // The container id is optional. Without it both halves of the port id take the defaults, so
  // port_id never stays at the zeroes of a fresh stream by accident.
  if (sink->dc_container_id) {
    stream->audio_info.port_id[0] = sink->dc_container_id->port_id[0];
    stream->audio_info.port_id[1] = sink->dc_container_id->port_id[1];
  } else {
    stream->audio_info.port_id[0] = DC_DEFAULT_AUDIO_PORT_ID0;
    stream->audio_info.port_id[1] = DC_DEFAULT_AUDIO_PORT_ID1;
  }
}

// Expects zero-filled memory, since it sets only part of the stream. On success the stream owns
// one sink reference and one transfer function; on failure it owns neither, and the caller only
// has to free the memory. The reference count is left to the caller.
bool dc_stream_construct(dc_stream_state* stream, dc_sink* sink) {
  stream->sink = sink;
  dc_sink_retain(sink);
  stream->ctx = sink->ctx;
  stream->link = sink->link;
  stream->sink_patches = sink->edid_caps.panel_patch;
  stream->converter_disable_audio = sink->converter_disable_audio;
  stream->qs_bit = sink->edid_caps.qs_bit;
  stream->qy_bit = sink->edid_caps.qy_bit;

  copy_audio_info(stream, sink);

  stream->timing.flags.LTE_340MCSC_SCRAMBLE = sink->edid_caps.lte_340mcsc_scramble;

  memset(&stream->timing.dsc_cfg, 0, sizeof(stream->timing.dsc_cfg));
  stream->timing.dsc_cfg.num_slices_h = 0;
  stream->timing.dsc_cfg.num_slices_v = 0;
  stream->timing.dsc_cfg.bits_per_pixel = kDefaultDscBitsPerPixel;
  stream->timing.dsc_cfg.block_pred_enable = true;
  stream->timing.dsc_cfg.linebuf_depth = kDefaultDscLinebufDepth;
  stream->timing.dsc_cfg.version_minor = kDefaultDscVersionMinor;
  stream->timing.dsc_cfg.ycbcr422_simple = false;

  // This must follow the assignments of ctx and link, which it reads. The timing of a new stream
  // is still zero, so a DVI sink starts out as single link here; the signal has to be worked out
  // again once a real pixel clock is set.
  update_stream_signal(stream, sink);

  stream->out_transfer_func = dc_create_transfer_func();
  if (!stream->out_transfer_func) {
    // Undoes the retain at the top. The caller frees the stream directly rather than through
    // dc_stream_release, so nobody else would drop this reference.
    dc_sink_release(sink);
    stream->sink = nullptr;
    return false;
  }
  stream->out_transfer_func->type = TF_TYPE_BYPASS;

  // Ids come from a counter in the context that dc_copy_stream shares, so a copy gets an id
  // different from its source. A stream without a context keeps id 0 from the zeroed allocation.
  if (stream->ctx) stream->stream_id = stream->ctx->dc_stream_id_count++;
  return true;
}

// The Display Core a stream belongs to, or none for a stream that was
// never attached to one.
dc* dc_of(const dc_stream_state* stream) { return stream && stream->ctx ? stream->ctx->dc : nullptr; }

}  // namespace

// Derives the stream's signal from the sink, the link and the pixel clock. It reads the timing as
// it stands, so it has to run again whenever the pixel clock changes.
void update_stream_signal(dc_stream_state* stream, dc_sink* sink) {
  if (!stream || !sink) return;
  // A sink that names no signal of its own inherits the connector's; with no link either, the
  // stream ends up with no signal.
  if (sink->sink_signal == SIGNAL_TYPE_NONE)
    stream->signal = stream->link ? stream->link->connector_signal : SIGNAL_TYPE_NONE;
  else
    stream->signal = sink->sink_signal;

  // The clock is held in units of 100 Hz, so it is divided by 10 to get kHz. A value of 1,650,000
  // gives 165,000, which is not above the limit and stays single link; 1,655,000 gives 165,500 and
  // becomes dual link, provided the hardware supports it and the sink is not marked as single
  // link.
  if (dc_is_dvi_signal(stream->signal)) {
    const dc* dc = dc_of(stream);
    if (dc && dc->caps.dual_link_dvi && stream->timing.pix_clk_100hz / 10 > kDviSingleLinkMaxKhz &&
        sink->sink_signal != SIGNAL_TYPE_DVI_SINGLE_LINK)
      stream->signal = SIGNAL_TYPE_DVI_DUAL_LINK;
    else
      stream->signal = SIGNAL_TYPE_DVI_SINGLE_LINK;
  }
}

// Returns a stream holding one reference that belongs to the caller, who gives it back with
// dc_stream_release. Null means a null sink or a failed allocation.
dc_stream_state* dc_create_stream_for_sink(dc_sink* sink) {
  if (!sink) return nullptr;
  auto* stream = static_cast<dc_stream_state*>(kzalloc(sizeof(dc_stream_state), GFP_KERNEL));
  if (!stream) return nullptr;
  // Plain kfree is right here: the reference count is not set yet, and a failed construct has
  // already returned its sink reference.
  if (!dc_stream_construct(stream, sink)) {
    kfree(stream);
    return nullptr;
  }
  refcount_set(&stream->refcount, 1);
  return stream;
}

// Makes a shallow copy: the sink and the output transfer function are shared with the source, not
// duplicated. An update that copies new contents into the shared transfer function therefore shows
// in both streams.
dc_stream_state* dc_copy_stream(const dc_stream_state* stream) {
  if (!stream) return nullptr;
  auto* copy = static_cast<dc_stream_state*>(kmalloc(sizeof(dc_stream_state), GFP_KERNEL));
  if (!copy) return nullptr;
  memcpy(copy, stream, sizeof(*copy));
  // The memcpy duplicated these pointers without counting them. Each one needs its own reference,
  // because both streams will release it when they die.
  if (copy->sink) dc_sink_retain(copy->sink);
  if (copy->out_transfer_func) dc_transfer_func_retain(copy->out_transfer_func);
  if (copy->ctx) copy->stream_id = copy->ctx->dc_stream_id_count++;
  // Overwrites the count copied from the source, which describes the holders of the source and not
  // those of this new object.
  refcount_set(&copy->refcount, 1);
  return copy;
}

void dc_stream_retain(dc_stream_state* stream) {
  if (stream) refcount_inc(&stream->refcount);
}

// Only the caller that drops the last reference goes past the first line. Until then the sink and
// transfer function stay held, so a stream in use can rely on both.
void dc_stream_release(dc_stream_state* stream) {
  if (!stream || !refcount_dec_and_test(&stream->refcount)) return;
  dc_sink_release(stream->sink);
  stream->sink = nullptr;
  dc_transfer_func_release(stream->out_transfer_func);
  stream->out_transfer_func = nullptr;
  kfree(stream);
}

// Matches by address, so a copy of a stream is not found in a state that holds the original. The
// result points into the state and is valid only as long as that state lives.
dc_stream_status* dc_stream_get_status_from_state(dc_state* state, dc_stream_state* stream) {
  if (!state || !stream) return nullptr;
  for (u8 i = 0; i < state->stream_count && i < MAX_STREAMS; ++i)
    if (state->streams[i] == stream) return &state->stream_status[i];
  return nullptr;
}

// Looks in the committed state only. The pointer goes stale once an update installs another state,
// so callers should fetch it again rather than keep it.
dc_stream_status* dc_stream_get_status(dc_stream_state* stream) {
  dc* dc = dc_of(stream);
  return dc ? dc_stream_get_status_from_state(dc->current_state, stream) : nullptr;
}

// Cursor: the attributes or position are stored in the stream, then each
// pipe of the committed state that drives the stream is programmed under
// the cursor lock of the first such pipe.  A stream not attached to a
// Display Core (or before a state is committed) has no pipes: the values
// are only stored.
namespace {

// Carries one cursor update across the pipes. The order is begin, then lock_first for each
// matching pipe, then end; dc must be set and have a current state before begin. Every path after
// begin has to reach end, or the cursor lock and the held-off idle optimisations would stay in
// force.
struct cursor_update {
  struct dc* dc = nullptr;
  bool idle_was_allowed = false;
  pipe_ctx* locked = nullptr;

  // Leaves the deepest idle state and, when asked, holds idle optimisations
  // off for the update.
  void begin(bool hold_idle_off) {
    dc_z10_restore(dc);
    // The flag is set only if this update turned the optimisations off, so end never enables them
    // for someone who had them disabled beforehand.
    if (hold_idle_off && dc->idle_optimizations_allowed) {
      idle_was_allowed = true;
      dc_allow_idle_optimizations(dc, false);
    }
  }

  // Later calls do nothing, so a stream spread over several pipes takes the lock once. If no pipe
  // matches, locked stays null and end has nothing to unlock.
  void lock_first(pipe_ctx* pipe) {
    if (locked) return;
    locked = pipe;
    if (dc->hwss.cursor_lock) dc->hwss.cursor_lock(dc, pipe, true);
  }

  // Works in the reverse order of begin and lock_first: the cursor lock goes first, and only then
  // may the hardware return to its idle optimisations.
  void end() {
    if (locked && dc->hwss.cursor_lock) dc->hwss.cursor_lock(dc, locked, false);
    if (idle_was_allowed) dc_allow_idle_optimizations(dc, true);
  }
};

}  // namespace

// The values are stored before the Display Core is looked up, so they survive on a detached
// stream. True therefore means accepted and stored, not necessarily programmed.
bool dc_stream_set_cursor_attributes(dc_stream_state* stream, const dc_cursor_attributes* attributes) {
  if (!stream) {
    DRM_ERROR("DC: dc_stream is NULL!\n");
    return false;
  }
  if (!attributes) {
    DRM_ERROR("DC: attributes is NULL!\n");
    return false;
  }
  // A zero address is refused before anything is stored, so the previous attributes remain in
  // effect. It is logged only at debug level, unlike the null arguments.
  if (attributes->address == 0) {
    DRM_DEBUG_KMS("DC: Cursor address is 0!\n");
    return false;
  }

  stream->cursor_attributes = *attributes;
  stream->cursor_attribute_updates++;

  cursor_update update;
  update.dc = dc_of(stream);
  if (!update.dc || !update.dc->current_state) return true;

  update.begin(true);
  resource_context* res_ctx = &update.dc->current_state->res_ctx;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    // The hooks below receive only the pipe, so they can find the new attributes only through the
    // stream. That is why the store has to come before this loop.
    if (pipe->stream != stream) continue;
    update.lock_first(pipe);
    if (update.dc->hwss.set_cursor_attribute) update.dc->hwss.set_cursor_attribute(pipe);
    if (update.dc->hwss.set_cursor_sdr_white_level) update.dc->hwss.set_cursor_sdr_white_level(pipe);
  }
  update.end();
  return true;
}

// Follows the same scheme as dc_stream_set_cursor_attributes, but stores the position at two
// places, because begin must still see the old one when there is hardware to program.
bool dc_stream_set_cursor_position(dc_stream_state* stream, const dc_cursor_position* position) {
  if (!stream) {
    DRM_ERROR("DC: dc_stream is NULL!\n");
    return false;
  }
  if (!position) {
    DRM_ERROR("DC: cursor position is NULL!\n");
    return false;
  }

  cursor_update update;
  update.dc = dc_of(stream);
  if (!update.dc || !update.dc->current_state) {
    stream->cursor_position = *position;
    stream->cursor_position_updates++;
    return true;
  }

  // Idle optimisations are held off while a hidden cursor appears.
  update.begin(!stream->cursor_position.enable && position->enable);
  // This store must stay after begin, whose argument compares the old and new enable flags. Hidden
  // to shown holds idle off; a cursor that was already shown and merely moves does not. Storing
  // first would make the two flags equal and the test always false.
  stream->cursor_position = *position;
  stream->cursor_position_updates++;
  resource_context* res_ctx = &update.dc->current_state->res_ctx;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    // A pipe without a plane is skipped here, though the attribute path programs it. The next two
    // tests also drop pipes whose front-end blocks are not assigned; a pipe with both a hubp and a
    // dpp passes all of them.
    if (pipe->stream != stream || !pipe->plane_state) continue;
    if (!pipe->plane_res.mi && !pipe->plane_res.hubp) continue;
    if (!pipe->plane_res.xfm && !pipe->plane_res.dpp) continue;
    if (!pipe->plane_res.ipp && !pipe->plane_res.dpp) continue;
    update.lock_first(pipe);
    if (update.dc->hwss.set_cursor_position) update.dc->hwss.set_cursor_position(pipe);
  }
  update.end();
  return true;
}

namespace {

// The first pipe of the committed state that drives the stream with a
// timing generator.
pipe_ctx* first_pipe_with_tg(const dc_stream_state* stream) {
  // Accepts a null stream, since dc_of answers null for it. On success the timing generator is
  // known to be set, so the callers check only its function table.
  dc* dc = dc_of(stream);
  if (!dc || !dc->current_state) return nullptr;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &dc->current_state->res_ctx.pipe_ctx[i];
    if (pipe->stream == stream && pipe->stream_res.tg) return pipe;
  }
  return nullptr;
}

}  // namespace

// Zero is also the answer when no pipe drives the stream or the generator has no counter, so a
// caller cannot tell these from a real count of zero.
u32 dc_stream_get_vblank_counter(const dc_stream_state* stream) {
  pipe_ctx* pipe = first_pipe_with_tg(stream);
  if (!pipe) return 0;
  timing_generator* tg = pipe->stream_res.tg;
  return tg->funcs && tg->funcs->get_vblank_counter ? tg->funcs->get_vblank_counter(tg) : 0;
}

// On false the four output values are left untouched, so the caller must not read them without
// checking the result.
bool dc_stream_get_scanoutpos(const dc_stream_state* stream, u32* v_blank_start, u32* v_blank_end, u32* h_position,
                              u32* v_position) {
  pipe_ctx* pipe = first_pipe_with_tg(stream);
  if (!pipe) return false;
  timing_generator* tg = pipe->stream_res.tg;
  if (!tg->funcs || !tg->funcs->get_crtc_scanoutpos) return false;
  tg->funcs->get_crtc_scanoutpos(tg, v_blank_start, v_blank_end, h_position, v_position);
  return true;
}

namespace {

// The checks both writeback calls share; false with the message of the
// first that fails.
bool writeback_args_ok(const dc_stream_state* stream, bool has_info, u32 dwb_pipe_inst) {
  if (!stream) {
    DRM_ERROR("DC: dc_stream is NULL!\n");
    return false;
  }
  if (!has_info) {
    DRM_ERROR("DC: dc_writeback_info is NULL!\n");
    return false;
  }
  // This bound protects the later use of the instance as an index into the pool's dwbc table.
  if (dwb_pipe_inst >= MAX_DWB_PIPES) {
    DRM_ERROR("DC: writeback pipe is invalid!\n");
    return false;
  }
  return true;
}

// Writeback reaches the hardware only in the emulated environments.
bool writeback_programs_hardware(const dc* dc) {
  return dc->ctx && (dc->ctx->dce_environment == 1 || dc->ctx->dce_environment == 2);
}

// Recomputes bandwidth for the committed state. A missing hook counts as success, so only a hook
// that refuses stops the writeback call.
bool writeback_bandwidth(dc* dc) {
  if (dc->hwss.update_bandwidth && !dc->hwss.update_bandwidth(dc, dc->current_state)) {
    DRM_ERROR("DC: update_bandwidth failed!\n");
    return false;
  }
  return true;
}

}  // namespace

// Records the writeback in the stream in every environment, but programs it only where
// writeback_programs_hardware allows. The dc argument must be valid, as it is used without a null
// test.
bool dc_stream_add_writeback(dc* dc, dc_stream_state* stream, dc_writeback_info* wb_info) {
  // The instance is read only when wb_info exists. The 0 passed otherwise is a filler, as the
  // missing info already fails the earlier check.
  if (!writeback_args_ok(stream, wb_info != nullptr, wb_info ? u32(wb_info->dwb_pipe_inst) : 0)) return false;
  const u32 inst = u32(wb_info->dwb_pipe_inst);
  // Changes the caller's structure before it is copied below, so both the stored entry and the one
  // handed to the hardware hooks carry the stream's output transfer function.
  wb_info->dwb_params.out_transfer_func = stream->out_transfer_func;
  dwbc* dwb = dc->res_pool ? dc->res_pool->dwbc[inst] : nullptr;
  if (dwb) dwb->dwb_is_drc = false;

  // An enabled writeback on the same pipe is replaced; otherwise the new one
  // is appended.
  bool replaced = false;
  for (u32 i = 0; i < stream->num_wb_info; i++) {
    dc_writeback_info& w = stream->writeback_info[i];
    if (w.wb_enabled && w.dwb_pipe_inst == wb_info->dwb_pipe_inst) {
      w = *wb_info;
      replaced = true;
    }
  }
  if (!replaced) {
    // Checked only when appending, so replacing an entry still works with a full table.
    if (stream->num_wb_info >= MAX_DWB_PIPES) {
      DRM_ERROR("DC: writeback pipe is invalid!\n");
      return false;
    }
    stream->writeback_info[stream->num_wb_info++] = *wb_info;
  }
  if (dc->hwss.enable_writeback && dwb) {
    const dc_stream_status* status = dc_stream_get_status(stream);
    if (status) dwb->otg_inst = status->primary_otg_inst;
  }
  if (writeback_programs_hardware(dc)) {
    if (!writeback_bandwidth(dc)) return false;
    // A block that is already running is updated in place; any other is enabled. A block that
    // cannot report its state counts as not running.
    const bool running = dwb && dwb->funcs && dwb->funcs->is_enabled && dwb->funcs->is_enabled(dwb);
    if (running) {
      if (dc->hwss.update_writeback) dc->hwss.update_writeback(dc, wb_info, dc->current_state);
    } else if (dc->hwss.enable_writeback) {
      dc->hwss.enable_writeback(dc, wb_info, dc->current_state);
    }
  }
  return true;
}

// Asking for a pipe that has no entry is not an error: the list stays as it is, and the disable
// hook is still called where hardware is programmed.
bool dc_stream_remove_writeback(dc* dc, dc_stream_state* stream, u32 dwb_pipe_inst) {
  if (!writeback_args_ok(stream, true, dwb_pipe_inst)) return false;
  for (u32 i = 0; i < stream->num_wb_info; i++) {
    dc_writeback_info& w = stream->writeback_info[i];
    if (w.wb_enabled && u32(w.dwb_pipe_inst) == dwb_pipe_inst) w.wb_enabled = false;
  }
  // Disabled entries leave the array.
  u32 kept = 0;
  // Compacts in place and keeps the order. Because kept never exceeds i, no entry is overwritten
  // before it is read. With entries for pipes 0 and 1, removing 0 moves the second entry into slot
  // 0 and leaves a count of 1.
  for (u32 i = 0; i < stream->num_wb_info; i++)
    if (stream->writeback_info[i].wb_enabled) stream->writeback_info[kept++] = stream->writeback_info[i];
  stream->num_wb_info = kept;
  if (writeback_programs_hardware(dc)) {
    if (!writeback_bandwidth(dc)) return false;
    if (dc->hwss.disable_writeback) dc->hwss.disable_writeback(dc, dwb_pipe_inst);
  }
  return true;
}

// Passes the request straight to the hardware hook and touches no stream. False also covers
// hardware without that hook.
bool dc_stream_warmup_writeback(dc* dc, int num_dwb, dc_writeback_info* wb_info) {
  if (!dc || !dc->hwss.mmhubbub_warmup) return false;
  return dc->hwss.mmhubbub_warmup(dc, static_cast<unsigned int>(num_dwb), wb_info);
}

// Sends the packet through each pipe of the committed state that carries the stream. With no such
// pipe nothing is sent and the result is still true.
bool dc_stream_send_dp_sdp(const dc_stream_state* stream, const u8* custom_sdp_message, u32 sdp_message_size) {
  if (!stream) {
    DRM_ERROR("DC: dc_stream is NULL!\n");
    return false;
  }
  dc* dc = dc_of(stream);
  if (!dc || !dc->current_state) return false;

  bool sent = true;
  resource_context* res_ctx = &dc->current_state->res_ctx;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (pipe->stream != stream) continue;
    // The hook is tested inside the loop, so the warning appears once for each matching pipe and
    // not at all for a stream without pipes.
    if (!dc->hwss.send_immediate_sdp_message) {
      DRM_WARN("%s:send_immediate_sdp_message not implemented on this ASIC\n", "dc_stream_send_dp_sdp");
      sent = false;
      continue;
    }
    dc->hwss.send_immediate_sdp_message(pipe, custom_sdp_message, sdp_message_size);
  }
  return sent;
}

// The first pipe that carries the stream answers for all of them. False means either not done or
// impossible to ask, so a caller that polls needs its own limit.
bool dc_stream_dmdata_status_done(dc* dc, dc_stream_state* stream) {
  if (!dc || !stream || !dc->hwss.dmdata_status_done || !dc->current_state) return false;
  resource_context* res_ctx = &dc->current_state->res_ctx;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &res_ctx->pipe_ctx[i];
    if (pipe->stream == stream) return dc->hwss.dmdata_status_done(pipe);
  }
  return false;
}

bool dc_stream_set_dynamic_metadata(dc* dc, dc_stream_state* stream, dc_dmdata_attributes* attr) {
  if (!dc || !stream || !attr || !dc->current_state) return false;
  // Dynamic metadata is accepted for HDMI and DisplayPort signals only; others are refused before
  // the stream is changed.
  if (!dc_is_hdmi_signal(stream->signal) && !dc_is_dp_signal(stream->signal)) return false;
  if (!dc->hwss.program_dmdata_engine) return false;

  pipe_ctx* pipe = nullptr;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    if (dc->current_state->res_ctx.pipe_ctx[i].stream == stream) {
      pipe = &dc->current_state->res_ctx.pipe_ctx[i];
      break;
    }
  }
  if (!pipe || !pipe->plane_res.hubp) return false;
  hubp* hubp = pipe->plane_res.hubp;

  // The address has to be in the stream before the engine is programmed, because that hook is
  // given only the pipe. With address 0 the engine is still programmed, but no attributes are set.
  stream->dmdata_address.quad_part = attr->address;
  dc->hwss.program_dmdata_engine(pipe);
  if (hubp->funcs && hubp->funcs->dmdata_set_attributes && attr->address != 0)
    hubp->funcs->dmdata_set_attributes(hubp, attr);
  return true;
}

// Hands the hook the stream's own timing, so any adjustment is made in place. Without a Display
// Core or the hook the timing stays as it was.
void dc_optimize_timing_for_fast_transport(dc_stream_state* stream, int max_input_rate_in_khz) {
  dc* dc = dc_of(stream);
  if (dc && dc->hwss.optimize_timing_for_fast_transport)
    dc->hwss.optimize_timing_for_fast_transport(&stream->timing, max_input_rate_in_khz);
}

// The work is done by the resource pool of the hardware generation. A pool without the routine is
// reported like one that has run out of DSC units, so callers need to handle just one failure.
dc_status dc_add_dsc_to_stream_resource(dc* dc, dc_state* state, dc_stream_state* stream) {
  if (dc && dc->res_pool && dc->res_pool->funcs && dc->res_pool->funcs->add_dsc_to_stream_resource)
    return dc->res_pool->funcs->add_dsc_to_stream_resource(dc, state, stream);
  return DC_NO_DSC_RESOURCE;
}

void dc_stream_log(const dc* dc, const dc_stream_state* stream) {
  if (!stream) return;
  DRM_DEBUG_KMS("core_stream 0x%p: src: %d, %d, %d, %d; dst: %d, %d, %d, %d, colorSpace:%d\n", stream,
                stream->src.x, stream->src.y, stream->src.width, stream->src.height, stream->dst.x, stream->dst.y,
                stream->dst.width, stream->dst.height, static_cast<int>(stream->output_color_space));
  DRM_DEBUG_KMS("\tpix_clk_khz: %d, h_total: %d, v_total: %d, pixelencoder:%d, displaycolorDepth:%d\n",
                static_cast<int>(stream->timing.pix_clk_100hz / 10), static_cast<int>(stream->timing.h_total),
                static_cast<int>(stream->timing.v_total), static_cast<int>(stream->timing.pixel_encoding),
                static_cast<int>(stream->timing.display_color_depth));
  // Prints -1 for a stream without a link, which keeps it apart from link index 0.
  DRM_DEBUG_KMS("\tlink: %d\n", stream->link ? static_cast<int>(stream->link->link_index) : -1);
}

}  // namespace orv
