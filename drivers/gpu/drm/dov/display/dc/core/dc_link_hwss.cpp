// The link's hardware steps: receiver power, the DisplayPort PHY on and off
// (with the eDP panel power around it), training and test patterns and
// lane drive levels in the link encoder, the compliance retrain, and DSC
// along a stream.
#include "drivers/gpu/drm/dov/display/dc/inc/link_hwss.h"

#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_training.h"
#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/clk_mgr.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_dpcd.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/audio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/clock_source.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dsc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/opp.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/stream_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/timing_generator.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_dp_caps.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_enc_cfg.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

// The pool's DMCU when it can lock the PHY against its own use of it.
dmcu* phy_lock_dmcu(const dc_link* link) {
  // Both hooks are required together, so a caller never takes a lock that it has no way to
  // release. With a null result callers skip locking and go on.
  const resource_pool* pool = link->dc ? link->dc->res_pool : nullptr;
  dmcu* d = pool ? pool->dmcu : nullptr;
  return d && d->funcs && d->funcs->lock_phy && d->funcs->unlock_phy ? d : nullptr;
}

void notify_link_rate_change(dc_link* link) {
  clk_mgr* mgr = link->dc ? link->dc->clk_mgr : nullptr;
  if (mgr && mgr->funcs && mgr->funcs->notify_link_rate_change) mgr->funcs->notify_link_rate_change(mgr, link);
}

link_encoder* enc_for(dc_link* link) {
  link_encoder* enc = link_hwss_get_link_enc(link);
  // A missing encoder is warned about once but does not stop the caller. The null is passed on,
  // and enc_has filters it out before any hook is called.
  WARN_ON_ONCE(!enc);
  return enc;
}

bool enc_has(const link_encoder* enc) { return enc && enc->funcs; }

void disable_output(link_encoder* enc, signal_type signal) {
  if (enc_has(enc) && enc->funcs->disable_output) enc->funcs->disable_output(enc, signal);
}

// The pipes that follow `pipe` in its ODM chain (bounded by the pipe count,
// so a corrupt chain cannot loop).
template <typename Fn>
void for_each_odm_pipe(pipe_ctx* pipe, Fn fn) {
  u32 steps = 0;
  for (pipe_ctx* odm = pipe->next_odm_pipe; odm && steps < MAX_PIPES; odm = odm->next_odm_pipe, ++steps) fn(odm);
}

// Counts only the pipes after this one, so a caller that wants the width of the whole chain adds
// one for the head.
u32 odm_pipe_count(pipe_ctx* pipe) {
  u32 n = 0;
  for_each_odm_pipe(pipe, [&](pipe_ctx*) { ++n; });
  return n;
}

// Needs both the timing flag and an acquired DSC block. Callers that pass this test may use the
// stream and the block without checking them again.
bool stream_has_dsc(const pipe_ctx* pipe) {
  return pipe && pipe->stream && pipe->stream->timing.flags.DSC && pipe->stream_res.dsc;
}

// Falls back to the link's context when the stream has none, and may still return null, which
// fpga_env accepts.
dc_context* ctx_of(const dc_stream_state* stream) {
  return stream->ctx ? stream->ctx : (stream->link ? stream->link->ctx : nullptr);
}

bool fpga_env(const dc_context* ctx) { return ctx && ctx->dce_environment == DCE_ENV_FPGA_MAXIMUS; }

void dsc_config_log(const dsc_optc_config* cfg) {
  const u32 bpp = cfg->bytes_per_pixel;
  // The value is fixed point with 4 integer and 28 fraction bits. The fraction is scaled to seven
  // decimals in 64 bits, since the product exceeds 32: 0x18000000 gives 1 and 5000000, printed as
  // 1.5000000.
  const u32 frac = static_cast<u32>((static_cast<u64>(bpp & ((1u << 28) - 1)) * 10000000ull) >> 28);
  DRM_DEBUG_KMS("\tbytes_per_pixel 0x%08x (%d.%07d)", bpp, static_cast<int>(bpp >> 28), static_cast<int>(frac));
  DRM_DEBUG_KMS("\tis_pixel_format_444 %d", cfg->is_pixel_format_444 ? 1 : 0);
  DRM_DEBUG_KMS("\tslice_width %d", static_cast<int>(cfg->slice_width));
}

