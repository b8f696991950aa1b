// Panel control of the DCE engines: the power sequencer's status bits, the
// backlight PWM taken over from the video BIOS (with a copy of its
// registers for later restores), and duty-cycle writes under the backlight
// group lock.
#include "drivers/gpu/drm/dov/display/dc/dce/dce_panel_cntl.h"

#include "drivers/gpu/drm/dov/display/dc/dm_services.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_panel_cntl.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {

namespace rp = regs::dce11_panel_cntl;

// The header declares these records extern, which gives them external linkage; without that a
// constexpr at namespace scope would be local to this file and other users of the records could
// not link to them.
constexpr dce_panel_cntl_registers dce11_panel_cntl_regs = {
    .PWRSEQ_CNTL = rp::mmLVTMA_PWRSEQ_CNTL,
    .PWRSEQ_STATE = rp::mmLVTMA_PWRSEQ_STATE,
    .BL_PWM_CNTL = rp::mmBL_PWM_CNTL,
    .BL_PWM_CNTL2 = rp::mmBL_PWM_CNTL2,
    .BL_PWM_PERIOD_CNTL = rp::mmBL_PWM_PERIOD_CNTL,
    .BL_PWM_GRP1_REG_LOCK = rp::mmBL_PWM_GRP1_REG_LOCK,
    .PWRSEQ_REF_DIV = rp::mmLVTMA_PWRSEQ_REF_DIV,
    .BIOS_SCRATCH_2 = rp::mmBIOS_SCRATCH_2,
};

// The order must match the field list in the header, because C++ designated initializers have to
// follow the declaration order of the members. A field left out would get mask 0 and be skipped as
// missing.
#define DCE11_PANEL_FIELDS(X)                                                                              \
  X(LVTMA_BLON) X(LVTMA_BLON_OVRD) X(LVTMA_DIGON) X(LVTMA_DIGON_OVRD) X(LVTMA_PWRSEQ_TARGET_STATE)         \
  X(LVTMA_PWRSEQ_TARGET_STATE_R) X(BL_PWM_REF_DIV) X(BL_PWM_EN) X(BL_ACTIVE_INT_FRAC_CNT)                 \
  X(BL_PWM_FRACTIONAL_EN) X(BL_PWM_PERIOD) X(BL_PWM_PERIOD_BITCNT) X(BL_PWM_GRP1_IGNORE_MASTER_LOCK_EN)   \
  X(BL_PWM_GRP1_REG_LOCK) X(BL_PWM_GRP1_REG_UPDATE_PENDING)
#define SHIFT(f) .f = rp::f.shift,
#define MASK(f) .f = rp::f.mask,
constexpr dce_panel_cntl_shift dce11_panel_cntl_shift = {DCE11_PANEL_FIELDS(SHIFT)};
constexpr dce_panel_cntl_mask dce11_panel_cntl_mask = {DCE11_PANEL_FIELDS(MASK)};
#undef SHIFT
#undef MASK
#undef DCE11_PANEL_FIELDS

namespace {

// The largest backlight level: full scale in unsigned 16.16.
constexpr u32 BACKLIGHT_FULL_SCALE = 0x10000;

// Relies on base being the first member of dce_panel_cntl, and on the panel having been built by
// dce_panel_cntl_construct.
dce_panel_cntl* to_dce(panel_cntl* p) { return reinterpret_cast<dce_panel_cntl*>(p); }

// Register access that leaves a register or field alone when the
// generation does not have it.
struct panel_regs {
  // Borrowed: a panel_regs is a short-lived view made on the stack by each operation and owns
  // nothing.
  dce_panel_cntl* p;
  const dce_panel_cntl_registers& r() const { return *p->regs; }
  const dce_panel_cntl_shift& s() const { return *p->shift; }
  const dce_panel_cntl_mask& m() const { return *p->mask; }
  dc_context* ctx() const { return p->base.ctx; }

