// The display writeback block object (DWB) and its operations table: it
// captures an OTG's output, converts and optionally crops it (CNV) and
// scales its chroma (WBSCL) before the writeback memory interface
// (mcif_wb.h) writes it to memory.
//
// Every slot runs on the caller's thread (the hardware sequencer, with the
// Display Core lock held), never sleeps and touches only the block's own
// registers.  An empty slot is an operation the generation lacks.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "include/kernel/types.h"

namespace orv {

struct dc_context;

// What a writeback block can do.
struct dwb_caps {
  u32 hw_version;   // the dce_version code of the generation
  u32 sw_version;
  u32 reserved[6];
  u32 adapter_id;
  u32 num_pipes;
  struct {
    u32 support_dwb : 1;
    u32 support_ogam : 1;   // output gamma
    u32 support_wbscl : 1;  // scaler
    u32 support_ocsc : 1;   // output colour-space conversion
    u32 bit4 : 1;           // set from DCN 3.0 on
  } caps;
  u32 reserved2[9];
};

// The memory-controller warm-up a capture may ask for first.
struct dc_dwb_warmup_params {
  bool warmup_en;
  bool warmup_mode;    // the hardware's warm-up mode bit
  bool warmup_depth;   // the hardware's data-depth bit
  u32 warmup_data;
  u32 warmup_width;
  u32 warmup_height;
};

// Converter output bits per component (dwb_cnv_params::out_bpc).
enum dwb_cnv_out_bpc : u32 { DWB_CNV_OUT_BPC_8BPC = 0, DWB_CNV_OUT_BPC_10BPC = 1 };
// Scaler output format (dc_dwb_params::out_format).
enum dwb_scaler_mode : u32 { DWB_OUT_FORMAT_444_BYPASS = 0, DWB_OUT_FORMAT_420 = 3 };
// Chroma subsample position (dc_dwb_params::subsample_position).
enum dwb_subsample_position : u32 { DWB_INTERSTITIAL_SUBSAMPLING = 0, DWB_COSITED_SUBSAMPLING = 1 };

struct dwbc_funcs;

struct mcif_wb;

struct dwbc {
  const dwbc_funcs* funcs;
  dc_context* ctx;
  int inst;
  int otg_inst;   // the timing generator the unit captures from
  mcif_wb* mcif;  // the memory interface the unit writes through
  bool dwb_is_drc;  // capturing for display refresh (cleared by a stream's writeback)
};

struct dwbc_funcs {
  // 0: fills the capabilities; false when none are given.
  bool (*get_caps)(dwbc* dwbc, dwb_caps* caps);
  // 1: starts capture; false (nothing written) when luma would be scaled.
  bool (*enable)(dwbc* dwbc, dc_dwb_params* params);
  // 2: stops capture and resets the block.
  bool (*disable)(dwbc* dwbc);
  // 3: reprograms a running capture under the converter's update lock.
  bool (*update)(dwbc* dwbc, dc_dwb_params* params);
  // 4
  bool (*is_enabled)(dwbc* dwbc);
  // 5-7
  void (*set_stereo)(dwbc* dwbc, dwb_stereo_params* stereo_params);
  void (*set_new_content)(dwbc* dwbc, bool is_new_content);
  void (*set_warmup)(dwbc* dwbc, dc_dwb_warmup_params* warmup_params);
  // 8-11: later generations (output CSC and curve programming).
  void (*later_generation_slots[4])(dwbc* dwbc);
  // 12: later generations.
  bool (*program_output_gamma)(dwbc* dwbc, const dc_transfer_func* tf);
  // 13
  void (*reserved_slot)(dwbc* dwbc);
  // 14: the chroma scaler for one capture.
  bool (*set_scaler)(dwbc* dwbc, dc_dwb_params* params);
};

}  // namespace orv
