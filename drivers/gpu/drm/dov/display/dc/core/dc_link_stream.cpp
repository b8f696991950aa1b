// Stream enable and disable on a link (see inc/link_stream.h).
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"

#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_hwss.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_irq.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dsc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_irq.h"
#include "drivers/gpu/drm/dov/display/dc/dc_bios_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_enc_cfg.h"
#include "drivers/gpu/drm/dov/display/dc/inc/resource.h"
#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// The diagnostic environment next to the FPGA emulation.
constexpr u32 DCE_ENV_DIAG = 2;

// DPCD registers and bits.
constexpr u32 DP_DOWNSPREAD_CTRL = 0x107;
// This bit shares its register with the down-spread setting, which is why enable_stream_features
// reads the byte before changing it.
constexpr u8 DP_MSA_TIMING_PAR_IGNORE_EN = 0x80;
constexpr u8 DPRX_FEATURE_SST_SPLIT_SDP_CAP = 0x02;
constexpr u8 DP_FEC_CAPABLE = 0x01;
// eDP sink extended capabilities (link->dpcd_sink_ext_caps).
constexpr u8 SINK_EXT_CAPS_AUX_BACKLIGHT_OR_OLED = 0x13;  // SDR, HDR AUX backlight, OLED
// Also contained in the mask above (0x13 includes 0x10), so an OLED panel passes the outer test in
// enable_link_dp and then gets its extra delay.
constexpr u8 SINK_EXT_CAPS_OLED = 0x10;

constexpr u32 LINK_TRAINING_ATTEMPTS = 4;
constexpr int MST_ENABLE_SETTLE_MS = 200;
constexpr int EXT_CAPS_SETTLE_MS = 30;
constexpr int OLED_SETTLE_MS = 50;
// One step of link_rate in kHz of symbol clock: a link_rate of 20 means 540000 kHz.
constexpr u32 LINK_RATE_REF_KHZ = 27000;
constexpr u32 HDMI_340MHZ_KHZ = 340000;
// Lies below the 340 MHz limit, so together with a false scramble argument it describes a plain,
// unscrambled TMDS signal to the sink.
constexpr u32 HDMI_SAFE_SCDC_KHZ = 165000;

bool diag_environment(const dc_context* ctx) {
  return ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS || ctx->dce_environment == DCE_ENV_DIAG;
}

// The link encoder driving the stream: on a link whose DIG mapping is
// flexible the one assigned to the stream, else the link's own.
link_encoder* stream_link_enc(const dc_stream_state* stream) {
  // The choice is made per stream because a flexible link has no fixed encoder. The result can be
  // null, so callers check it before use.
  if (stream->link->is_dig_mapping_flexible && stream->link_enc) return stream->link_enc;
  return stream->link->link_enc;
}

// The link encoder of a link: on a flexible link in a pool that assigns
// encoders, the one assigned to it in the current state.
link_encoder* link_link_enc(const dc_link* link) {
  // For callers that have only a link and no stream, such as disable_link. The lookup goes through
  // the current state, not a state still being built.
  const dc* core = link->dc;
  if (link->is_dig_mapping_flexible && core && core->res_pool && core->res_pool->funcs &&
      core->res_pool->funcs->link_encs_assign)
    return link_enc_cfg_get_link_enc_used_by_link(core->current_state, link);
  return link->link_enc;
}

void enc_setup(link_encoder* enc, signal_type signal) {
  if (enc && enc->funcs->setup) enc->funcs->setup(enc, signal);
}

const dc_panel_patch* sink_patch(const dc_sink* sink) { return sink ? &sink->edid_caps.panel_patch : nullptr; }

// Prints every slot of the table, including those past stream_count, which
// update_mst_stream_alloc_table leaves zeroed.
void log_alloc_table(const link_mst_stream_allocation_table& table) {
  for (u32 i = 0; i < MAX_CONTROLLER_NUM; ++i) {
    const link_mst_stream_allocation& a = table.stream_allocations[i];
    DRM_DEBUG_KMS("stream_enc[%d]: %p      stream[%d].vcp_id: %d      stream[%d].slot_count: %d\n", i,
                  static_cast<const void*>(a.stream_enc), i, a.vcp_id, i, a.slot_count);
  }
}

