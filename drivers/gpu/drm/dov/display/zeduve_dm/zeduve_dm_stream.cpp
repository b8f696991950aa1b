// Streams from a connector, its sink and a DRM mode: the sink (or a
// virtual one), the native timing for scaled modes, the timing and colour
// decisions, single-stream DSC, scaling rectangles, audio information and
// the info packets; validation with lower colour depths and a last try in
// YCbCr 4:2:0; and the connector's mode check built on it.
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_stream.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dsc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_link.h"
#include "drivers/gpu/drm/dov/display/dc/dc_sink.h"
#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_status.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_core.h"
#include "drivers/gpu/drm/dov/display/dc/inc/link_stream.h"
#include "drivers/gpu/drm/dov/display/modules/inc/mod_info_packet.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_timing.h"
#include "include/drm/drm_connector.h"
#include "include/drm/drm_edid.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_print.h"
#include "include/drm/drm_property.h"
#include "include/kernel/list.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Bit 3 of the DPRX feature byte: the receiver takes colorimetry in the
// VSC SDP.
constexpr u8 DPRX_FEATURE_VSC_SDP_COLORIMETRY = 0x08;

// The lowest colour depth validation tries.
constexpr int kMinValidationBpc = 6;

// What the timing code reads of the connector.
dm_timing_connector timing_view(zeduve_dm_connector* aconnector) {
  // The view borrows the connector's base and VRR fields, so it must not outlive the connector.
  // force_yuv420_output is copied at the call, which is why create_validate_stream_for_sink sets
  // the flag before it builds the stream again.
  return dm_timing_connector{.base = &aconnector->base,
                             .force_yuv420_output = aconnector->force_yuv420_output,
                             .zuvedaza_vid_base = &aconnector->zuvedaza_vid_base};
}

dm_timing_scaling scaling_view(const dm_connector_state* dm_state) {
  // Copies the four scaling fields by value. dm_state must not be null, so the caller passes a
  // null scaling on its own when there is no state.
  return dm_timing_scaling{.scaling = dm_state->scaling,
                           .underscan_vborder = dm_state->underscan_vborder,
                           .underscan_hborder = dm_state->underscan_hborder,
                           .underscan_enable = dm_state->underscan_enable};
}

// A sink without a display, so a connector with nothing attached still
// gets a stream.
dc_sink* create_fake_sink(zeduve_dm_connector* aconnector) {
  // The link may be null, in which case the sink starts with SIGNAL_TYPE_NONE. The caller owns the
  // returned reference and must release it.
  dc_link* link = aconnector->dc_link;
  const dc_sink_init_data init = {.sink_signal = link ? link->connector_signal : SIGNAL_TYPE_NONE, .link = link};
  dc_sink* sink = dc_sink_create(&init);
  if (!sink) {
    DRM_ERROR("Failed to create sink!\n");
    return nullptr;
  }
  // The link's connector signal only serves the creation. As a virtual sink it fails the
  // DisplayPort tests in create_stream_for_sink, so no DSC is considered for it.
  sink->sink_signal = SIGNAL_TYPE_VIRTUAL;
  return sink;
}

// The preferred mode of the connector's list, else its first mode.
const drm_display_mode* find_preferred_mode(drm_connector* connector) {
  drm_display_mode* m;
  list_for_each_entry(m, &connector->modes, head) {
    if (m->type & DRM_MODE_TYPE_PREFERRED) return m;
  }
  // Null only when the mode list is empty; callers must handle that case.
  return list_first_entry_or_null(&connector->modes, drm_display_mode, head);
}

// A scaled mode, or one with the native clock and totals, is sent with the
// native CRTC timing.
void decide_crtc_timing_for_drm_display_mode(drm_display_mode* dst, const drm_display_mode* src, bool scale_enabled) {
  // Without scaling, clock and both totals must all match. With a native mode of 148500 kHz and
  // 2200x1125 totals, a 74250 kHz mode returns here with its own timing, while a scaled mode takes
  // the native timing whatever its clock.
  if (!scale_enabled && (src->clock != dst->clock || src->h_total != dst->h_total || src->v_total != dst->v_total))
    return;
  // Only the crtc_ fields are replaced. The mode's own h_display and v_display stay as requested,
  // so the copy holds both the wanted picture size and the timing sent to the panel.
  dst->crtc_h_display = src->crtc_h_display;
  dst->crtc_v_display = src->crtc_v_display;
  dst->crtc_clock = src->crtc_clock;
  dst->crtc_h_blank_start = src->crtc_h_blank_start;
  dst->crtc_h_blank_end = src->crtc_h_blank_end;
  dst->crtc_h_sync_start = src->crtc_h_sync_start;
  dst->crtc_h_sync_end = src->crtc_h_sync_end;
  dst->crtc_h_total = src->crtc_h_total;
  dst->crtc_h_skew = src->crtc_h_skew;
  dst->crtc_v_blank_start = src->crtc_v_blank_start;
  dst->crtc_v_blank_end = src->crtc_v_blank_end;
  dst->crtc_v_sync_start = src->crtc_v_sync_start;
  dst->crtc_v_sync_end = src->crtc_v_sync_end;
  dst->crtc_v_total = src->crtc_v_total;
}

