// DCN 2.1 display hub pipe: the DCN 2.0 pipe with a requestor that leaves
// the chroma VM group size alone, VM deadline registers that only move
// down, a surface flip built as one record (which the DMUB firmware can
// take over for video surfaces), an aperture without a default address,
// the pipe initialisation write and its own register check.
#pragma once

#include <stddef.h>

#include "drivers/gpu/drm/dov/display/dc/dcn20/dcn20_hubp.h"
#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"

namespace orv {

using dcn21_hubp = dcn10_hubp;

// The register record of DCN 2.1 HUBP `inst` in segment `seg2`, and the
// shared field records (the DCN 2.0 fields and the DCN 2.1 ones).
void dcn21_hubp_regs_init(dcn_hubp_registers* regs, u32 seg2, u32 inst);
void dcn21_hubp_shift_mask_init(dcn_hubp_shift* shift, dcn_hubp_mask* mask);

// A zeroed HUBP constructed for pipe `inst` (0-3) with the DCN 2.1
// records; NULL when the allocation fails or the pipe does not exist.
// May not sleep (non-sleeping allocation); called by the pool construct.
hubp* dcn21_hubp_create(dc_context* ctx, u32 inst);

// Installs the DCN 2.1 table, ctx, instance and records; OPP and MPCC ids
// 15 (none).  Always true.
bool hubp21_construct(dcn21_hubp* hubp21, dc_context* ctx, u32 inst, const dcn_hubp_registers* regs,
                      const dcn_hubp_shift* shift, const dcn_hubp_mask* mask);

void hubp21_setup(hubp* h, const dml_dlg_regs* dlg, const dml_ttu_regs* ttu, const dml_rq_regs* rq,
                  const dml_pipe_dest_params* pipe_dest);
// Request sizes of the RQ image; the chroma VM group size is not written.
// Also the DCN 3.0 pipe's.
void hubp21_program_requestor(hubp* h, const dml_rq_regs* rq);
// The four VM deadline registers take a value only when they read 0 or
// more than it; the two chroma flip rates always.
void hubp21_program_vm_dlg_regs(hubp* h, const dml_dlg_regs* dlg);
void hubp21_set_viewport(hubp* h, const rect* viewport, const rect* viewport_c);
void hubp21_set_vm_system_aperture_settings(hubp* h, const vm_system_aperture_param* apt);
bool hubp21_program_surface_flip_and_addr(hubp* h, const dc_plane_address* address, bool flip_immediate);
void hubp21_init(hubp* h);
void hubp21_validate_dml_output(hubp* h, const void* ctx, const dml_rq_regs* rq, const dml_dlg_regs* dlg,
                                const dml_ttu_regs* ttu);

// What one DCN 2.1 flip programs, in this order (32-bit words, then four
// bytes); local to the flip.
struct surface_flip_registers {
  u32 reserved;   // stays 0
  u32 DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH;
  u32 DCSURF_PRIMARY_META_SURFACE_ADDRESS;
  u32 DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH;
  u32 DCSURF_PRIMARY_SURFACE_ADDRESS;
  u32 DCSURF_PRIMARY_META_SURFACE_ADDRESS_HIGH_C;
  u32 DCSURF_PRIMARY_META_SURFACE_ADDRESS_C;
  u32 DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH_C;
  u32 DCSURF_PRIMARY_SURFACE_ADDRESS_C;
  u32 DCSURF_SECONDARY_META_SURFACE_ADDRESS_HIGH;
  u32 DCSURF_SECONDARY_META_SURFACE_ADDRESS;
  u32 DCSURF_SECONDARY_SURFACE_ADDRESS_HIGH;
  u32 DCSURF_SECONDARY_SURFACE_ADDRESS;
  u8 tmz_surface;
  u8 immediate;
  u8 vmid;
  u8 grph_stereo;
};
static_assert(sizeof(surface_flip_registers) == 56);
static_assert(offsetof(surface_flip_registers, tmz_surface) == 52);

// The surface-flip command of the DMUB firmware (type 5): header, a zero
// word, the primary surface and chroma addresses (high, low) and a 16-bit
// word: bits 0-3 HUBP instance, bit 4 TMZ, bit 5 immediate, bits 6-9 VMID,
// bit 10 stereo.
struct dmub_rb_cmd_PLAT_54186_wa {
  dmub_cmd_header header;
  u32 reserved;
  u32 DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH;
  u32 DCSURF_PRIMARY_SURFACE_ADDRESS;
  u32 DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH_C;
  u32 DCSURF_PRIMARY_SURFACE_ADDRESS_C;
  u16 flip_bits;
  u8 pad[38];
};
static_assert(sizeof(dmub_rb_cmd_PLAT_54186_wa) == DMUB_RB_CMD_SIZE);
static_assert(offsetof(dmub_rb_cmd_PLAT_54186_wa, DCSURF_PRIMARY_SURFACE_ADDRESS_HIGH) == 8 &&
              offsetof(dmub_rb_cmd_PLAT_54186_wa, DCSURF_PRIMARY_SURFACE_ADDRESS_C) == 20 &&
              offsetof(dmub_rb_cmd_PLAT_54186_wa, flip_bits) == 24);

// Hands a flip to the DMUB firmware: queue, execute, wait for idle.
void dmcub_PLAT_54186_wa(hubp* h, const surface_flip_registers* flip_regs);

}  // namespace orv
