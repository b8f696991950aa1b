// A Display Core sink (`dc_sink`): a display found on a link, with its raw
// EDID and what was parsed from it.  Sinks are reference counted; a link
// holds one reference on its local sink and a stream one on its sink.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "include/kernel/refcount.h"
#include "include/kernel/types.h"

namespace orv {

struct dc_context;
struct dc_link;

// The stereo 3D features a sink offers for one 3D format.
struct dc_sink_stereo_3d_features {
  bool supported;
  bool all_modes_supported;
  bool cea_861_modes_supported;
  bool vesa_modes_supported;
};
inline constexpr u32 DC_TIMING_3D_FORMAT_COUNT = 14;

// DSC and FEC capabilities of a sink, filled by the display manager.
struct dc_sink_dsc_caps {
  bool is_virtual_dpcd_dsc;
  u8 dsc_dec_caps[32];  // the decoder capabilities as the DSC policy reads them
};

struct dc_sink_fec_caps {
  bool is_rx_fec_supported;
  bool is_topology_fec_supported;
};

struct scdc_caps {
  u8 manufacturer_oui[3];
  u8 device_id[8];
};

struct dc_sink {
  signal_type sink_signal;
  struct dc_edid dc_edid;
  dc_edid_caps edid_caps;
  struct dc_container_id* dc_container_id;  // owned; freed with the sink
  u32 dongle_max_pix_clk;            // kHz
  void* priv;
  dc_sink_stereo_3d_features features_3d[DC_TIMING_3D_FORMAT_COUNT];
  bool converter_disable_audio;

  struct scdc_caps scdc_caps;
  dc_sink_dsc_caps dsc_caps;
  dc_sink_fec_caps fec_caps;
  bool is_vsc_sdp_colorimetry_supported;

  // Private to the Display Core.
  dc_link* link;
  dc_context* ctx;

  u32 sink_id;

  refcount_t refcount;
};

dc_sink* dc_sink_create(const dc_sink_init_data* init_params);
void dc_sink_retain(dc_sink* sink);
void dc_sink_release(dc_sink* sink);

}  // namespace orv
