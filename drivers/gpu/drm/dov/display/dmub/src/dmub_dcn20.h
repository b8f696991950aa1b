// The per-generation hardware functions of the DMUB: the DCN 2.0 set (used
// by DCN 2.1 and the DCN 3.0 family with a few overrides) and the DCN 3.1
// set, and the tables that fill a service's `dmub_srv_hw_funcs`.
#pragma once

#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_srv.h"

namespace orv {

// The firmware version window that still uses the uncached inbox
// (1.0.0 to 1.10.0): its mailbox goes through region 4 at 0x80000000.
inline constexpr u32 DMUB_UNCACHED_INBOX_FIRST = 0x01000000;
// The last version inside the range, itself included: 0x010A0001 already uses the cached inbox.
inline constexpr u32 DMUB_UNCACHED_INBOX_LAST = 0x010A0000;
inline constexpr u32 DMUB_UNCACHED_INBOX1_BASE = 0x80000000;
// Equals the inbox base plus DMUB_RB_SIZE (0x80000000 + 0x2000), since outbox1 follows inbox1 in
// window 4. A change of ring size has to move this address too.
inline constexpr u32 DMUB_UNCACHED_OUTBOX1_BASE = 0x80002000;
// Keeps the low byte and bits 16 and 20 of the PSP version: 0x12345678 becomes 0x00100078.
inline constexpr u32 DMUB_PSP_VERSION_MASK = 0x001100FF;
inline constexpr u32 DMUB_MEM_UNIT_ID_BACKDOOR = 0x20;

bool dmub_dcn20_use_cached_inbox(const dmub_srv* dmub);

// DCN 2.0
void dmub_dcn20_reset(dmub_srv* dmub);
// Call last in a start, after windows, mailboxes and boot options; the firmware can run as soon as
// it returns.
void dmub_dcn20_reset_release(dmub_srv* dmub);
void dmub_dcn20_backdoor_load(dmub_srv* dmub, const dmub_window* cw0, const dmub_window* cw1);
// cw2 may be empty (base equal to top), but the pointer is read in any case and must not be null.
void dmub_dcn20_setup_windows(dmub_srv* dmub, const dmub_window* cw2, const dmub_window* cw3, const dmub_window* cw4,
                              const dmub_window* cw5, const dmub_window* cw6);
// Give it the inbox region in the firmware's addresses; with an uncached inbox only the region's
// length is used.
void dmub_dcn20_setup_mailbox(dmub_srv* dmub, const dmub_region* inbox1);
u32 dmub_dcn20_get_inbox1_rptr(dmub_srv* dmub);
void dmub_dcn20_set_inbox1_wptr(dmub_srv* dmub, u32 wptr_offset);
void dmub_dcn20_setup_out_mailbox(dmub_srv* dmub, const dmub_region* outbox1);
u32 dmub_dcn20_get_outbox1_wptr(dmub_srv* dmub);
void dmub_dcn20_set_outbox1_rptr(dmub_srv* dmub, u32 rptr_offset);
void dmub_dcn20_setup_outbox0(dmub_srv* dmub, const dmub_region* outbox0);
u32 dmub_dcn20_get_outbox0_wptr(dmub_srv* dmub);
void dmub_dcn20_set_outbox0_rptr(dmub_srv* dmub, u32 rptr_offset);
bool dmub_dcn20_is_supported(dmub_srv* dmub);
bool dmub_dcn20_is_hw_init(dmub_srv* dmub);
void dmub_dcn20_set_gpint(dmub_srv* dmub, u32 reg);
// True once the firmware has taken the command; the response may still be outstanding then.
bool dmub_dcn20_is_gpint_acked(dmub_srv* dmub, u32 reg);
u32 dmub_dcn20_get_gpint_response(dmub_srv* dmub);
u32 dmub_dcn20_get_fw_boot_status(dmub_srv* dmub);
void dmub_dcn20_enable_dmub_boot_options(dmub_srv* dmub, const dmub_srv_hw_params* params);
// Changes a single bit of the boot options, so call it after enable_dmub_boot_options, which
// overwrites them all.
void dmub_dcn20_skip_dmub_panel_power_sequence(dmub_srv* dmub, bool skip);
u32 dmub_dcn20_get_current_time(dmub_srv* dmub);
void dmub_dcn20_get_diagnostic_data(dmub_srv* dmub, dmub_diagnostic_data* diag_data);
// DCN 2.1
bool dmub_dcn21_is_phy_init(dmub_srv* dmub);
// DCN 3.0 family
void dmub_dcn30_backdoor_load(dmub_srv* dmub, const dmub_window* cw0, const dmub_window* cw1);
void dmub_dcn30_setup_windows(dmub_srv* dmub, const dmub_window* cw2, const dmub_window* cw3, const dmub_window* cw4,
                              const dmub_window* cw5, const dmub_window* cw6);
// DCN 3.1
void dmub_dcn31_reset(dmub_srv* dmub);
void dmub_dcn31_reset_release(dmub_srv* dmub);
void dmub_dcn31_backdoor_load(dmub_srv* dmub, const dmub_window* cw0, const dmub_window* cw1);
// The second window is accepted to fit the shared slot type, but it is not programmed.
void dmub_dcn31_setup_windows(dmub_srv* dmub, const dmub_window* cw2, const dmub_window* cw3, const dmub_window* cw4,
                              const dmub_window* cw5, const dmub_window* cw6);
void dmub_dcn31_setup_mailbox(dmub_srv* dmub, const dmub_region* inbox1);
void dmub_dcn31_setup_out_mailbox(dmub_srv* dmub, const dmub_region* outbox1);
bool dmub_dcn31_is_hw_init(dmub_srv* dmub);
// Reading consumes the word: it is cleared, and its interrupt is acknowledged and left enabled.
u32 dmub_dcn31_get_gpint_dataout(dmub_srv* dmub);
void dmub_dcn31_enable_dmub_boot_options(dmub_srv* dmub, const dmub_srv_hw_params* params);
void dmub_dcn31_get_diagnostic_data(dmub_srv* dmub, dmub_diagnostic_data* diag_data);

// The generation's function set (emulation slots and init stay empty).
extern const dmub_srv_hw_funcs dmub_dcn20_hw_funcs;
// These declarations give the constexpr tables external linkage; without them each table would be
// local to its source file.
extern const dmub_srv_hw_funcs dmub_dcn21_hw_funcs;
extern const dmub_srv_hw_funcs dmub_dcn30_hw_funcs;
extern const dmub_srv_hw_funcs dmub_dcn31_hw_funcs;

}  // namespace orv
