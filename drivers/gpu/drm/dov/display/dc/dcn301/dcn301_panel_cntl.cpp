// DCN 3.01 panel control: takeover of the backlight PWM at hardware init
// (keep what runs, restore what was stored, or write a default), the
// power-sequencer status bits, and the PWM duty as a 16-bit level.
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_panel_cntl.h"

#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dcn301_panel_cntl.h"
#include "include/kernel/slab.h"

namespace orv {

namespace rp = regs::dcn301_panel_cntl;

// Takes over the backlight PWM at hardware init and reports backlight and panel power state,
// through a table of operations that the construct installs together with the register, shift and
// mask records. Hardware init and the store operation share the saved registers in the base
// object: init fills them when the PWM is already running and writes them back when it reads as
// unprogrammed. Init ends by reading the level with the same function that serves the
// current-backlight slot.
constexpr dce_panel_cntl_registers dcn301_panel_cntl_regs[rp::kNumPanels] = {{
    .PWRSEQ_CNTL = rp::mmPWRSEQ_CNTL,
    .PWRSEQ_STATE = rp::mmPWRSEQ_STATE,
    .BL_PWM_CNTL = rp::mmBL_PWM_CNTL,
    .BL_PWM_CNTL2 = rp::mmBL_PWM_CNTL2,
    .BL_PWM_PERIOD_CNTL = rp::mmBL_PWM_PERIOD_CNTL,
    .BL_PWM_GRP1_REG_LOCK = rp::mmBL_PWM_GRP1_REG_LOCK,
    .PWRSEQ_REF_DIV = rp::mmPWRSEQ_REF_DIV,
    .BIOS_SCRATCH_2 = 0,
}};

// The DCE record's field names on the DCN 3.01 fields: the backlight-on,
// power-on and power-on override bits of the sequencer control, the target
// state readback, and the PWM fields (no override of the backlight bit, no
// write-side target state, no pending flag or master-lock bypass).
constexpr dce_panel_cntl_shift dcn301_panel_cntl_shift = {
    .LVTMA_BLON = rp::PANEL_BLON.shift,
    .LVTMA_BLON_OVRD = 0,
    .LVTMA_DIGON = rp::PANEL_DIGON.shift,
    .LVTMA_DIGON_OVRD = rp::PANEL_DIGON_OVRD.shift,
    .LVTMA_PWRSEQ_TARGET_STATE = 0,
    .LVTMA_PWRSEQ_TARGET_STATE_R = rp::PANEL_PWRSEQ_TARGET_STATE_R.shift,
    .BL_PWM_REF_DIV = rp::BL_PWM_REF_DIV.shift,
    .BL_PWM_EN = rp::BL_PWM_EN.shift,
    .BL_ACTIVE_INT_FRAC_CNT = rp::BL_ACTIVE_INT_FRAC_CNT.shift,
    .BL_PWM_FRACTIONAL_EN = rp::BL_PWM_FRACTIONAL_EN.shift,
    .BL_PWM_PERIOD = rp::BL_PWM_PERIOD.shift,
    .BL_PWM_PERIOD_BITCNT = rp::BL_PWM_PERIOD_BITCNT.shift,
    .BL_PWM_GRP1_IGNORE_MASTER_LOCK_EN = 0,
    .BL_PWM_GRP1_REG_LOCK = rp::BL_PWM_GRP1_REG_LOCK.shift,
    .BL_PWM_GRP1_REG_UPDATE_PENDING = 0,
};
// Must match the shift record field for field. The entries that are zero in both belong to fields
// that no function below uses.
constexpr dce_panel_cntl_mask dcn301_panel_cntl_mask = {
    .LVTMA_BLON = rp::PANEL_BLON.mask,
    .LVTMA_BLON_OVRD = 0,
    .LVTMA_DIGON = rp::PANEL_DIGON.mask,
    .LVTMA_DIGON_OVRD = rp::PANEL_DIGON_OVRD.mask,
    .LVTMA_PWRSEQ_TARGET_STATE = 0,
    .LVTMA_PWRSEQ_TARGET_STATE_R = rp::PANEL_PWRSEQ_TARGET_STATE_R.mask,
    .BL_PWM_REF_DIV = rp::BL_PWM_REF_DIV.mask,
    .BL_PWM_EN = rp::BL_PWM_EN.mask,
    .BL_ACTIVE_INT_FRAC_CNT = rp::BL_ACTIVE_INT_FRAC_CNT.mask,
    .BL_PWM_FRACTIONAL_EN = rp::BL_PWM_FRACTIONAL_EN.mask,
    .BL_PWM_PERIOD = rp::BL_PWM_PERIOD.mask,
    .BL_PWM_PERIOD_BITCNT = rp::BL_PWM_PERIOD_BITCNT.mask,
    .BL_PWM_GRP1_IGNORE_MASTER_LOCK_EN = 0,
    .BL_PWM_GRP1_REG_LOCK = rp::BL_PWM_GRP1_REG_LOCK.mask,
    .BL_PWM_GRP1_REG_UPDATE_PENDING = 0,
};

namespace {

// Valid only while the base sits at offset zero of dce_panel_cntl, because the cast adjusts no
// address.
dce_panel_cntl* to_dce(panel_cntl* p) { return reinterpret_cast<dce_panel_cntl*>(p); }

u32 get_field(const dce_panel_cntl* p, u32 reg, u8 shift, u32 mask) {
  u32 v = 0;
  generic_reg_get(p->base.ctx, reg, shift, mask, &v);
  return v;
}

}  // namespace

u32 dcn301_get_16_bit_backlight_from_pwm(panel_cntl* pc) {
  const dce_panel_cntl* p = to_dce(pc);
  const dce_panel_cntl_registers& r = *p->regs;
  const dce_panel_cntl_shift& s = *p->shift;
  const dce_panel_cntl_mask& m = *p->mask;

  u32 period = 0, bitcnt = 0, duty = 0, frac_en = 0;
  generic_reg_get2(pc->ctx, r.BL_PWM_PERIOD_CNTL, s.BL_PWM_PERIOD, m.BL_PWM_PERIOD, &period, s.BL_PWM_PERIOD_BITCNT,
                   m.BL_PWM_PERIOD_BITCNT, &bitcnt);
  generic_reg_get2(pc->ctx, r.BL_PWM_CNTL, s.BL_ACTIVE_INT_FRAC_CNT, m.BL_ACTIVE_INT_FRAC_CNT, &duty,
                   s.BL_PWM_FRACTIONAL_EN, m.BL_PWM_FRACTIONAL_EN, &frac_en);

  // The bit count field is four bits wide, so b is 1 to 16.
  const u32 b = bitcnt == 0 ? 16 : bitcnt;
  // A bit count of 12 gives the mask 0xFFF, and integer-only duty then keeps 0xFFF << 4 = 0xFFF0,
  // dropping the low four bits.
  const u32 period_mask = (1u << b) - 1;
  period &= period_mask;
  // Without fractional duty only the top b bits of the 16-bit count are
  // integer duty.
  duty = frac_en ? duty & 0xFFFF : duty & (period_mask << (16 - b));
  // Guards the division below against a zero period, including one whose set bits all lay above
  // the mask.
  if (period == 0) period = 0xFFFF;

  // A 16-bit duty shifted by up to 17 can need 33 bits, hence the widening before the shift. The
  // shift is one more than b so that (q + 1) / 2 rounds to nearest: duty 0x8000 with b = 16 and
  // period 0xFFFF gives 65537, then 32769.
  const u64 v = static_cast<u64>(duty) << (b + 1);
  u64 q = v / period;
  q = (q + 1) / 2;
  const u64 rr = q * period;
  // Bit b - 1 is the highest bit that the shift by b drops, so adding it rounds half up.
  return static_cast<u32>((rr >> b) + ((rr >> (b - 1)) & 1));
}

// Three registers are saved whole but the reference divider as a bare field, which is why hw_init
// restores that one with a field update.
void dcn301_store_backlight_level(panel_cntl* pc) {
  const dce_panel_cntl* p = to_dce(pc);
  panel_cntl_backlight_registers& st = pc->stored_backlight_registers;
  st.BL_PWM_CNTL = dm_read_reg(pc->ctx, p->regs->BL_PWM_CNTL, "dcn301_store_backlight_level");
  st.BL_PWM_CNTL2 = dm_read_reg(pc->ctx, p->regs->BL_PWM_CNTL2, "dcn301_store_backlight_level");
  st.BL_PWM_PERIOD_CNTL = dm_read_reg(pc->ctx, p->regs->BL_PWM_PERIOD_CNTL, "dcn301_store_backlight_level");
  st.LVTMA_PWRSEQ_REF_DIV_BL_PWM_REF_DIV =
      get_field(p, p->regs->PWRSEQ_REF_DIV, p->shift->BL_PWM_REF_DIV, p->mask->BL_PWM_REF_DIV);
}

u32 dcn301_panel_cntl_hw_init(panel_cntl* pc) {
  const dce_panel_cntl* p = to_dce(pc);
  const dce_panel_cntl_registers& r = *p->regs;
  const dce_panel_cntl_shift& s = *p->shift;
  const dce_panel_cntl_mask& m = *p->mask;
  const panel_cntl_backlight_registers& st = pc->stored_backlight_registers;

  const u32 duty = get_field(p, r.BL_PWM_CNTL, s.BL_ACTIVE_INT_FRAC_CNT, m.BL_ACTIVE_INT_FRAC_CNT);
  if (duty == 0 || duty == 1) {
    // Nobody programmed the PWM since power-up.
    if (st.BL_PWM_CNTL != 0) {
      // A nonzero saved BL_PWM_CNTL is the sign that a store has run; the other saved values
      // aren't tested.
      dm_write_reg(pc->ctx, r.BL_PWM_CNTL, st.BL_PWM_CNTL, "dcn301_panel_cntl_hw_init");
      dm_write_reg(pc->ctx, r.BL_PWM_CNTL2, st.BL_PWM_CNTL2, "dcn301_panel_cntl_hw_init");
      dm_write_reg(pc->ctx, r.BL_PWM_PERIOD_CNTL, st.BL_PWM_PERIOD_CNTL, "dcn301_panel_cntl_hw_init");
      generic_reg_update_ex(pc->ctx, r.PWRSEQ_REF_DIV, 1, s.BL_PWM_REF_DIV, m.BL_PWM_REF_DIV,
                            st.LVTMA_PWRSEQ_REF_DIV_BL_PWM_REF_DIV);
    } else {
      // BL_PWM_CNTL2 and the reference divider get no default here, and the saved copy stays
      // unchanged.
      dm_write_reg(pc->ctx, r.BL_PWM_CNTL, rp::BL_PWM_CNTL_DEFAULT, "dcn301_panel_cntl_hw_init");
      dm_write_reg(pc->ctx, r.BL_PWM_PERIOD_CNTL, rp::BL_PWM_PERIOD_CNTL_DEFAULT, "dcn301_panel_cntl_hw_init");
    }
  } else {
    dcn301_store_backlight_level(pc);
  }

  // Done on all three paths, as a restored or running control word may have the enable bit clear.
  // The copy stored above predates this write and keeps the bit as found.
  generic_reg_update_ex(pc->ctx, r.BL_PWM_CNTL, 1, s.BL_PWM_EN, m.BL_PWM_EN, 1u);
  generic_reg_update_ex(pc->ctx, r.BL_PWM_GRP1_REG_LOCK, 1, s.BL_PWM_GRP1_REG_LOCK, m.BL_PWM_GRP1_REG_LOCK, 0u);

  return dcn301_get_16_bit_backlight_from_pwm(pc);
}

bool dcn301_is_backlight_on(panel_cntl* pc) {
  const dce_panel_cntl* p = to_dce(pc);
  return get_field(p, p->regs->PWRSEQ_CNTL, p->shift->LVTMA_BLON, p->mask->LVTMA_BLON) != 0;
}

bool dcn301_is_panel_powered(panel_cntl* pc) {
  const dce_panel_cntl* p = to_dce(pc);
  const u32 state =
      get_field(p, p->regs->PWRSEQ_STATE, p->shift->LVTMA_PWRSEQ_TARGET_STATE_R, p->mask->LVTMA_PWRSEQ_TARGET_STATE_R);
  u32 digon = 0, digon_ovrd = 0;
  generic_reg_get2(pc->ctx, p->regs->PWRSEQ_CNTL, p->shift->LVTMA_DIGON, p->mask->LVTMA_DIGON, &digon,
                   p->shift->LVTMA_DIGON_OVRD, p->mask->LVTMA_DIGON_OVRD, &digon_ovrd);
  // The power-on bit counts only with its override set: state 0, digon 1 and digon_ovrd 0 report
  // the panel as off.
  return state == 1 || (digon == 1 && digon_ovrd == 1);
}

// Frees the whole dce_panel_cntl, which must therefore be its own kernel allocation; the records
// it points to are left alone.
void dcn301_panel_cntl_destroy(panel_cntl** pc) {
  kfree(to_dce(*pc));
  *pc = nullptr;
}

constexpr panel_cntl_funcs dcn301_panel_cntl_funcs = {
    .destroy = dcn301_panel_cntl_destroy,
    .hw_init = dcn301_panel_cntl_hw_init,
    .is_panel_backlight_on = dcn301_is_backlight_on,
    .is_panel_powered_on = dcn301_is_panel_powered,
    .store_backlight_level = dcn301_store_backlight_level,
    .driver_set_backlight = nullptr,
    .get_current_backlight = dcn301_get_16_bit_backlight_from_pwm,
};

// Keeps the record pointers without copying, so the records must outlive the panel. It doesn't
// touch stored_backlight_registers, which must already be zero, or hw_init could restore values
// that were never saved.
void dcn301_panel_cntl_construct(dce_panel_cntl* panel, const panel_cntl_init_data* init_data,
                                 const dce_panel_cntl_registers* regs, const dce_panel_cntl_shift* shift,
                                 const dce_panel_cntl_mask* mask) {
  panel->base.funcs = &dcn301_panel_cntl_funcs;
  panel->base.ctx = init_data->ctx;
  panel->base.inst = init_data->inst;
  panel->regs = regs;
  panel->shift = shift;
  panel->mask = mask;
}

}  // namespace orv
