// The DCN display hub pipe record (`dcn10_hubp`/`dcn20_hubp`): the shared
// `hubp` followed by its register, shift and mask records.  DCN 1.0
// operations; DCN 2.0 (dcn20_hubp.h) reuses several of them.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn_block_regs.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/hubp.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn20_hub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn30_hub.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn31_hub.h"

namespace orv {

// Registers and fields of DCN 1.0 that DCN 2.0 dropped or split.
#define ORV_DCN10_HUBP_EXTRA_REGS(X)               \
  X(DCN_VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_MSB)      \
  X(DCN_VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LSB)      \
  X(DCN_VM_CONTEXT0_PAGE_TABLE_START_ADDR_MSB)     \
  X(DCN_VM_CONTEXT0_PAGE_TABLE_START_ADDR_LSB)     \
  X(DCN_VM_CONTEXT0_PAGE_TABLE_END_ADDR_MSB)       \
  X(DCN_VM_CONTEXT0_PAGE_TABLE_END_ADDR_LSB)       \
  X(DCN_VM_CONTEXT0_PROTECTION_FAULT_DEFAULT_ADDR_MSB) \
  X(DCN_VM_CONTEXT0_PROTECTION_FAULT_DEFAULT_ADDR_LSB) \
  X(DCN_VM_SYSTEM_APERTURE_LOW_ADDR_MSB)           \
  X(DCN_VM_SYSTEM_APERTURE_LOW_ADDR_LSB)           \
  X(DCN_VM_SYSTEM_APERTURE_HIGH_ADDR_MSB)          \
  X(DCN_VM_SYSTEM_APERTURE_HIGH_ADDR_LSB)
#define ORV_DCN10_HUBP_EXTRA_FIELDS(Y)             \
  Y(NUM_BANKS)                                     \
  Y(NUM_SE)                                        \
  Y(NUM_RB_PER_SE)                                 \
  Y(ALPHA_PLANE_EN)                                \
  Y(VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_MSB)          \
  Y(VM_CONTEXT0_PAGE_TABLE_BASE_ADDR_LSB)          \
  Y(VM_CONTEXT0_PAGE_TABLE_START_ADDR_MSB)         \
  Y(VM_CONTEXT0_PAGE_TABLE_START_ADDR_LSB)         \
  Y(VM_CONTEXT0_PAGE_TABLE_END_ADDR_MSB)           \
  Y(VM_CONTEXT0_PAGE_TABLE_END_ADDR_LSB)           \
  Y(VM_CONTEXT0_PROTECTION_FAULT_DEFAULT_ADDR_MSB) \
  Y(VM_CONTEXT0_PROTECTION_FAULT_DEFAULT_ADDR_LSB) \
  Y(VM_CONTEXT0_PROTECTION_FAULT_DEFAULT_SYSTEM)   \
  Y(MC_VM_SYSTEM_APERTURE_LOW_ADDR_MSB)            \
  Y(MC_VM_SYSTEM_APERTURE_LOW_ADDR_LSB)            \
  Y(MC_VM_SYSTEM_APERTURE_HIGH_ADDR_MSB)           \
  Y(MC_VM_SYSTEM_APERTURE_HIGH_ADDR_LSB)

// One record for every generation: a role a generation lacks keeps
// register 0 and field mask 0 (the DCN 2.1, 3.0 and 3.1 roles on DCN 1.0/2.0).
struct dcn_hubp_registers {
  ORV_DCN20_HUBP_REGS(ORV_DCN_DECL_REG)
  ORV_DCN10_HUBP_EXTRA_REGS(ORV_DCN_DECL_REG_NAME)
  ORV_DCN21_HUBP_REGS(ORV_DCN_DECL_REG)
  ORV_DCN30_HUBP_REGS(ORV_DCN_DECL_REG)
};
struct dcn_hubp_shift {
  ORV_DCN20_HUBP_FIELDS(ORV_DCN_DECL_SHIFT)
  ORV_DCN10_HUBP_EXTRA_FIELDS(ORV_DCN_DECL_FIELD_NAME_SHIFT)
  ORV_DCN21_HUBP_FIELDS(ORV_DCN_DECL_SHIFT)
  ORV_DCN30_HUBP_FIELDS(ORV_DCN_DECL_SHIFT)
  ORV_DCN31_HUBP_FIELDS(ORV_DCN_DECL_SHIFT)
};
struct dcn_hubp_mask {
  ORV_DCN20_HUBP_FIELDS(ORV_DCN_DECL_MASK)
  ORV_DCN10_HUBP_EXTRA_FIELDS(ORV_DCN_DECL_FIELD_NAME_MASK)
  ORV_DCN21_HUBP_FIELDS(ORV_DCN_DECL_MASK)
  ORV_DCN30_HUBP_FIELDS(ORV_DCN_DECL_MASK)
  ORV_DCN31_HUBP_FIELDS(ORV_DCN_DECL_MASK)
};

struct dcn10_hubp {
  hubp base;
  const dcn_hubp_registers* hubp_regs;
  const dcn_hubp_shift* hubp_shift;
  const dcn_hubp_mask* hubp_mask;
};

inline dcn10_hubp* TO_DCN10_HUBP(hubp* h) { return reinterpret_cast<dcn10_hubp*>(h); }
static_assert(__builtin_offsetof(dcn10_hubp, base) == 0);

void dcn10_hubp_construct(dcn10_hubp* hubp1, dc_context* ctx, u32 inst, const dcn_hubp_registers* regs,
                          const dcn_hubp_shift* shift, const dcn_hubp_mask* mask);

// Operations the DCN 2.0 table and code reuse.
void hubp1_program_requestor(hubp* h, const dml_rq_regs* rq_regs);
void hubp1_program_deadline(hubp* h, const dml_dlg_regs* dlg_attr, const dml_ttu_regs* ttu_attr);
void hubp1_dcc_control(hubp* h, bool enable, u32 independent_64b_blks);
void hubp1_mem_program_viewport(hubp* h, const rect* viewport, const rect* viewport_c);
bool hubp1_program_surface_flip_and_addr(hubp* h, const dc_plane_address* address, bool flip_immediate);
void hubp1_program_size(hubp* h, surface_pixel_format format, const plane_size* plane_size,
                        const dc_plane_dcc_param* dcc, u32 first_chroma_format);
void hubp1_program_surface_config(hubp* h, surface_pixel_format format, const dc_tiling_info* tiling_info,
                                  const plane_size* plane_size, dc_rotation_angle rotation,
                                  const dc_plane_dcc_param* dcc, bool horizontal_mirror, unsigned int compat_level);
void hubp1_program_rotation(hubp* h, dc_rotation_angle rotation, bool horizontal_mirror);
bool hubp1_program_pixel_format(hubp* h, surface_pixel_format format, const char* func);
bool hubp1_is_flip_pending(hubp* h);
void hubp1_set_blank(hubp* h, bool blank);
void hubp1_set_blank_bit(hubp* h, bool blank);
u32 hubp1_get_cursor_pitch(hubp* h, u32 pitch);
void hubp1_cursor_set_attributes(hubp* h, const dc_cursor_attributes* attr);
void hubp1_cursor_set_position(hubp* h, const dc_cursor_position* pos, const dc_cursor_mi_param* param);
void hubp1_clk_cntl(hubp* h, bool enable);
void hubp1_vtg_sel(hubp* h, u32 otg_inst);
void hubp1_clear_underflow(hubp* h);
void hubp1_read_state_common(hubp* h);
void hubp1_init(hubp* h);
bool hubp1_in_blank(hubp* h);
void hubp1_set_pipe_disable_direct(hubp* h, bool disable);
void hubp1_set_interrupt_bit(hubp* h);
u32 hubp1_get_underflow_status(hubp* h);

// Later tables name the pipe-disable slot by the pipe control field it writes
// and the interrupt-enable slot by the surface control bit it sets; both are
// the operations above.
inline constexpr auto hubp1_set_pipe_control_bit = hubp1_set_pipe_disable_direct;
inline constexpr auto hubp1_set_surface_control_bit = hubp1_set_interrupt_bit;

// The surface-address step of a flip, shared with DCN 2.0, which programs
// its VMID before; `func` names the caller in the assertion trace.
bool hubp1_flip_addresses(hubp* h, const dc_plane_address* address, bool flip_immediate, bool program_vmid,
                          const char* func);
void hubp1_set_blank_named(hubp* h, bool blank, const char* func);
void hubp1_cursor_program(hubp* h, const dc_cursor_attributes* attr, u32 lpc, bool tmz_flag);
void hubp1_cursor_position_named(hubp* h, const dc_cursor_position* pos, const dc_cursor_mi_param* param,
                                 const char* func);

}  // namespace orv