// Decides DSC for one stream. The caller has checked that the link exists, that the receiver
// supports DSC and that DSC is not forced off, and has cleared the stream's DSC flag.
void apply_dsc_policy_for_stream(zeduve_dm_connector* aconnector, const dc_sink* sink, dc_stream_state* stream,
                                 const dsc_dec_dpcd_caps* dsc_caps) {
  dc_link* link = aconnector->dc_link;
  const dc* dc = link->dc;
  const u32 link_bandwidth_kbps = dc_link_bandwidth_kbps(link, dc_link_get_link_cap(link));
  const u32 force = aconnector->dsc_settings.dsc_force_enable;

  // The policy call names no stream or link, so it is made on each pass, with false as well.
  // Otherwise a force set for one connector would carry over to the next.
  dc_dsc_policy_set_enable_dsc_when_not_needed(force == DSC_CLK_FORCE_ENABLE);

  if (sink->sink_signal == SIGNAL_TYPE_DISPLAY_PORT) {
    const display_stream_compressor* dsc = dc && dc->res_pool ? dc->res_pool->dscs[0] : nullptr;
    const u32 min_slice_height = dc ? static_cast<u32>(dc->debug.dsc_min_slice_height_override) : 0;
    // Reads the timing and the link's bandwidth and writes the chosen configuration into the same
    // timing's dsc_cfg. The flag is set only when a configuration was found.
    if (dc_dsc_compute_config(dsc, dsc_caps, min_slice_height, 0, link_bandwidth_kbps, &stream->timing,
                              &stream->timing.dsc_cfg)) {
      stream->timing.flags.DSC = 1;
      DRM_DEBUG_DRIVER("%s: [%s] DSC is selected from SST RX\n", "apply_dsc_policy_for_stream",
                       aconnector->base.name);
    }
  }

  // A forced enable does not depend on the answer above. It has to come before the overrides
  // below, which apply only when the flag is set.
  if (force == DSC_CLK_FORCE_ENABLE) stream->timing.flags.DSC = 1;

  if (stream->timing.flags.DSC) {
    // Zero means no override, and the computed value stays. The overrides come after the
    // computation because that fills dsc_cfg and would overwrite them.
    if (aconnector->dsc_settings.dsc_num_slices_h)
      stream->timing.dsc_cfg.num_slices_h = aconnector->dsc_settings.dsc_num_slices_h;
    if (aconnector->dsc_settings.dsc_num_slices_v)
      stream->timing.dsc_cfg.num_slices_v = aconnector->dsc_settings.dsc_num_slices_v;
    if (aconnector->dsc_settings.dsc_bits_per_pixel)
      stream->timing.dsc_cfg.bits_per_pixel = aconnector->dsc_settings.dsc_bits_per_pixel;
  }
}

