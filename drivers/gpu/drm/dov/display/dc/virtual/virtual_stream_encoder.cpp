/*
 * Provides a stream encoder whose operations are empty, so that a stream without real output
 * hardware can pass through the usual calls. The create function allocates a zeroed record and has
 * the construct function attach the shared constant operations table, the context and the BIOS
 * parser. Construction can fail, and the allocation is then released before null is returned.
 * Since the operations keep no state, the record does not change through them after construction.
 */
#include "drivers/gpu/drm/dov/display/dc/virtual/virtual_stream_encoder.h"

#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// These empty functions fill slots that would otherwise be null. Replacing one with nullptr is
// correct only if every caller tests that slot before calling it.
void dp_set_stream_attribute(stream_encoder*, dc_crtc_timing*, dc_color_space, bool, u32) {}
void hdmi_set_stream_attribute(stream_encoder*, dc_crtc_timing*, int, bool) {}
void dvi_set_stream_attribute(stream_encoder*, dc_crtc_timing*, bool) {}
void set_throttled_vcp_size(stream_encoder*, fixed31_32) {}
void update_hdmi_info_packets(stream_encoder*, const encoder_info_frame*) {}
void stop_hdmi_info_packets(stream_encoder*) {}
void update_dp_info_packets(stream_encoder*, const encoder_info_frame*) {}
void stop_dp_info_packets(stream_encoder*) {}
void dp_blank(stream_encoder*) {}
void dp_unblank(stream_encoder*, const encoder_unblank_param*) {}
void audio_mute_control(stream_encoder*, bool) {}
void setup_stereo_sync(stream_encoder*, int, bool) {}
void set_avmute(stream_encoder*, bool) {}
void dig_connect_to_otg(stream_encoder*, int) {}
void hdmi_reset_stream_attribute(stream_encoder*) {}
void dp_set_dsc_pps_info_packet(stream_encoder*, bool, const u8*) {}
void dp_set_odm_combine(stream_encoder*, bool) {}

// Slots left empty are those the callers test before use.
constexpr stream_encoder_funcs kVirtualStreamEncoderFuncs = {
    .dp_set_stream_attribute = dp_set_stream_attribute,
    .hdmi_set_stream_attribute = hdmi_set_stream_attribute,
    .dvi_set_stream_attribute = dvi_set_stream_attribute,
    .lvds_set_stream_attribute = nullptr,
    .set_throttled_vcp_size = set_throttled_vcp_size,
    .update_hdmi_info_packets = update_hdmi_info_packets,
    .stop_hdmi_info_packets = stop_hdmi_info_packets,
    .update_dp_info_packets = update_dp_info_packets,
    .send_immediate_sdp_message = nullptr,
    .stop_dp_info_packets = stop_dp_info_packets,
    .dp_blank = dp_blank,
    .dp_unblank = dp_unblank,
    .audio_mute_control = audio_mute_control,
    .dp_audio_setup = nullptr,
    .dp_audio_enable = nullptr,
    .dp_audio_disable = nullptr,
    .hdmi_audio_setup = nullptr,
    .hdmi_audio_disable = nullptr,
    .setup_stereo_sync = setup_stereo_sync,
    .set_avmute = set_avmute,
    .dig_connect_to_otg = dig_connect_to_otg,
    .hdmi_reset_stream_attribute = hdmi_reset_stream_attribute,
    .dig_source_otg = nullptr,
    .dp_get_pixel_format = nullptr,
    .enc_read_state = nullptr,
    .dp_set_dsc_config = nullptr,
    .dp_set_dsc_pps_info_packet = dp_set_dsc_pps_info_packet,
    .set_dynamic_metadata = nullptr,
    .dp_set_odm_combine = dp_set_odm_combine,
    .get_dig_fe_status_level = nullptr,
    .reserved_30 = nullptr,
};

}  // namespace

bool virtual_stream_encoder_construct(stream_encoder* enc, dc_context* ctx, dc_bios* bp) {
  // Tested before the first write, so a failed call leaves the record as it was. ctx is stored
  // without a test.
  if (!enc || !bp) return false;
  enc->funcs = &kVirtualStreamEncoderFuncs;
  enc->ctx = ctx;
  // The parser is borrowed: the encoder keeps the pointer, and nothing here frees it.
  enc->bp = bp;
  // Every virtual stream encoder has this same id, so the id cannot tell two of them apart.
  enc->id = ENGINE_ID_VIRTUAL;
  return true;
}

// The caller owns the result. Unlike the virtual link encoder, the operations table has no destroy
// slot, so the owner must free the record itself.
stream_encoder* virtual_stream_encoder_create(dc_context* ctx, dc_bios* bp) {
  stream_encoder* enc = static_cast<stream_encoder*>(kzalloc(sizeof(stream_encoder), GFP_KERNEL));
  if (!enc) return nullptr;
  // The record is known to be non-null here, so a failure can only mean a missing BIOS parser.
  if (virtual_stream_encoder_construct(enc, ctx, bp)) return enc;
  DRM_DEBUG_DRIVER("%s():%d\n", "virtual_stream_encoder_create", __LINE__);
  // Nothing else holds the record yet, so freeing it is all the clean-up needed.
  kfree(enc);
  return nullptr;
}

}  // namespace orv