// The DSC block's picture: the whole addressable area with its borders, cut
// into `n` equal columns for an ODM-combined stream.
dsc_config dsc_config_for(const pipe_ctx* pipe, u32 n) {
  const dc_crtc_timing& t = pipe->stream->timing;
  dsc_config cfg = {};
  // Each pipe compresses one column of the picture: 3840 pixels without borders over two pipes
  // give 1920 per block, while the height stays whole.
  cfg.pic_width = (t.h_addressable + t.h_border_left + t.h_border_right) / n;
  cfg.pic_height = t.v_addressable + t.v_border_top + t.v_border_bottom;
  cfg.pixel_encoding = t.pixel_encoding;
  cfg.color_depth = t.display_color_depth;
  cfg.is_odm = pipe->next_odm_pipe != nullptr;
  cfg.dc_dsc_cfg = t.dsc_cfg;
  // The slices must divide evenly among the pipes, for instance 4 slices over 2 pipes leave 2
  // each. An uneven count only warns, and the division then rounds down. The change is made in the
  // local configuration, so the stream's timing keeps the full slice count.
  WARN_ON_ONCE(cfg.dc_dsc_cfg.num_slices_h % n != 0);
  cfg.dc_dsc_cfg.num_slices_h /= n;
  return cfg;
}

// Configures the block before enabling it, and enables it for the output processor of the same
// pipe. The optc result is filled by dsc_set_config; it keeps the caller's zeroes when the pipe
// has no usable block.
void dsc_configure_and_enable(pipe_ctx* pipe, const dsc_config* cfg, dsc_optc_config* optc) {
  display_stream_compressor* dsc = pipe->stream_res.dsc;
  if (!dsc || !dsc->funcs) return;
  if (dsc->funcs->dsc_set_config) dsc->funcs->dsc_set_config(dsc, cfg, optc);
  if (dsc->funcs->dsc_enable && pipe->stream_res.opp)
    dsc->funcs->dsc_enable(dsc, static_cast<int>(pipe->stream_res.opp->inst));
}

void dsc_block_disable(pipe_ctx* pipe) {
  display_stream_compressor* dsc = pipe->stream_res.dsc;
  if (dsc && dsc->funcs && dsc->funcs->dsc_disable) dsc->funcs->dsc_disable(dsc);
}

void tg_set_dsc(pipe_ctx* pipe, u32 mode, u32 bpp, u32 slice_width) {
  timing_generator* tg = pipe->stream_res.tg;
  if (tg && tg->funcs && tg->funcs->set_dsc_config) tg->funcs->set_dsc_config(tg, mode, bpp, slice_width);
}

// Returns null for an encoder without a function table, so callers need to test only the encoder
// and the single hook they use.
stream_encoder* dp_stream_enc(pipe_ctx* pipe) {
  stream_encoder* enc = pipe->stream_res.stream_enc;
  return enc && enc->funcs ? enc : nullptr;
}

}  // namespace

link_encoder* link_hwss_get_link_enc(const dc_link* link) {
  if (!link) return nullptr;
  const dc* d = link->dc;
  // When the pool assigns encoders dynamically, a flexible link has one only while a stream in the
  // current state holds it, so the result can be null. The link's own link_enc is used in all
  // other cases.
  if (link->is_dig_mapping_flexible && d && d->res_pool && d->res_pool->funcs &&
      d->res_pool->funcs->link_encs_assign) {
    return d->current_state ? link_enc_cfg_get_link_enc_used_by_link(d->current_state, link) : nullptr;
  }
  return link->link_enc;
}

void dp_receiver_power_ctrl(dc_link* link, bool on) {
  // Leaves the receiver's power state alone while a synchronous link training is in progress.
  if (link->sync_lt_in_progress) return;
  const u8 state = on ? DP_POWER_STATE_D0 : DP_POWER_STATE_D3;
  (void)core_link_write_dpcd(link, DP_CAPS_SET_POWER, &state, 1);
}

