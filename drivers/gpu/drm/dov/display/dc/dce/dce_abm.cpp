// The DMCU-based ABM block: its histogram and level registers, and the
// ABM level, pipe and backlight commands sent through the DMCU mailbox
// (the same registers the DMCU object uses; each command first waits until
// the firmware took the previous one).
#include "drivers/gpu/drm/dov/display/dc/dce/dce_abm.h"

#include "drivers/gpu/drm/dov/display/dc/dce/dce_dmcu.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// Sets up the ABM registers and sends pipe, level and backlight commands to the DMCU firmware. A
// command waits for the mailbox to be free, fills the data and command registers, then raises the
// interrupt bit that hands it over. The commands share that one mailbox, so this order has to hold
// in each of them. They do nothing but report success while dmcu_is_running is false, whereas
// register setup and the backlight reads do not look at that flag.
constexpr u32 MCP_ABM_LEVEL_SET = 0x65;
constexpr u32 MCP_ABM_PIPE_SET = 0x66;
constexpr u32 MCP_BL_SET = 0x67;

// A short-lived view over an abm that owns nothing. Register number 0 means the register is
// absent: writes and updates are then skipped and reads give 0, so one code path serves differing
// register lists.
struct abm_regs {
  abm* a;
  const dce_abm_registers& r() const { return *a->regs; }
  const dce_abm_shift& s() const { return *a->abm_shift; }
  const dce_abm_mask& m() const { return *a->abm_mask; }
  void write(u32 reg, u32 v) const {
    if (reg) dm_write_reg(a->ctx, reg, v, "abm");
  }
  u32 read(u32 reg) const { return reg ? dm_read_reg(a->ctx, reg, "abm") : 0; }
  void update(u32 reg, u8 shift, u32 mask, u32 v) const {
    if (reg && mask) generic_reg_update_ex(a->ctx, reg, 1, shift, mask, v);
  }
  // Polls until the interrupt bit reads 0, which means the previous command was taken. Writing the
  // mailbox earlier could overwrite a command still in use.
  void wait_mailbox(const char* who, int line) const {
    if (r().MASTER_COMM_CNTL_REG && m().MASTER_COMM_INTERRUPT)
      generic_reg_wait(a->ctx, r().MASTER_COMM_CNTL_REG, s().MASTER_COMM_INTERRUPT, m().MASTER_COMM_INTERRUPT, 0,
                       DMCU_ABM_WAIT_US, DMCU_ABM_WAIT_TRIES, who, line);
  }
  // Must be the last mailbox write of a command, as it tells the firmware that the data is ready.
  void interrupt() const { update(r().MASTER_COMM_CNTL_REG, s().MASTER_COMM_INTERRUPT, m().MASTER_COMM_INTERRUPT, 1); }
};

}  // namespace

