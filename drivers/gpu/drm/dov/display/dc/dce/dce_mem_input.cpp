// The DCE memory input.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_mem_input.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v12_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"

namespace orv {

namespace {

namespace d8 = regs::dce8;
namespace d10 = regs::dce10;
namespace d12 = regs::dce12;

// --- tables ----------------------------------------------------------------------------------------

struct FieldPos {
  // A width of 0 has to mark absence because shift 0 is a real position, as in MI_GRPH_ENABLE at
  // {0, 1}. mask_of turns a zero width into a zero mask, which is what has_field later tests.
  u8 shift, width;   // width 0: absent
};

// Indexed by the MI_* field numbers, so the positions follow the enum even when its order changes;
// the range loops in drop_pte_fields and fields_of do depend on that order.
struct FieldTable {
  FieldPos f[MI_FIELD_COUNT];
};

// The DCE 11.0 field positions.
constexpr FieldTable dce110_fields() {
  // Starting from zero makes each field without an `at` line absent. MI_GRPH_SW_MODE, the
  // MI_PSTATE_* group and MI_STUTTER_ENTER_WM stay that way until fields_of places them for DCE
  // 12.
  FieldTable t = {};
  auto at = [&t](u32 i, u8 shift, u8 width) { t.f[i] = {shift, width}; };
  at(MI_GRPH_ENABLE, 0, 1);
  at(MI_GRPH_X_START, 0, 14);
  at(MI_GRPH_Y_START, 0, 14);
  at(MI_GRPH_X_END, 0, 15);
  at(MI_GRPH_Y_END, 0, 15);
  at(MI_GRPH_PITCH, 0, 15);
  at(MI_GRPH_ROTATION_ANGLE, 0, 3);
  at(MI_GRPH_RED_CROSSBAR, 4, 2);
  at(MI_GRPH_BLUE_CROSSBAR, 8, 2);
  at(MI_GRPH_PRESCALE_SELECT, 0, 1);
  at(MI_GRPH_PRESCALE_R_SIGN, 1, 1);
  at(MI_GRPH_PRESCALE_G_SIGN, 2, 1);
  at(MI_GRPH_PRESCALE_B_SIGN, 3, 1);
  at(MI_PTE_CONTROL_VALUE, 0, 8);
  at(MI_PTE_LOG2_PAGE_WIDTH, 1, 4);
  at(MI_PTE_LOG2_PAGE_HEIGHT, 5, 4);
  at(MI_PTE_MIN_BEFORE_FLIP, 9, 10);
  at(MI_PTE_REQ_PER_CHUNK, 0, 6);
  at(MI_PTE_ARB_VALUE, 8, 8);
  at(MI_GRPH_DEPTH, 0, 2);
  at(MI_GRPH_FORMAT, 8, 3);
  at(MI_GRPH_NUM_BANKS, 2, 2);
  at(MI_GRPH_BANK_WIDTH, 6, 2);
  at(MI_GRPH_BANK_HEIGHT, 11, 2);
  at(MI_GRPH_MACRO_TILE_ASPECT, 18, 2);
  at(MI_GRPH_TILE_SPLIT, 13, 3);
  at(MI_GRPH_MICRO_TILE_MODE, 29, 2);
  at(MI_GRPH_PIPE_CONFIG, 24, 5);
  at(MI_GRPH_ARRAY_MODE, 20, 4);
  at(MI_GRPH_COLOR_EXPANSION, 31, 1);
  at(MI_SECONDARY_ADDRESS_HIGH, 0, 8);
  at(MI_SECONDARY_ADDRESS, 8, 24);
  at(MI_PRIMARY_ADDRESS_HIGH, 0, 8);
  at(MI_PRIMARY_ADDRESS, 8, 24);
  at(MI_SURFACE_UPDATE_PENDING, 2, 1);
  at(MI_FLIP_H_RETRACE, 0, 1);
  at(MI_UPDATE_LOCK, 16, 1);
  at(MI_PIXEL_DURATION, 0, 16);
  at(MI_URGENCY_WM_SELECT, 8, 2);
  at(MI_NB_PSTATE_WM_SELECT, 16, 2);
  at(MI_STUTTER_WM_SELECT, 0, 2);
  at(MI_URGENCY_LOW_WM, 0, 16);
  at(MI_URGENCY_HIGH_WM, 16, 16);
  at(MI_NB_PSTATE_ENABLE, 0, 1);
  at(MI_NB_PSTATE_URGENT_DURING_REQUEST, 4, 1);
  at(MI_NB_PSTATE_NOT_SELF_REFRESH_DURING_REQUEST, 8, 1);
  at(MI_NB_PSTATE_WM, 16, 16);
  at(MI_STUTTER_ENABLE, 0, 1);
  at(MI_STUTTER_IGNORE_FBC, 7, 1);
  at(MI_STUTTER_EXIT_WM, 16, 16);
  at(MI_DMIF_BUFFERS_ALLOCATED, 0, 3);
  at(MI_DMIF_ALLOCATION_COMPLETED, 4, 1);
  at(MI_DMIF_REQUEST_LIMIT, 0, 2);
  return t;
}

// Clears by enum range, so the page-table fields must stay contiguous between these two
// enumerators. A field inserted between them would vanish on DCE 6.x, 8.x, 10.0 and 11.2 as well.
constexpr void drop_pte_fields(FieldTable& t) {
  for (u32 i = MI_PTE_CONTROL_VALUE; i <= MI_PTE_ARB_VALUE; ++i) t.f[i] = {0, 0};
}

// Describes a generation as the DCE 11.0 positions plus its differences. A field not named in a
// case silently keeps its 11.0 position, so a new field added to dce110_fields has to be checked
// against each case here.
constexpr FieldTable fields_of(dce_mi_generation gen) {
  FieldTable t = dce110_fields();
  switch (gen) {
    case DCE_MI_GEN_110: break;
    case DCE_MI_GEN_100:
    case DCE_MI_GEN_80: drop_pte_fields(t); break;
    case DCE_MI_GEN_60:
      drop_pte_fields(t);
      t.f[MI_GRPH_ROTATION_ANGLE] = {0, 0};
      t.f[MI_GRPH_MICRO_TILE_MODE] = {0, 0};
      t.f[MI_URGENCY_WM_SELECT] = {16, 2};     // in the urgency select register
      t.f[MI_NB_PSTATE_WM_SELECT] = {12, 2};   // in the NB p-state control
      t.f[MI_STUTTER_WM_SELECT] = {12, 2};     // in the stutter control
      break;
    case DCE_MI_GEN_112:
      drop_pte_fields(t);
      t.f[MI_URGENCY_WM_SELECT] = {8, 3};
      t.f[MI_NB_PSTATE_WM_SELECT] = {16, 3};
      t.f[MI_STUTTER_WM_SELECT] = {0, 3};
      t.f[MI_NB_PSTATE_WM] = {15, 17};
      t.f[MI_DMIF_REQUEST_LIMIT] = {0, 0};
      break;
    case DCE_MI_GEN_120:
      t.f[MI_GRPH_NUM_BANKS] = {12, 3};
      // Drops the fields numbered from bank width through array mode; the enum order decides what
      // falls in the range. The width given to MI_GRPH_SW_MODE next is what steers program_tiling
      // to its gfx9 branch.
      for (u32 i = MI_GRPH_BANK_WIDTH; i <= MI_GRPH_ARRAY_MODE; ++i) t.f[i] = {0, 0};
      t.f[MI_GRPH_SW_MODE] = {20, 5};
      t.f[MI_GRPH_SE_ENABLE] = {2, 1};
      t.f[MI_GRPH_NUM_SHADER_ENGINES] = {18, 2};
      t.f[MI_GRPH_NUM_PIPES] = {28, 3};
      t.f[MI_SECONDARY_DFQ_ENABLE] = {0, 1};
      t.f[MI_URGENCY_WM_SELECT] = {8, 3};
      t.f[MI_PSTATE_WM_SELECT] = {15, 3};
      // The p-state select moves to MI_PSTATE_WM_SELECT at bits 15 to 17. The NB p-state fields go
      // away together with their register, which dce_mem_input_regs_init leaves at 0 for this
      // generation.
      t.f[MI_NB_PSTATE_WM_SELECT] = {0, 0};
      t.f[MI_STUTTER_WM_SELECT] = {0, 3};
      t.f[MI_URGENT_LEVEL_LOW_WM] = {0, 16};
      t.f[MI_URGENT_LEVEL_HIGH_WM] = {16, 16};
      for (u32 i = MI_NB_PSTATE_ENABLE; i <= MI_NB_PSTATE_WM; ++i) t.f[i] = {0, 0};
      t.f[MI_PSTATE_ENABLE] = {0, 1};
      t.f[MI_PSTATE_URGENT_DURING_REQUEST] = {4, 1};
      t.f[MI_PSTATE_NOT_SELF_REFRESH_DURING_REQUEST] = {8, 1};
      t.f[MI_PSTATE_WM] = {15, 17};
      t.f[MI_STUTTER_EXIT_WM] = {0, 16};
      t.f[MI_STUTTER_ENTER_WM] = {16, 16};
      t.f[MI_DMIF_REQUEST_LIMIT] = {0, 0};
      break;
  }
  return t;
}

// Builds the in-place mask. {15, 17} gives 0x1FFFF shifted up by 15, which is 0xFFFF8000. Width 32
// is handled apart because shifting a 32-bit value by 32 is undefined.
constexpr u32 mask_of(FieldPos p) {
  return p.width == 0 ? 0 : (p.width >= 32 ? ~0u : ((1u << p.width) - 1)) << p.shift;
}

// Per-pipe instance offsets of the graphics and arbitration registers.
constexpr u32 kDce11PipeOffsets[6] = {0x0, 0x200, 0x400, 0x2600, 0x2800, 0x2A00};
// DCE 6.x and 8.x use this spacing and DCE 10.0 to 11.2 the one above, both on top of the same
// dce8 base numbers. DCE 12 takes its offsets from its own register header.
constexpr u32 kDce8PipeOffsets[6] = {0x0, 0x300, 0x2600, 0x2900, 0x2C00, 0x2F00};
// Ties one entry of each table to the CRTC offsets of the register headers at compile time, so
// that a table matched with the wrong generation's spacing stops the build.
static_assert(kDce11PipeOffsets[3] == d10::CRTC_OFFSETS[3] && kDce8PipeOffsets[5] == d8::CRTC_OFFSETS[5]);

// --- field access ----------------------------------------------------------------------------------

struct FieldValue {
  // An MI_* field number, with its value right-aligned; merge does the shifting, so callers never
  // pass a value already moved into position.
  u32 field;
  u32 value;
};

// Maps an MI_REG_* index to the register number of this instance. 0 means the generation lacks the
// register, and the access helpers below then do nothing.
u32 reg_addr(const mem_input* mi, u32 reg) { return mi->regs->reg[reg]; }
bool has_field(const mem_input* mi, u32 field) { return mi->masks->field[field] != 0; }
// Cuts a value that is too wide instead of clamping it. With MI_URGENCY_HIGH_WM at {16, 16},
// 0x12345 becomes 0x23450000: the top digit is lost and the lower half of the register is kept.
u32 merge(const mem_input* mi, u32 v, FieldValue f) {
  const u32 mask = mi->masks->field[f.field];
  return (v & ~mask) | ((f.value << mi->shifts->field[f.field]) & mask);
}

// Read, replace the fields the generation has, write; nothing when the
// register or every listed field is absent.
template <int N>
void update(mem_input* mi, u32 reg, const FieldValue (&fields)[N]) {
  // Presence is settled before the read, so a list with no field on this generation causes no
  // register traffic. That lets callers list the fields of several generations together and leave
  // the choice to the masks.
  const u32 addr = reg_addr(mi, reg);
  if (!addr) return;
  bool any = false;
  for (const FieldValue& f : fields) any |= has_field(mi, f.field);
  if (!any) return;
  u32 v = dm_read_reg(mi->ctx, addr, "dce_mi");
  for (const FieldValue& f : fields)
    if (has_field(mi, f.field)) v = merge(mi, v, f);
  dm_write_reg(mi->ctx, addr, v, "dce_mi");
}

// Write `initial` with the fields the generation has replaced.
template <int N>
void set(mem_input* mi, u32 reg, u32 initial, const FieldValue (&fields)[N]) {
  // Unlike update, this does not read the register: bits outside the listed fields take the value
  // in `initial`. It also writes when none of the fields exists. Use it where the listed fields
  // are all that has to be kept.
  const u32 addr = reg_addr(mi, reg);
  if (!addr) return;
  u32 v = initial;
  for (const FieldValue& f : fields)
    if (has_field(mi, f.field)) v = merge(mi, v, f);
  dm_write_reg(mi->ctx, addr, v, "dce_mi");
}

// An absent register or field reads as 0, the same as a field that holds 0. Callers depend on
// this: a missing pending bit means no flip is pending, and a missing buffer count means nothing
// is allocated.
u32 get(mem_input* mi, u32 reg, u32 field) {
  const u32 addr = reg_addr(mi, reg);
  if (!addr || !has_field(mi, field)) return 0;
  return (dm_read_reg(mi->ctx, addr, "dce_mi") & mi->masks->field[field]) >> mi->shifts->field[field];
}

// Returns at once when the register or field is absent. Nothing is returned, so the callers carry
// on in the same way whether the value arrived or the tries ran out.
void wait(mem_input* mi, u32 reg, u32 field, u32 value, u32 delay_us, u32 tries, const char* func, int line) {
  const u32 addr = reg_addr(mi, reg);
  if (!addr || !has_field(mi, field)) return;
  generic_reg_wait(mi->ctx, addr, mi->shifts->field[field], mi->masks->field[field], value, delay_us, tries, func,
                   line);
}

// Log2 of a count; 0 gives all ones (cut to the field by the merge).
u32 log_2(u32 v) {
  if (!v) return ~0u;
  // Rounds down: 4096 gives 12, 512 gives 9 and 6 gives 2.
  u32 r = 0;
  while (v >>= 1) ++r;
  return r;
}

}  // namespace

// --- tables for the pools --------------------------------------------------------------------------

bool dce_mi_generation_of(enum dce_version version, dce_mi_generation* gen) {
  // On a version without a DCE memory input the result is false and *gen is not written, so the
  // result has to be checked before *gen is used.
  switch (version) {
    case DCE_VERSION_6_0:
    case DCE_VERSION_6_1:
    case DCE_VERSION_6_4: *gen = DCE_MI_GEN_60; return true;
    case DCE_VERSION_8_0:
    case DCE_VERSION_8_1:
    case DCE_VERSION_8_3: *gen = DCE_MI_GEN_80; return true;
    case DCE_VERSION_10_0: *gen = DCE_MI_GEN_100; return true;
    case DCE_VERSION_11_0: *gen = DCE_MI_GEN_110; return true;
    case DCE_VERSION_11_2:
    case DCE_VERSION_11_22: *gen = DCE_MI_GEN_112; return true;
    case DCE_VERSION_12_0:
    case DCE_VERSION_12_1: *gen = DCE_MI_GEN_120; return true;
    default: return false;
  }
}

bool dce_mem_input_regs_init(dce_mem_input_registers* regs, dce_mi_generation gen, int pipe) {
  // The offset tables hold six pipes. An index outside them leaves *regs as it was, whereas an
  // accepted one first clears the whole record, which makes each register not assigned below
  // absent.
  if (pipe < 0 || pipe > 5) return false;
  *regs = {};
  u32* r = regs->reg;
  const u32 p = u32(pipe);
  if (gen == DCE_MI_GEN_120) {
    const u32 off = d12::CRTC_OFFSETS[p];
    r[MI_REG_GRPH_ENABLE] = d12::mmDCP0_GRPH_ENABLE + off;
    r[MI_REG_GRPH_CONTROL] = d12::mmDCP0_GRPH_CONTROL + off;
    r[MI_REG_GRPH_X_START] = d12::mmDCP0_GRPH_X_START + off;
    r[MI_REG_GRPH_Y_START] = d12::mmDCP0_GRPH_Y_START + off;
    r[MI_REG_GRPH_X_END] = d12::mmDCP0_GRPH_X_END + off;
    r[MI_REG_GRPH_Y_END] = d12::mmDCP0_GRPH_Y_END + off;
    r[MI_REG_GRPH_PITCH] = d12::mmDCP0_GRPH_PITCH + off;
    r[MI_REG_HW_ROTATION] = d12::mmDCP0_HW_ROTATION + off;
    r[MI_REG_GRPH_SWAP_CNTL] = d12::mmDCP0_GRPH_SWAP_CNTL + off;
    r[MI_REG_PRESCALE_GRPH_CONTROL] = d12::mmDCP0_PRESCALE_GRPH_CONTROL + off;
    r[MI_REG_PTE_CONTROL] = d12::mmDCP0_GRPH_PIPE_OUTSTANDING_REQUEST_LIMIT + off;
    r[MI_REG_PTE_SIZE] = d12::mmDCP0_DVMM_PTE_CONTROL + off;
    r[MI_REG_PTE_ARB] = d12::mmDCP0_DVMM_PTE_ARB_CONTROL + off;
    r[MI_REG_GRPH_UPDATE] = d12::mmDCP0_GRPH_UPDATE + off;
    r[MI_REG_GRPH_FLIP_CONTROL] = d12::mmDCP0_GRPH_FLIP_CONTROL + off;
    r[MI_REG_PRIMARY_ADDRESS] = d12::mmDCP0_GRPH_PRIMARY_SURFACE_ADDRESS + off;
    r[MI_REG_PRIMARY_ADDRESS_HIGH] = d12::mmDCP0_GRPH_PRIMARY_SURFACE_ADDRESS_HIGH + off;
    r[MI_REG_SECONDARY_ADDRESS] = d12::mmDCP0_GRPH_SECONDARY_SURFACE_ADDRESS + off;
    r[MI_REG_SECONDARY_ADDRESS_HIGH] = d12::mmDCP0_GRPH_SECONDARY_SURFACE_ADDRESS_HIGH + off;
    r[MI_REG_PIPE_ARBITRATION] = d12::mmDMIF_PG0_DPG_PIPE_ARBITRATION_CONTROL1 + off;
    r[MI_REG_WATERMARK_SELECT] = d12::mmDMIF_PG0_DPG_WATERMARK_MASK_CONTROL + off;
    r[MI_REG_URGENCY_CONTROL] = d12::mmDMIF_PG0_DPG_PIPE_URGENCY_CONTROL + off;
    r[MI_REG_PSTATE_CONTROL] = d12::mmDMIF_PG0_DPG_PIPE_DPM_CONTROL + off;
    r[MI_REG_STUTTER_CONTROL] = d12::mmDMIF_PG0_DPG_PIPE_STUTTER_CONTROL + off;
    r[MI_REG_STUTTER_CONTROL2] = d12::mmDMIF_PG0_DPG_PIPE_STUTTER_CONTROL2 + off;
    // The buffer controls of the pipes are adjacent registers, so they step by the pipe number and
    // not by the pipe's block offset.
    r[MI_REG_DMIF_BUFFER_CONTROL] = d12::mmPIPE0_DMIF_BUFFER_CONTROL + p;
    return true;
  }
  const bool dce8_layout = gen == DCE_MI_GEN_60 || gen == DCE_MI_GEN_80;
  // From here on the generations share the dce8 register numbers, and mostly the per-pipe offset
  // is what tells them apart. Pipe 3 of DCE 8 adds 0x2900, pipe 3 of DCE 11.0 adds 0x2600.
  const u32 off = dce8_layout ? kDce8PipeOffsets[p] : kDce11PipeOffsets[p];
  r[MI_REG_GRPH_ENABLE] = d8::mmGRPH_ENABLE + off;
  r[MI_REG_GRPH_CONTROL] = d8::mmGRPH_CONTROL + off;
  r[MI_REG_GRPH_X_START] = d8::mmGRPH_X_START + off;
  r[MI_REG_GRPH_Y_START] = d8::mmGRPH_Y_START + off;
  r[MI_REG_GRPH_X_END] = d8::mmGRPH_X_END + off;
  r[MI_REG_GRPH_Y_END] = d8::mmGRPH_Y_END + off;
  r[MI_REG_GRPH_PITCH] = d8::mmGRPH_PITCH + off;
  if (gen != DCE_MI_GEN_60) r[MI_REG_HW_ROTATION] = d8::mmHW_ROTATION + off;
  r[MI_REG_GRPH_SWAP_CNTL] = d8::mmGRPH_SWAP_CNTL + off;
  r[MI_REG_PRESCALE_GRPH_CONTROL] = d8::mmPRESCALE_GRPH_CONTROL + off;
  // DCE 11.2 gets this address too, but fields_of drops the field that goes with it, so update
  // finds nothing to change and leaves the register alone.
  if (gen == DCE_MI_GEN_110 || gen == DCE_MI_GEN_112)
    r[MI_REG_PTE_CONTROL] = d8::mmGRPH_PIPE_OUTSTANDING_REQUEST_LIMIT + off;
  if (gen == DCE_MI_GEN_110) {
    r[MI_REG_PTE_SIZE] = d8::mmDVMM_PTE_CONTROL + off;
    r[MI_REG_PTE_ARB] = d8::mmDVMM_PTE_ARB_CONTROL + off;
  }
  r[MI_REG_GRPH_UPDATE] = d8::mmGRPH_UPDATE + off;
  r[MI_REG_GRPH_FLIP_CONTROL] = d8::mmGRPH_FLIP_CONTROL + off;
  r[MI_REG_PRIMARY_ADDRESS] = d8::mmGRPH_PRIMARY_SURFACE_ADDRESS + off;
  r[MI_REG_PRIMARY_ADDRESS_HIGH] = d8::mmGRPH_PRIMARY_SURFACE_ADDRESS_HIGH + off;
  r[MI_REG_SECONDARY_ADDRESS] = d8::mmGRPH_SECONDARY_SURFACE_ADDRESS + off;
  r[MI_REG_SECONDARY_ADDRESS_HIGH] = d8::mmGRPH_SECONDARY_SURFACE_ADDRESS_HIGH + off;
  r[MI_REG_PIPE_ARBITRATION] = d8::mmDMIF_PG_PIPE_ARBITRATION_CONTROL1 + off;
  // One register number is filed under two indexes. Leaving MI_REG_WATERMARK_SELECT at 0 on DCE
  // 6.x is the sign selects_apart looks for. If it were filled in, the stutter and NB p-state
  // selects would land in this register at positions that belong to their own controls.
  if (gen == DCE_MI_GEN_60)
    r[MI_REG_URGENCY_SELECT] = d8::mmDPG_WATERMARK_MASK_CONTROL + off;
  else
    r[MI_REG_WATERMARK_SELECT] = d8::mmDPG_WATERMARK_MASK_CONTROL + off;
  r[MI_REG_URGENCY_CONTROL] = d8::mmDPG_PIPE_URGENCY_CONTROL + off;
  // These generations have this control and no MI_REG_PSTATE_CONTROL, while DCE 12 has the
  // reverse, so program_nbp_watermark runs one of its two branches for a record built here.
  r[MI_REG_NB_PSTATE_CONTROL] = d8::mmDPG_PIPE_NB_PSTATE_CHANGE_CONTROL + off;
  r[MI_REG_STUTTER_CONTROL] = d8::mmDPG_PIPE_STUTTER_CONTROL + off;
  // The spacing between pipes differs: DCE 6.x and 8.x step by the header's stride, the later
  // generations by one register.
  r[MI_REG_DMIF_BUFFER_CONTROL] = dce8_layout ? d8::mmPIPE0_DMIF_BUFFER_CONTROL + d8::DMIF_BUFFER_CONTROL_STRIDE * p
                                              : d10::mmPIPE0_DMIF_BUFFER_CONTROL + p;
  // No pipe offset is added: all pipes share this one register, so a limit written through one
  // memory input replaces what another wrote.
  if (gen != DCE_MI_GEN_112) r[MI_REG_DMIF_REQUEST_LIMIT] = d8::mmMC_HUB_RDREQ_DMIF_LIMIT;
  return true;
}

// Must be given the same generation as dce_mem_input_regs_init. Addresses and masks are tested
// separately, so records of different generations would put valid bits into the wrong places. Bits
// 15 to 17 of the select register, for example, carry the p-state select on DCE 12 but not on DCE
// 11.2.
void dce_mem_input_shift_mask_init(dce_mem_input_shift* shift, dce_mem_input_mask* mask, dce_mi_generation gen) {
  const FieldTable t = fields_of(gen);
  for (u32 i = 0; i < MI_FIELD_COUNT; ++i) {
    shift->field[i] = t.f[i].width ? t.f[i].shift : 0;
    mask->field[i] = mask_of(t.f[i]);
  }
}

// --- watermarks ------------------------------------------------------------------------------------

namespace {

// DCE 6.x has no watermark select register: each select sits in the
// register it selects for.
bool selects_apart(const mem_input* mi) { return reg_addr(mi, MI_REG_WATERMARK_SELECT) == 0; }

// The select names the set that the following mark write goes to, so it has to be written first.
// In the other order the marks would overwrite the set chosen by the previous call.
void program_urgency_watermark(mem_input* mi, u32 select, u32 mark, u32 line_time_ns) {
  const FieldValue sel[] = {{MI_URGENCY_WM_SELECT, select}};
  update(mi, selects_apart(mi) ? MI_REG_URGENCY_SELECT : MI_REG_WATERMARK_SELECT, sel);
  // The mark and the line time share one register and are written together. Both fields are 16
  // bits wide, so a line time of 70000 ns would be stored as 4464.
  const FieldValue wm[] = {{MI_URGENCY_LOW_WM, mark}, {MI_URGENCY_HIGH_WM, line_time_ns}};
  set(mi, MI_REG_URGENCY_CONTROL, 0, wm);
  const FieldValue level[] = {{MI_URGENT_LEVEL_LOW_WM, mark}, {MI_URGENT_LEVEL_HIGH_WM, line_time_ns}};
  set(mi, MI_REG_URGENT_LEVEL_CONTROL, 0, level);
}

void program_nbp_watermark(mem_input* mi, u32 select, u32 mark) {
  if (reg_addr(mi, MI_REG_NB_PSTATE_CONTROL)) {
    const FieldValue sel[] = {{MI_NB_PSTATE_WM_SELECT, select}};
    // On DCE 6.x the select and the marks sit in the same register. They still need two writes,
    // select first, and the second has to be an update, because a plain set would clear the select
    // again.
    update(mi, selects_apart(mi) ? MI_REG_NB_PSTATE_CONTROL : MI_REG_WATERMARK_SELECT, sel);
    const FieldValue wm[] = {{MI_NB_PSTATE_ENABLE, 1},
                             {MI_NB_PSTATE_URGENT_DURING_REQUEST, 1},
                             {MI_NB_PSTATE_NOT_SELF_REFRESH_DURING_REQUEST, 1},
                             {MI_NB_PSTATE_WM, mark}};
    update(mi, MI_REG_NB_PSTATE_CONTROL, wm);
  }
  if (reg_addr(mi, MI_REG_PSTATE_CONTROL)) {
    const FieldValue sel[] = {{MI_PSTATE_WM_SELECT, select}};
    // Needs no selects_apart test: the register records that have a p-state control, those of DCE
    // 12, also have the common select register.
    update(mi, MI_REG_WATERMARK_SELECT, sel);
    const FieldValue wm[] = {{MI_PSTATE_ENABLE, 1},
                             {MI_PSTATE_URGENT_DURING_REQUEST, 1},
                             {MI_PSTATE_NOT_SELF_REFRESH_DURING_REQUEST, 1},
                             {MI_PSTATE_WM, mark}};
    update(mi, MI_REG_PSTATE_CONTROL, wm);
  }
}

void program_stutter_watermark(mem_input* mi, u32 select, u32 exit_mark, u32 enter_mark) {
  const FieldValue sel[] = {{MI_STUTTER_WM_SELECT, select}};
  update(mi, selects_apart(mi) ? MI_REG_STUTTER_CONTROL : MI_REG_WATERMARK_SELECT, sel);
  // DCE 12 keeps the exit and enter marks in the two halves of a second register. Elsewhere the
  // exit mark fills the top half of the stutter control, next to the enable bit, so update is used
  // to preserve that bit. The enter mark is dropped wherever its field is absent.
  const u32 reg = reg_addr(mi, MI_REG_STUTTER_CONTROL2) ? MI_REG_STUTTER_CONTROL2 : MI_REG_STUTTER_CONTROL;
  const FieldValue wm[] = {{MI_STUTTER_EXIT_WM, exit_mark}, {MI_STUTTER_ENTER_WM, enter_mark}};
  update(mi, reg, wm);
}

void program_stutter_enable(mem_input* mi) {
  // Stutter stays enabled unless the debug option can be reached and is set; a memory input
  // without a context or a `dc` counts as not disabled. The FBC bit is set in either case.
  const bool disabled = mi->ctx && mi->ctx->dc && mi->ctx->dc->debug.disable_stutter;
  const FieldValue f[] = {{MI_STUTTER_ENABLE, disabled ? 0u : 1u}, {MI_STUTTER_IGNORE_FBC, 1}};
  update(mi, MI_REG_STUTTER_CONTROL, f);
}

u32 mark(const dce_watermarks& w, int k) {
  // The set index matches the select used by program_four_sets: 0 for A up to 3 for D. Any value
  // other than 0, 1 or 2 gives D.
  switch (k) {
    case 0: return u32(w.a_mark);
    case 1: return u32(w.b_mark);
    case 2: return u32(w.c_mark);
    default: return u32(w.d_mark);
  }
}

// Sets A and D go to selects 2 and 1.
void program_two_sets(mem_input* mi, const dce_watermarks& nbp, const dce_watermarks& stutter_exit,
                      const dce_watermarks& urgent, u32 line_time_ns) {
  // The B and C marks are not used. Each mark kind has its own select field, so the three kinds
  // can be programmed one after the other; all selects are left on the D set at the end.
  program_urgency_watermark(mi, 2, u32(urgent.a_mark), line_time_ns);
  program_urgency_watermark(mi, 1, u32(urgent.d_mark), line_time_ns);
  program_stutter_enable(mi);
  program_nbp_watermark(mi, 2, u32(nbp.a_mark));
  program_nbp_watermark(mi, 1, u32(nbp.d_mark));
  // The enter mark passed as 0 has no effect on the generations with two sets, since only the DCE
  // 12 positions include that field.
  program_stutter_watermark(mi, 2, u32(stutter_exit.a_mark), 0);
  program_stutter_watermark(mi, 1, u32(stutter_exit.d_mark), 0);
}

// Sets A to D go to selects 0 to 3.
void program_four_sets(mem_input* mi, const dce_watermarks& nbp, const dce_watermarks& stutter_exit,
                       const dce_watermarks& stutter_enter, const dce_watermarks& urgent, u32 line_time_ns) {
  // Each loop moves just the select of its own mark kind, so the loops do not disturb one another.
  // When all are done the selects are left at 3, the D set.
  for (int k = 0; k < 4; ++k) program_urgency_watermark(mi, u32(k), mark(urgent, k), line_time_ns);
  program_stutter_enable(mi);
  for (int k = 0; k < 4; ++k) program_nbp_watermark(mi, u32(k), mark(nbp, k));
  for (int k = 0; k < 4; ++k) program_stutter_watermark(mi, u32(k), mark(stutter_exit, k), mark(stutter_enter, k));
}

}  // namespace

void dce_mi_program_display_marks(mem_input* mi, dce_watermarks nbp, dce_watermarks stutter_exit,
                                  dce_watermarks stutter_enter, dce_watermarks urgent, u32 total_dest_line_time_ns) {
  (void)stutter_enter;
  program_two_sets(mi, nbp, stutter_exit, urgent, total_dest_line_time_ns);
}

// The body matches dce_mi_program_display_marks. What differs on DCE 6.x, the place of the select
// bits, is settled further down by selects_apart and the field positions.
void dce60_mi_program_display_marks(mem_input* mi, dce_watermarks nbp, dce_watermarks stutter_exit,
                                    dce_watermarks stutter_enter, dce_watermarks urgent,
                                    u32 total_dest_line_time_ns) {
  (void)stutter_enter;
  program_two_sets(mi, nbp, stutter_exit, urgent, total_dest_line_time_ns);
}

void dce112_mi_program_display_marks(mem_input* mi, dce_watermarks nbp, dce_watermarks stutter_exit,
                                     dce_watermarks stutter_enter, dce_watermarks urgent,
                                     u32 total_dest_line_time_ns) {
  // DCE 11.2 has no stutter enter watermark; the field is absent there.
  program_four_sets(mi, nbp, stutter_exit, stutter_enter, urgent, total_dest_line_time_ns);
}

void dce120_mi_program_display_marks(mem_input* mi, dce_watermarks nbp, dce_watermarks stutter_exit,
                                     dce_watermarks stutter_enter, dce_watermarks urgent,
                                     u32 total_dest_line_time_ns) {
  program_four_sets(mi, nbp, stutter_exit, stutter_enter, urgent, total_dest_line_time_ns);
}

// --- DMIF ------------------------------------------------------------------------------------------

static void program_request_limit(mem_input* mi, u32 total_stream_num) {
  // A limit of 0 in the memory input turns this step off. Otherwise two or more streams write 0,
  // while one stream, or none after the last is freed, writes the configured limit. The field has
  // two bits, so a limit above 3 would be cut.
  if (!mi->single_stream_dmif_limit) return;
  const FieldValue f[] = {{MI_DMIF_REQUEST_LIMIT, total_stream_num > 1 ? 0u : mi->single_stream_dmif_limit}};
  update(mi, MI_REG_DMIF_REQUEST_LIMIT, f);
}

void dce_mi_allocate_dmif(mem_input* mi, u32 h_total, u32 v_total, u32 pix_clk_khz, u32 total_stream_num) {
  // This only warns, once per place, and the allocation goes on: neither h_total nor v_total takes
  // part in the programming below.
  if (v_total == 0 && h_total && pix_clk_khz) {
    WARN_ON_ONCE(true);
    WARN_ON_ONCE(pix_clk_khz * 1000u == 0);
  }
  // With two buffers already held, the pixel duration and the request limit are left alone too. A
  // new pixel clock therefore takes effect only after dce_mi_free_dmif has given the buffers back.
  if (get(mi, MI_REG_DMIF_BUFFER_CONTROL, MI_DMIF_BUFFERS_ALLOCATED) == 2) return;
  const FieldValue alloc[] = {{MI_DMIF_BUFFERS_ALLOCATED, 2}};
  update(mi, MI_REG_DMIF_BUFFER_CONTROL, alloc);
  // The grant is asynchronous, so the completion bit is polled, 10 us a try for up to 6000 tries.
  // The remaining set-up runs even if the bit never comes up.
  wait(mi, MI_REG_DMIF_BUFFER_CONTROL, MI_DMIF_ALLOCATION_COMPLETED, 1, 10, 6000, "dce_mi_allocate_dmif", __LINE__);
  // Guards the division. The duration is the pixel period in picoseconds: 148500 kHz gives 6734.
  // Below 15259 kHz the result passes 65535 and merge keeps just its low 16 bits.
  if (pix_clk_khz) {
    const FieldValue dur[] = {{MI_PIXEL_DURATION, 1000000000u / pix_clk_khz}};
    update(mi, MI_REG_PIPE_ARBITRATION, dur);
  }
  program_request_limit(mi, total_stream_num);
}

void dce_mi_free_dmif(mem_input* mi, u32 total_stream_num) {
  // Freeing twice is harmless: with no buffers held the request limit is not touched either.
  if (get(mi, MI_REG_DMIF_BUFFER_CONTROL, MI_DMIF_BUFFERS_ALLOCATED) == 0) return;
  const FieldValue f[] = {{MI_DMIF_BUFFERS_ALLOCATED, 0}};
  update(mi, MI_REG_DMIF_BUFFER_CONTROL, f);
  // Releasing buffers is confirmed by the same completion bit going to 1 as in the allocation,
  // here with a smaller budget of tries.
  wait(mi, MI_REG_DMIF_BUFFER_CONTROL, MI_DMIF_ALLOCATION_COMPLETED, 1, 10, 3500, "dce_mi_free_dmif", __LINE__);
  program_request_limit(mi, total_stream_num);
}

// --- flip ------------------------------------------------------------------------------------------

static void program_pri_addr(mem_input* mi, PHYSICAL_ADDRESS_LOC address) {
  const FieldValue high[] = {{MI_PRIMARY_ADDRESS_HIGH, address.high_part}};
  set(mi, MI_REG_PRIMARY_ADDRESS_HIGH, 0, high);
  // The register holds address bits 8 to 31 in place, so the value is shifted down here and merge
  // moves it up again: 0x12345600 becomes 0x123456 and is written as 0x12345600. The low eight
  // bits are lost, so surfaces have to be aligned to 256 bytes.
  const FieldValue low[] = {{MI_PRIMARY_ADDRESS, address.low_part >> 8}};
  set(mi, MI_REG_PRIMARY_ADDRESS, 0, low);
}

bool dce_mi_program_surface_flip_and_addr(mem_input* mi, const dc_plane_address* address, bool flip_immediate) {
  // The lock holds the update back while the address goes in as separate high and low writes.
  // Without it the hardware could take up a new high part with an old low part.
  const FieldValue lock[] = {{MI_UPDATE_LOCK, 1}};
  update(mi, MI_REG_GRPH_UPDATE, lock);
  const FieldValue flip[] = {{MI_FLIP_H_RETRACE, flip_immediate ? 1u : 0u}};
  update(mi, MI_REG_GRPH_FLIP_CONTROL, flip);
  switch (address->type) {
    case PLN_ADDR_TYPE_GRAPHICS:
      // A zero address leaves the address registers as they were. It must break and not return,
      // because the unlock at the end has to run on every path.
      if (address->grph.addr.quad_part == 0) break;
      program_pri_addr(mi, address->grph.addr);
      break;
    case PLN_ADDR_TYPE_GRPH_STEREO: {
      const PHYSICAL_ADDRESS_LOC left = address->grph_stereo.left_addr, right = address->grph_stereo.right_addr;
      // Both eyes are needed: if either address is zero, neither is programmed, so the two views
      // never come from different flips.
      if (left.quad_part == 0 || right.quad_part == 0) break;
      program_pri_addr(mi, left);
      const FieldValue high[] = {{MI_SECONDARY_ADDRESS_HIGH, right.high_part}};
      set(mi, MI_REG_SECONDARY_ADDRESS_HIGH, 0, high);
      const FieldValue low[] = {{MI_SECONDARY_ADDRESS, right.low_part >> 8}, {MI_SECONDARY_DFQ_ENABLE, 0}};
      set(mi, MI_REG_SECONDARY_ADDRESS, 0, low);
      break;
    }
    default: DRM_DEBUG_DRIVER("%s():%d\n", "dce_mi_program_surface_flip_and_addr", __LINE__); break;
  }
  // Remembered on each path, also when no address was written. dce_mi_is_flip_pending later turns
  // this into the current address; an immediate flip does not wait for that and counts as current
  // at once.
  mi->request_address = *address;
  if (flip_immediate) mi->current_address = *address;
  const FieldValue unlock[] = {{MI_UPDATE_LOCK, 0}};
  update(mi, MI_REG_GRPH_UPDATE, unlock);
  return true;
}

bool dce_mi_is_flip_pending(mem_input* mi) {
  // The query also changes state: once the hardware reports nothing pending, the requested address
  // is adopted as the current one. Until someone polls, current_address keeps the old surface
  // after a flip that was not immediate.
  if (get(mi, MI_REG_GRPH_UPDATE, MI_SURFACE_UPDATE_PENDING)) return true;
  mi->current_address = mi->request_address;
  return false;
}

// --- page-table fetch ------------------------------------------------------------------------------

namespace {

// [array-mode class][size class]
constexpr dce_mi_pte_setting kPteSettings[3][4] = {
    {{4096, 1, 8, 0, 1}, {2048, 1, 8, 0, 1}, {1024, 1, 8, 0, 1}, {512, 1, 8, 0, 1}},
    {{512, 8, 1, 0, 1}, {256, 8, 2, 0, 1}, {128, 8, 4, 0, 1}, {64, 8, 4, 0, 1}},
    {{64, 64, 8, 8, 1}, {64, 32, 8, 16, 1}, {32, 32, 16, 16, 1}, {8, 32, 16, 16, 1}},
};

// Works by comparing enum values, so the order of the surface formats matters. Formats after the
// 10-bit ones, video formats among them, fall into class 3.
u32 format_size_class(surface_pixel_format format) {
  if (format == SURFACE_PIXEL_FORMAT_GRPH_PALETA_256_COLORS) return 0;
  if (format <= SURFACE_PIXEL_FORMAT_GRPH_RGB565) return 1;
  if (format <= SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010_XR_BIAS) return 2;
  return 3;
}

u32 array_mode_class(u32 array_mode) {
  // Modes 0 and 1 use the first row of the settings, modes 2, 3 and 5 the second, and mode 4 and
  // those from 6 up the third.
  if (array_mode <= 1) return 0;
  if (array_mode == 2 || array_mode == 3 || array_mode == 5) return 1;
  return 2;
}

}  // namespace

const dce_mi_pte_setting& dce_mi_pte_setting_of(u32 array_mode, u32 size_class) {
  // Out-of-range size classes use the last column, so the lookup cannot leave the table. Array
  // mode 4 with ARGB8888, size class 2, gives kPteSettings[2][2]. The reference is to constant
  // data and stays valid.
  return kPteSettings[array_mode_class(array_mode)][size_class < 4 ? size_class : 3];
}

void dce_mi_program_pte_vm(mem_input* mi, surface_pixel_format format, const dc_tiling_info* tiling_info,
                           dc_rotation_angle rotation) {
  const dce_mi_pte_setting& s = dce_mi_pte_setting_of(tiling_info->gfx8.array_mode, format_size_class(format));
  // With a quarter turn the surface is scanned across its rows, so a different minimum of
  // page-table entries has to be fetched before a flip.
  const bool vertical = rotation == ROTATION_ANGLE_90 || rotation == ROTATION_ANGLE_270;
  const u32 min_pte = vertical ? s.min_pte_vertical : s.min_pte_horizontal;
  const FieldValue ctl[] = {{MI_PTE_CONTROL_VALUE, 0x7F}};
  // This operation is in the slots of all generations, but the three updates change something only
  // where the page-table fields exist, on DCE 11.0 and 12. Elsewhere update returns before any
  // access.
  update(mi, MI_REG_PTE_CONTROL, ctl);
  const FieldValue size[] = {{MI_PTE_LOG2_PAGE_WIDTH, log_2(s.page_width)},
                             {MI_PTE_LOG2_PAGE_HEIGHT, log_2(s.page_height)},
                             {MI_PTE_MIN_BEFORE_FLIP, min_pte}};
  update(mi, MI_REG_PTE_SIZE, size);
  const FieldValue arb[] = {{MI_PTE_REQ_PER_CHUNK, s.requests_per_chunk}, {MI_PTE_ARB_VALUE, 0x7F}};
  update(mi, MI_REG_PTE_ARB, arb);
}

// --- surface configuration -------------------------------------------------------------------------

namespace {

void program_tiling(mem_input* mi, const dc_tiling_info* info) {
  // The presence of the swizzle field tells the two tiling layouts apart. The gfx9 counts are
  // stored as logarithms, so 4 pipes become 2, while the gfx8 values further down are already
  // encoded and go in unchanged. The early return keeps the gfx8 bank value from overwriting the
  // gfx9 one.
  if (has_field(mi, MI_GRPH_SW_MODE)) {
    const FieldValue f[] = {{MI_GRPH_SW_MODE, u32(info->gfx9.swizzle)},
                            {MI_GRPH_NUM_BANKS, log_2(info->gfx9.num_banks)},
                            {MI_GRPH_NUM_SHADER_ENGINES, log_2(info->gfx9.num_shader_engines)},
                            {MI_GRPH_NUM_PIPES, log_2(info->gfx9.num_pipes)},
                            {MI_GRPH_COLOR_EXPANSION, 1},
                            {MI_GRPH_SE_ENABLE, info->gfx9.shader_enable ? 1u : 0u}};
    update(mi, MI_REG_GRPH_CONTROL, f);
    return;
  }
  // GFX8 tiling; DCE 6.x has no micro tile mode, which the absent field
  // leaves out of the update.
  if (!has_field(mi, MI_GRPH_MICRO_TILE_MODE) && !has_field(mi, MI_GRPH_ARRAY_MODE)) return;
  const FieldValue f[] = {{MI_GRPH_NUM_BANKS, info->gfx8.num_banks},
                          {MI_GRPH_BANK_WIDTH, info->gfx8.bank_width},
                          {MI_GRPH_BANK_HEIGHT, info->gfx8.bank_height},
                          {MI_GRPH_MACRO_TILE_ASPECT, info->gfx8.tile_aspect},
                          {MI_GRPH_TILE_SPLIT, info->gfx8.tile_split},
                          {MI_GRPH_MICRO_TILE_MODE, info->gfx8.tile_mode},
                          {MI_GRPH_PIPE_CONFIG, info->gfx8.pipe_config},
                          {MI_GRPH_ARRAY_MODE, info->gfx8.array_mode},
                          {MI_GRPH_COLOR_EXPANSION, 1}};
  update(mi, MI_REG_GRPH_CONTROL, f);
}

void program_size(mem_input* mi, const plane_size* size, bool with_rotation, dc_rotation_angle rotation) {
  // A copy, so the swap below does not alter the caller's size. At 90 or 270 degrees a 1920x1080
  // surface gets an X end of 1080 and a Y end of 1920; the pitch stays that of the unrotated
  // surface.
  rect r = size->surface_size;
  if (with_rotation && (rotation == ROTATION_ANGLE_90 || rotation == ROTATION_ANGLE_270)) {
    r = {r.y, r.x, r.height, r.width};
  }
  const FieldValue xs[] = {{MI_GRPH_X_START, u32(r.x)}};
  set(mi, MI_REG_GRPH_X_START, 0, xs);
  const FieldValue ys[] = {{MI_GRPH_Y_START, u32(r.y)}};
  set(mi, MI_REG_GRPH_Y_START, 0, ys);
  // The end registers take the width and height, not x + width.
  const FieldValue xe[] = {{MI_GRPH_X_END, u32(r.width)}};
  set(mi, MI_REG_GRPH_X_END, 0, xe);
  const FieldValue ye[] = {{MI_GRPH_Y_END, u32(r.height)}};
  set(mi, MI_REG_GRPH_Y_END, 0, ye);
  const FieldValue pitch[] = {{MI_GRPH_PITCH, u32(size->surface_pitch)}};
  set(mi, MI_REG_GRPH_PITCH, 0, pitch);
  if (with_rotation) {
    const FieldValue rot[] = {{MI_GRPH_ROTATION_ANGLE, u32(rotation) & 3}};
    set(mi, MI_REG_HW_ROTATION, 0, rot);
  }
}

void program_grph_pixel_format(mem_input* mi, surface_pixel_format format) {
  // For the formats with red and blue exchanged, both crossbars take each other's channel. The
  // register is rewritten from 0, so a return to an ARGB format undoes the swap.
  const bool swap = format == SURFACE_PIXEL_FORMAT_GRPH_ABGR8888 || format == SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010 ||
                    format == SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010_XR_BIAS ||
                    format == SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616 ||
                    format == SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F;
  const FieldValue xbar[] = {{MI_GRPH_RED_CROSSBAR, swap ? 2u : 0u}, {MI_GRPH_BLUE_CROSSBAR, swap ? 2u : 0u}};
  set(mi, MI_REG_GRPH_SWAP_CNTL, 0, xbar);
  u32 depth = 0, fmt = 0, prescale = 0;
  switch (format) {
    case SURFACE_PIXEL_FORMAT_GRPH_PALETA_256_COLORS: break;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB1555: depth = 1; break;
    case SURFACE_PIXEL_FORMAT_GRPH_RGB565: depth = 1, fmt = 1; break;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB8888:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR8888: depth = 2; break;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB2101010:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR2101010_XR_BIAS: depth = 2, fmt = 1; break;
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616:
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616:
    case SURFACE_PIXEL_FORMAT_GRPH_ARGB16161616F: depth = 3; break;
    case SURFACE_PIXEL_FORMAT_GRPH_ABGR16161616F: depth = 3, prescale = 1; break;
    // An unknown format is logged and not refused: depth, format and prescale stay 0, the same
    // values the 256-colour format gets.
    default:
      DRM_ERROR("unsupported grph pixel format\n");
      DRM_DEBUG_DRIVER("%s():%d\n", "program_grph_pixel_format", __LINE__);
      break;
  }
  const FieldValue ctl[] = {{MI_GRPH_DEPTH, depth}, {MI_GRPH_FORMAT, fmt}};
  // The tiling bits live in the same register and were written just before by program_tiling, so
  // depth and format must go in through a read-modify-write.
  update(mi, MI_REG_GRPH_CONTROL, ctl);
  const FieldValue pre[] = {{MI_GRPH_PRESCALE_SELECT, prescale},
                            {MI_GRPH_PRESCALE_R_SIGN, prescale},
                            {MI_GRPH_PRESCALE_G_SIGN, prescale},
                            {MI_GRPH_PRESCALE_B_SIGN, prescale}};
  update(mi, MI_REG_PRESCALE_GRPH_CONTROL, pre);
}

void program_surface_config(mem_input* mi, surface_pixel_format format, const dc_tiling_info* tiling_info,
                            const plane_size* plane_size, dc_rotation_angle rotation, bool with_rotation) {
  const FieldValue en[] = {{MI_GRPH_ENABLE, 1}};
  update(mi, MI_REG_GRPH_ENABLE, en);
  program_tiling(mi, tiling_info);
  program_size(mi, plane_size, with_rotation, rotation);
  // For video formats the depth, format, crossbar and prescale settings are left as the last
  // graphics surface set them.
  if (format < SURFACE_PIXEL_FORMAT_VIDEO_BEGIN) program_grph_pixel_format(mi, format);
}

}  // namespace

void dce_mi_program_surface_config(mem_input* mi, surface_pixel_format format, const dc_tiling_info* tiling_info,
                                   const plane_size* plane_size, dc_rotation_angle rotation,
                                   const dc_plane_dcc_param* dcc, bool horizontal_mirror) {
  (void)dcc, (void)horizontal_mirror;
  program_surface_config(mi, format, tiling_info, plane_size, rotation, true);
}

// The rotation argument is accepted to fit the common slot but has no effect: the rectangle is not
// swapped and no rotation is written, in line with the rotation register being absent on DCE 6.x.
void dce60_mi_program_surface_config(mem_input* mi, surface_pixel_format format, const dc_tiling_info* tiling_info,
                                     const plane_size* plane_size, dc_rotation_angle rotation,
                                     const dc_plane_dcc_param* dcc, bool horizontal_mirror) {
  (void)dcc, (void)horizontal_mirror;
  program_surface_config(mi, format, tiling_info, plane_size, rotation, false);
}

// --- construction ----------------------------------------------------------------------------------

#define DCE_MI_COMMON_SLOTS                                                \
  .allocate_mem_input = dce_mi_allocate_dmif,                              \
  .free_mem_input = dce_mi_free_dmif,                                      \
  .mem_input_program_surface_flip_and_addr = dce_mi_program_surface_flip_and_addr, \
  .mem_input_program_pte_vm = dce_mi_program_pte_vm

// Slots not named in these tables are null. The four tables share the allocation, flip and
// page-table operations and differ in the display marks; the DCE 6.x one also has its own surface
// configuration.
static constinit const mem_input_funcs dce_mi_funcs = {
    .mem_input_program_display_marks = dce_mi_program_display_marks,
    DCE_MI_COMMON_SLOTS,
    .mem_input_program_surface_config = dce_mi_program_surface_config,
    .mem_input_is_flip_pending = dce_mi_is_flip_pending,
};

static constinit const mem_input_funcs dce112_mi_funcs = {
    .mem_input_program_display_marks = dce112_mi_program_display_marks,
    DCE_MI_COMMON_SLOTS,
    .mem_input_program_surface_config = dce_mi_program_surface_config,
    .mem_input_is_flip_pending = dce_mi_is_flip_pending,
};

static constinit const mem_input_funcs dce120_mi_funcs = {
    .mem_input_program_display_marks = dce120_mi_program_display_marks,
    DCE_MI_COMMON_SLOTS,
    .mem_input_program_surface_config = dce_mi_program_surface_config,
    .mem_input_is_flip_pending = dce_mi_is_flip_pending,
};

static constinit const mem_input_funcs dce60_mi_funcs = {
    .mem_input_program_display_marks = dce60_mi_program_display_marks,
    DCE_MI_COMMON_SLOTS,
    .mem_input_program_surface_config = dce60_mi_program_surface_config,
    .mem_input_is_flip_pending = dce_mi_is_flip_pending,
};

static void construct(mem_input* mi, const mem_input_funcs* funcs, dc_context* ctx, int inst,
                      const dce_mem_input_registers* regs, const dce_mem_input_shift* mi_shift,
                      const dce_mem_input_mask* mi_mask) {
  // Only stores pointers and touches no register. The register, shift and mask records are not
  // copied, so they must outlive the memory input. single_stream_dmif_limit is not set here; while
  // it is 0, program_request_limit does nothing.
  mi->funcs = funcs;
  mi->ctx = ctx;
  mi->inst = inst;
  mi->regs = regs;
  mi->shifts = mi_shift;
  mi->masks = mi_mask;
}

// Nothing checks that the records belong to the generation of the chosen table, so the caller has
// to pair them. The other three constructs differ from this one only in the table they install.
void dce_mem_input_construct(mem_input* mi, dc_context* ctx, int inst, const dce_mem_input_registers* regs,
                             const dce_mem_input_shift* mi_shift, const dce_mem_input_mask* mi_mask) {
  construct(mi, &dce_mi_funcs, ctx, inst, regs, mi_shift, mi_mask);
}

void dce112_mem_input_construct(mem_input* mi, dc_context* ctx, int inst, const dce_mem_input_registers* regs,
                                const dce_mem_input_shift* mi_shift, const dce_mem_input_mask* mi_mask) {
  construct(mi, &dce112_mi_funcs, ctx, inst, regs, mi_shift, mi_mask);
}

void dce120_mem_input_construct(mem_input* mi, dc_context* ctx, int inst, const dce_mem_input_registers* regs,
                                const dce_mem_input_shift* mi_shift, const dce_mem_input_mask* mi_mask) {
  construct(mi, &dce120_mi_funcs, ctx, inst, regs, mi_shift, mi_mask);
}

void dce60_mem_input_construct(mem_input* mi, dc_context* ctx, int inst, const dce_mem_input_registers* regs,
                               const dce_mem_input_shift* mi_shift, const dce_mem_input_mask* mi_mask) {
  construct(mi, &dce60_mi_funcs, ctx, inst, regs, mi_shift, mi_mask);
}

}  // namespace orv