void dp_enable_link_phy(dc_link* link, signal_type signal, u32 clk_src_id, const dc_link_settings* link_settings) {
  link_encoder* enc = enc_for(link);
  dc* d = link->dc;

  // An eDP panel must have power and report hot-plug ready before the PHY comes up and before the
  // DPCD power write at the end of this function can reach it.
  if (link->connector_signal == SIGNAL_TYPE_EDP && d) {
    if (d->hwss.edp_power_control) d->hwss.edp_power_control(link, true);
    if (d->hwss.edp_wait_for_hpd_ready) d->hwss.edp_wait_for_hpd_ready(link, true);
  }

  // Every stream of the link is clocked from the DP reference from now on.
  resource_pool* pool = d ? d->res_pool : nullptr;
  if (d && d->current_state && pool && pool->dp_clock_source) {
    for (u32 i = 0; i < MAX_PIPES; ++i) {
      pipe_ctx* pipe = &d->current_state->res_ctx.pipe_ctx[i];
      if (!pipe->stream || pipe->stream->link != link) continue;
      // Pipes already on the DP DTO keep their source and are not programmed again. Others of this
      // link are moved to it with the pixel clock of their own timing.
      if (pipe->clock_source && pipe->clock_source->id == CLOCK_SOURCE_ID_DP_DTO) continue;
      pipe->clock_source = pool->dp_clock_source;
      pipe->stream_res.pix_clk_params.requested_pix_clk_100hz = pipe->stream->timing.pix_clk_100hz;
      clock_source* src = pipe->clock_source;
      if (src->funcs && src->funcs->program_pix_clk)
        (void)src->funcs->program_pix_clk(src, &pipe->stream_res.pix_clk_params, &pipe->pll_settings);
    }
  }

  // The clock manager is handed only the link, so the new settings have to be stored there before
  // it is notified.
  link->cur_link_settings = *link_settings;
  notify_link_rate_change(link);

  // The lock spans just the encoder call that switches on the PHY, and is skipped entirely when
  // the DMCU offers none.
  dmcu* lock = phy_lock_dmcu(link);
  if (lock) (void)lock->funcs->lock_phy(lock);
  if (enc_has(enc)) {
    if (dc_is_dp_sst_signal(signal)) {
      if (enc->funcs->enable_dp_output) enc->funcs->enable_dp_output(enc, link_settings, clk_src_id);
    } else if (enc->funcs->enable_dp_mst_output) {
      enc->funcs->enable_dp_mst_output(enc, link_settings, clk_src_id);
    }
  }
  if (lock) (void)lock->funcs->unlock_phy(lock);

  // The receiver is woken to D0 last, once the PHY is on; dp_disable_link_phy mirrors this by
  // sending D3 first.
  dp_receiver_power_ctrl(link, true);
}

void dp_disable_link_phy(dc_link* link, signal_type signal) {
  link_encoder* enc = enc_for(link);
  dc* d = link->dc;

  // The receiver is put to sleep before the output goes down. The workaround flag leaves it awake
  // for receivers that need to stay powered.
  if (!link->wa_flags.dp_keep_receiver_powered) dp_receiver_power_ctrl(link, false);

  if (signal == SIGNAL_TYPE_EDP) {
    // For eDP the order is backlight, output, panel power, so the panel is dark before its signal
    // stops and loses power last. The DMCU lock is used only on the other path.
    if (d && d->hwss.edp_backlight_control) d->hwss.edp_backlight_control(link, false);
    disable_output(enc, signal);
    if (d && d->hwss.edp_power_control) d->hwss.edp_power_control(link, false);
  } else {
    dmcu* lock = phy_lock_dmcu(link);
    if (lock) (void)lock->funcs->lock_phy(lock);
    disable_output(enc, signal);
    if (lock) (void)lock->funcs->unlock_phy(lock);
  }

  // Zeroed settings mean that no link is active. They are cleared before the notification so that
  // the clock manager can see the link has gone.
  link->cur_link_settings = {};
  notify_link_rate_change(link);
}

