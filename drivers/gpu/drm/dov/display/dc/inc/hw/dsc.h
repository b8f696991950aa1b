// The DSC encoder block as the Display Core sees it: the block object and
// its operations table.  Each display generation's block fills the table
// and adds its registers behind the shared object.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_dsc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "include/kernel/types.h"

namespace orv {

struct dc_context;
struct display_stream_compressor;

// What the block is asked to compress.
struct dsc_config {
  u32 pic_width;
  u32 pic_height;
  dc_pixel_encoding pixel_encoding;
  dc_color_depth color_depth;
  bool is_odm;
  dc_dsc_config dc_dsc_cfg;
};

// What the OTG needs of the configured block.
struct dsc_optc_config {
  u32 slice_width;
  u32 bytes_per_pixel;  // unsigned, 28 fraction bits
  bool is_pixel_format_444;
};

// The block's state as read back.
struct dcn_dsc_state {
  u32 dsc_clock_en;
  u32 dsc_slice_width;
  u32 dsc_bits_per_pixel;
  u32 dsc_slice_height;
  u32 dsc_pic_width;
  u32 dsc_pic_height;
  u32 dsc_slice_bpg_offset;
  u32 dsc_chunk_size;
};

struct dsc_funcs {
  void (*dsc_get_enc_caps)(dsc_enc_caps* dsc_enc_caps, int pixel_clock_100hz);
  void (*dsc_read_state)(display_stream_compressor* dsc, dcn_dsc_state* s);
  bool (*dsc_validate_stream)(display_stream_compressor* dsc, const dsc_config* dsc_cfg);
  void (*dsc_set_config)(display_stream_compressor* dsc, const dsc_config* dsc_cfg, dsc_optc_config* dsc_optc_cfg);
  bool (*dsc_get_packed_pps)(display_stream_compressor* dsc, const dsc_config* dsc_cfg, u8* dsc_packed_pps);
  void (*dsc_enable)(display_stream_compressor* dsc, int opp_pipe);
  void (*dsc_disable)(display_stream_compressor* dsc);
};

struct display_stream_compressor {
  const dsc_funcs* funcs;
  dc_context* ctx;
  int inst;
};

}  // namespace orv