// The ABM's histogram, colour-space, level and threshold registers, as both
// the DMCU and the DMUB ABM start them; only the sample-rate words differ.
void dce_abm_program_registers(abm* a, u32 backlight, u32 sample_rate_reset, u32 sample_rate) {
  const abm_regs x{a};
  // The order matters: each sample-rate register gets the reset word first and the running word
  // second.
  x.write(x.r().DC_ABM1_HG_SAMPLE_RATE, sample_rate_reset);
  x.write(x.r().DC_ABM1_HG_SAMPLE_RATE, sample_rate);
  x.write(x.r().DC_ABM1_LS_SAMPLE_RATE, sample_rate_reset);
  x.write(x.r().DC_ABM1_LS_SAMPLE_RATE, sample_rate);
  x.write(x.r().BL1_PWM_BL_UPDATE_SAMPLE_RATE, sample_rate);
  // Calls the register helper directly, so the test for an absent register that write and update
  // do has to be made here. The set form starts from 0, while the update form keeps other bits.
  if (x.r().DC_ABM1_HG_MISC_CTRL)
    generic_reg_set_ex(a->ctx, x.r().DC_ABM1_HG_MISC_CTRL, 0, 3, x.s().ABM1_HG_NUM_OF_BINS_SEL,
                       x.m().ABM1_HG_NUM_OF_BINS_SEL, 0u, x.s().ABM1_HG_VMAX_SEL, x.m().ABM1_HG_VMAX_SEL, 1u,
                       x.s().ABM1_HG_BIN_BITWIDTH_SIZE_SEL, x.m().ABM1_HG_BIN_BITWIDTH_SIZE_SEL, 0u);
  if (x.r().DC_ABM1_IPCSC_COEFF_SEL)
    generic_reg_set_ex(a->ctx, x.r().DC_ABM1_IPCSC_COEFF_SEL, 0, 3, x.s().ABM1_IPCSC_COEFF_SEL_R,
                       x.m().ABM1_IPCSC_COEFF_SEL_R, 2u, x.s().ABM1_IPCSC_COEFF_SEL_G, x.m().ABM1_IPCSC_COEFF_SEL_G,
                       4u, x.s().ABM1_IPCSC_COEFF_SEL_B, x.m().ABM1_IPCSC_COEFF_SEL_B, 2u);
  // Current, target and user levels all start from the same backlight, so there is no gap to ramp
  // across at the start.
  x.update(x.r().BL1_PWM_CURRENT_ABM_LEVEL, x.s().BL1_PWM_CURRENT_ABM_LEVEL, x.m().BL1_PWM_CURRENT_ABM_LEVEL, backlight);
  x.update(x.r().BL1_PWM_TARGET_ABM_LEVEL, x.s().BL1_PWM_TARGET_ABM_LEVEL, x.m().BL1_PWM_TARGET_ABM_LEVEL, backlight);
  x.update(x.r().BL1_PWM_USER_LEVEL, x.s().BL1_PWM_USER_LEVEL, x.m().BL1_PWM_USER_LEVEL, backlight);
  if (x.r().DC_ABM1_LS_MIN_MAX_PIXEL_VALUE_THRES)
    generic_reg_update_ex(a->ctx, x.r().DC_ABM1_LS_MIN_MAX_PIXEL_VALUE_THRES, 2, x.s().ABM1_LS_MIN_PIXEL_VALUE_THRES,
                          x.m().ABM1_LS_MIN_PIXEL_VALUE_THRES, 0u, x.s().ABM1_LS_MAX_PIXEL_VALUE_THRES,
                          x.m().ABM1_LS_MAX_PIXEL_VALUE_THRES, 1000u);
  if (x.r().DC_ABM1_HGLS_REG_READ_PROGRESS)
    generic_reg_set_ex(a->ctx, x.r().DC_ABM1_HGLS_REG_READ_PROGRESS, 0, 3, x.s().ABM1_HG_REG_READ_MISSED_FRAME_CLEAR,
                       x.m().ABM1_HG_REG_READ_MISSED_FRAME_CLEAR, 1u, x.s().ABM1_LS_REG_READ_MISSED_FRAME_CLEAR,
                       x.m().ABM1_LS_REG_READ_MISSED_FRAME_CLEAR, 1u, x.s().ABM1_BL_REG_READ_MISSED_FRAME_CLEAR,
                       x.m().ABM1_BL_REG_READ_MISSED_FRAME_CLEAR, 1u);
}

