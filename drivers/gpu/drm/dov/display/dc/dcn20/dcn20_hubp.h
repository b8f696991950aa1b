// DCN 2.0 display hub pipe: the DCN 1.0 pipe with dynamic metadata, triple
// buffering, the global-swap-lock flip control, the surface VMID, flip-time
// prefetch parameters and a check of the programmed request, deadline and
// QoS registers against the mode library's records.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hubp.h"

namespace orv {

using dcn20_hubp = dcn10_hubp;

// The register record of HUBP `inst` and the shared field records of DCN
// 2.0, from the block's register list.
void dcn20_hubp_regs_init(dcn_hubp_registers* regs, u32 seg2, u32 inst);
void dcn20_hubp_shift_mask_init(dcn_hubp_shift* shift, dcn_hubp_mask* mask);

// Installs the DCN 2.0 table, ctx, instance and records; OPP and MPCC
// ids 15.  Always true.
bool hubp2_construct(dcn20_hubp* hubp2, dc_context* ctx, u32 inst, const dcn_hubp_registers* regs,
                     const dcn_hubp_shift* shift, const dcn_hubp_mask* mask);

void hubp2_setup(hubp* h, const dml_dlg_regs* dlg, const dml_ttu_regs* ttu, const dml_rq_regs* rq,
                 const dml_pipe_dest_params* pipe_dest);
// The DLG and TTU registers of the setup (the DCN 1.0 set plus the
// flip-time luma PTE group rate).
void hubp2_program_deadline_regs(hubp* h, const dml_dlg_regs* dlg, const dml_ttu_regs* ttu);
// The VREADY timing choice of the destination (HUBP_VREADY_AT_OR_AFTER_VSYNC).
void hubp2_vready_at_or_after_vsync(hubp* h, const dml_pipe_dest_params* pipe_dest);
void hubp2_set_blank(hubp* h, bool blank);
void hubp2_cursor_set_position(hubp* h, const dc_cursor_position* pos, const dc_cursor_mi_param* param);
void hubp2_setup_interdependent(hubp* h, const dml_dlg_regs* dlg, const dml_ttu_regs* ttu);
bool hubp2_program_surface_flip_and_addr(hubp* h, const dc_plane_address* address, bool flip_immediate);
void hubp2_program_surface_config(hubp* h, surface_pixel_format format, const dc_tiling_info* tiling_info,
                                  const plane_size* plane_size, dc_rotation_angle rotation,
                                  const dc_plane_dcc_param* dcc, bool horizontal_mirror, unsigned int compat_level);
void hubp2_set_vm_system_aperture_settings(hubp* h, const vm_system_aperture_param* apt);
void hubp2_cursor_set_attributes(hubp* h, const dc_cursor_attributes* attr);
void hubp2_dmdata_set_attributes(hubp* h, const dc_dmdata_attributes* attr);
void hubp2_dmdata_load(hubp* h, u32 dmdata_sw_size, const u32* dmdata_sw_data);
bool hubp2_dmdata_status_done(hubp* h);
void hubp2_enable_triple_buffer(hubp* h, bool enable);
bool hubp2_is_triplebuffer_enabled(hubp* h);
void hubp2_set_flip_control_surface_gsl(hubp* h, bool enable);
void hubp2_validate_dml_output(hubp* h, const void* ctx, const dml_rq_regs* dml_rq, const dml_dlg_regs* dml_dlg,
                               const dml_ttu_regs* dml_ttu);
void hubp2_read_state(hubp* h);
// Lines per chunk of a cursor by colour format and width.
u32 hubp2_cursor_lines_per_chunk(u32 color_format, u32 width);

// DCN 1.0 operations that act on the DCN 2.0 register record unchanged, under
// the names the DCN 2.0 and later tables give them.
inline constexpr auto hubp2_dcc_control = hubp1_dcc_control;
inline constexpr auto hubp2_is_flip_pending = hubp1_is_flip_pending;
inline constexpr auto hubp2_clk_cntl = hubp1_clk_cntl;
inline constexpr auto hubp2_vtg_sel = hubp1_vtg_sel;
inline constexpr auto hubp2_clear_underflow = hubp1_clear_underflow;
inline constexpr auto hubp2_program_rotation = hubp1_program_rotation;
inline constexpr auto hubp2_read_state_common = hubp1_read_state_common;
// Second names of two DCN 2.0 operations used by the DCN 2.1 and 3.0 tables.
inline constexpr auto hubp2_set_cursor_attributes = hubp2_cursor_set_attributes;
inline constexpr auto hubp2_enable_triplebuffer = hubp2_enable_triple_buffer;

// Surface and meta pitches; from code 17 (the format with an alpha plane) on,
// the chroma pitches are programmed too.
inline void hubp2_program_surface_size(hubp* h, surface_pixel_format format, const plane_size* plane_size,
                                       const dc_plane_dcc_param* dcc) {
  hubp1_program_size(h, format, plane_size, dcc, SURFACE_PIXEL_FORMAT_GRPH_RGBE_ALPHA);
}
// The DCN 1.0 pixel-format programming; an unknown code names this function
// in the assertion trace.
inline bool hubp2_program_pixel_format(hubp* h, surface_pixel_format format) {
  return hubp1_program_pixel_format(h, format, "hubp2_program_pixel_format");
}

}  // namespace orv
