// The display hub arbiter (HUBBUB) block object every DCN generation
// shares, its operations table and the records exchanged through it: the
// watermark sets by which the hub arbitrates the pipes' memory requests,
// self-refresh and p-state controls, the frame-buffer and AGP apertures,
// the display's virtual-memory contexts and the DCC capability answers.
//
// Every slot runs on the caller's thread with the Display Core lock held,
// never sleeps and may busy-wait: the p-state check polls for at most
// 200 us, a VMID update for at most 50 ms.  Not for interrupt context.  An
// empty slot is an operation the generation lacks.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_structs.h"
#include "include/kernel/types.h"

namespace orv {

struct dc_context;

// Where the frame buffer lives (update_dchub).
enum dchub_fb_mode : u32 {
  FRAME_BUFFER_MODE_LOCAL_ONLY = 0,
  FRAME_BUFFER_MODE_ZFB_ONLY = 1,
  FRAME_BUFFER_MODE_MIXED_ZFB_AND_LOCAL = 2,
};

struct dchub_init_data {
  u64 zfb_phys_addr_base;
  u64 zfb_mc_base_addr;
  u64 zfb_size_in_byte;
  dchub_fb_mode fb_mode;
  bool dchub_initialized;
  bool dchub_info_valid;
};

// DCC capability query: the surface and the answer.
enum segment_order : u32 { segment_order__na = 0, segment_order__contiguous = 1, segment_order__non_contiguous = 2 };
enum dcc_scan_direction : u32 { SCAN_DIRECTION_UNKNOWN = 0, SCAN_DIRECTION_HORIZONTAL = 1, SCAN_DIRECTION_VERTICAL = 2 };

struct dc_dcc_surface_param {
  int surface_width, surface_height;   // as the DC size record: width then height
  u32 format;                          // surface_pixel_format code
  u32 swizzle_mode;                    // GFX9 swizzle code
  u32 scan;                            // dcc_scan_direction
};

struct dc_dcc_setting {
  u32 max_compressed_blk_size;
  u32 max_uncompressed_blk_size;
  bool independent_64b_blks;
  // Request modes allowed (DCN 3.0 on): bit 0 256/64/64, bit 1 128/128
  // unconstrained, bit 2 256/128/128, bit 3 256/256 unconstrained.
  u8 dcc_controls;
};

struct dc_surface_dcc_cap {
  dc_dcc_setting grph;                 // graphics, or the video luma plane
  dc_dcc_setting video_chroma;
  bool capable;
  bool const_color_support;
};

// Watermark registers as read back, per set A to D.
struct dcn_hubbub_wm_set {
  u32 wm_set;
  u32 data_urgent;
  u32 pte_meta_urgent;
  u32 sr_enter;
  u32 sr_exit;
  u32 dram_clk_chanage;
};
struct dcn_hubbub_wm {
  dcn_hubbub_wm_set sets[4];
};

// Physical-address set-up of the display's system context (DCN 2.0).
struct hubbub_phys_addr_config {
  struct {
    u64 fb_top;
    u64 fb_offset;
    u64 fb_base;
    u64 agp_top;
    u64 agp_bot;
    u64 agp_base;
  } system_aperture;
  struct {
    u64 page_table_start_addr;
    u64 page_table_end_addr;
    u64 page_table_base_addr;
  } gart_config;
  u64 page_table_default_page_addr;
};

// One VMID context's virtual-address set-up (DCN 2.0).
struct hubbub_virt_addr_config {
  u64 page_table_start_addr;
  u64 page_table_end_addr;
  u32 page_table_block_size_in_bytes;
  u32 page_table_depth;   // levels
  u64 page_table_base_addr;
};

// VM status read-back (DCN 2.0).
struct dcn_hubbub_state {
  u32 vm_fault_addr_msb;   // status word 0
  u32 vm_fault_addr_lsb;   // status word 1
  u32 vm_error_status;
  u32 vm_error_vmid;
  u32 vm_error_pipe;
  u32 vm_error_mode;
};

struct hubbub_funcs;

struct hubbub {
  const hubbub_funcs* funcs;
  dc_context* ctx;
};

struct hubbub_funcs {
  // 0-2: apertures and virtual-memory contexts.
  void (*update_dchub)(hubbub* hubbub, dchub_init_data* dh_data);
  int (*init_dchub_sys_ctx)(hubbub* hubbub, const hubbub_phys_addr_config* pa_config);
  void (*init_vm_ctx)(hubbub* hubbub, const hubbub_virt_addr_config* va_config, int vmid);
  // 3-5: DCC capability.  Pure apart from reading the debug settings.
  bool (*get_dcc_compression_cap)(hubbub* hubbub, const dc_dcc_surface_param* input, dc_surface_dcc_cap* output);
  bool (*dcc_support_swizzle)(u32 swizzle, unsigned int bytes_per_element, segment_order* segment_order_horz,
                              segment_order* segment_order_vert);
  bool (*dcc_support_pixel_format)(u32 format, unsigned int* bytes_per_element);
  // 6-8
  void (*wm_read_state)(hubbub* hubbub, dcn_hubbub_wm* wm);
  void (*get_dchub_ref_freq)(hubbub* hubbub, unsigned int dccg_ref_freq_inKhz, unsigned int* dchub_ref_freq_inKhz);
  bool (*program_watermarks)(hubbub* hubbub, const dcn_watermark_set* watermarks, unsigned int refclk_mhz,
                             bool safe_to_lower);
  // 9-12
  bool (*is_allow_self_refresh_enabled)(hubbub* hubbub);
  void (*set_self_refresh_allowed)(hubbub* hubbub, bool allow);
  bool (*verify_allow_pstate_change_high)(hubbub* hubbub);
  void (*apply_DEDCN21_147_wa)(hubbub* hubbub);
  void (*slot13)(hubbub* hubbub);
  // 14: VM status.
  void (*hubbub_read_state)(hubbub* hubbub, dcn_hubbub_state* hubbub_state);
  // 15-20: later generations.
  void (*force_pstate_change_control)(hubbub* hubbub, bool force, bool allow);
  void (*init_watermarks)(hubbub* hubbub);
  void (*program_det_size)(hubbub* hubbub, int hubp_inst, unsigned det_buffer_size_in_kbyte);
  void (*program_compbuf_size)(hubbub* hubbub, unsigned compbuf_size_kb, bool safe_to_increase);
  void (*slot19)(hubbub* hubbub);
  void (*slot20)(hubbub* hubbub);
};

}  // namespace orv