namespace {

// The reset word 0x103 is the running word 0x101 with bit 1 added.
void dce_abm_init(abm* a, u32 backlight) { dce_abm_program_registers(a, backlight, 0x103, 0x101); }

// Waits before and after: first for the mailbox to be free, then until this command was taken, so
// the pipe change has been picked up when a backlight command follows.
void send_pipe(abm* a, unsigned int controller_id) {
  const abm_regs x{a};
  x.wait_mailbox("dce_abm_set_pipe", __LINE__);
  x.write(x.r().MASTER_COMM_DATA_REG1, 0xFFFF);
  if (x.r().MASTER_COMM_CMD_REG)
    generic_reg_update_ex(a->ctx, x.r().MASTER_COMM_CMD_REG, 2, x.s().MASTER_COMM_CMD_REG_BYTE0,
                          x.m().MASTER_COMM_CMD_REG_BYTE0, MCP_ABM_PIPE_SET, x.s().MASTER_COMM_CMD_REG_BYTE1,
                          x.m().MASTER_COMM_CMD_REG_BYTE1, controller_id);
  x.interrupt();
  x.wait_mailbox("dce_abm_set_pipe", __LINE__);
}

bool dce_abm_set_pipe(abm* a, unsigned int controller_id, unsigned int) {
  if (a->dmcu_is_running) send_pipe(a, controller_id);
  return true;
}

// Reuses the pipe command with ABM_CONTROLLER_OFF in place of a controller id.
bool dce_abm_immediate_disable(abm* a, unsigned int) {
  if (a->dmcu_is_running) send_pipe(a, ABM_CONTROLLER_OFF);
  return true;
}

// The level travels in byte 2, not in byte 1 where the pipe command puts its controller. There is
// no wait at the end; the next command's opening wait covers it.
bool dce_abm_set_level(abm* a, unsigned int level) {
  if (!a->dmcu_is_running) return true;
  const abm_regs x{a};
  x.wait_mailbox("dce_abm_set_level", __LINE__);
  if (x.r().MASTER_COMM_CMD_REG)
    generic_reg_update_ex(a->ctx, x.r().MASTER_COMM_CMD_REG, 2, x.s().MASTER_COMM_CMD_REG_BYTE0,
                          x.m().MASTER_COMM_CMD_REG_BYTE0, MCP_ABM_LEVEL_SET, x.s().MASTER_COMM_CMD_REG_BYTE2,
                          x.m().MASTER_COMM_CMD_REG_BYTE2, level);
  x.interrupt();
  return true;
}

bool dce_abm_set_backlight_level_pwm(abm* a, unsigned int backlight, unsigned int frame_ramp,
                                     unsigned int controller_id, unsigned int panel_inst) {
  DRM_DEBUG_KMS("New Backlight level: %d (0x%X)\n", backlight, backlight);
  if (!a->dmcu_is_running) return true;
  const abm_regs x{a};
  dce_abm_set_pipe(a, controller_id, panel_inst);
  x.wait_mailbox("dce_abm_set_backlight_level_pwm", __LINE__);
  x.update(x.r().BL1_PWM_USER_LEVEL, x.s().BL1_PWM_USER_LEVEL, x.m().BL1_PWM_USER_LEVEL, backlight);
  // Controller 0 gets a ramp of 0, whatever frame_ramp says.
  x.write(x.r().MASTER_COMM_DATA_REG1, controller_id == 0 ? 0 : frame_ramp);
  x.update(x.r().MASTER_COMM_CMD_REG, x.s().MASTER_COMM_CMD_REG_BYTE0, x.m().MASTER_COMM_CMD_REG_BYTE0, MCP_BL_SET);
  x.interrupt();
  // The BIOS keeps the brightness byte in scratch 2 bits 8-15 (0xFF = full).
  if (x.r().BIOS_SCRATCH_2) {
    // Bit 16 means full brightness and needs its own case, since 0x10000 shifted down by 8 and
    // masked would give 0. A backlight of 0x8000 gives 0x80.
    const u32 level_byte = (backlight & 0x10000) ? 0xFF : (backlight >> 8) & 0xFF;
    const u32 v = x.read(x.r().BIOS_SCRATCH_2);
    x.write(x.r().BIOS_SCRATCH_2, (v & ~0xFF00u) | level_byte << 8);
  }
  x.wait_mailbox("dce_abm_set_backlight_level_pwm", __LINE__);
  return true;
}

// Returns the whole register without applying the field mask, or 0 if the register is absent.
unsigned int dce_abm_get_current_backlight(abm* a) {
  const abm_regs x{a};
  return x.read(x.r().BL1_PWM_CURRENT_ABM_LEVEL);
}

unsigned int dce_abm_get_target_backlight(abm* a) {
  const abm_regs x{a};
  return x.read(x.r().BL1_PWM_TARGET_ABM_LEVEL);
}

}  // namespace

// init_abm_config is null, so callers must test it before calling.
constexpr abm_funcs dce_abm_funcs = {
    .abm_init = dce_abm_init,
    .set_abm_level = dce_abm_set_level,
    .set_abm_immediate_disable = dce_abm_immediate_disable,
    .set_pipe = dce_abm_set_pipe,
    .set_backlight_level_pwm = dce_abm_set_backlight_level_pwm,
    .get_current_backlight = dce_abm_get_current_backlight,
    .get_target_backlight = dce_abm_get_target_backlight,
    .init_abm_config = nullptr,
};

// The three register tables are kept as pointers and must outlive the object. Zeroed memory leaves
// dmcu_is_running false, so commands are skipped until that flag is set. Returns null when
// allocation fails.
abm* dce_abm_create(dc_context* ctx, const dce_abm_registers* regs, const dce_abm_shift* abm_shift,
                    const dce_abm_mask* abm_mask) {
  abm* a = static_cast<abm*>(kzalloc(sizeof(abm), GFP_KERNEL));
  if (!a) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dce_abm_create", __LINE__);
    return nullptr;
  }
  a->ctx = ctx;
  a->funcs = &dce_abm_funcs;
  a->regs = regs;
  a->abm_shift = abm_shift;
  a->abm_mask = abm_mask;
  return a;
}

// Takes the address of the caller's pointer so it can be cleared. That address must be valid, but
// the pointer in it may be null, which kfree accepts.
void dce_abm_destroy(abm** a) {
  kfree(*a);
  *a = nullptr;
}

}  // namespace orv