// Undoes dc_link_allocate_mst_payload. It must run before disable_link, which reads the table's
// stream_count to decide whether the link still serves other streams.
void deallocate_mst_payload(pipe_ctx* pipe) {
  dc_stream_state* stream = pipe->stream;
  dc_link* link = stream->link;
  stream_encoder* stream_enc = pipe->stream_res.stream_enc;
  link_encoder* enc = stream_link_enc(stream);
  const bool branch = link->type == dc_connection_mst_branch;

  // The stream's share of the link is cut to zero first, so it no longer sends into slots that are
  // about to be taken away.
  if (stream_enc && stream_enc->funcs->set_throttled_vcp_size)
    stream_enc->funcs->set_throttled_vcp_size(stream_enc, dc_fixpt_from_int(0));

  // The display manager's table is only asked for while a branch is attached. Without one, or if
  // the write fails, the link keeps its table and the encoder is simply given that table again.
  if (branch) {
    dp_mst_stream_allocation_table proposed{};
    if (dm_helpers_dp_mst_write_payload_allocation_table(stream->ctx, stream, &proposed, false))
      update_mst_stream_alloc_table(link, stream_enc, &proposed);
    else
      printk("\0014[drm] Failed to updateMST allocation table forpipe idx:%d\n", pipe->pipe_idx);
  }
  DRM_DEBUG_KMS("%sstream_count: %d: ", "deallocate_mst_payload", link->mst_stream_alloc_table.stream_count);
  log_alloc_table(link->mst_stream_alloc_table);

  if (enc && enc->funcs->update_mst_stream_allocation_table)
    enc->funcs->update_mst_stream_allocation_table(enc, &link->mst_stream_alloc_table);

  // The branch is told only after the encoder has the new table: first the wait for the change to
  // take effect, then the payload message, with false for removal.
  if (branch) {
    (void)dm_helpers_dp_mst_poll_for_allocation_change_trigger(stream->ctx, stream);
    (void)dm_helpers_dp_mst_send_payload_allocation(stream->ctx, stream, false);
  }
}

// Powers an eDP panel, sets clocks, trains the link, then turns on FEC and any AUX-controlled
// backlight. Only the training result decides the status; the later steps run after a failed
// training as well.
dc_status enable_link_dp(dc_state* state, pipe_ctx* pipe) {
  dc_stream_state* stream = pipe->stream;
  dc_link* link = stream->link;
  const dc* core = link->dc;

  dc_link_settings settings{};
  decide_link_settings(stream, &settings);

  // The panel must have power and signal hot plug before the AUX transfers and the training below
  // can reach it.
  if (stream->signal == SIGNAL_TYPE_EDP) {
    if (core->hwss.edp_power_control) core->hwss.edp_power_control(link, true);
    if (core->hwss.edp_wait_for_hpd_ready) core->hwss.edp_wait_for_hpd_ready(link, true);
  }

  // Derived from the decided rate before the clock manager is called: rate 20 gives 540000 kHz,
  // rate 30 gives 810000 kHz.
  pipe->stream_res.pix_clk_params.requested_sym_clk = settings.link_rate * LINK_RATE_REF_KHZ;
  // One stream anywhere in the state that takes over the boot picture is enough to hold back the
  // clock update, since clocks are shared and a change could disturb that picture.
  bool seamless_boot = false;
  for (u32 i = 0; i < state->stream_count && i < MAX_STREAMS; ++i)
    if (state->streams[i] && state->streams[i]->apply_seamless_boot_optimization) seamless_boot = true;
  if (!seamless_boot && state->clk_mgr && state->clk_mgr->funcs && state->clk_mgr->funcs->update_clocks)
    state->clk_mgr->funcs->update_clocks(state->clk_mgr, state, false);

  dpcd_set_source_specific_data(link);
  if (link->dpcd_sink_ext_caps) msleep(EXT_CAPS_SETTLE_MS);

  // True for each rate except the lowest one.
  const bool skip_video_pattern = settings.link_rate != LINK_RATE_LOW;
  dc_status status = DC_FAIL_DP_LINK_TRAINING;
  if (perform_link_training_with_retries(&settings, skip_video_pattern, LINK_TRAINING_ATTEMPTS, pipe, stream->signal,
                                         false)) {
    // Recorded only on success. After a failure this function leaves the earlier settings in
    // place, and core_link_enable_stream goes on to unblank an SST stream with those.
    link->cur_link_settings = settings;
    status = DC_OK;
  }

  // The preference is a pointer so that "not set" differs from "off": null asks for FEC, otherwise
  // the pointed-to value decides.
  const bool* fec_override = link->preferred_training_settings.fec_enable;
  dp_set_fec_enable(link, fec_override ? *fec_override : true);

  // The default brightness is set before the backlight is switched on, so the panel does not light
  // up at an undefined level. OLED panels get 50 ms between the two steps.
  if (link->dpcd_sink_ext_caps & SINK_EXT_CAPS_AUX_BACKLIGHT_OR_OLED) {
    (void)dc_link_set_default_brightness_aux(link);
    if (link->dpcd_sink_ext_caps & SINK_EXT_CAPS_OLED) msleep(OLED_SETTLE_MS);
    (void)dc_link_backlight_enable_aux(link, true);
  }
  return status;
}

// Programs any external HDMI chip for the mode.
void write_ext_hdmi_chip(pipe_ctx* pipe, bool is_vga_mode, bool is_over_340mhz) {
  // The masked field is compared as a whole, so at most one chip type applies and a link without
  // such a chip is left alone. For a retimer, settings found for this stream's engine take
  // precedence over the defaults.
  const u16 chip = pipe->stream->link->chip_caps & LINK_CHIP_CAPS_EXT_CHIP_MASK;
  if (chip == LINK_CHIP_CAPS_HDMI_RETIMER) {
    ext_hdmi_settings settings{};
    const engine_id eng = pipe->stream_res.stream_enc ? pipe->stream_res.stream_enc->id : ENGINE_ID_UNKNOWN;
    if (get_ext_hdmi_settings(pipe, eng, &settings))
      write_i2c_retimer_setting(pipe, is_vga_mode, is_over_340mhz, &settings);
    else
      write_i2c_default_retimer_setting(pipe, is_vga_mode, is_over_340mhz);
  } else if (chip == LINK_CHIP_CAPS_HDMI_REDRIVER) {
    write_i2c_redriver_setting(pipe, is_over_340mhz);
  }
}