void dp_disable_link_phy_mst(dc_link* link, signal_type signal) {
  // Other streams still use the link.
  if (link->mst_stream_alloc_table.stream_count > 0) return;
  // Reached only once the allocation table is empty. The PHY goes down first, and then MST is
  // switched off in the sink.
  dp_disable_link_phy(link, signal);
  dp_enable_mst_on_sink(link, false);
}

// Translates a training sequence into the encoder's test pattern. Any other sequence is passed on
// as the unsupported pattern, the last parameter is ignored, and the result is true in every case.
bool dp_set_hw_training_pattern(dc_link* link, dc_dp_training_pattern pattern, u32) {
  dp_test_pattern test_pattern = DP_TEST_PATTERN_UNSUPPORTED;
  switch (pattern) {
    case DP_TRAINING_PATTERN_SEQUENCE_1:
      test_pattern = DP_TEST_PATTERN_TRAINING_PATTERN1;
      break;
    case DP_TRAINING_PATTERN_SEQUENCE_2:
      test_pattern = DP_TEST_PATTERN_TRAINING_PATTERN2;
      break;
    case DP_TRAINING_PATTERN_SEQUENCE_3:
      test_pattern = DP_TEST_PATTERN_TRAINING_PATTERN3;
      break;
    case DP_TRAINING_PATTERN_SEQUENCE_4:
      test_pattern = DP_TEST_PATTERN_TRAINING_PATTERN4;
      break;
    default:
      break;
  }
  dp_set_hw_test_pattern(link, test_pattern, nullptr, 0);
  return true;
}

void dp_set_hw_lane_settings(dc_link* link, const link_training_settings* lt_settings, u32 offset) {
  // Behind non-transparent repeaters the source drives only the first hop;
  // its levels come with the step addressed to the repeater next to it.
  if (link->lttpr_mode == LTTPR_MODE_NON_TRANSPARENT &&
      offset != dp_convert_to_count(link->dpcd_caps.lttpr_caps.phy_repeater_cnt))
    return;
  // Uses the plain lookup rather than enc_for, so a link without an encoder is skipped here
  // without a warning.
  link_encoder* enc = link_hwss_get_link_enc(link);
  if (enc_has(enc) && enc->funcs->dp_set_lane_settings) enc->funcs->dp_set_lane_settings(enc, lt_settings);
}

void dp_set_hw_test_pattern(dc_link* link, dp_test_pattern test_pattern, const u8* custom_pattern,
                            u32 custom_pattern_size) {
  link_encoder* enc = link_hwss_get_link_enc(link);
  if (!enc_has(enc) || !enc->funcs->dp_set_phy_pattern) return;
  // The panel mode is determined anew for each pattern, so callers supply only the pattern. Custom
  // bytes are passed through by pointer; callers with a fixed pattern give null and zero.
  const encoder_set_dp_phy_pattern_param param = {
      .dp_phy_pattern = test_pattern,
      .custom_pattern = custom_pattern,
      .custom_pattern_size = custom_pattern_size,
      .dp_panel_mode = dp_get_panel_mode(link),
  };
  enc->funcs->dp_set_phy_pattern(enc, &param);
}

