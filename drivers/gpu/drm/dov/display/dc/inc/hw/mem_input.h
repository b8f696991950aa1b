// The memory input: the surface-fetch side of a DCE pipe (the DCE
// counterpart of the DCN hub's HUBP).  It tells the graphics block where the
// scan-out surface lies and how it is laid out, allocates the pipe's DMIF
// buffers, programs the watermarks the bandwidth model computed and sets up
// the page-table fetch.  One object per pipe; the hardware sequencer calls
// it under the Display Core lock.  Register polls are bounded; nothing here
// sleeps longer than a poll interval or allocates.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dce_calcs.h"   // dce_watermarks
#include "include/kernel/types.h"

namespace orv {

struct dc_context;
struct mem_input;
struct dce_mem_input_registers;
struct dce_mem_input_shift;
struct dce_mem_input_mask;

// The operations of a memory input.  An empty slot is an operation the
// generation lacks; callers test the slots a generation may leave empty.
struct mem_input_funcs {
  // 0-2: not used by the DCE generations.
  void (*reserved_0)(mem_input* mi);
  void (*reserved_1)(mem_input* mi);
  void (*reserved_2)(mem_input* mi);
  // 3: the NB p-state, stutter exit, stutter enter and urgent watermark
  // sets and the total destination line time in ns.
  void (*mem_input_program_display_marks)(mem_input* mi, dce_watermarks nbp, dce_watermarks stutter_exit,
                                          dce_watermarks stutter_enter, dce_watermarks urgent,
                                          u32 total_dest_line_time_ns);
  // 4: the chroma plane's marks (the underlay pipe only).
  void (*mem_input_program_chroma_display_marks)(mem_input* mi, dce_watermarks nbp, dce_watermarks stutter,
                                                 dce_watermarks urgent, u32 total_dest_line_time_ns);
  // 5-6: the pipe's DMIF buffers for a timing, and their release.
  void (*allocate_mem_input)(mem_input* mi, u32 h_total, u32 v_total, u32 pix_clk_khz, u32 total_stream_num);
  void (*free_mem_input)(mem_input* mi, u32 total_stream_num);
  // 7: programs the scan-out address under the update lock; always true.
  bool (*mem_input_program_surface_flip_and_addr)(mem_input* mi, const dc_plane_address* address,
                                                  bool flip_immediate);
  // 8: the page-table fetch of a surface in virtual memory.
  void (*mem_input_program_pte_vm)(mem_input* mi, surface_pixel_format format, const dc_tiling_info* tiling_info,
                                   dc_rotation_angle rotation);
  // 9-10: not used by the DCE generations.
  void (*reserved_9)(mem_input* mi);
  void (*reserved_10)(mem_input* mi);
  // 11: size, pitch, rotation, tiling and pixel format of the surface.
  void (*mem_input_program_surface_config)(mem_input* mi, surface_pixel_format format,
                                           const dc_tiling_info* tiling_info, const plane_size* plane_size,
                                           dc_rotation_angle rotation, const dc_plane_dcc_param* dcc,
                                           bool horizontal_mirror);
  // 12: whether the last flip is still waiting to be latched.
  bool (*mem_input_is_flip_pending)(mem_input* mi);
  // 13: not used by the DCE generations.
  void (*reserved_13)(mem_input* mi);
  // 14: blanks the pipe's fetch (no DCE table holds it).
  void (*mem_input_set_blank)(mem_input* mi, bool blank);
  // 15: not used by the DCE generations.
  void (*reserved_15)(mem_input* mi);
  // 16-17: the cursor (no DCE table holds them).
  void (*mem_input_set_cursor_attributes)(mem_input* mi, const dc_cursor_attributes* attr);
  void (*mem_input_set_cursor_position)(mem_input* mi, const dc_cursor_position* pos,
                                        const dc_cursor_mi_param* param);
  // 18-23: not used by the DCE generations.
  void (*reserved_18)(mem_input* mi);
  void (*reserved_19)(mem_input* mi);
  void (*reserved_20)(mem_input* mi);
  void (*reserved_21)(mem_input* mi);
  void (*reserved_22)(mem_input* mi);
  void (*reserved_23)(mem_input* mi);
};

struct mem_input {
  const mem_input_funcs* funcs;
  dc_context* ctx;
  dc_plane_address request_address;   // the last flip programmed
  dc_plane_address current_address;   // what the hardware is known to scan out
  int inst;                           // pipe number
  const dce_mem_input_registers* regs;
  const dce_mem_input_shift* shifts;
  const dce_mem_input_mask* masks;
  // The DMIF request limit while at most one stream runs; 0: the limit is
  // not programmed.  The pool sets it after construction.
  u8 single_stream_dmif_limit;
};

}  // namespace orv