// Copies the sink's audio capabilities into the stream. The mode list and the latencies are
// written only when the connector reports them; otherwise those fields keep the values the stream
// was created with.
void fill_audio_info(audio_info* info, const drm_connector* connector, const dc_sink* sink) {
  const dc_edid_caps& caps = sink->edid_caps;
  info->manufacture_id = caps.manufacturer_id;
  info->product_id = caps.product_id;

  // The name is held to the record's size and always terminated.
  size_t i = 0;
  for (; i + 1 < AUDIO_INFO_DISPLAY_NAME_SIZE_IN_CHARS && caps.display_name[i]; ++i)
    info->display_name[i] = caps.display_name[i];
  for (; i < AUDIO_INFO_DISPLAY_NAME_SIZE_IN_CHARS; ++i) info->display_name[i] = 0;

  // Audio descriptors live in the CEA extension's data blocks, which exist from revision 3 on.
  if (connector->display_info.cea_rev >= 3) {
    // The clamped count is both stored and used for the loop, so mode_count never promises more
    // entries than were copied.
    const u32 count = caps.audio_mode_count < DC_MAX_AUDIO_DESC_COUNT ? caps.audio_mode_count : DC_MAX_AUDIO_DESC_COUNT;
    info->mode_count = count;
    for (u32 m = 0; m < count; ++m) {
      info->modes[m].format_code = caps.audio_modes[m].format_code;
      info->modes[m].channel_count = caps.audio_modes[m].channel_count;
      info->modes[m].sample_rates = caps.audio_modes[m].sample_rate;
      info->modes[m].sample_size = caps.audio_modes[m].sample_size;
    }
  }

  info->speaker_flags = caps.speaker_flags;

  // Latencies of progressive video.
  if (connector->latency_present[0]) {
    info->video_latency = static_cast<u32>(connector->video_latency[0]);
    info->audio_latency = static_cast<u32>(connector->audio_latency[0]);
  }
}

// Bytes of the connector's EDID blob that the sink is made from: the base
// block and the extensions it names, never more than the blob holds.
int edid_blob_bytes(const drm_property_blob* blob) {
  const size_t held = blob->length;
  // Byte 126 of the base block holds the number of extensions, so at least 127 bytes are needed to
  // read it. A blob of 256 bytes with one extension gives (1 + 1) * 128 = 256; if only 128 bytes
  // are held, the result is 128.
  if (held <= 126) return static_cast<int>(held);
  const u8* edid = static_cast<const u8*>(blob->data);
  const size_t claimed = (static_cast<size_t>(edid[126]) + 1) * EDID_LENGTH;
  return static_cast<int>(claimed < held ? claimed : held);
}

// The sink of a forced connector, made once from the connector's EDID.
void create_eml_sink(zeduve_dm_connector* aconnector) {
  // That this runs once rests on the caller, which tests dc_em_sink first. When the link or the
  // EDID is missing, dc_em_sink stays null and the next mode check comes here again.
  drm_connector* connector = &aconnector->base;
  dc_link* link = aconnector->dc_link;
  if (!link) return;

  // Gives a DisplayPort link an assumed capability for the bandwidth checks: four HBR2 lanes, 4 *
  // 5.4 = 21.6 Gbit/s raw, or 17.28 Gbit/s after 8b/10b coding.
  if (link->connector_signal == SIGNAL_TYPE_DISPLAY_PORT) {
    link->verified_link_cap.lane_count = LANE_COUNT_FOUR;
    link->verified_link_cap.link_rate = LINK_RATE_HIGH2;
  }

  connector->override_edid = true;
  const drm_property_blob* blob = connector->edid_blob_ptr;
  if (!blob || !blob->data) {
    DRM_ERROR("No EDID firmware found on connector: %s ,forcing to OFF!\n", connector->name);
    // Turning the force off makes zeduve_dm_connector_mode_valid refuse the mode at its next test,
    // unless the connector already has a sink.
    connector->force = DRM_FORCE_OFF;
    connector->override_edid = false;
    return;
  }

  // Points into the property blob without a copy, so the pointer is good only as long as the blob
  // is.
  aconnector->edid = static_cast<const u8*>(blob->data);
  const dc_sink_init_data init = {.sink_signal = SIGNAL_TYPE_VIRTUAL, .link = link};
  aconnector->dc_em_sink = dc_link_add_remote_sink(link, aconnector->edid, edid_blob_bytes(blob), &init);

  if (connector->force == DRM_FORCE_ON) {
    // A really detected sink wins over the one made from the EDID.
    dc_sink* sink = link->local_sink ? link->local_sink : aconnector->dc_em_sink;
    // The new sink is taken before the old one is let go: they may be one.
    dc_sink_retain(sink);
    if (aconnector->dc_sink) dc_sink_release(aconnector->dc_sink);
    aconnector->dc_sink = sink;
  }
}

}  // namespace

