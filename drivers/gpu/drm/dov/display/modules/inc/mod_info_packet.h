// The info-packet module: the DisplayPort VSC secondary-data packet and the
// HDMI vendor-specific InfoFrame of a stream, built from its timing and
// colour settings.  Each builder writes only the bytes it names; the rest of
// the record keeps what the caller left there.
#pragma once

namespace orv {

struct dc_stream_state;
struct dc_info_packet;

// VSC SDP: stereo mode, PSR support and, when the stream sends its
// colorimetry this way, pixel encoding, colorimetry, bit depth and dynamic
// range.  Nothing is written for a 2D stream that needs none of these.
void mod_build_vsc_infopacket(const dc_stream_state* stream, dc_info_packet* info_packet);

// HDMI vendor-specific InfoFrame: the 3D structure, or the HDMI VIC of a
// 4K timing.  Not valid when the stream has neither.
void mod_build_hf_vsif_infopacket(const dc_stream_state* stream, dc_info_packet* info_packet);

}  // namespace orv