u32 clock_source_id_of(const pipe_ctx* pipe) { return pipe->clock_source ? static_cast<u32>(pipe->clock_source->id) : 0; }

// Serves HDMI and DVI alike; only HDMI signals touch the external chip and the SCDC registers.
// These are set up before the TMDS output starts, so that the sink already expects the right clock
// ratio and scrambling when the signal arrives.
void enable_link_hdmi(pipe_ctx* pipe) {
  dc_stream_state* stream = pipe->stream;
  dc_link* link = stream->link;
  const dc_crtc_timing& timing = stream->timing;

  const bool is_vga_mode = timing.h_addressable == 640 && timing.v_addressable == 480;
  // Converts units of 100 Hz to kHz, but only if no clock was set before: 5940000 becomes 594000,
  // which is over the 340000 limit tested next. Exactly 340000 is not over it.
  if (stream->phy_pix_clk == 0) stream->phy_pix_clk = timing.pix_clk_100hz / 10;
  const bool is_over_340mhz = stream->phy_pix_clk > HDMI_340MHZ_KHZ;

  if (dc_is_hdmi_signal(stream->signal)) {
    write_ext_hdmi_chip(pipe, is_vga_mode, is_over_340mhz);
    // The sink descrambles as its TMDS configuration says.  The stream
    // encoders of the engines before DCE 11.0 have no scrambler and no
    // quarter-rate clock channel: they send plain TMDS at 1/10 whatever the
    // timing asks, so the sink is set up for that (as on a stream's
    // disable), or it would descramble a plain stream into noise.
    const dce_version version = link->ctx ? link->ctx->dce_version : DCE_VERSION_UNKNOWN;
    if (version < DCE_VERSION_11_0)
      dal_ddc_service_write_scdc_data(link->ddc, HDMI_SAFE_SCDC_KHZ, false);
    else
      dal_ddc_service_write_scdc_data(link->ddc, stream->phy_pix_clk, timing.flags.LTE_340MCSC_SCRAMBLE);
  }

  // TMDS has no DisplayPort rate or lane count, so settings left from an earlier DP use of the
  // link are cleared.
  link->cur_link_settings = {};
  // HDMI carries 4:2:2 in the same 24 bits per pixel at up to 12 bits per component, so the output
  // is set up as for 8-bit color whatever the timing's depth.
  const dc_color_depth depth =
      timing.pixel_encoding == PIXEL_ENCODING_YCBCR422 ? COLOR_DEPTH_888 : timing.display_color_depth;
  link_encoder* enc = stream_link_enc(stream);
  if (enc && enc->funcs->enable_tmds_output)
    enc->funcs->enable_tmds_output(enc, clock_source_id_of(pipe), depth, stream->signal, stream->phy_pix_clk);

  if (dc_is_hdmi_signal(stream->signal)) dal_ddc_service_read_scdc_data(link->ddc);
}

dc_status enable_link(dc_state* state, pipe_ctx* pipe) {
  dc_stream_state* stream = pipe->stream;
  dc_link* link = stream->link;
  // For MST this may leave the link active: disable_link clears the flag only when no payload is
  // left in the table. The MST case below depends on that.
  if (link->link_status.link_active) disable_link(link, stream->signal);

  dc_status status = DC_ERROR_UNEXPECTED;
  switch (stream->signal) {
    case SIGNAL_TYPE_DISPLAY_PORT:
    case SIGNAL_TYPE_EDP:
      status = enable_link_dp(state, pipe);
      break;
    case SIGNAL_TYPE_DISPLAY_PORT_MST:
      // Still active means that other streams are using the trained link, so this one joins
      // without a new training.
      if (link->link_status.link_active) {
        status = DC_OK;
      } else {
        // Old payloads are cleared and pending replies drained before the sink is put in MST mode
        // and trained, so the new session does not start with leftovers of the last one.
        dm_helpers_dp_mst_clear_payload_allocation_table(link->ctx, link);
        dm_helpers_dp_mst_poll_pending_down_reply(link->ctx, link);
        dp_enable_mst_on_sink(link, true);
        status = enable_link_dp(state, pipe);
      }
      // Waited in both cases, for a freshly trained link and for one that was already running.
      msleep(MST_ENABLE_SETTLE_MS);
      break;
    case SIGNAL_TYPE_DVI_SINGLE_LINK:
    case SIGNAL_TYPE_DVI_DUAL_LINK:
    case SIGNAL_TYPE_HDMI_TYPE_A:
      enable_link_hdmi(pipe);
      status = DC_OK;
      break;
    case SIGNAL_TYPE_LVDS: {
      if (stream->phy_pix_clk == 0) stream->phy_pix_clk = stream->timing.pix_clk_100hz / 10;
      link->cur_link_settings = {};
      link_encoder* enc = stream_link_enc(stream);
      if (enc && enc->funcs->enable_lvds_output)
        enc->funcs->enable_lvds_output(enc, clock_source_id_of(pipe), stream->phy_pix_clk);
      status = DC_OK;
      break;
    }
    case SIGNAL_TYPE_VIRTUAL:
      status = DC_OK;
      break;
    default:
      break;
  }
  // Only a full success marks the link active. Signals not handled above keep DC_ERROR_UNEXPECTED
  // and never get here with DC_OK.
  if (status == DC_OK) link->link_status.link_active = true;
  return status;
}