  // An absent register reads as 0, so dce_store_backlight_level saves 0 for it and the matching
  // restore write is dropped too.
  u32 read(u32 reg) const { return reg ? dm_read_reg(ctx(), reg, "dce_panel_cntl") : 0; }
  void write(u32 reg, u32 v) const {
    if (reg) dm_write_reg(ctx(), reg, v, "dce_panel_cntl");
  }
  u32 get(u32 reg, u8 shift, u32 mask) const {
    u32 v = 0;
    if (reg && mask) generic_reg_get(ctx(), reg, shift, mask, &v);
    return v;
  }
  // The third argument is the number of shift, mask and value groups that follow; the lock step in
  // dce_driver_set_backlight passes 2.
  void update(u32 reg, u8 shift, u32 mask, u32 v) const {
    if (reg && mask) generic_reg_update_ex(ctx(), reg, 1, shift, mask, v);
  }
  // The period's bit count (0 counts as 16) and the period masked to it.
  void period(u32* bitcnt, u32* period) const {
    // If the period register is missing both values stay 0, so the caller gets 16 bits and a
    // period of 0 and has to cope with that period.
    u32 n = 0, per = 0;
    if (r().BL_PWM_PERIOD_CNTL)
      generic_reg_get2(ctx(), r().BL_PWM_PERIOD_CNTL, s().BL_PWM_PERIOD_BITCNT, m().BL_PWM_PERIOD_BITCNT, &n,
                       s().BL_PWM_PERIOD, m().BL_PWM_PERIOD, &per);
    // A count of 0 must not reach the callers, which shift by n - 1. With n = 6 the mask below is
    // 0x3F, so the period keeps its low six bits.
    if (n == 0) n = 16;
    *bitcnt = n;
    *period = per & ((1u << n) - 1);
  }
};

// Turns the programmed duty cycle back into a level, the inverse of dce_driver_set_backlight. With
// n = 6, period 0x24 and duty 0x9000, 0x9000 << 7 is 0x480000, divided by 0x24 gives 0x20000, and
// the final rounding halves it to 0x10000, full scale. The sum is done in 64 bits because 0xFFFF
// << 17 no longer fits in 32.
u32 dce_get_16_bit_backlight_from_pwm(panel_cntl* pc) {
  const panel_regs x{to_dce(pc)};
  u32 n = 0, period = 0;
  x.period(&n, &period);
  // Keeps the division below from dividing by zero when the period is unset or its register is
  // missing.
  if (period == 0) period = 0xFFFF;

  // A missing register leaves the duty at 0 and so reports level 0. Without fractional duty, n = 6
  // keeps the bits 0xFC00.
  u32 duty = 0, frac_en = 0;
  if (x.r().BL_PWM_CNTL)
    generic_reg_get2(x.ctx(), x.r().BL_PWM_CNTL, x.s().BL_ACTIVE_INT_FRAC_CNT, x.m().BL_ACTIVE_INT_FRAC_CNT, &duty,
                     x.s().BL_PWM_FRACTIONAL_EN, x.m().BL_PWM_FRACTIONAL_EN, &frac_en);
  // Without fractional duty cycles only the n integer bits below bit 16
  // count.
  if (frac_en)
    duty &= 0xFFFF;
  else
    duty &= ((1u << n) - 1) << (16 - n);

  // duty / period as a 16-bit fraction, rounded at the last bit.
  const u64 level = ((static_cast<u64>(duty) << (n + 1)) / period + 1) >> 1;
  return static_cast<u32>(level);
}

// Copies the running PWM setup for a later dce_panel_cntl_hw_init. That function takes a nonzero
// BL_PWM_CNTL copy as the sign that a copy exists, so a register that reads 0 here counts as
// nothing saved.
void dce_store_backlight_level(panel_cntl* pc) {
  const panel_regs x{to_dce(pc)};
  panel_cntl_backlight_registers& st = pc->stored_backlight_registers;
  st.BL_PWM_CNTL = x.read(x.r().BL_PWM_CNTL);
  st.BL_PWM_CNTL2 = x.read(x.r().BL_PWM_CNTL2);
  st.BL_PWM_PERIOD_CNTL = x.read(x.r().BL_PWM_PERIOD_CNTL);
  // Just the divider field is kept, shifted down to its plain value; the restore puts it back with
  // a field update and leaves the rest of the sequencer register as it is.
  st.LVTMA_PWRSEQ_REF_DIV_BL_PWM_REF_DIV = x.get(x.r().PWRSEQ_REF_DIV, x.s().BL_PWM_REF_DIV, x.m().BL_PWM_REF_DIV);
}

// Brings the PWM up from one of three sources: the saved copy, the setup already running, or the
// defaults. It then claims the backlight, enables the output, drops the group lock and returns the
// resulting level.
u32 dce_panel_cntl_hw_init(panel_cntl* pc) {
  const panel_regs x{to_dce(pc)};
  const panel_cntl_backlight_registers& st = pc->stored_backlight_registers;
  // Read before anything is written, since the choice below depends on what the hardware held on
  // entry. A duty of 0 or 1 counts as no running PWM.
  const u32 duty = x.get(x.r().BL_PWM_CNTL, x.s().BL_ACTIVE_INT_FRAC_CNT, x.m().BL_ACTIVE_INT_FRAC_CNT);

  // Zero after construction, so the first call takes one of the other branches unless
  // dce_store_backlight_level ran before it.
  if (st.BL_PWM_CNTL != 0) {
    // Re-apply what was taken over before (after a power transition).
    x.write(x.r().BL_PWM_CNTL, st.BL_PWM_CNTL);
    x.write(x.r().BL_PWM_CNTL2, st.BL_PWM_CNTL2);
    x.write(x.r().BL_PWM_PERIOD_CNTL, st.BL_PWM_PERIOD_CNTL);
    x.update(x.r().PWRSEQ_REF_DIV, x.s().BL_PWM_REF_DIV, x.m().BL_PWM_REF_DIV, st.LVTMA_PWRSEQ_REF_DIV_BL_PWM_REF_DIV);
  } else if (duty >= 2) {
    // The video BIOS runs a PWM: keep a copy of it.
    dce_store_backlight_level(pc);
  } else {
    // Nothing running: a default PWM.
    x.write(x.r().BL_PWM_CNTL, rp::BL_PWM_CNTL_DEFAULT);
    // The default path leaves BL_PWM_CNTL2 and the reference divider as found.
    x.write(x.r().BL_PWM_PERIOD_CNTL, rp::BL_PWM_PERIOD_CNTL_DEFAULT);
  }

  // Tell the video BIOS that the driver controls the backlight from now on.
  if (x.r().BIOS_SCRATCH_2)
    x.write(x.r().BIOS_SCRATCH_2, x.read(x.r().BIOS_SCRATCH_2) | rp::BIOS_SCRATCH_2_DRIVER_BL_CONTROL);

  // A field update, so the duty and mode bits set up above are kept.
  x.update(x.r().BL_PWM_CNTL, x.s().BL_PWM_EN, x.m().BL_PWM_EN, 1);
  // Clears a group lock that may still be set from before, which would hold back the PWM
  // registers.
  x.update(x.r().BL_PWM_GRP1_REG_LOCK, x.s().BL_PWM_GRP1_REG_LOCK, x.m().BL_PWM_GRP1_REG_LOCK, 0);

  // The level is read back from the registers, so it reflects whichever branch ran.
  return pc->funcs->get_current_backlight(pc);
}

// With the override bit set the backlight follows the BLON bit itself; otherwise the sequencer's
// target state decides. A missing control register reads as off.
bool dce_is_panel_backlight_on(panel_cntl* pc) {
  const panel_regs x{to_dce(pc)};
  u32 blon = 0, blon_ovrd = 0, target = 0;
  if (x.r().PWRSEQ_CNTL)
    generic_reg_get3(x.ctx(), x.r().PWRSEQ_CNTL, x.s().LVTMA_BLON, x.m().LVTMA_BLON, &blon, x.s().LVTMA_BLON_OVRD,
                     x.m().LVTMA_BLON_OVRD, &blon_ovrd, x.s().LVTMA_PWRSEQ_TARGET_STATE,
                     x.m().LVTMA_PWRSEQ_TARGET_STATE, &target);
  return blon_ovrd ? blon != 0 : target != 0;
}

// The panel counts as powered when the sequencer reports state 1, or when DIGON is forced on, that
// is, both the bit and its override are 1. DIGON without the override does not count.
bool dce_is_panel_powered_on(panel_cntl* pc) {
  const panel_regs x{to_dce(pc)};
  const u32 state =
      x.get(x.r().PWRSEQ_STATE, x.s().LVTMA_PWRSEQ_TARGET_STATE_R, x.m().LVTMA_PWRSEQ_TARGET_STATE_R);
  u32 digon = 0, digon_ovrd = 0;
  if (x.r().PWRSEQ_CNTL)
    generic_reg_get2(x.ctx(), x.r().PWRSEQ_CNTL, x.s().LVTMA_DIGON, x.m().LVTMA_DIGON, &digon,
                     x.s().LVTMA_DIGON_OVRD, x.m().LVTMA_DIGON_OVRD, &digon_ovrd);
  return state == 1 || (digon == 1 && digon_ovrd == 1);
}

// Scales the level by the period and writes the duty with its integer part in the top n of 16
// bits. With n = 6, period 0x24 and level 0x8000, the product is 0x120000 and the duty 0x4800,
// whose top six bits are 0x12, half the period.
void dce_driver_set_backlight(panel_cntl* pc, u32 backlight_pwm_u16_16) {
  const panel_regs x{to_dce(pc)};
  // Above full scale the 32-bit product below would wrap to a dim panel.
  const u32 level = backlight_pwm_u16_16 > BACKLIGHT_FULL_SCALE ? BACKLIGHT_FULL_SCALE : backlight_pwm_u16_16;

  u32 n = 0, period = 0;
  // Unlike the read path, a period of 0 is not replaced here and gives a duty of 0.
  x.period(&n, &period);

  if (x.r().BL_PWM_GRP1_REG_LOCK)
    generic_reg_update_ex(x.ctx(), x.r().BL_PWM_GRP1_REG_LOCK, 2, x.s().BL_PWM_GRP1_IGNORE_MASTER_LOCK_EN,
                          x.m().BL_PWM_GRP1_IGNORE_MASTER_LOCK_EN, 1u, x.s().BL_PWM_GRP1_REG_LOCK,
                          x.m().BL_PWM_GRP1_REG_LOCK, 1u);

  // level x period in 16.16, rounded by the first dropped bit.
  const u32 product = level * period;
  // The largest product, 0x10000 * 0xFFFF, still fits in 32 bits. Rounding example with n = 6 and
  // period 0x24: level 0x8001 gives 0x120024, which shifts down to 0x4800, and bit 5 of the
  // product is set, so the duty becomes 0x4801.
  const u32 duty = ((product >> n) & 0xFFFF) + ((product >> (n - 1)) & 1);

  // Written while the group lock is held; clearing the lock on the next line lets the new duty
  // take effect.
  x.update(x.r().BL_PWM_CNTL, x.s().BL_ACTIVE_INT_FRAC_CNT, x.m().BL_ACTIVE_INT_FRAC_CNT, duty);
  x.update(x.r().BL_PWM_GRP1_REG_LOCK, x.s().BL_PWM_GRP1_REG_LOCK, x.m().BL_PWM_GRP1_REG_LOCK, 0);

  // Waits until the hardware has taken the new duty, with about 10 ms of delay at most (10000
  // tries of 1 us). Generations without the pending field return at once.
  if (x.r().BL_PWM_GRP1_REG_LOCK && x.m().BL_PWM_GRP1_REG_UPDATE_PENDING)
    generic_reg_wait(x.ctx(), x.r().BL_PWM_GRP1_REG_LOCK, x.s().BL_PWM_GRP1_REG_UPDATE_PENDING,
                     x.m().BL_PWM_GRP1_REG_UPDATE_PENDING, 0, DCE_PANEL_CNTL_PENDING_WAIT_US,
                     DCE_PANEL_CNTL_PENDING_WAIT_TRIES, "dce_driver_set_backlight", __LINE__);
}

// Frees the whole dce_panel_cntl through its first member and clears the caller's pointer. The
// register records are borrowed and stay.
void dce_panel_cntl_destroy(panel_cntl** pc) {
  kfree(to_dce(*pc));
  *pc = nullptr;
}

}  // namespace