// Builds a stream without validating it against the hardware. The caller owns the result; null
// means no connector, or a sink or stream that could not be created. A null dm_state, as in the
// mode check, means no scaling and timings computed from the mode itself.
dc_stream_state* create_stream_for_sink(zeduve_dm_connector* aconnector, const drm_display_mode* drm_mode,
                                        const dm_connector_state* dm_state, const dc_stream_state* old_stream,
                                        int requested_bpc) {
  if (!aconnector) {
    DRM_ERROR("aconnector is NULL!\n");
    return nullptr;
  }

  drm_display_mode mode = *drm_mode;
  // The copied list links still point into the connector's mode list, to which this local copy
  // does not belong.
  mode.head = {};
  const bool scale = dm_state && dm_state->scaling != DRM_MODE_SCALE_NONE;
  drm_connector* connector = &aconnector->base;

  dc_sink* sink;
  // Either branch leaves this function holding one reference to the sink, dropped on the failure
  // path below or at the end.
  if (aconnector->dc_sink) {
    sink = aconnector->dc_sink;
    dc_sink_retain(sink);
  } else {
    sink = create_fake_sink(aconnector);
    if (!sink) return nullptr;
  }

  dc_stream_state* stream = dc_create_stream_for_sink(sink);
  if (!stream) {
    DRM_ERROR("Failed to create stream for sink!\n");
    dc_sink_release(sink);
    return nullptr;
  }

  stream->dm_stream_context = aconnector;
  stream->timing.flags.LTE_340MCSC_SCRAMBLE = connector->display_info.hdmi.scdc.scrambling.low_rates ? 1 : 0;

  const drm_display_mode* preferred_mode = find_preferred_mode(connector);
  const int mode_refresh = drm_mode_vrefresh(&mode);
  int preferred_refresh = 0;
  if (!preferred_mode) {
    DRM_DEBUG_DRIVER("No preferred mode found\n");
  } else {
    decide_crtc_timing_for_drm_display_mode(&mode, preferred_mode, scale);
    preferred_refresh = drm_mode_vrefresh(preferred_mode);
  }

  // Without a state the crtc_ fields are computed from the mode's own numbers, replacing those
  // just copied. With a state nothing computes them here, so the caller's mode must bring them
  // unless the native timing supplied them.
  if (!dm_state) drm_mode_set_crtc_timings(&mode, 0);

  // A scaled mode at the native refresh keeps the old VIC and polarities.
  const dm_timing_connector view = timing_view(aconnector);
  // Without a preferred mode, preferred_refresh is still 0, so a mode with a real refresh rate
  // does not match and the old stream is not used.
  dm_fill_stream_timing_from_mode(stream, &mode, &view, dm_state ? &dm_state->base : nullptr,
                                  scale && mode_refresh == preferred_refresh ? old_stream : nullptr, requested_bpc);

  // Single-stream DSC.
  stream->timing.flags.DSC = 0;
  // Starts zeroed, so for a sink that is not DisplayPort is_dsc_supported stays false and the
  // policy below is skipped.
  dsc_dec_dpcd_caps dsc_caps{};
  dc_link* link = aconnector->dc_link;
  if (link && sink->sink_signal == SIGNAL_TYPE_DISPLAY_PORT)
    (void)dc_dsc_parse_dsc_dpcd(link->dc, link->dpcd_caps.dsc_basic_caps, link->dpcd_caps.dsc_branch_decoder_caps,
                                &dsc_caps);
  if (link && aconnector->dsc_settings.dsc_force_enable != DSC_CLK_FORCE_DISABLE && dsc_caps.is_dsc_supported)
    apply_dsc_policy_for_stream(aconnector, sink, stream, &dsc_caps);

  if (dm_state) {
    const dm_timing_scaling scaling = scaling_view(dm_state);
    dm_update_stream_scaling(&mode, &scaling, stream);
  } else {
    dm_update_stream_scaling(&mode, nullptr, stream);
  }

  fill_audio_info(&stream->audio_info, connector, sink);

  // Must come before the HDMI test on the next line, which reads the signal set here.
  update_stream_signal(stream, sink);
  if (stream->signal == SIGNAL_TYPE_HDMI_TYPE_A) mod_build_hf_vsif_infopacket(stream, &stream->vsp_infopacket);

  // zeduve_dm_set_psr_caps turns this feature off for links that are not eDP or have nothing
  // connected. The colorimetry choice is made before the VSC packet is built, because the builder
  // is handed the stream that carries it.
  if (stream->link && stream->link->psr_settings.psr_feature_enabled) {
    if (sink->sink_signal == SIGNAL_TYPE_DISPLAY_PORT_MST)
      stream->use_vsc_sdp_for_colorimetry = sink->is_vsc_sdp_colorimetry_supported;
    else
      stream->use_vsc_sdp_for_colorimetry = (stream->link->dpcd_caps.dprx_feature & DPRX_FEATURE_VSC_SDP_COLORIMETRY) != 0;
    mod_build_vsc_infopacket(stream, &stream->vsc_infopacket);
    aconnector->psr_skip_count = ZEDUVE_DM_PSR_ENTRY_DELAY;
  }

  dc_sink_release(sink);
  return stream;
}