bool stream_has_dsc_on_dp(const dc_stream_state* stream) {
  return stream->timing.flags.DSC && (dc_is_dp_signal(stream->signal) || dc_is_virtual_signal(stream->signal));
}

}  // namespace

// The proposed table replaces the link's; a VCP id the link already carries
// keeps its stream encoder, a new one takes `stream_enc`.
void update_mst_stream_alloc_table(dc_link* link, const stream_encoder* stream_enc,
                                   const dp_mst_stream_allocation_table* proposed) {
  link_mst_stream_allocation_table& table = link->mst_stream_alloc_table;
  // Streams are expected to be added one at a time. The subtraction is signed, so a shrinking
  // table (1 proposed, 2 held) gives -1 and no warning.
  WARN_ON_ONCE(static_cast<s64>(proposed->stream_count) - table.stream_count >= 2);
  // The display manager never proposes more streams than the table holds;
  // a larger count is cut to the table.
  const u32 count = proposed->stream_count < MAX_CONTROLLER_NUM ? proposed->stream_count : MAX_CONTROLLER_NUM;
  // Built apart from the link's table because the search below still reads the old entries;
  // writing in place could overwrite one before it is matched.
  link_mst_stream_allocation_table merged{};
  for (u32 i = 0; i < count; ++i) {
    const dp_mst_stream_allocation& p = proposed->stream_allocations[i];
    // Slot counts come from the proposal, encoders from the old table where the id matches. If the
    // table holds id 1 with encoder A and the proposal lists ids 1 and 2, the result is 1 with A
    // and 2 with `stream_enc`.
    link_mst_stream_allocation entry{stream_enc, p.vcp_id, p.slot_count};
    for (u32 j = 0; j < MAX_CONTROLLER_NUM; ++j) {
      if (static_cast<s64>(j) >= table.stream_count) break;
      if (table.stream_allocations[j].vcp_id == p.vcp_id) {
        entry.stream_enc = table.stream_allocations[j].stream_enc;
        break;
      }
    }
    merged.stream_allocations[i] = entry;
  }
  merged.stream_count = static_cast<int>(count);
  table = merged;
}

// Does nothing for a pipe without a stream or for a signal that is not HDMI, so callers need not
// check first.
void core_link_set_avmute(pipe_ctx* pipe_ctx, bool enable) {
  if (!pipe_ctx->stream || !dc_is_hdmi_signal(pipe_ctx->stream->signal)) return;
  const dc* core = pipe_ctx->stream->link->dc;
  if (core->hwss.set_avmute) core->hwss.set_avmute(pipe_ctx, enable);
}

void enable_stream_features(pipe_ctx* pipe_ctx) {
  dc_stream_state* stream = pipe_ctx->stream;
  if (stream->signal == SIGNAL_TYPE_DISPLAY_PORT_MST) {
    dm_helpers_dp_set_ignore_msa_timing(stream);
    return;
  }
  dc_link* link = stream->link;
  u8 old = 0;
  // Without the current byte nothing is written: a guess would change the
  // receiver's down-spread setting.
  if (core_link_read_dpcd(link, DP_DOWNSPREAD_CTRL, &old, 1) != DC_OK) return;
  // Only the top bit changes: 0x10 becomes 0x90 when the stream wants MSA timing ignored, and goes
  // back to 0x10 when it does not. An unchanged byte is not written again.
  const u8 value = stream->ignore_msa_timing_param ? (old | DP_MSA_TIMING_PAR_IGNORE_EN)
                                                   : static_cast<u8>(old & ~DP_MSA_TIMING_PAR_IGNORE_EN);
  if (value != old) (void)core_link_write_dpcd(link, DP_DOWNSPREAD_CTRL, &value, 1);
}

// Called both to end a stream and by enable_link to reset an active link. On MST, FEC and the
// active flag are shared by all streams, so they are dropped only once the allocation table is
// empty.
void disable_link(dc_link* link, signal_type signal) {
  const bool mst = signal == SIGNAL_TYPE_DISPLAY_PORT_MST;
  if (dc_is_dp_signal(signal)) {
    if (dc_is_dp_sst_signal(signal))
      dp_disable_link_phy(link, signal);
    else
      dp_disable_link_phy_mst(link, signal);
    if (!mst || link->mst_stream_alloc_table.stream_count <= 0) {
      dp_set_fec_enable(link, false);
      (void)dp_set_fec_ready(link, false);
    }
  } else if (signal != SIGNAL_TYPE_VIRTUAL) {
    link_encoder* enc = link_link_enc(link);
    if (enc && enc->funcs->disable_output) enc->funcs->disable_output(enc, signal);
  }
  if (!mst || link->mst_stream_alloc_table.stream_count <= 0) link->link_status.link_active = false;
}

