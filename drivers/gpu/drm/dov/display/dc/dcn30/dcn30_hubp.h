// DCN 3.0 display hub pipe: the DCN 2.0 and 2.1 pipe with its own setup
// (dynamic-metadata VM deadline), DCC control by independent-block
// setting, a flip that programs only the pairs an address type uses (and
// leaves the VMID alone on immediate flips), the packer count and tiling
// flags of the surface configuration, the seven-field request read-back,
// the initialisation write and hardware-mode dynamic metadata.  The DCN
// 3.01, 3.02 and 3.03 pools create the same pipe.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hubp.h"

namespace orv {

using dcn30_hubp = dcn10_hubp;

// The register record of DCN 3.0 HUBP `inst` in segment `seg2`, and the
// shared field records (DCN 2.0, 2.1 and 3.0 fields).
void dcn30_hubp_regs_init(dcn_hubp_registers* regs, u32 seg2, u32 inst);
void dcn30_hubp_shift_mask_init(dcn_hubp_shift* shift, dcn_hubp_mask* mask);

// A zeroed HUBP constructed for pipe `inst` (0-5) with the DCN 3.0
// records; NULL when the allocation fails or the pipe does not exist.
// May not sleep; called by the pool construct.
hubp* dcn30_hubp_create(dc_context* ctx, u32 inst);

// Installs the DCN 3.0 table, ctx, instance and records; OPP and MPCC ids
// 15 (none).  Always true.
bool hubp3_construct(dcn30_hubp* hubp3, dc_context* ctx, u32 inst, const dcn_hubp_registers* regs,
                     const dcn_hubp_shift* shift, const dcn_hubp_mask* mask);

void hubp3_setup(hubp* h, const dml_dlg_regs* dlg, const dml_ttu_regs* ttu, const dml_rq_regs* rq,
                 const dml_pipe_dest_params* pipe_dest);
// `independent_64b_blks` is the independent-block setting, written as is.
void hubp3_dcc_control(hubp* h, bool enable, u32 independent_64b_blks);
bool hubp3_program_surface_flip_and_addr(hubp* h, const dc_plane_address* address, bool flip_immediate);
void hubp3_set_vm_system_aperture_settings(hubp* h, const vm_system_aperture_param* apt);
// A luma (chroma) independent-block setting of 0 with the independent
// 64-byte-block flag set becomes 1 in the caller's record (which must be
// writable: the plane state's), then the DCC fields are programmed.
void hubp3_program_dcc_independent_blocks(hubp* h, dc_plane_dcc_param* dcc);
void hubp3_program_surface_config(hubp* h, surface_pixel_format format, const dc_tiling_info* tiling_info,
                                  const plane_size* plane_size, dc_rotation_angle rotation,
                                  const dc_plane_dcc_param* dcc, bool horizontal_mirror, unsigned int compat_level);
void hubp3_read_state(hubp* h);
void hubp3_init(hubp* h);
void hubp3_dmdata_set_attributes(hubp* h, const dc_dmdata_attributes* attr);

}  // namespace orv