// Takes down and retrains each stream of the link in the current state with the given settings.
// True means that no training failed, which includes the case where there was nothing to retrain.
bool dp_retrain_link_dp_test(dc_link* link, dc_link_settings* link_setting, bool skip_video_pattern) {
  dc* d = link->dc;
  if (!d || !d->current_state) return true;
  bool trained = true;
  for (u32 i = 0; i < MAX_PIPES; ++i) {
    pipe_ctx* pipe = &d->current_state->res_ctx.pipe_ctx[i];
    // Only the head pipe of a stream is handled. Pipes below a top pipe or behind an ODM
    // predecessor belong to a stream already covered, and would otherwise cause a second retrain.
    if (!pipe->stream || pipe->stream->link != link || pipe->top_pipe || pipe->prev_odm_pipe) continue;
    stream_encoder* senc = dp_stream_enc(pipe);
    if (!senc) continue;
    audio* aud = pipe->stream_res.audio;
    const bool aud_ok = aud && aud->funcs;

    // The teardown runs from the stream inwards: blank the video, return the encoder to the video
    // pattern, put the receiver to sleep, stop stream and audio, and finally switch off the
    // output.
    udelay(DP_RETRAIN_BLANK_WAIT_US);
    if (senc->funcs->dp_blank) senc->funcs->dp_blank(senc);
    dp_set_hw_test_pattern(link, DP_TEST_PATTERN_VIDEO_MODE, nullptr, 0);
    dp_receiver_power_ctrl(link, false);

    if (d->hwss.disable_stream) d->hwss.disable_stream(pipe);
    if (aud_ok && !d->debug.az_endpoint_mute_only && aud->funcs->az_disable) aud->funcs->az_disable(aud);

    // The output is switched off directly and the settings are cleared, so that training starts
    // from a link that is down.
    disable_output(link_hwss_get_link_enc(link), SIGNAL_TYPE_DISPLAY_PORT);
    link->cur_link_settings = {};

    // A failure is only remembered. The stream is still enabled and unblanked below, and the
    // remaining pipes get their turn.
    if (!perform_link_training_with_retries(link_setting, skip_video_pattern, DP_RETRAIN_ATTEMPTS, pipe,
                                            SIGNAL_TYPE_DISPLAY_PORT, false))
      trained = false;

    if (d->hwss.enable_stream) d->hwss.enable_stream(pipe);
    if (d->hwss.unblank_stream) d->hwss.unblank_stream(pipe, link_setting);
    if (aud_ok) {
      if (aud->funcs->az_enable) aud->funcs->az_enable(aud);
      // Audio is unmuted last, when the stream is running again.
      if (senc->funcs->audio_mute_control) senc->funcs->audio_mute_control(senc, false);
    }
  }
  return trained;
}

bool dp_set_dsc_on_rx(pipe_ctx* pipe, bool enable) {
  dc_stream_state* stream = pipe->stream;
  if (!stream) return false;
  dc_context* ctx = ctx_of(stream);
  // Virtual signals and the FPGA environment have no receiver to tell, so the request counts as
  // done without a DPCD write.
  if (dc_is_virtual_signal(stream->signal) || fpga_env(ctx)) return true;
  return dm_helpers_dp_write_dsc_enable(ctx, stream, enable);
}