// Gives the stream its time slots in a fixed order: the branch's table through the display
// manager, the encoder's table, the wait for the change, the payload message, and last the rate at
// which the stream encoder may fill its slots.
dc_status dc_link_allocate_mst_payload(pipe_ctx* pipe_ctx) {
  dc_stream_state* stream = pipe_ctx->stream;
  dc_link* link = stream->link;
  stream_encoder* stream_enc = pipe_ctx->stream_res.stream_enc;
  link_encoder* enc = stream_link_enc(stream);

  dp_mst_stream_allocation_table proposed{};
  const bool written = dm_helpers_dp_mst_write_payload_allocation_table(stream->ctx, stream, &proposed, true);
  if (written)
    update_mst_stream_alloc_table(link, stream_enc, &proposed);
  else
    printk("\0014[drm] Failed to updateMST allocation table forpipe idx:%d\n", pipe_ctx->pipe_idx);

  DRM_DEBUG_KMS("%s  stream_count: %d: \n ", "dc_link_allocate_mst_payload", link->mst_stream_alloc_table.stream_count);
  log_alloc_table(link->mst_stream_alloc_table);
  // A table the display manager wrote carries this stream at least.  One it
  // could not write (the hub left: its manager stopped, or the branch took
  // no table entry) is the failure logged above, and the link keeps its
  // table.
  WARN_ON_ONCE(written && proposed.stream_count < 1);

  // Runs even if the proposal could not be written; the encoder then gets the table the link
  // already had.
  if (enc && enc->funcs->update_mst_stream_allocation_table)
    enc->funcs->update_mst_stream_allocation_table(enc, &link->mst_stream_alloc_table);

  // Results other than "link lost" count as success.
  if (dm_helpers_dp_mst_poll_for_allocation_change_trigger(stream->ctx, stream) != 1)
    (void)dm_helpers_dp_mst_send_payload_allocation(stream->ctx, stream, true);

  // PBN per time slot: the link's MB/s over 54 slots.
  const u32 link_mbytes_ps = dc_link_bandwidth_kbps(link, &link->cur_link_settings) / 8000;
  // Four lanes at rate 20 without FEC give 17280000 kbps, thus 2160 MB/s and 40 PBN per slot.
  const fixed31_32 pbn_per_slot = dc_fixpt_div_int(dc_fixpt_from_int(static_cast<int>(link_mbytes_ps)), 54);
  // Link settings without a rate or lanes give 0 here, which could not serve as the divisor below.
  if (pbn_per_slot.value == 0) {
    DRM_ERROR("Failure: pbn_per_slot==0 not allowed. Cannot continue, returning DC_UNSUPPORTED_VALUE.\n");
    return DC_UNSUPPORTED_VALUE;
  }
  // PBN: kbps x 1.006 margin x 64/54 units / 8 bits per byte / 1000.
  const fixed31_32 pbn =
      dc_fixpt_from_fraction(static_cast<s64>(dc_bandwidth_in_kbps_from_timing(&stream->timing)) * 64384, 432000000);
  // Usually not a whole number. A 148.5 MHz, 8-bit RGB timing needs 3564000 kbps, or about 531.2
  // PBN; at 40 PBN per slot that is about 13.28 slots in each transport packet.
  const fixed31_32 avg_time_slots_per_mtp = dc_fixpt_div(pbn, pbn_per_slot);
  if (stream_enc && stream_enc->funcs->set_throttled_vcp_size)
    stream_enc->funcs->set_throttled_vcp_size(stream_enc, avg_time_slots_per_mtp);
  return DC_OK;
}

// Payload bandwidth of the link: each symbol carries 8 data bits per lane. Rate 20 on four lanes
// gives 20 * 27000 * 8 * 4 = 17280000 kbps.
u32 dc_link_bandwidth_kbps(const dc_link* link, const dc_link_settings* link_setting) {
  u32 kbps = static_cast<u32>(link_setting->link_rate) * LINK_RATE_REF_KHZ * 8 * static_cast<u32>(link_setting->lane_count);
  // FEC is charged at 3 percent, leaving 16761600 of 17280000 kbps. The product needs 64 bits, as
  // 17280000 * 970 does not fit in 32.
  if (dc_link_should_enable_fec(link)) kbps = static_cast<u32>(static_cast<u64>(kbps) * 970 / 1000);
  return kbps;
}

