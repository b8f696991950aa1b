// DCN 3.1 display hub pipe operations, its function table and register
// records.
#include "drivers/gpu/drm/dov/display/dc/dcn31/dcn31_hubp.h"

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"

namespace orv {

// Builds the register addresses and field positions of the DCN 3.1 hub pipes at compile time and
// hands them out as constant records. A pipe object is then bound to those records and to a table
// that mixes operations of earlier generations with two defined here. Register access in this code
// goes through the record pointers held by the object, so a pipe has to be constructed before its
// operations run.
#define CTX hubp1->base.ctx
#define REG(reg) hubp1->hubp_regs->reg
#define FN(reg, field) hubp1->hubp_shift->field, hubp1->hubp_mask->field
// Expects a parameter named `h` and declares the `hubp1` that CTX, REG and FN expand to, so it
// must come before any register macro in a function.
#define DECLARE_HUBP dcn10_hubp* hubp1 = TO_DCN10_HUBP(h)

namespace r20 = regs::dcn20;
namespace r31 = regs::dcn31;

namespace {

// Expands three generations of register lists into plain assignments, each address computed from
// the segment base and the pipe instance. Registers that no list names stay zero.
constexpr dcn_hubp_registers make_regs(u32 seg2, u32 inst) {
  dcn_hubp_registers r{};
#define ORV_FILL_REG(reg, off) r.reg = r20::hubp_reg(seg2, inst, off);
  ORV_DCN20_HUBP_REGS(ORV_FILL_REG)
  ORV_DCN21_HUBP_REGS(ORV_FILL_REG)
  ORV_DCN30_HUBP_REGS(ORV_FILL_REG)
#undef ORV_FILL_REG
  r.DCSURF_SURFACE_FLIP_INTERRUPT = r20::hubp_flip_interrupt_reg(seg2, inst);
  return r;
}

// The DCN 3.1 changes come after the earlier lists, so they win.
constexpr dcn_hubp_shift make_shift() {
  dcn_hubp_shift s{};
#define ORV_FILL_SHIFT(reg, field, sh, m) s.field = static_cast<u8>(sh);
  // Each expansion assigns `s.field` outright, so a field named in two lists keeps the later
  // value.
  ORV_DCN20_HUBP_FIELDS(ORV_FILL_SHIFT)
  ORV_DCN21_HUBP_FIELDS(ORV_FILL_SHIFT)
  ORV_DCN30_HUBP_FIELDS(ORV_FILL_SHIFT)
  ORV_DCN31_HUBP_FIELDS(ORV_FILL_SHIFT)
  ORV_DCN31_HUBP_FIELD_CHANGES(ORV_FILL_SHIFT)
  ORV_DCN31_HUBP_FIELDS_ABSENT(ORV_FILL_SHIFT)
#undef ORV_FILL_SHIFT
  return s;
}

// Must expand the same lists in the same order as make_shift(), or a field could pair one layout's
// shift with another layout's mask.
constexpr dcn_hubp_mask make_mask() {
  dcn_hubp_mask m{};
#define ORV_FILL_MASK(reg, field, sh, mk) m.field = mk;
  ORV_DCN20_HUBP_FIELDS(ORV_FILL_MASK)
  ORV_DCN21_HUBP_FIELDS(ORV_FILL_MASK)
  ORV_DCN30_HUBP_FIELDS(ORV_FILL_MASK)
  ORV_DCN31_HUBP_FIELDS(ORV_FILL_MASK)
  ORV_DCN31_HUBP_FIELD_CHANGES(ORV_FILL_MASK)
  ORV_DCN31_HUBP_FIELDS_ABSENT(ORV_FILL_MASK)
#undef ORV_FILL_MASK
  return m;
}

constexpr u32 kSeg2 = r31::DCN31_SEG2_BASE;
// The initialisers are written out by hand: a larger DCN31_HUBP_COUNT would leave zeroed records
// at the end, and a smaller one would not compile.
constexpr dcn_hubp_registers kRegs[r31::DCN31_HUBP_COUNT] = {make_regs(kSeg2, 0), make_regs(kSeg2, 1),
                                                              make_regs(kSeg2, 2), make_regs(kSeg2, 3)};
constexpr dcn_hubp_shift kShift = make_shift();
constexpr dcn_hubp_mask kMask = make_mask();

}  // namespace

void dcn31_hubp_regs_init(dcn_hubp_registers* regs, u32 seg2, u32 inst) { *regs = make_regs(seg2, inst); }

void dcn31_hubp_shift_mask_init(dcn_hubp_shift* shift, dcn_hubp_mask* mask) {
  *shift = kShift;
  *mask = kMask;
}

// The result points at static constant storage, so the caller must not free it; an instance past
// the last pipe gives null.
const dcn_hubp_registers* dcn31_hubp_regs(u32 inst) {
  return inst < r31::DCN31_HUBP_COUNT ? &kRegs[inst] : nullptr;
}
const dcn_hubp_shift* dcn31_hubp_shift() { return &kShift; }
const dcn_hubp_mask* dcn31_hubp_mask() { return &kMask; }

void hubp31_set_unbounded_requesting(hubp* h, bool enable) {
  DECLARE_HUBP;
  REG_UPDATE(DCHUBP_CNTL, HUBP_UNBOUNDED_REQ_MODE, enable ? 1 : 0);
  // The cursor request mode is set to 1 for both values of `enable`; only the write above follows
  // the argument.
  REG_UPDATE(CURSOR_CONTROL, CURSOR_REQ_MODE, 1);
}

void hubp31_set_pipe_control_bit(hubp* h, bool value) {
  DECLARE_HUBP;
  REG_UPDATE(DCHUBP_CNTL, HUBP_PIPE_CONTROL_BIT, value ? 1 : 0);
}

namespace {

// The DCN 3.0 table slot for slot, with the two DCN 3.1 slots.
constexpr hubp_funcs dcn31_hubp_funcs = {
    .hubp_setup = hubp3_setup,
    .hubp_setup_interdependent = hubp2_setup_interdependent,
    .dcc_control = hubp3_dcc_control,
    .mem_program_viewport = hubp1_mem_program_viewport,
    .hubp_program_surface_flip_and_addr = hubp3_program_surface_flip_and_addr,
    .hubp_set_vm_system_aperture_settings = hubp3_set_vm_system_aperture_settings,
    .hubp_program_surface_config = hubp3_program_surface_config,
    .hubp_is_flip_pending = hubp2_is_flip_pending,
    .set_blank = hubp2_set_blank,
    .set_cursor_attributes = hubp2_set_cursor_attributes,
    .set_cursor_position = hubp2_cursor_set_position,
    .hubp_clk_cntl = hubp2_clk_cntl,
    .hubp_vtg_sel = hubp2_vtg_sel,
    .hubp_read_state = hubp3_read_state,
    .hubp_clear_underflow = hubp2_clear_underflow,
    .hubp_init = hubp3_init,
    .dmdata_set_attributes = hubp3_dmdata_set_attributes,
    .dmdata_load = hubp2_dmdata_load,
    .dmdata_status_done = hubp2_dmdata_status_done,
    .hubp_enable_triple_buffer = hubp2_enable_triplebuffer,
    .hubp_is_triplebuffer_enabled = hubp2_is_triplebuffer_enabled,
    .hubp_set_flip_control_surface_gsl = hubp2_set_flip_control_surface_gsl,
    .set_unbounded_requesting = hubp31_set_unbounded_requesting,
    .hubp_in_blank = hubp1_in_blank,
    .hubp_set_pipe_disable_direct = hubp31_set_pipe_control_bit,
    .hubp_set_interrupt_bit = hubp1_set_surface_control_bit,
};

}  // namespace

bool hubp31_construct(dcn31_hubp* hubp31, dc_context* ctx, u32 inst, const dcn_hubp_registers* regs,
                      const dcn_hubp_shift* shift, const dcn_hubp_mask* mask) {
  hubp3_construct(hubp31, ctx, inst, regs, shift, mask);
  // Set after the DCN 3.0 construct, so that this table is the one that stays.
  hubp31->base.funcs = &dcn31_hubp_funcs;
  return true;
}

}  // namespace orv
