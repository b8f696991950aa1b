// DMUB hardware functions of DCN 3.1: its own register layout (soft reset
// in the second control register, GPINT data-out and its interrupt), the
// cached mailbox always, and the Z10 boot option.
#include "drivers/gpu/drm/dov/display/dmub/src/dmub_dcn_common.h"
#include "drivers/gpu/drm/dov/display/dmub/src/dmub_reg_tables.h"
#include "include/kernel/timer.h"

namespace orv {

// Runs the DCN 3.1 microcontroller through the same slots as the older sets, but over a register
// table of its own. The order of a start is the same: reset, windows and mailboxes, boot options,
// then release. Once running, the firmware reports through SCRATCH0 and SCRATCH7 and can send a
// word back through GPINT data-out. Nothing is stored here between calls; all state is in the
// service and the registers.
constexpr dmub_srv_dcn31_regs dmub_srv_dcn31_reg_table = dmub_tables::make_dcn31();

#define REGS (dmub->regs_dcn31)

namespace {
using R = dmub_srv_dcn31_regs;
constexpr int kStopPolls = 100;   // each followed by 1 us
}  // namespace

// Asks running firmware to stop, then forces the reset whether it answered or not. Both waits are
// bounded, so firmware that never answers costs about 200 us.
void dmub_dcn31_reset(dmub_srv* dmub) {
  if (REG_GET(DMCUB_CNTL2, DMCUB_SOFT_RESET2) == 0) {
    const u32 stop = dmub_gpint_word(DMUB_GPINT__STOP_FW, 0);
    REG_WRITE(DMCUB_GPINT_DATAIN1, stop);
    // The delay follows a failed poll only, so a prompt acknowledge costs no waiting.
    for (int i = 0; i < kStopPolls; ++i) {
      if (REG_READ(DMCUB_GPINT_DATAIN1) == (stop & ~DMUB_GPINT_STATUS_MASK)) break;
      udelay(1);
    }
    for (int i = 0; i < kStopPolls; ++i) {
      if (REG_READ(DMCUB_SCRATCH7) == DMUB_GPINT__STOP_FW_RESPONSE) break;
      udelay(1);
    }
  }
  // Soft reset is in CNTL2 while the enable bit is in CNTL, so holding the core takes two separate
  // updates; the hold comes first.
  REG_UPDATE(DMCUB_CNTL2, DMCUB_SOFT_RESET2, 1);
  REG_UPDATE(DMCUB_CNTL, DMCUB_ENABLE, 0);
  REG_UPDATE(MMHUBBUB_SOC_RESET_CNTL, DMUIF_SOC_RESET, 1);
  // Both rings restart empty, and the cleared SCRATCH0 makes dmub_dcn31_is_hw_init false until
  // firmware reports again.
  REG_WRITE(DMCUB_INBOX1_RPTR, 0);
  REG_WRITE(DMCUB_INBOX1_WPTR, 0);
  REG_WRITE(DMCUB_OUTBOX1_RPTR, 0);
  REG_WRITE(DMCUB_OUTBOX1_WPTR, 0);
  REG_WRITE(DMCUB_SCRATCH0, 0);
  // Cleared only now, with the microcontroller held, so that nothing is
  // pending when it boots again.
  REG_WRITE(DMCUB_GPINT_DATAIN1, 0);
}

void dmub_dcn31_reset_release(dmub_srv* dmub) {
  REG_UPDATE(MMHUBBUB_SOC_RESET_CNTL, DMUIF_SOC_RESET, 0);
  REG_WRITE(DMCUB_SCRATCH15, dmub->psp_version & DMUB_PSP_VERSION_MASK);
  REG_UPDATE_2(DMCUB_CNTL, DMCUB_ENABLE, 1, DMCUB_TRACEPORT_EN, 1);
  // Must stay the last write: it lets the core run, and by then the memory interface, the PSP
  // version and the enable bit have to be set.
  REG_UPDATE(DMCUB_CNTL2, DMCUB_SOFT_RESET2, 0);
}

void dmub_dcn31_backdoor_load(dmub_srv* dmub, const dmub_window* cw0, const dmub_window* cw1) {
  dmub_common::backdoor_load<R>(dmub, cw0, cw1, false);
}

// Offsets are written as GPU addresses without translation, and the mailbox goes through window 4
// for every firmware version. The unnamed parameter is window 2, which is left alone.
void dmub_dcn31_setup_windows(dmub_srv* dmub, const dmub_window*, const dmub_window* cw3, const dmub_window* cw4,
                              const dmub_window* cw5, const dmub_window* cw6) {
  DMUB_PROGRAM_CW(3, cw3->offset, cw3);
  DMUB_PROGRAM_CW(4, cw4->offset, cw4);
  DMUB_PROGRAM_CW(5, cw5->offset, cw5);
  // Maps the trace buffer a second time, through region 5, as on the older generations.
  dmub_common::program_region5<R>(dmub, cw5->offset, cw5);
  DMUB_PROGRAM_CW(6, cw6->offset, cw6);
}

// Needs no version check: the region's own address is right because window 4 is the one route to
// the mailbox here.
void dmub_dcn31_setup_mailbox(dmub_srv* dmub, const dmub_region* inbox1) {
  REG_WRITE(DMCUB_INBOX1_BASE_ADDRESS, inbox1->base);
  REG_WRITE(DMCUB_INBOX1_SIZE, inbox1->top - inbox1->base);
}

void dmub_dcn31_setup_out_mailbox(dmub_srv* dmub, const dmub_region* outbox1) {
  REG_WRITE(DMCUB_OUTBOX1_BASE_ADDRESS, outbox1->base);
  REG_WRITE(DMCUB_OUTBOX1_SIZE, outbox1->top - outbox1->base);
}

namespace {
u32 get_inbox1_rptr(dmub_srv* dmub) { return REG_READ(DMCUB_INBOX1_RPTR); }
void set_inbox1_wptr(dmub_srv* dmub, u32 v) { REG_WRITE(DMCUB_INBOX1_WPTR, v); }
u32 get_outbox1_wptr(dmub_srv* dmub) { return REG_READ(DMCUB_OUTBOX1_WPTR); }
void set_outbox1_rptr(dmub_srv* dmub, u32 v) { REG_WRITE(DMCUB_OUTBOX1_RPTR, v); }
void setup_outbox0(dmub_srv* dmub, const dmub_region* outbox0) {
  REG_WRITE(DMCUB_OUTBOX0_BASE_ADDRESS, outbox0->base);
  REG_WRITE(DMCUB_OUTBOX0_SIZE, outbox0->top - outbox0->base);
}
u32 get_outbox0_wptr(dmub_srv* dmub) { return REG_READ(DMCUB_OUTBOX0_WPTR); }
void set_outbox0_rptr(dmub_srv* dmub, u32 v) { REG_WRITE(DMCUB_OUTBOX0_RPTR, v); }
bool is_supported(dmub_srv* dmub) { return REG_GET(CC_DC_PIPE_DIS, DC_DMCUB_ENABLE) != 0; }
void set_gpint(dmub_srv* dmub, u32 reg) { REG_WRITE(DMCUB_GPINT_DATAIN1, reg); }
// Compares the whole word with its status bits cleared, so a command with another parameter does
// not count as acknowledged.
bool is_gpint_acked(dmub_srv* dmub, u32 reg) {
  return REG_READ(DMCUB_GPINT_DATAIN1) == (reg & ~DMUB_GPINT_STATUS_MASK);
}
u32 get_gpint_response(dmub_srv* dmub) { return REG_READ(DMCUB_SCRATCH7); }
u32 get_fw_status(dmub_srv* dmub) { return REG_READ(DMCUB_SCRATCH0); }
// Keeps the other bits of SCRATCH14, such as the Z10 option, and therefore has to follow the
// function that writes the whole word.
void skip_panel_power_sequence(dmub_srv* dmub, bool skip) {
  u32 v = REG_READ(DMCUB_SCRATCH14);
  if (skip)
    v |= DMUB_FW_BOOT_OPT_SKIP_PHY_INIT_PANEL_SEQUENCE;
  else
    v &= ~DMUB_FW_BOOT_OPT_SKIP_PHY_INIT_PANEL_SEQUENCE;
  REG_WRITE(DMCUB_SCRATCH14, v);
}
u32 get_current_time(dmub_srv* dmub) { return REG_READ(DMCUB_TIMER_CURRENT); }
}  // namespace

// The enable bit alone is not enough: release sets it at once, while the DAL bit in SCRATCH0
// appears only when the firmware has posted it. Between the two this returns false.
bool dmub_dcn31_is_hw_init(dmub_srv* dmub) {
  return REG_GET(DMCUB_CNTL, DMCUB_ENABLE) != 0 && (REG_READ(DMCUB_SCRATCH0) & DMUB_FW_BOOT_DAL_FW) != 0;
}

// The word is saved before it is cleared, so a second call returns 0 unless the firmware has sent
// something new.
u32 dmub_dcn31_get_gpint_dataout(dmub_srv* dmub) {
  const u32 v = REG_READ(DMCUB_GPINT_DATAOUT);
  // Clear the word and its interrupt with the interrupt masked meanwhile.
  REG_UPDATE(DMCUB_INTERRUPT_ENABLE, DMCUB_GPINT_IH_INT_EN, 0);
  REG_WRITE(DMCUB_GPINT_DATAOUT, 0);
  // The acknowledge is a pulse, 1 then 0, so the field is back at rest before the interrupt is
  // enabled again.
  REG_UPDATE(DMCUB_INTERRUPT_ACK, DMCUB_GPINT_IH_INT_ACK, 1);
  REG_UPDATE(DMCUB_INTERRUPT_ACK, DMCUB_GPINT_IH_INT_ACK, 0);
  // Enables the interrupt unconditionally, so it is on afterwards even if it was off before the
  // call.
  REG_UPDATE(DMCUB_INTERRUPT_ENABLE, DMCUB_GPINT_IH_INT_EN, 1);
  return v;
}

// Replaces all of SCRATCH14 with either the Z10 bit or 0; params is read here and must not be
// null, unlike in the DCN 2.0 version.
void dmub_dcn31_enable_dmub_boot_options(dmub_srv* dmub, const dmub_srv_hw_params* params) {
  REG_WRITE(DMCUB_SCRATCH14, params->disable_z10 ? DMUB_FW_BOOT_OPT_DISABLE_Z10 : 0);
}

void dmub_dcn31_get_diagnostic_data(dmub_srv* dmub, dmub_diagnostic_data* diag_data) {
  const bool soft_reset = REG_GET(DMCUB_CNTL2, DMCUB_SOFT_RESET2) != 0;
  dmub_common::fill_diagnostic_data<R>(dmub, diag_data, soft_reset);
}

// Has get_gpint_dataout, which the DCN 2.0 set leaves null, but no is_phy_init; callers have to
// test for both.
constexpr dmub_srv_hw_funcs dmub_dcn31_hw_funcs = {
    .init = nullptr,
    .reset = dmub_dcn31_reset,
    .reset_release = dmub_dcn31_reset_release,
    .backdoor_load = dmub_dcn31_backdoor_load,
    .setup_windows = dmub_dcn31_setup_windows,
    .setup_mailbox = dmub_dcn31_setup_mailbox,
    .get_inbox1_rptr = get_inbox1_rptr,
    .set_inbox1_wptr = set_inbox1_wptr,
    .setup_out_mailbox = dmub_dcn31_setup_out_mailbox,
    .get_outbox1_wptr = get_outbox1_wptr,
    .set_outbox1_rptr = set_outbox1_rptr,
    .setup_outbox0 = setup_outbox0,
    .get_outbox0_wptr = get_outbox0_wptr,
    .set_outbox0_rptr = set_outbox0_rptr,
    .emul_get_inbox1_rptr = nullptr,
    .emul_set_inbox1_wptr = nullptr,
    .is_supported = is_supported,
    .is_hw_init = dmub_dcn31_is_hw_init,
    .is_phy_init = nullptr,
    .enable_dmub_boot_options = dmub_dcn31_enable_dmub_boot_options,
    .skip_panel_power_sequence = skip_panel_power_sequence,
    .get_fw_status = get_fw_status,
    .set_gpint = set_gpint,
    .is_gpint_acked = is_gpint_acked,
    .get_gpint_response = get_gpint_response,
    .get_gpint_dataout = dmub_dcn31_get_gpint_dataout,
    .send_inbox0_cmd = nullptr,
    .get_current_time = get_current_time,
    .get_diagnostic_data = dmub_dcn31_get_diagnostic_data,
};

}  // namespace orv