// Bandwidth the pixels need, without blanking being taken out. A compressed stream is measured by
// its DSC settings instead, so color depth and encoding do not count here.
u32 dc_bandwidth_in_kbps_from_timing(const dc_crtc_timing* timing) {
  if (timing->flags.DSC)
    return dc_dsc_stream_bandwidth_in_kbps(timing, timing->dsc_cfg.bits_per_pixel, timing->dsc_cfg.num_slices_h,
                                           timing->dsc_cfg.is_dp);
  // Also the value used, after a warning, for a depth the switch does not know.
  u32 bits = 8;
  switch (timing->display_color_depth) {
    case COLOR_DEPTH_666: bits = 6; break;
    case COLOR_DEPTH_888: bits = 8; break;
    case COLOR_DEPTH_101010: bits = 10; break;
    case COLOR_DEPTH_121212: bits = 12; break;
    case COLOR_DEPTH_141414: bits = 14; break;
    case COLOR_DEPTH_161616: bits = 16; break;
    default: WARN_ON_ONCE(true); break;
  }
  u64 kbps = static_cast<u64>(timing->pix_clk_100hz / 10) * bits;
  // Luma-only timings carry one component, all others start from three. At 148500 kHz and 8 bits,
  // RGB needs 3564000 kbps, 4:2:2 needs 2376000 and 4:2:0 needs 1782000.
  if (!timing->flags.Y_ONLY) {
    kbps *= 3;
    if (timing->pixel_encoding == PIXEL_ENCODING_YCBCR420)
      kbps /= 2;
    else if (timing->pixel_encoding == PIXEL_ENCODING_YCBCR422)
      kbps = kbps * 2 / 3;
  }
  // A result too large for 32 bits is held at the maximum; wrapping around would make a huge mode
  // look small enough to fit.
  return kbps > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(kbps);
}

// Checks the timing against the dongle's limits and, for SST, against the link's bandwidth. MST
// bandwidth is not checked here. The first limit that is broken decides the returned status.
dc_status dc_link_validate_mode_timing(const dc_stream_state* stream, dc_link* link, const dc_crtc_timing* timing) {
  if (link->remote_sinks[0] && link->remote_sinks[0]->sink_signal == SIGNAL_TYPE_VIRTUAL) return DC_OK;

  // From here on this is the clock scaled to what 8-bit RGB would need, still in 100 Hz units. A
  // 5940000 timing in 4:2:0 with 10 bits becomes 2970000 and then 3712500.
  u64 pix_clk = timing->pix_clk_100hz;
  if (timing->pixel_encoding == PIXEL_ENCODING_YCBCR420)
    pix_clk /= 2;
  else if (timing->pixel_encoding == PIXEL_ENCODING_YCBCR422)
    pix_clk = pix_clk * 2 / 3;
  if (timing->display_color_depth == COLOR_DEPTH_101010)
    pix_clk = pix_clk * 10 / 8;
  else if (timing->display_color_depth == COLOR_DEPTH_121212)
    pix_clk = pix_clk * 12 / 8;

  // Zero means no known limit. The limit is in kHz, hence the factor of 10 against the 100 Hz
  // clock.
  const u32 dongle_max = stream->link->dongle_max_pix_clk;
  if (dongle_max && pix_clk > static_cast<u64>(dongle_max) * 10) return DC_EXCEED_DONGLE_CAP;

  const dc_dongle_caps& caps = link->dpcd_caps.dongle_caps;
  switch (link->dpcd_caps.dongle_type) {
    case DISPLAY_DONGLE_DP_VGA_CONVERTER:
    case DISPLAY_DONGLE_DP_DVI_CONVERTER:
    case DISPLAY_DONGLE_DP_DVI_DONGLE:
      if (timing->pixel_encoding != PIXEL_ENCODING_RGB) return DC_EXCEED_DONGLE_CAP;
      break;
    case DISPLAY_DONGLE_DP_HDMI_CONVERTER:
      // Without valid extended capabilities there is nothing to compare with, so the encoding,
      // depth and clock checks are all skipped.
      if (!caps.extended_caps_valid) break;
      switch (timing->pixel_encoding) {
        case PIXEL_ENCODING_RGB:
        case PIXEL_ENCODING_YCBCR444: break;
        case PIXEL_ENCODING_YCBCR422:
          if (!caps.is_dp_hdmi_ycbcr422_pass_through) return DC_EXCEED_DONGLE_CAP;
          break;
        case PIXEL_ENCODING_YCBCR420:
          if (!caps.is_dp_hdmi_ycbcr420_pass_through) return DC_EXCEED_DONGLE_CAP;
          break;
        default: return DC_EXCEED_DONGLE_CAP;
      }
      // Depths of 8 bits and below pass unconditionally, 10 and 12 need the converter's support,
      // and anything deeper is refused.
      switch (timing->display_color_depth) {
        case COLOR_DEPTH_666:
        case COLOR_DEPTH_888: break;
        case COLOR_DEPTH_101010:
          if (caps.dp_hdmi_max_bpc < 10) return DC_EXCEED_DONGLE_CAP;
          break;
        case COLOR_DEPTH_121212:
          if (caps.dp_hdmi_max_bpc < 12) return DC_EXCEED_DONGLE_CAP;
          break;
        default: return DC_EXCEED_DONGLE_CAP;
      }
      if (pix_clk > static_cast<u64>(caps.dp_hdmi_max_pixel_clk_in_khz) * 10) return DC_EXCEED_DONGLE_CAP;
      break;
    default:
      break;
  }

  if (dc_is_dp_sst_signal(stream->signal) && !dp_validate_mode_timing(link, timing)) return DC_NO_DP_LINK_BANDWIDTH;
  return DC_OK;
}