void dp_set_dsc_on_stream(pipe_ctx* pipe, bool enable) {
  dc_stream_state* stream = pipe->stream;
  if (!stream || !pipe->stream_res.dsc) return;
  // On the FPGA environment a DP stream is treated like a non-DP one here: the DSC blocks and the
  // timing generator are programmed, but the stream encoder is left out.
  const bool dp = dc_is_dp_signal(stream->signal) && !fpga_env(ctx_of(stream));
  stream_encoder* senc = dp_stream_enc(pipe);

  if (enable) {
    // The head plus its followers: a chain with one follower gives 2, and each block then gets
    // half the width and half the slices.
    const u32 n = 1 + odm_pipe_count(pipe);
    const dsc_config cfg = dsc_config_for(pipe, n);
    dsc_optc_config optc = {};
    dsc_configure_and_enable(pipe, &cfg, &optc);
    // All pipes share one configuration because the columns are equal. The followers' results are
    // dropped; the head's values program the stream encoder and the timing generator.
    for_each_odm_pipe(pipe, [&](pipe_ctx* odm) {
      dsc_optc_config odm_optc = {};
      dsc_configure_and_enable(odm, &cfg, &odm_optc);
    });
    const u32 mode = optc.is_pixel_format_444 ? OPTC_DSC_ENABLED_444 : OPTC_DSC_ENABLED_NATIVE_SUBSAMPLED;
    if (dp) {
      DRM_DEBUG_KMS("Setting stream encoder DSC config for engine %d:", senc ? static_cast<int>(senc->id) : -1);
      dsc_config_log(&optc);
      if (senc && senc->funcs->dp_set_dsc_config)
        senc->funcs->dp_set_dsc_config(senc, static_cast<optc_dsc_mode>(mode), optc.bytes_per_pixel,
                                       optc.slice_width);
    }
    DRM_DEBUG_KMS("Setting optc DSC config for tg instance %d:",
                  pipe->stream_res.tg ? pipe->stream_res.tg->inst : -1);
    dsc_config_log(&optc);
    tg_set_dsc(pipe, mode, optc.bytes_per_pixel, optc.slice_width);
  } else {
    // Switching off goes against the data flow: the timing generator and stream encoder stop
    // expecting compressed data before the blocks that produce it are disabled.
    tg_set_dsc(pipe, OPTC_DSC_DISABLED, 0, 0);
    if (dp && senc) {
      if (senc->funcs->dp_set_dsc_config) senc->funcs->dp_set_dsc_config(senc, OPTC_DSC_DISABLED, 0, 0);
      if (senc->funcs->dp_set_dsc_pps_info_packet) senc->funcs->dp_set_dsc_pps_info_packet(senc, false, nullptr);
    }
    dsc_block_disable(pipe);
    for_each_odm_pipe(pipe, [](pipe_ctx* odm) { dsc_block_disable(odm); });
  }
}

// Enabling programs the source side only; telling the receiver is left to dp_set_dsc_on_rx.
// Disabling does both, the receiver first. The result says whether the pipe has DSC, not whether
// the receiver accepted the write.
bool dp_set_dsc_enable(pipe_ctx* pipe, bool enable) {
  if (!stream_has_dsc(pipe)) return false;
  if (enable) {
    dp_set_dsc_on_stream(pipe, true);
  } else {
    (void)dp_set_dsc_on_rx(pipe, false);
    dp_set_dsc_on_stream(pipe, false);
  }
  return true;
}

// Sends or withdraws the picture parameter set that tells the receiver how to decode the stream.
// The DSC block itself packs it, but only a DP stream encoder transmits it.
bool dp_set_dsc_pps_sdp(pipe_ctx* pipe, bool enable) {
  if (!stream_has_dsc(pipe)) return false;
  display_stream_compressor* dsc = pipe->stream_res.dsc;
  const bool dp = dc_is_dp_signal(pipe->stream->signal);
  stream_encoder* senc = dp_stream_enc(pipe);
  if (enable) {
    // The receiver decodes the whole picture: no ODM division here.
    const dsc_config cfg = dsc_config_for(pipe, 1);
    u8 pps[DSC_PACKED_PPS_SIZE] = {};
    DRM_DEBUG_KMS(" ");
    if (dsc->funcs && dsc->funcs->dsc_get_packed_pps) (void)dsc->funcs->dsc_get_packed_pps(dsc, &cfg, pps);
    if (dp && senc) {
      DRM_DEBUG_KMS("Setting stream encoder DSC PPS SDP for engine %d\n", static_cast<int>(senc->id));
      if (senc->funcs->dp_set_dsc_pps_info_packet) senc->funcs->dp_set_dsc_pps_info_packet(senc, true, pps);
    }
  } else if (dp && senc && senc->funcs->dp_set_dsc_pps_info_packet) {
    // Withdrawing needs no parameter set, so the packet pointer is null.
    senc->funcs->dp_set_dsc_pps_info_packet(senc, false, nullptr);
  }
  return true;
}

// Applies a changed DSC configuration to a running stream. The blocks are programmed first and the
// parameter set follows, both derived from the same stream timing. The receiver's DSC enable is
// not written again.
bool dp_update_dsc_config(pipe_ctx* pipe) {
  if (!stream_has_dsc(pipe)) return false;
  dp_set_dsc_on_stream(pipe, true);
  (void)dp_set_dsc_pps_sdp(pipe, true);
  return true;
}

}  // namespace orv