constexpr panel_cntl_funcs dce_panel_cntl_funcs = {
    .destroy = dce_panel_cntl_destroy,
    .hw_init = dce_panel_cntl_hw_init,
    .is_panel_backlight_on = dce_is_panel_backlight_on,
    .is_panel_powered_on = dce_is_panel_powered_on,
    .store_backlight_level = dce_store_backlight_level,
    .driver_set_backlight = dce_driver_set_backlight,
    .get_current_backlight = dce_get_16_bit_backlight_from_pwm,
};

// Fills in memory owned by the caller and touches no hardware; the PWM is first set up by hw_init.
// The three records must outlive the panel.
void dce_panel_cntl_construct(dce_panel_cntl* panel, const panel_cntl_init_data* init_data,
                              const dce_panel_cntl_registers* regs, const dce_panel_cntl_shift* shift,
                              const dce_panel_cntl_mask* mask) {
  panel->base.funcs = &dce_panel_cntl_funcs;
  panel->base.ctx = init_data->ctx;
  panel->base.inst = init_data->inst;
  // An empty copy tells hw_init that there is nothing to restore yet.
  panel->base.stored_backlight_registers = {};
  panel->regs = regs;
  panel->shift = shift;
  panel->mask = mask;
}

panel_cntl* dce_panel_cntl_create_with(const panel_cntl_init_data* init_data, const dce_panel_cntl_registers* regs,
                                       const dce_panel_cntl_shift* shift, const dce_panel_cntl_mask* mask) {
  dce_panel_cntl* panel = static_cast<dce_panel_cntl*>(kzalloc(sizeof(dce_panel_cntl), GFP_KERNEL));
  if (!panel) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dce_panel_cntl_create", __LINE__);
    return nullptr;
  }
  dce_panel_cntl_construct(panel, init_data, regs, shift, mask);
  // The caller gets the embedded base and gives it back through funcs->destroy, which frees the
  // full object.
  return &panel->base;
}

panel_cntl* dce_panel_cntl_create(const panel_cntl_init_data* init_data) {
  return dce_panel_cntl_create_with(init_data, &dce11_panel_cntl_regs, &dce11_panel_cntl_shift,
                                    &dce11_panel_cntl_mask);
}

}  // namespace orv