// Tells whether encoder, connector and receiver can all do FEC. Whether it should be used is
// decided by dc_link_should_enable_fec.
bool dc_link_is_fec_supported(const dc_link* link) {
  link_encoder* enc = link->link_enc;
  const dc* core = link->dc;
  if (link->is_dig_mapping_flexible && core && core->res_pool && core->res_pool->funcs &&
      core->res_pool->funcs->link_encs_assign) {
    // A flexible link may have no encoder assigned yet, for example while a mode is still being
    // validated. The next free one then answers for it; if none is free, the result is false with
    // a warning.
    enc = link_enc_cfg_get_link_enc_used_by_link(core->current_state, link);
    if (!enc) enc = link_enc_cfg_get_next_avail_link_enc(core, core->current_state);
  }
  WARN_ON_ONCE(!enc);
  return enc && dc_is_dp_signal(link->connector_signal) && enc->features.fec_supported &&
         (link->dpcd_caps.fec_cap & DP_FEC_CAPABLE) && link->ctx->dce_environment != DCE_ENV_FPGA_MAXIMUS;
}

// Besides deciding on FEC, this affects dc_link_bandwidth_kbps, so a change here also changes the
// bandwidth that streams are measured against. A panel's disable_fec patch is ignored on an MST
// branch, and eDP uses FEC only when forced by the debug option.
bool dc_link_should_enable_fec(const dc_link* link) {
  const dc_panel_patch* patch = sink_patch(link->local_sink);
  if (link->type != dc_connection_mst_branch && patch && patch->disable_fec) return false;
  if (link->connector_signal == SIGNAL_TYPE_EDP && !link->dc->debug.force_enable_edp_fec) return false;
  return dc_link_is_fec_supported(link) && !link->dc->debug.disable_fec;
}

// Brings a stream up in order: encoder attributes, info frames, link, stream, DSC at the receiver,
// MST payload, unblanking, audio. Several early returns leave this path, so a step added near the
// end does not run for boot-optimized or powered-off streams.
void core_link_enable_stream(dc_state* state, pipe_ctx* pipe_ctx) {
  dc_stream_state* stream = pipe_ctx->stream;
  dc_link* link = stream->link;
  const dc* core = link->dc;
  const hw_sequencer_funcs& hwss = core->hwss;
  const signal_type signal = stream->signal;
  const bool is_virtual = dc_is_virtual_signal(signal);
  stream_encoder* stream_enc = pipe_ctx->stream_res.stream_enc;
  timing_generator* tg = pipe_ctx->stream_res.tg;
  link_encoder* enc = stream_link_enc(stream);

  if (is_virtual && !diag_environment(link->ctx)) return;

  if (!is_virtual) {
    enc_setup(enc, signal);
    if (stream_enc && stream_enc->funcs->setup_stereo_sync)
      stream_enc->funcs->setup_stereo_sync(stream_enc, tg ? tg->inst : 0,
                                           stream->timing.timing_3d_format != TIMING_3D_FORMAT_NONE);
  }

  if (stream_enc && dc_is_dp_signal(signal)) {
    if (stream_enc->funcs->dp_set_stream_attribute)
      stream_enc->funcs->dp_set_stream_attribute(stream_enc, &stream->timing, stream->output_color_space,
                                                 stream->use_vsc_sdp_for_colorimetry,
                                                 (link->dpcd_caps.dprx_feature & DPRX_FEATURE_SST_SPLIT_SDP_CAP) ? 1 : 0);
  } else if (stream_enc && dc_is_hdmi_signal(signal)) {
    if (stream_enc->funcs->hdmi_set_stream_attribute)
      stream_enc->funcs->hdmi_set_stream_attribute(stream_enc, &stream->timing, static_cast<int>(stream->phy_pix_clk),
                                                   pipe_ctx->stream_res.audio != nullptr);
  }

  link->link_state_valid = true;

  if (stream_enc && dc_is_dvi_signal(signal)) {
    if (stream_enc->funcs->dvi_set_stream_attribute)
      stream_enc->funcs->dvi_set_stream_attribute(stream_enc, &stream->timing, signal == SIGNAL_TYPE_DVI_DUAL_LINK);
  } else if (stream_enc && signal == SIGNAL_TYPE_LVDS) {
    if (stream_enc->funcs->lvds_set_stream_attribute)
      stream_enc->funcs->lvds_set_stream_attribute(stream_enc, &stream->timing);
  }

  // On the FPGA there is no link to train, so apart from DSC the whole enable sequence is skipped.
  if (link->ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS) {
    if (stream_has_dsc_on_dp(stream)) (void)dp_set_dsc_enable(pipe_ctx, true);
  } else {
    // The request is good for one enable only. It is read and cleared before any return below, so
    // the next enable goes through the full sequence.
    const bool edp_fast_boot = stream->apply_edp_fast_boot_optimization;
    stream->apply_edp_fast_boot_optimization = false;
    resource_build_info_frame(pipe_ctx);
    if (hwss.update_info_frame) hwss.update_info_frame(pipe_ctx);

    // The picture from boot is already on screen, so the link is not retrained. Only DP still
    // needs its receiver features and audio switched on.
    if (stream->apply_seamless_boot_optimization) {
      stream->dpms_off = false;
      if (signal == SIGNAL_TYPE_DISPLAY_PORT) {
        enable_stream_features(pipe_ctx);
        if (pipe_ctx->stream_res.audio) {
          if (stream_enc && stream_enc->funcs->dp_audio_enable) stream_enc->funcs->dp_audio_enable(stream_enc);
          if (hwss.enable_audio_stream) hwss.enable_audio_stream(pipe_ctx);
        }
      }
      return;
    }
    // With DSC the shortcut is not taken, as the compression set-up below would be left out.
    if (signal == SIGNAL_TYPE_EDP && edp_fast_boot && !stream->timing.flags.DSC) {
      stream->dpms_off = false;
      return;
    }
    // Comes after the two boot cases, which clear dpms_off themselves. A stream that is off has
    // its info frames prepared but its link left down.
    if (stream->dpms_off) return;

    if (stream_has_dsc_on_dp(stream)) (void)dp_set_dsc_enable(pipe_ctx, true);

    const dc_status status = enable_link(state, pipe_ctx);
    if (status != DC_OK) {
      printk("\0014[drm] enabling link %u failed: %d\n", link->link_index, static_cast<int>(status));
      // An SST link that failed training still carries the stream at the
      // settings it has; anything else stops here.
      if (status != DC_FAIL_DP_LINK_TRAINING || signal == SIGNAL_TYPE_DISPLAY_PORT_MST) {
        DRM_DEBUG_DRIVER("%s():%d\n", "core_link_enable_stream", __LINE__);
        return;
      }
    }

    if (tg && tg->funcs->set_test_pattern)
      tg->funcs->set_test_pattern(tg, CONTROLLER_DP_TEST_PATTERN_VIDEOMODE, COLOR_DEPTH_UNDEFINED);

    if (!is_virtual) enc_setup(enc, signal);

    if (hwss.enable_stream) hwss.enable_stream(pipe_ctx);

    // The receiver's decoder and its picture parameters, before the
    // stream is unblanked.
    if (stream_has_dsc_on_dp(stream)) {
      (void)dp_set_dsc_on_rx(pipe_ctx, true);
      (void)dp_set_dsc_pps_sdp(pipe_ctx, true);
    }

    // The slots must exist before unblanking, or pixels would be sent without room reserved for
    // them on the link.
    if (signal == SIGNAL_TYPE_DISPLAY_PORT_MST) (void)dc_link_allocate_mst_payload(pipe_ctx);

    if (hwss.unblank_stream) hwss.unblank_stream(pipe_ctx, &link->cur_link_settings);

    const u32 delay = stream->sink_patches.delay_ignore_msa;
    if (delay) msleep(static_cast<int>(delay));

    if (dc_is_dp_signal(signal)) enable_stream_features(pipe_ctx);

    if (hwss.enable_audio_stream) hwss.enable_audio_stream(pipe_ctx);
  }

  // Lifts the mute that core_link_disable_stream set, once the stream is running again.
  if (dc_is_hdmi_signal(signal)) core_link_set_avmute(pipe_ctx, false);
}

