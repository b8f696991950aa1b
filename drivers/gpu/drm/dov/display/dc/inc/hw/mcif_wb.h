// The writeback memory interface object (MCIF_WB, in the MMHUBBUB) and its
// operations table: it writes the writeback block's output into up to four
// buffers in memory, with its own arbitration and watermarks.
//
// Every slot runs on the caller's thread (the hardware sequencer, with the
// Display Core lock held), never sleeps and touches only the block's own
// registers (dump_frame also the buffers it is given).  An empty slot is an
// operation the generation lacks.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "include/kernel/types.h"

namespace orv {

struct dc_context;

// The buffer manager's interrupt enables.
struct mcif_irq_params {
  u32 sw_int_en;
  u32 sw_slice_int_en;
  u32 sw_overrun_int_en;
  u32 vce_int_en;
  u32 vce_slice_int_en;
};

// What dump_frame copied.
struct mcif_wb_frame_dump_info {
  u32 size;
  u32 width;
  u32 height;
  u32 luma_pitch;
  u32 chroma_pitch;
  u32 format;   // the writeback scaler's output format
};

struct mcif_wb_funcs;

struct mcif_wb {
  const mcif_wb_funcs* funcs;
  dc_context* ctx;
  int inst;
};

struct mcif_wb_funcs {
  // 0: later generations.
  void (*warmup_mcif)(mcif_wb* mcif_wb, mcif_warmup_params* params);
  // 1, 2: the buffer manager on and off.
  void (*enable_mmhubbub)(mcif_wb* mcif_wb);
  void (*disable_mmhubbub)(mcif_wb* mcif_wb);
  // 3: buffer addresses, sizes and pitches for frames dest_height lines high.
  void (*config_mcif_buf)(mcif_wb* mcif_wb, mcif_buf_params* params, unsigned int dest_height);
  // 4: arbitration and watermarks.
  void (*config_mcif_arb)(mcif_wb* mcif_wb, mcif_arb_params* params);
  // 5: interrupt enables.
  void (*config_mcif_irq)(mcif_wb* mcif_wb, mcif_irq_params* params);
  // 6: copies the frame in the buffers (the software lock held meanwhile)
  // to the destinations and describes it.
  void (*dump_frame)(mcif_wb* mcif_wb, mcif_buf_params* params, u32 out_format, unsigned int dest_width,
                     unsigned int dest_height, mcif_wb_frame_dump_info* dump_info, const u8* luma_buffer,
                     const u8* chroma_buffer, u8* dest_luma_buffer, u8* dest_chroma_buffer);
};

}  // namespace orv
