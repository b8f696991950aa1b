// DMUB hardware functions of DCN 2.0, and the DCN 2.1 and DCN 3.0 family
// variants that reuse them: reset and release, window and mailbox set-up,
// ring pointers, GPINT, boot status and diagnostics.
#include "drivers/gpu/drm/dov/display/dmub/src/dmub_dcn20.h"

#include "drivers/gpu/drm/dov/display/dmub/src/dmub_dcn_common.h"
#include "drivers/gpu/drm/dov/display/dmub/src/dmub_reg_tables.h"

namespace orv {

constexpr dmub_srv_common_regs dmub_srv_dcn20_regs = dmub_tables::make_common(true);
constexpr dmub_srv_common_regs dmub_srv_dcn21_regs = dmub_tables::make_common(true);
constexpr dmub_srv_common_regs dmub_srv_dcn30_regs = dmub_tables::make_common(false);
constexpr dmub_srv_common_regs dmub_srv_dcn301_regs = dmub_tables::make_common(false);
constexpr dmub_srv_common_regs dmub_srv_dcn302_regs = dmub_tables::make_common(false);
constexpr dmub_srv_common_regs dmub_srv_dcn303_regs = dmub_tables::make_common(false);

// Expands to an expression on a variable called dmub, so a function that accesses registers here
// needs its service pointer under exactly that name.
#define REGS (dmub->regs)

namespace {
using dmub_common::translate_addr;
using R = dmub_srv_common_regs;

// Polls of the firmware's stop acknowledge and response in the reset.
constexpr int kStopPolls = 30;
}  // namespace

// Both ends of the range are inclusive. Version 0x01050000 falls inside and gives false;
// 0x010A0001 and 0 fall outside and give true. Window 4 and both mailbox base addresses depend on
// this answer, so fw_version must be final before any of them is programmed.
bool dmub_dcn20_use_cached_inbox(const dmub_srv* dmub) {
  return !(dmub->fw_version >= DMUB_UNCACHED_INBOX_FIRST && dmub->fw_version <= DMUB_UNCACHED_INBOX_LAST);
}

// Leaves the microcontroller held, with ring pointers and boot status at zero, whatever state it
// was in. If it is already in soft reset the stop handshake is skipped, as no firmware would
// answer.
void dmub_dcn20_reset(dmub_srv* dmub) {
  if (REG_GET(DMCUB_CNTL, DMCUB_SOFT_RESET) == 0) {
    // The firmware runs: ask it to stop, then hold it in reset whether it
    // answered or not (a hung firmware never does).
    const u32 stop = dmub_gpint_word(DMUB_GPINT__STOP_FW, 0);
    // The handshake has two stages: the firmware first acknowledges the word in the GPINT
    // register, then posts its stop response in SCRATCH7.
    dmub_dcn20_set_gpint(dmub, stop);
    // There is no delay between polls, so the wait lasts as long as 30 register reads. Running out
    // is not an error; the reset goes on.
    for (int i = 0; i < kStopPolls; ++i)
      if (dmub_dcn20_is_gpint_acked(dmub, stop)) break;
    for (int i = 0; i < kStopPolls; ++i)
      if (dmub_dcn20_get_gpint_response(dmub) == DMUB_GPINT__STOP_FW_RESPONSE) break;
    // Clear the command so that the stop is not repeated at the next boot.
    REG_WRITE(DMCUB_GPINT_DATAIN1, 0);
  }
  // Soft reset comes before the disable and before the memory interface is reset, so the core is
  // already held when its path to memory goes away.
  REG_UPDATE(DMCUB_CNTL, DMCUB_SOFT_RESET, 1);
  REG_UPDATE(DMCUB_CNTL, DMCUB_ENABLE, 0);
  REG_UPDATE(MMHUBBUB_SOC_RESET_CNTL, DMUIF_SOC_RESET, 1);
  // Equal read and write pointers mean an empty ring, so zeroing both of each pair drops whatever
  // was still queued.
  REG_WRITE(DMCUB_INBOX1_RPTR, 0);
  REG_WRITE(DMCUB_INBOX1_WPTR, 0);
  REG_WRITE(DMCUB_OUTBOX1_RPTR, 0);
  REG_WRITE(DMCUB_OUTBOX1_WPTR, 0);
  // SCRATCH0 is what the boot status query returns; a value left from the last run would look like
  // a finished boot.
  REG_WRITE(DMCUB_SCRATCH0, 0);
}

// Undoes the reset in the opposite order: memory interface first, soft reset last. The firmware
// may run from the final write on, so windows, mailboxes and boot options must be in place before
// this call.
void dmub_dcn20_reset_release(dmub_srv* dmub) {
  REG_UPDATE(MMHUBBUB_SOC_RESET_CNTL, DMUIF_SOC_RESET, 0);
  REG_WRITE(DMCUB_SCRATCH15, dmub->psp_version & DMUB_PSP_VERSION_MASK);
  REG_UPDATE_2(DMCUB_CNTL, DMCUB_ENABLE, 1, DMCUB_TRACEPORT_EN, 1);
  REG_UPDATE(DMCUB_CNTL, DMCUB_SOFT_RESET, 0);
}

void dmub_dcn20_backdoor_load(dmub_srv* dmub, const dmub_window* cw0, const dmub_window* cw1) {
  dmub_common::backdoor_load<R>(dmub, cw0, cw1, true);
}

namespace {

// Windows 2 to 6; `translate` converts GPU addresses into the hub's view
// (DCN 2.x), otherwise the offsets are written as they are (DCN 3.0).
void setup_windows_common(dmub_srv* dmub, const dmub_window* cw2, const dmub_window* cw3, const dmub_window* cw4,
                          const dmub_window* cw5, const dmub_window* cw6, bool translate) {
  // These stay zero and unread when translate is false, because the lambda below then returns the
  // window's offset unchanged.
  u64 fb_base = 0, fb_offset = 0;
  if (translate) dmub_common::get_fb_base_offset<R>(dmub, &fb_base, &fb_offset);
  auto off = [&](const dmub_window* cw) { return translate ? translate_addr(cw->offset, fb_base, fb_offset) : cw->offset; };

  // Equal base and top mark an empty window 2. Its four registers are then zeroed rather than
  // skipped, so that no mapping from an earlier start survives.
  if (cw2->region.base != cw2->region.top) {
    const u64 o = off(cw2);
    DMUB_PROGRAM_CW(2, o, cw2);
  } else {
    REG_WRITE(DMCUB_REGION3_CW2_OFFSET, 0);
    REG_WRITE(DMCUB_REGION3_CW2_OFFSET_HIGH, 0);
    REG_WRITE(DMCUB_REGION3_CW2_BASE_ADDRESS, 0);
    REG_WRITE(DMCUB_REGION3_CW2_TOP_ADDRESS, 0);
  }
  const u64 o3 = off(cw3);
  DMUB_PROGRAM_CW(3, o3, cw3);
  const u64 o4 = off(cw4);
  // The macro is an unbraced branch here, so it must remain a single statement that takes the
  // semicolon. With an uncached inbox the mailbox goes through region 4 and the window 4 registers
  // are left untouched.
  if (dmub_dcn20_use_cached_inbox(dmub))
    DMUB_PROGRAM_CW(4, o4, cw4);
  else
    dmub_common::program_region4<R>(dmub, o4, cw4);
  const u64 o5 = off(cw5);
  DMUB_PROGRAM_CW(5, o5, cw5);
  // The trace buffer is mapped twice, through window 5 and through region 5, both from the same
  // translated address.
  dmub_common::program_region5<R>(dmub, o5, cw5);
  const u64 o6 = off(cw6);
  DMUB_PROGRAM_CW(6, o6, cw6);
}

}  // namespace

void dmub_dcn20_setup_windows(dmub_srv* dmub, const dmub_window* cw2, const dmub_window* cw3, const dmub_window* cw4,
                              const dmub_window* cw5, const dmub_window* cw6) {
  setup_windows_common(dmub, cw2, cw3, cw4, cw5, cw6, true);
}

// The base must match the mapping chosen in setup_windows_common: the window's own address for a
// cached inbox, the fixed region 4 address otherwise. The size is a byte count, so a region from
// base to base + 0x2000 gives 0x2000.
void dmub_dcn20_setup_mailbox(dmub_srv* dmub, const dmub_region* inbox1) {
  REG_WRITE(DMCUB_INBOX1_BASE_ADDRESS, dmub_dcn20_use_cached_inbox(dmub) ? inbox1->base : DMUB_UNCACHED_INBOX1_BASE);
  REG_WRITE(DMCUB_INBOX1_SIZE, inbox1->top - inbox1->base);
}

u32 dmub_dcn20_get_inbox1_rptr(dmub_srv* dmub) { return REG_READ(DMCUB_INBOX1_RPTR); }
void dmub_dcn20_set_inbox1_wptr(dmub_srv* dmub, u32 wptr_offset) { REG_WRITE(DMCUB_INBOX1_WPTR, wptr_offset); }

// Makes the same choice as the inbox; the uncached base lies one ring, 0x2000 bytes, above the
// inbox base.
void dmub_dcn20_setup_out_mailbox(dmub_srv* dmub, const dmub_region* outbox1) {
  REG_WRITE(DMCUB_OUTBOX1_BASE_ADDRESS,
            dmub_dcn20_use_cached_inbox(dmub) ? outbox1->base : DMUB_UNCACHED_OUTBOX1_BASE);
  REG_WRITE(DMCUB_OUTBOX1_SIZE, outbox1->top - outbox1->base);
}

u32 dmub_dcn20_get_outbox1_wptr(dmub_srv* dmub) { return REG_READ(DMCUB_OUTBOX1_WPTR); }
void dmub_dcn20_set_outbox1_rptr(dmub_srv* dmub, u32 rptr_offset) { REG_WRITE(DMCUB_OUTBOX1_RPTR, rptr_offset); }

void dmub_dcn20_setup_outbox0(dmub_srv* dmub, const dmub_region* outbox0) {
  REG_WRITE(DMCUB_OUTBOX0_BASE_ADDRESS, outbox0->base);
  REG_WRITE(DMCUB_OUTBOX0_SIZE, outbox0->top - outbox0->base);
}

u32 dmub_dcn20_get_outbox0_wptr(dmub_srv* dmub) { return REG_READ(DMCUB_OUTBOX0_WPTR); }
void dmub_dcn20_set_outbox0_rptr(dmub_srv* dmub, u32 rptr_offset) { REG_WRITE(DMCUB_OUTBOX0_RPTR, rptr_offset); }

bool dmub_dcn20_is_supported(dmub_srv* dmub) { return REG_GET(CC_DC_PIPE_DIS, DC_DMCUB_ENABLE) != 0; }
// Tests the enable bit alone, so it turns true at release, before the firmware has reported
// anything. Reset makes it false again.
bool dmub_dcn20_is_hw_init(dmub_srv* dmub) { return REG_GET(DMCUB_CNTL, DMCUB_ENABLE) != 0; }

void dmub_dcn20_set_gpint(dmub_srv* dmub, u32 reg) { REG_WRITE(DMCUB_GPINT_DATAIN1, reg); }

// The firmware acknowledges by clearing the status bits and leaving the rest of the word. The
// whole register is compared, so reg must be the very word given to set_gpint, parameter included.
bool dmub_dcn20_is_gpint_acked(dmub_srv* dmub, u32 reg) {
  return REG_READ(DMCUB_GPINT_DATAIN1) == (reg & ~DMUB_GPINT_STATUS_MASK);
}

u32 dmub_dcn20_get_gpint_response(dmub_srv* dmub) { return REG_READ(DMCUB_SCRATCH7); }
u32 dmub_dcn20_get_fw_boot_status(dmub_srv* dmub) { return REG_READ(DMCUB_SCRATCH0); }

// Writes the whole options word, which also clears the panel sequence bit; a call to the skip
// function has to come after this one.
void dmub_dcn20_enable_dmub_boot_options(dmub_srv* dmub, const dmub_srv_hw_params*) { REG_WRITE(DMCUB_SCRATCH14, 0); }

// Reads the word back and changes one bit, so other boot options already set in SCRATCH14 are
// kept.
void dmub_dcn20_skip_dmub_panel_power_sequence(dmub_srv* dmub, bool skip) {
  u32 v = REG_READ(DMCUB_SCRATCH14);
  if (skip)
    v |= DMUB_FW_BOOT_OPT_SKIP_PHY_INIT_PANEL_SEQUENCE;
  else
    v &= ~DMUB_FW_BOOT_OPT_SKIP_PHY_INIT_PANEL_SEQUENCE;
  REG_WRITE(DMCUB_SCRATCH14, v);
}

u32 dmub_dcn20_get_current_time(dmub_srv* dmub) { return REG_READ(DMCUB_TIMER_CURRENT); }

// The soft reset flag is read here and passed in because its register differs between generations;
// the shared template fills in the rest.
void dmub_dcn20_get_diagnostic_data(dmub_srv* dmub, dmub_diagnostic_data* diag_data) {
  const bool soft_reset = REG_GET(DMCUB_CNTL, DMCUB_SOFT_RESET) != 0;
  dmub_common::fill_diagnostic_data<R>(dmub, diag_data, soft_reset);
}

// Zero in SCRATCH10 means done; any other value means the PHY set-up is not finished.
bool dmub_dcn21_is_phy_init(dmub_srv* dmub) { return REG_READ(DMCUB_SCRATCH10) == 0; }

void dmub_dcn30_backdoor_load(dmub_srv* dmub, const dmub_window* cw0, const dmub_window* cw1) {
  dmub_common::backdoor_load<R>(dmub, cw0, cw1, false);
}

// Differs from DCN 2.0 only in writing the window offsets untranslated; the empty window 2 and the
// uncached inbox are handled alike.
void dmub_dcn30_setup_windows(dmub_srv* dmub, const dmub_window* cw2, const dmub_window* cw3, const dmub_window* cw4,
                              const dmub_window* cw5, const dmub_window* cw6) {
  setup_windows_common(dmub, cw2, cw3, cw4, cw5, cw6, false);
}

// The null slots have no implementation on this generation, so a caller must test such a slot
// before calling through it.
constexpr dmub_srv_hw_funcs dmub_dcn20_hw_funcs = {
    .init = nullptr,
    .reset = dmub_dcn20_reset,
    .reset_release = dmub_dcn20_reset_release,
    .backdoor_load = dmub_dcn20_backdoor_load,
    .setup_windows = dmub_dcn20_setup_windows,
    .setup_mailbox = dmub_dcn20_setup_mailbox,
    .get_inbox1_rptr = dmub_dcn20_get_inbox1_rptr,
    .set_inbox1_wptr = dmub_dcn20_set_inbox1_wptr,
    .setup_out_mailbox = dmub_dcn20_setup_out_mailbox,
    .get_outbox1_wptr = dmub_dcn20_get_outbox1_wptr,
    .set_outbox1_rptr = dmub_dcn20_set_outbox1_rptr,
    .setup_outbox0 = dmub_dcn20_setup_outbox0,
    .get_outbox0_wptr = dmub_dcn20_get_outbox0_wptr,
    .set_outbox0_rptr = dmub_dcn20_set_outbox0_rptr,
    .emul_get_inbox1_rptr = nullptr,
    .emul_set_inbox1_wptr = nullptr,
    .is_supported = dmub_dcn20_is_supported,
    .is_hw_init = dmub_dcn20_is_hw_init,
    .is_phy_init = nullptr,
    .enable_dmub_boot_options = dmub_dcn20_enable_dmub_boot_options,
    .skip_panel_power_sequence = dmub_dcn20_skip_dmub_panel_power_sequence,
    .get_fw_status = dmub_dcn20_get_fw_boot_status,
    .set_gpint = dmub_dcn20_set_gpint,
    .is_gpint_acked = dmub_dcn20_is_gpint_acked,
    .get_gpint_response = dmub_dcn20_get_gpint_response,
    .get_gpint_dataout = nullptr,
    .send_inbox0_cmd = nullptr,
    .get_current_time = dmub_dcn20_get_current_time,
    .get_diagnostic_data = dmub_dcn20_get_diagnostic_data,
};

namespace {
// Takes the table by value, so the DCN 2.0 set it starts from stays as it is.
constexpr dmub_srv_hw_funcs with_phy_init(dmub_srv_hw_funcs f) {
  f.is_phy_init = dmub_dcn21_is_phy_init;
  return f;
}
constexpr dmub_srv_hw_funcs dcn30_set(dmub_srv_hw_funcs f) {
  f.backdoor_load = dmub_dcn30_backdoor_load;
  f.setup_windows = dmub_dcn30_setup_windows;
  return f;
}
}  // namespace

// Built at compile time from the table above, which must therefore be defined before this line.
constexpr dmub_srv_hw_funcs dmub_dcn21_hw_funcs = with_phy_init(dmub_dcn20_hw_funcs);
constexpr dmub_srv_hw_funcs dmub_dcn30_hw_funcs = dcn30_set(dmub_dcn20_hw_funcs);

}  // namespace orv
