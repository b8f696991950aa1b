// The display hub pipe (HUBP) block object every DCN generation shares and
// its operations table: the fetch unit of one pipe (surface, DCC metadata
// and cursor reads; request, deadline and QoS pacing; virtual-memory
// apertures; state read-back).
//
// Every slot runs on the caller's thread with the display manager's Display
// Core lock held; none sleeps, the blanking wait polls for at most 200 us.
// Not for interrupt context.  An empty slot is an operation the generation
// lacks.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_hw_types.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"
#include "drivers/gpu/drm/dov/display/dc/dml/display_mode_structs.h"
#include "include/kernel/types.h"

namespace orv {

struct dc_context;

inline constexpr u32 OPP_ID_INVALID = 0xF;
inline constexpr u32 MPCC_ID_INVALID = 0xF;

// Three 64-bit addresses of the system aperture.
struct vm_system_aperture_param {
  PHYSICAL_ADDRESS_LOC sys_default;
  PHYSICAL_ADDRESS_LOC sys_low;
  PHYSICAL_ADDRESS_LOC sys_high;
};

// VM context 0 of DCN 1.0: page-table base, start, end, fault default.
struct vm_context0_param {
  PHYSICAL_ADDRESS_LOC pte_base;
  PHYSICAL_ADDRESS_LOC pte_start;
  PHYSICAL_ADDRESS_LOC pte_end;
  PHYSICAL_ADDRESS_LOC fault_default;
};

// Dynamic metadata attributes (`dc_dmdata_attributes`) are the stream's, in
// dc_types.h; mode 1 is the hardware mode.
inline constexpr u32 DMDATA_HW_MODE = 1;

// The state the hardware-state log prints, filled by hubp_read_state.
struct hubp_readback_state {
  dml_dlg_regs dlg_attr;
  dml_ttu_regs ttu_attr;
  dml_rq_regs rq_regs;
  u32 pixel_format;
  u32 inuse_addr_hi;
  u32 inuse_addr_lo;
  u32 viewport_width;
  u32 viewport_height;
  u32 rotation_angle;
  u32 h_mirror_en;
  u32 sw_mode;
  u32 dcc_en;
  u32 blank_en;
  u32 clock_en;
  u32 underflow_status;
  u32 ttu_disable;
  u32 min_ttu_vblank;
  u32 qos_level_low_wm;
  u32 qos_level_high_wm;
  u32 primary_surface_addr_lo;
  u32 primary_surface_addr_hi;
  u32 primary_meta_addr_lo;
  u32 primary_meta_addr_hi;
};

struct hubp_funcs;
struct dcn_hubp_registers;
struct dcn_hubp_shift;
struct dcn_hubp_mask;

struct hubp {
  const hubp_funcs* funcs;
  dc_context* ctx;
  dc_plane_address request_address;   // the last address handed to a flip
  int inst;                            // pipe number
  int opp_id;                          // 15: none
  int mpcc_id;                         // 15: none
  dc_cursor_attributes curs_attr;      // kept for re-programming from the position
  bool power_gated;                    // set by the sequencer while the pipe is gated
  hubp_readback_state state;
};

struct hubp_funcs {
  // 0-1: request, deadline and QoS registers from the mode library.
  void (*hubp_setup)(hubp* h, const dml_dlg_regs* dlg, const dml_ttu_regs* ttu, const dml_rq_regs* rq,
                     const dml_pipe_dest_params* pipe_dest);
  void (*hubp_setup_interdependent)(hubp* h, const dml_dlg_regs* dlg, const dml_ttu_regs* ttu);
  // 2-4
  void (*dcc_control)(hubp* h, bool enable, u32 independent_64b_blks);
  void (*mem_program_viewport)(hubp* h, const rect* viewport, const rect* viewport_c);
  bool (*hubp_program_surface_flip_and_addr)(hubp* h, const dc_plane_address* address, bool flip_immediate);
  void (*slot5)(hubp* h);
  // 6-8
  void (*hubp_set_vm_system_aperture_settings)(hubp* h, const vm_system_aperture_param* apt);
  void (*hubp_set_vm_context0_settings)(hubp* h, const vm_context0_param* vm0);
  void (*hubp_program_surface_config)(hubp* h, surface_pixel_format format, const dc_tiling_info* tiling_info,
                                      const plane_size* plane_size, dc_rotation_angle rotation,
                                      const dc_plane_dcc_param* dcc, bool horizontal_mirror, unsigned int compat_level);
  // 9-11
  bool (*hubp_is_flip_pending)(hubp* h);
  void (*set_blank)(hubp* h, bool blank);
  void (*hubp_set_blank_bit)(hubp* h, bool blank);
  // 12-13: cursor.
  void (*set_cursor_attributes)(hubp* h, const dc_cursor_attributes* attr);
  void (*set_cursor_position)(hubp* h, const dc_cursor_position* pos, const dc_cursor_mi_param* param);
  // 14-21
  void (*hubp_quiesce)(hubp* h);
  void (*hubp_clk_cntl)(hubp* h, bool enable);
  void (*hubp_vtg_sel)(hubp* h, u32 otg_inst);
  void (*hubp_read_state)(hubp* h);
  void (*hubp_clear_underflow)(hubp* h);
  void (*hubp_set_pipe_disable)(hubp* h, bool disable);
  u32 (*hubp_get_underflow_status)(hubp* h);
  void (*hubp_init)(hubp* h);
  // 22-24: dynamic metadata.
  void (*dmdata_set_attributes)(hubp* h, const dc_dmdata_attributes* attr);
  void (*dmdata_load)(hubp* h, u32 dmdata_sw_size, const u32* dmdata_sw_data);
  bool (*dmdata_status_done)(hubp* h);
  // 25-28
  void (*hubp_enable_triple_buffer)(hubp* h, bool enable);
  bool (*hubp_is_triplebuffer_enabled)(hubp* h);
  void (*hubp_set_flip_control_surface_gsl)(hubp* h, bool enable);
  void (*validate_dml_output)(hubp* h, const void* ctx, const dml_rq_regs* dml_rq, const dml_dlg_regs* dml_dlg,
                              const dml_ttu_regs* dml_ttu);
  void (*set_unbounded_requesting)(hubp* h, bool enable);
  // 30-32
  bool (*hubp_in_blank)(hubp* h);
  void (*hubp_set_pipe_disable_direct)(hubp* h, bool disable);
  void (*hubp_set_interrupt_bit)(hubp* h);
};

}  // namespace orv