// Returns a validated stream that the caller must release, or null. On failure *error, if given,
// gets -ENOMEM when the last attempt could not build a stream and -EINVAL when validation refused
// it; on success it is left alone.
dc_stream_state* create_validate_stream_for_sink(zeduve_dm_connector* aconnector, const drm_display_mode* drm_mode,
                                                 const dm_connector_state* dm_state,
                                                 const dc_stream_state* old_stream, int* error) {
  // The starting depth drops by 2 per refusal: 10 gives attempts at 10, 8 and 6, and the default 8
  // gives 8 and 6. The first attempt is made even if the request is already below the minimum.
  int requested_bpc = dm_state ? dm_state->base.max_requested_bpc : 8;
  dc_status dc_result = DC_OK;
  dc_stream_state* stream = nullptr;
  dc* dc = aconnector && aconnector->dc_link ? aconnector->dc_link->dc : nullptr;
  // Why nothing passed: the last attempt's outcome, a refusal of the mode
  // or a stream that could not be built.
  int why = -ENOMEM;

  do {
    stream = create_stream_for_sink(aconnector, drm_mode, dm_state, old_stream, requested_bpc);
    if (!stream) {
      DRM_ERROR("Failed to create stream for sink!\n");
      why = -ENOMEM;
      break;
    }
    dc_result = dc_validate_stream(dc, stream);
    if (dc_result == DC_OK) return stream;
    DRM_DEBUG_KMS("Mode %dx%d (clk %d) failed DC validation with error %d (%s)\n", drm_mode->h_display,
                  drm_mode->v_display, drm_mode->clock, static_cast<int>(dc_result), dc_status_to_str(dc_result));
    // The depth goes into the timing when the stream is built, so a refused stream is dropped and
    // a new one made for the next depth.
    dc_stream_release(stream);
    stream = nullptr;
    why = -EINVAL;
    requested_bpc -= 2;
  } while (requested_bpc >= kMinValidationBpc);

  // dc_result is that of the last validation. With a null connector the loop ends before any
  // validation, so it is still DC_OK and the connector is not dereferenced here.
  if (dc_result == DC_FAIL_ENC_VALIDATE && !aconnector->force_yuv420_output) {
    DRM_DEBUG_KMS("Retry forcing YCbCr420 encoding\n");
    aconnector->force_yuv420_output = true;
    // The nested call starts again from the full depth and, with the flag set, cannot recurse
    // further. A request of 8 thus costs at most four streams: 8 and 6 as decided normally, then 8
    // and 6 in 4:2:0.
    stream = create_validate_stream_for_sink(aconnector, drm_mode, dm_state, old_stream, &why);
    // The flag was false on entry to this branch, so clearing it restores the connector for later
    // streams.
    aconnector->force_yuv420_output = false;
  }
  if (!stream && error) *error = why;
  return stream;
}

// Answers by building and validating a whole stream for the mode and throwing it away. Probing a
// forced connector can also create its emulated sink, so the check is not free of side effects.
drm_mode_status zeduve_dm_connector_mode_valid(drm_connector* connector, drm_display_mode* mode) {
  if (mode->flags & (DRM_MODE_FLAG_INTERLACE | DRM_MODE_FLAG_DBLSCAN)) return MODE_ERROR;

  zeduve_dm_connector* aconnector = to_zeduve_dm_connector(connector);
  // Has to run before the sink test below, since it may install dc_sink or change the force to
  // off.
  if (connector->force != DRM_FORCE_UNSPECIFIED && !aconnector->dc_em_sink) create_eml_sink(aconnector);

  // A connector forced on may pass without a sink; create_stream_for_sink then gives it a virtual
  // one.
  if (!aconnector->dc_sink && connector->force != DRM_FORCE_ON && connector->force != DRM_FORCE_ON_DIGITAL) {
    DRM_ERROR("dc_sink is NULL!\n");
    return MODE_ERROR;
  }

  dc_stream_state* stream = create_validate_stream_for_sink(aconnector, mode, nullptr, nullptr);
  if (!stream) return MODE_ERROR;
  dc_stream_release(stream);
  return MODE_OK;
}

}  // namespace orv