// Takes the stream down roughly in reverse: mute, audio, blanking, MST payload, link, stream, DSC.
// The source is quiet before the link under it disappears.
void core_link_disable_stream(pipe_ctx* pipe_ctx) {
  dc_stream_state* stream = pipe_ctx->stream;
  dc_link* link = stream->link;
  const dc* core = link->dc;
  const hw_sequencer_funcs& hwss = core->hwss;
  const signal_type signal = stream->signal;

  if (dc_is_virtual_signal(signal) && !diag_environment(link->ctx)) return;

  if (dc_is_hdmi_signal(signal)) {
    const dc_panel_patch* patch = sink_patch(stream->sink);
    // Some panels are marked as not to be muted; a stream without a sink has no such mark and is
    // muted.
    if (!(patch && patch->skip_avmute)) core_link_set_avmute(pipe_ctx, true);
  }

  if (hwss.disable_audio_stream) hwss.disable_audio_stream(pipe_ctx);
  if (hwss.blank_stream) hwss.blank_stream(pipe_ctx);

  if (signal == SIGNAL_TYPE_DISPLAY_PORT_MST) deallocate_mst_payload(pipe_ctx);

  if (dc_is_hdmi_signal(signal)) {
    // Returns the sink to plain TMDS while the link is still up, so that it does not wait for a
    // scrambled signal at the next enable. The external chip is likewise set for a mode below 340
    // MHz.
    dal_ddc_service_write_scdc_data(link->ddc, HDMI_SAFE_SCDC_KHZ, false);
    write_ext_hdmi_chip(pipe_ctx, false, false);
  }

  disable_link(link, signal);
  if (hwss.disable_stream) hwss.disable_stream(pipe_ctx);

  // Compression stays on until the stream and its link are off, so the receiver never sees the
  // format change in a live picture.
  if (stream->timing.flags.DSC && dc_is_dp_signal(signal)) (void)dp_set_dsc_enable(pipe_ctx, false);
}

}  // namespace orv
