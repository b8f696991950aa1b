// BACO sequences.  The engine runs a list of register commands and stops at
// the first that fails; each chip's recipe chains its lists around the
// handshake in the BACO control register.
#include "drivers/gpu/drm/dov/pm/powerkit/baco.h"

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "include/kernel/device.h"
#include "include/kernel/timer.h"

namespace orv::pk {

namespace {

// --- SMU7 family ---------------------------------------------------------
// The BACO control register: requests in bits 0-4, 7 and 18, status in
// bit 6 (in BACO) and bits 8-12 (power-up acknowledgements).
inline constexpr u32 SMU7_BACO_CNTL = 0x14E5, SMU7_BIF_STRAP = 0x14D7;
// These are bit positions, not masks: the readers shift the register right by them and keep one
// bit. Position 6 is the mask 0x40 that the enter and exit tables wait on, so a change here must
// be matched there.
inline constexpr u32 SMU7_BACO_STATUS_BIT = 6, SMU7_BACO_STRAP_BIT = 1;

// Fields run command, register, mask, shift, timeout, value. An entry with mask 0 and a
// read-modify-write clears nothing and only ORs its value in, as at 0x4860. The table holds no
// wait, and the engine reports success for plain writes, so the recipes can drop its result.
constexpr baco_cmd_entry smu7_baco_pre_tbl[] = {
    {CMD_WRITE, 0x184, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x193, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x192, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x182, 0x0, 0, 0x0, 0xFF77FFFF},
    {CMD_WRITE, 0x4866, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x4864, 0x0, 0, 0x0, 0xFFFFFFFF},
    {CMD_WRITE, 0x4862, 0x0, 0, 0x0, 0x0},
    {CMD_READMODIFYWRITE, 0x4860, 0x0, 0, 0x0, 0x3333333},
    {CMD_WRITE, 0x4886, 0x0, 0, 0x0, 0x0},
    {CMD_READMODIFYWRITE, 0x4884, 0x0, 0, 0x0, 0x1111},
};

// Shared by the four SMU7 recipes, which run it after their pre table and before their clock
// tables. The write to 0x80 must come directly before the change of 0x81 that belongs to it.
constexpr baco_cmd_entry smu7_baco_common_tbl[] = {
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0300024},
    {CMD_READMODIFYWRITE, 0x81, 0x1, 0, 0x0, 0x1},
    {CMD_WRITE, 0x1524, 0x0, 0, 0x0, 0x0},
};

// A step-by-step handshake on one register: set bit 18, bit 1 and bit 3, clear bits 2 and 7, and
// wait after each until the register reads back the requested value. The last entry waits for
// status bit 6. A read-modify-write value is shifted (1 at shift 18 gives 0x40000), while a wait
// value is already in register position.
constexpr baco_cmd_entry smu7_baco_enter_tbl[] = {
    {CMD_READMODIFYWRITE, 0x14E5, 0x1, 0, 0x0, 0x1},
    {CMD_READMODIFYWRITE, 0x14E5, 0x40000, 18, 0x0, 0x1},
    {CMD_WAITFOR, 0x14E5, 0x40000, 0, 0x5, 0x40000},
    {CMD_READMODIFYWRITE, 0x14E5, 0x2, 1, 0x0, 0x1},
    {CMD_WAITFOR, 0x14E5, 0x2, 0, 0x5, 0x2},
    {CMD_READMODIFYWRITE, 0x14E5, 0x4, 2, 0x0, 0x0},
    {CMD_WAITFOR, 0x14E5, 0x4, 0, 0x5, 0x0},
    {CMD_READMODIFYWRITE, 0x14E5, 0x80, 7, 0x0, 0x0},
    {CMD_WAITFOR, 0x14E5, 0x80, 0, 0x5, 0x0},
    {CMD_READMODIFYWRITE, 0x14E5, 0x8, 3, 0x0, 0x1},
    {CMD_WAITFOR, 0x14E5, 0x8, 0, 0x5, 0x8},
    {CMD_WAITFOR, 0x14E5, 0x40, 0, 0xFFFFFFFF, 0x40},
};

// Undoes the enter handshake with bit 4 held set from the first step until just before the wait on
// bit 8. Each power-up acknowledgement must arrive before the next request: bit 9 before bit 2 is
// set, then bits 10-12 before bit 7. Mask 0x1C00 with value 0x1C00 needs those three bits set
// together; two of them are not enough. It ends when status bit 6 reads 0.
constexpr baco_cmd_entry smu7_baco_exit_tbl[] = {
    {CMD_READMODIFYWRITE, 0x14E5, 0x10, 4, 0x0, 0x1},
    {CMD_READMODIFYWRITE, 0x14E5, 0x2, 1, 0x0, 0x0},
    {CMD_READMODIFYWRITE, 0x14E5, 0x8, 3, 0x0, 0x0},
    {CMD_WAITFOR, 0x14E5, 0x200, 0, 0xFFFFFFFF, 0x200},
    {CMD_READMODIFYWRITE, 0x14E5, 0x4, 2, 0x0, 0x1},
    {CMD_WAITFOR, 0x14E5, 0x1C00, 0, 0x5, 0x1C00},
    {CMD_READMODIFYWRITE, 0x14E5, 0x80, 7, 0x0, 0x1},
    {CMD_READMODIFYWRITE, 0x14E5, 0x40000, 18, 0x0, 0x0},
    {CMD_READMODIFYWRITE, 0x14E5, 0x10, 4, 0x0, 0x0},
    {CMD_WAITFOR, 0x14E5, 0x100, 0, 0x5, 0x100},
    {CMD_READMODIFYWRITE, 0x14E5, 0x1, 0, 0x0, 0x0},
    {CMD_WAITFOR, 0x14E5, 0x40, 0, 0xFFFFFFFF, 0x0},
};

// Zeroes two registers after a completed exit; smu7_family_exit does not reach it when the exit
// table fails.
constexpr baco_cmd_entry smu7_baco_clean_tbl[] = {
    {CMD_WRITE, 0x5CF, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5D0, 0x0, 0, 0x0, 0x0},
};

// The first four entries of smu7_baco_pre_tbl, without the writes to the 0x4860-0x4886 registers.
constexpr baco_cmd_entry ruzor_baco_pre_tbl[] = {
    {CMD_WRITE, 0x184, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x193, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x192, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x182, 0x0, 0, 0x0, 0xFF77FFFF},
};

// The steps of smu7_baco_exit_tbl with a 20 ms pause (0x14 in the timeout field) before the first
// wait. A delay entry uses no register, mask or value, so those stay 0.
constexpr baco_cmd_entry ruzor_baco_exit_tbl[] = {
    {CMD_READMODIFYWRITE, 0x14E5, 0x10, 4, 0x0, 0x1},
    {CMD_READMODIFYWRITE, 0x14E5, 0x2, 1, 0x0, 0x0},
    {CMD_READMODIFYWRITE, 0x14E5, 0x8, 3, 0x0, 0x0},
    {CMD_DELAY_MS, 0x0, 0x0, 0, 0x14, 0x0},
    {CMD_WAITFOR, 0x14E5, 0x200, 0, 0xFFFFFFFF, 0x200},
    {CMD_READMODIFYWRITE, 0x14E5, 0x4, 2, 0x0, 0x1},
    {CMD_WAITFOR, 0x14E5, 0x1C00, 0, 0x5, 0x1C00},
    {CMD_READMODIFYWRITE, 0x14E5, 0x80, 7, 0x0, 0x1},
    {CMD_READMODIFYWRITE, 0x14E5, 0x40000, 18, 0x0, 0x0},
    {CMD_READMODIFYWRITE, 0x14E5, 0x10, 4, 0x0, 0x0},
    {CMD_WAITFOR, 0x14E5, 0x100, 0, 0x5, 0x100},
    {CMD_READMODIFYWRITE, 0x14E5, 0x1, 0, 0x0, 0x0},
    {CMD_WAITFOR, 0x14E5, 0x40, 0, 0xFFFFFFFF, 0x0},
};

constexpr baco_cmd_entry ruzor_baco_clean_tbl[] = {
    {CMD_WRITE, 0x5D0, 0x0, 0, 0x0, 0x0},
};

// Follows smu7_baco_pre_tbl entry by entry with the same values, but the last six go to registers
// 0x1944-0x1966 instead of 0x4860-0x4886.
constexpr baco_cmd_entry ci_baco_pre_tbl[] = {
    {CMD_WRITE, 0x184, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x193, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x192, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x182, 0x0, 0, 0x0, 0xFF77FFFF},
    {CMD_WRITE, 0x194A, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x1948, 0x0, 0, 0x0, 0xFFFFFFFF},
    {CMD_WRITE, 0x1946, 0x0, 0, 0x0, 0x0},
    {CMD_READMODIFYWRITE, 0x1944, 0x0, 0, 0x0, 0x3333333},
    {CMD_WRITE, 0x1966, 0x0, 0, 0x0, 0x0},
    {CMD_READMODIFYWRITE, 0x1964, 0x0, 0, 0x0, 0x1111},
};

// The handshake of smu7_baco_enter_tbl without the request on bit 18 and its wait. The matching
// exit table therefore does not clear bit 18 either.
constexpr baco_cmd_entry ci_baco_enter_tbl[] = {
    {CMD_READMODIFYWRITE, 0x14E5, 0x1, 0, 0x0, 0x1},
    {CMD_READMODIFYWRITE, 0x14E5, 0x2, 1, 0x0, 0x1},
    {CMD_WAITFOR, 0x14E5, 0x2, 0, 0x5, 0x2},
    {CMD_READMODIFYWRITE, 0x14E5, 0x4, 2, 0x0, 0x0},
    {CMD_WAITFOR, 0x14E5, 0x4, 0, 0x5, 0x0},
    {CMD_READMODIFYWRITE, 0x14E5, 0x80, 7, 0x0, 0x0},
    {CMD_WAITFOR, 0x14E5, 0x80, 0, 0x5, 0x0},
    {CMD_READMODIFYWRITE, 0x14E5, 0x8, 3, 0x0, 0x1},
    {CMD_WAITFOR, 0x14E5, 0x8, 0, 0x5, 0x8},
    {CMD_WAITFOR, 0x14E5, 0x40, 0, 0xFFFFFFFF, 0x40},
};

// Equal to ruzor_baco_exit_tbl except that bit 18 is left alone, since the enter table of these
// chips never sets it.
constexpr baco_cmd_entry ci_baco_exit_tbl[] = {
    {CMD_READMODIFYWRITE, 0x14E5, 0x10, 4, 0x0, 0x1},
    {CMD_READMODIFYWRITE, 0x14E5, 0x2, 1, 0x0, 0x0},
    {CMD_READMODIFYWRITE, 0x14E5, 0x8, 3, 0x0, 0x0},
    {CMD_DELAY_MS, 0x0, 0x0, 0, 0x14, 0x0},
    {CMD_WAITFOR, 0x14E5, 0x200, 0, 0xFFFFFFFF, 0x200},
    {CMD_READMODIFYWRITE, 0x14E5, 0x4, 2, 0x0, 0x1},
    {CMD_WAITFOR, 0x14E5, 0x1C00, 0, 0x5, 0x1C00},
    {CMD_READMODIFYWRITE, 0x14E5, 0x80, 7, 0x0, 0x1},
    {CMD_READMODIFYWRITE, 0x14E5, 0x10, 4, 0x0, 0x0},
    {CMD_WAITFOR, 0x14E5, 0x100, 0, 0x5, 0x100},
    {CMD_READMODIFYWRITE, 0x14E5, 0x1, 0, 0x0, 0x0},
    {CMD_WAITFOR, 0x14E5, 0x40, 0, 0xFFFFFFFF, 0x0},
};

// The two registers of smu7_baco_clean_tbl and one more, 0x3054.
constexpr baco_cmd_entry ci_baco_clean_tbl[] = {
    {CMD_WRITE, 0x5CF, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5D0, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x3054, 0x0, 0, 0x0, 0x0},
};

// Pairs of a write to 0x80 and a change of a single bit in 0x81, alternately setting and clearing.
// The first pair sets bit 9 (mask 0x200, 1 << 9), the second clears bit 14 (mask 0x4000, value 0).
// Keep each pair together and in order, because the same two registers are reused for every step.
// It runs after vivur_baco_clock_tbl1.
constexpr baco_cmd_entry ci_baco_clock_tbl[] = {
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0200100},
    {CMD_READMODIFYWRITE, 0x81, 0x200, 9, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0200104},
    {CMD_READMODIFYWRITE, 0x81, 0x4000, 14, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0200108},
    {CMD_READMODIFYWRITE, 0x81, 0x80000, 19, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0200120},
    {CMD_READMODIFYWRITE, 0x81, 0x1000000, 24, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0200124},
    {CMD_READMODIFYWRITE, 0x81, 0x20000000, 29, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0200128},
    {CMD_READMODIFYWRITE, 0x81, 0x4, 2, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0200140},
    {CMD_READMODIFYWRITE, 0x81, 0x80, 7, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0200144},
    {CMD_READMODIFYWRITE, 0x81, 0x1000, 12, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0200148},
    {CMD_READMODIFYWRITE, 0x81, 0x20000, 17, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0200160},
    {CMD_READMODIFYWRITE, 0x81, 0x400000, 22, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0200164},
    {CMD_READMODIFYWRITE, 0x81, 0x8000000, 27, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0200168},
    {CMD_READMODIFYWRITE, 0x81, 0x1, 0, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0200180},
    {CMD_READMODIFYWRITE, 0x81, 0x20, 5, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0200184},
    {CMD_READMODIFYWRITE, 0x81, 0x400, 10, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0200188},
    {CMD_READMODIFYWRITE, 0x81, 0x8000, 15, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC02001A0},
    {CMD_READMODIFYWRITE, 0x81, 0x100000, 20, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC02001A4},
    {CMD_READMODIFYWRITE, 0x81, 0x2000000, 25, 0x0, 0x1},
};

// Used by both the ci and the vivur recipe, so an edit here affects the chips of both. The closing
// entry busy-waits 10 microseconds (0xA) before the next clock table starts.
constexpr baco_cmd_entry vivur_baco_clock_tbl1[] = {
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500100},
    {CMD_READMODIFYWRITE, 0x81, 0x2, 1, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500104},
    {CMD_READMODIFYWRITE, 0x81, 0x40, 6, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500108},
    {CMD_READMODIFYWRITE, 0x81, 0x800, 11, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500120},
    {CMD_READMODIFYWRITE, 0x81, 0x10000, 16, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500124},
    {CMD_READMODIFYWRITE, 0x81, 0x200000, 21, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500128},
    {CMD_READMODIFYWRITE, 0x81, 0x4000000, 26, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500140},
    {CMD_READMODIFYWRITE, 0x81, 0x80000000, 31, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500144},
    {CMD_READMODIFYWRITE, 0x81, 0x10, 4, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500148},
    {CMD_READMODIFYWRITE, 0x81, 0x200, 9, 0x0, 0x1},
    {CMD_DELAY_US, 0x0, 0x0, 0, 0xA, 0x0},
};

// Second half of the vivur clock steps; it relies on the delay at the end of the first table
// having passed. Only vivur_baco_set_state runs it.
constexpr baco_cmd_entry vivur_baco_clock_tbl2[] = {
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500180},
    {CMD_READMODIFYWRITE, 0x81, 0x4, 2, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500184},
    {CMD_READMODIFYWRITE, 0x81, 0x80, 7, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500188},
    {CMD_READMODIFYWRITE, 0x81, 0x1000, 12, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001A0},
    {CMD_READMODIFYWRITE, 0x81, 0x20000, 17, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001A4},
    {CMD_READMODIFYWRITE, 0x81, 0x400000, 22, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001A8},
    {CMD_READMODIFYWRITE, 0x81, 0x8000000, 27, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001C0},
    {CMD_READMODIFYWRITE, 0x81, 0x1, 0, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001C4},
    {CMD_READMODIFYWRITE, 0x81, 0x20, 5, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001C8},
    {CMD_READMODIFYWRITE, 0x81, 0x400, 10, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001E0},
    {CMD_READMODIFYWRITE, 0x81, 0x8000, 15, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001E4},
    {CMD_READMODIFYWRITE, 0x81, 0x100000, 20, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001E8},
    {CMD_READMODIFYWRITE, 0x81, 0x2000000, 25, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500200},
    {CMD_READMODIFYWRITE, 0x81, 0x40000000, 30, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500204},
    {CMD_READMODIFYWRITE, 0x81, 0x8, 3, 0x0, 0x0},
};

// First clock table of the deduzuv recipe for chips other than CHIP_ZOROV, which takes its own
// first two tables and then joins at deduzuv_baco_clock_tbl3.
constexpr baco_cmd_entry deduzuv_baco_clock_tbl1[] = {
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500120},
    {CMD_READMODIFYWRITE, 0x81, 0x8, 3, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500124},
    {CMD_READMODIFYWRITE, 0x81, 0x100, 8, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500128},
    {CMD_READMODIFYWRITE, 0x81, 0x2000, 13, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500140},
    {CMD_READMODIFYWRITE, 0x81, 0x40000, 18, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500144},
    {CMD_READMODIFYWRITE, 0x81, 0x800000, 23, 0x0, 0x1},
};

// Continues directly after the first table with no delay between them, in the same pairs of 0x80
// and 0x81.
constexpr baco_cmd_entry deduzuv_baco_clock_tbl2[] = {
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001A0},
    {CMD_READMODIFYWRITE, 0x81, 0x10, 4, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001A4},
    {CMD_READMODIFYWRITE, 0x81, 0x200, 9, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001A8},
    {CMD_READMODIFYWRITE, 0x81, 0x4000, 14, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001C0},
    {CMD_READMODIFYWRITE, 0x81, 0x80000, 19, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001C4},
    {CMD_READMODIFYWRITE, 0x81, 0x1000000, 24, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001C8},
    {CMD_READMODIFYWRITE, 0x81, 0x20000000, 29, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001E0},
    {CMD_READMODIFYWRITE, 0x81, 0x4, 2, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001E4},
    {CMD_READMODIFYWRITE, 0x81, 0x80, 7, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001E8},
    {CMD_READMODIFYWRITE, 0x81, 0x1000, 12, 0x0, 0x1},
};

// Common to the DEDUZUV chips and CHIP_ZOROV: both branches of the recipe end with it before the
// enter table.
constexpr baco_cmd_entry deduzuv_baco_clock_tbl3[] = {
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500160},
    {CMD_READMODIFYWRITE, 0x81, 0x20, 5, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500164},
    {CMD_READMODIFYWRITE, 0x81, 0x400, 10, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500168},
    {CMD_READMODIFYWRITE, 0x81, 0x8000, 15, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500180},
    {CMD_READMODIFYWRITE, 0x81, 0x100000, 20, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500184},
    {CMD_READMODIFYWRITE, 0x81, 0x2000000, 25, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500188},
    {CMD_READMODIFYWRITE, 0x81, 0x40000000, 30, 0x0, 0x0},
};

// The last entry changes a whole field instead of one bit: mask 0xFF00, shift 8, value 2. A
// register reading 0x12345678 becomes 0x12340278, with the neighbouring bits kept.
constexpr baco_cmd_entry zorov_baco_clock_tbl1[] = {
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500140},
    {CMD_READMODIFYWRITE, 0x81, 0x8, 3, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500170},
    {CMD_READMODIFYWRITE, 0x81, 0x4000000, 26, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500118},
    {CMD_READMODIFYWRITE, 0x81, 0x80, 7, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC050019C},
    {CMD_READMODIFYWRITE, 0x81, 0xFF00, 8, 0x0, 0x2},
};

// Takes the place of deduzuv_baco_clock_tbl2 on CHIP_ZOROV and, like it, is followed by
// deduzuv_baco_clock_tbl3.
constexpr baco_cmd_entry zorov_baco_clock_tbl2[] = {
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001C0},
    {CMD_READMODIFYWRITE, 0x81, 0x40, 6, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001C4},
    {CMD_READMODIFYWRITE, 0x81, 0x800, 11, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001C8},
    {CMD_READMODIFYWRITE, 0x81, 0x10000, 16, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001E0},
    {CMD_READMODIFYWRITE, 0x81, 0x200000, 21, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001E4},
    {CMD_READMODIFYWRITE, 0x81, 0x4000000, 26, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC05001E8},
    {CMD_READMODIFYWRITE, 0x81, 0x80000000, 31, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500200},
    {CMD_READMODIFYWRITE, 0x81, 0x10, 4, 0x0, 0x1},
};

// Ends with a 10 microsecond busy-wait that separates it from the second duva table.
constexpr baco_cmd_entry duva_baco_clock_tbl1[] = {
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500108},
    {CMD_READMODIFYWRITE, 0x81, 0x80, 7, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC050010C},
    {CMD_READMODIFYWRITE, 0x81, 0x1000, 12, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500110},
    {CMD_READMODIFYWRITE, 0x81, 0x20000, 17, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500128},
    {CMD_READMODIFYWRITE, 0x81, 0x400000, 22, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC050012C},
    {CMD_READMODIFYWRITE, 0x81, 0x8000000, 27, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500130},
    {CMD_READMODIFYWRITE, 0x81, 0x1, 0, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500148},
    {CMD_READMODIFYWRITE, 0x81, 0x20, 5, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC050014C},
    {CMD_READMODIFYWRITE, 0x81, 0x400, 10, 0x0, 0x0},
    {CMD_DELAY_US, 0x0, 0x0, 0, 0xA, 0x0},
};

// Here one write to 0x80 serves two changes of 0x81: after 0xC0500140, bit 0 is set and then bit 1
// is cleared in separate register writes. An entry for 0x80 put between the two would redirect the
// second change.
constexpr baco_cmd_entry duva_baco_clock_tbl2[] = {
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500140},
    {CMD_READMODIFYWRITE, 0x81, 0x1, 0, 0x0, 0x1},
    {CMD_READMODIFYWRITE, 0x81, 0x2, 1, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500170},
    {CMD_READMODIFYWRITE, 0x81, 0x2000000, 25, 0x0, 0x1},
    {CMD_READMODIFYWRITE, 0x81, 0x8000000, 27, 0x0, 0x0},
};

// Last of the three duva clock tables; the enter handshake starts right after it.
constexpr baco_cmd_entry duva_baco_clock_tbl3[] = {
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500168},
    {CMD_READMODIFYWRITE, 0x81, 0x100, 8, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC050016C},
    {CMD_READMODIFYWRITE, 0x81, 0x2000, 13, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500170},
    {CMD_READMODIFYWRITE, 0x81, 0x40000, 18, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500188},
    {CMD_READMODIFYWRITE, 0x81, 0x800000, 23, 0x0, 0x0},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC050018C},
    {CMD_READMODIFYWRITE, 0x81, 0x10000000, 28, 0x0, 0x1},
    {CMD_WRITE, 0x80, 0x0, 0, 0x0, 0xC0500190},
    {CMD_READMODIFYWRITE, 0x81, 0x2, 1, 0x0, 0x0},
};

// Zeroes the sixteen consecutive registers 0x5C1 to 0x5D0, which include the two that
// smu7_baco_clean_tbl covers.
constexpr baco_cmd_entry duva_baco_clean_tbl[] = {
    {CMD_WRITE, 0x5C1, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5C2, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5C3, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5C4, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5C5, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5C6, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5C7, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5C8, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5C9, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5CA, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5CB, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5CC, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5CD, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5CE, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5CF, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, 0x5D0, 0x0, 0, 0x0, 0x0},
};

// --- Zeda ------------------------------------------------------------------
// The BACO control register of the bus interface (segment 2, 0x10B): the
// status in bit 8; its strap at segment 2, offset 0 (bit 7 BACO usable).
inline constexpr u32 ZEDA_BACO_SEG = 2, ZEDA_BACO_CNTL = 0x10B, ZEDA_STRAP = 0x0;
// Bit positions for shifting, as in the SMU7 case. Position 8 is the mask 0x100 on which the Zeda
// enter and exit tables finish.
inline constexpr u32 ZEDA_BACO_STATUS_BIT = 8, ZEDA_STRAP_BACO_BIT = 7;
// The capability query writes ZEDA10_BACO_QUERY to the index register and then reads the answer
// from the data register. These are full register numbers, used without soc15_reg.
inline constexpr u32 ZEDA10_QUERY_INDEX = 0x12074, ZEDA10_QUERY_DATA = 0x12075, ZEDA10_BACO_QUERY = 0xFFF0003B;
// A full register number too, passed straight to the read. Its bit is an extra condition that the
// Zeda20 capability check tests before the strap shared with Zeda10.
inline constexpr u32 ZEDA20_RCC_BIF_STRAP = 0x17569, ZEDA20_STRAP_BACO_BIT = 29;
// An offset within segment 0 of the THM block, not an address: it has to go through soc15_reg
// before use.
inline constexpr u32 ZEDA20_THM_BACO_CNTL = 0x81;
// Message numbers differ between chips: entering BACO is 0x1E on Zeda10, sent without a parameter,
// but 0x25 on Zeda12 and Zeda20, sent with one.
inline constexpr u16 ZEDA10_MSG_ENTER_BACO = 0x1E, ZEDA12_MSG_ENTER_BACO = 0x25, ZEDA20_MSG_ENTER_BACO = 0x25,
                     ZEDA20_MSG_EXIT_BACO = 0x58, ZEDA20_MSG_BACO_WORKAROUND_FLUSH_DF = 0x60;

// Fields run command, block, instance, segment, offset, mask, shift, timeout, value. It runs
// before the enter message goes to the SMU. It has no wait, so it fails only if an entry names a
// block or instance out of range.
constexpr soc15_baco_cmd_entry zeda10_baco_pre_init_tbl[] = {
    {CMD_READMODIFYWRITE, NBIF_HWIP, 0, 2, 0xFC, 0x10, 4, 0x0, 0x1},
    {CMD_WRITE, NBIF_HWIP, 0, 2, 0xFF, 0x0, 0, 0x0, 0x0},
    {CMD_READMODIFYWRITE, NBIF_HWIP, 0, 2, 0x10B, 0x20, 5, 0x0, 0x1},
    {CMD_READMODIFYWRITE, NBIF_HWIP, 0, 2, 0x10B, 0x40, 6, 0x0, 0x1},
};

// Differs from the Zeda10 table in its first entry alone, which clears bit 4 at offset 0xFC
// instead of setting it.
constexpr soc15_baco_cmd_entry zeda12_baco_pre_init_tbl[] = {
    {CMD_READMODIFYWRITE, NBIF_HWIP, 0, 2, 0xFC, 0x10, 4, 0x0, 0x0},
    {CMD_WRITE, NBIF_HWIP, 0, 2, 0xFF, 0x0, 0, 0x0, 0x0},
    {CMD_READMODIFYWRITE, NBIF_HWIP, 0, 2, 0x10B, 0x20, 5, 0x0, 0x1},
    {CMD_READMODIFYWRITE, NBIF_HWIP, 0, 2, 0x10B, 0x40, 6, 0x0, 0x1},
};

// Runs after the SMU has accepted the enter message, and first waits for bit 31 of THM register
// 0x7C. The wait value is the full 0x80000000, since the engine does not apply the shift to waits.
// The later steps alternate between the bus interface and THM, with a 5 ms pause after bit 3 of
// 0x10B is set. The final wait is on the bit that zeda10_baco_get_state reports.
constexpr soc15_baco_cmd_entry zeda10_baco_enter_tbl[] = {
    {CMD_WAITFOR, THM_HWIP, 0, 0, 0x7C, 0x80000000, 31, 0xFFFFFFFF, 0x80000000},
    {CMD_READMODIFYWRITE, NBIF_HWIP, 0, 2, 0x10B, 0x1, 0, 0x0, 0x1},
    {CMD_READMODIFYWRITE, NBIF_HWIP, 0, 2, 0x10B, 0x2, 1, 0x0, 0x1},
    {CMD_READMODIFYWRITE, NBIF_HWIP, 0, 2, 0x10B, 0x4, 2, 0x0, 0x1},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x10, 4, 0x0, 0x1},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x20, 5, 0x0, 0x1},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x2, 1, 0x0, 0x1},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x80, 7, 0x0, 0x1},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x200, 9, 0x0, 0x1},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x40, 6, 0x0, 0x1},
    {CMD_READMODIFYWRITE, NBIF_HWIP, 0, 2, 0x10B, 0x8, 3, 0x0, 0x1},
    {CMD_DELAY_MS, 0, 0, 0, 0x0, 0x0, 0, 0x5, 0x0},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x8, 3, 0x0, 0x1},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x4, 2, 0x0, 0x0},
    {CMD_WAITFOR, NBIF_HWIP, 0, 2, 0x10B, 0x100, 8, 0xFFFFFFFF, 0x100},
};

// Roughly the enter sequence backwards: bit 3 of 0x10B, set last on entry, is cleared first, and
// bits 2, 1 and 0 are cleared last. THM bit 8 is set along the way, and the table then waits for
// it to read 0 again before going on. It finishes when status bit 8 is 0.
constexpr soc15_baco_cmd_entry zeda10_baco_exit_tbl[] = {
    {CMD_READMODIFYWRITE, NBIF_HWIP, 0, 2, 0x10B, 0x8, 3, 0x0, 0x0},
    {CMD_DELAY_MS, 0, 0, 0, 0x0, 0x0, 0, 0xA, 0x0},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x40, 6, 0x0, 0x0},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x200, 9, 0x0, 0x0},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x80, 7, 0x0, 0x0},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x2, 1, 0x0, 0x0},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x4, 2, 0x0, 0x1},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x20, 5, 0x0, 0x0},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x10, 4, 0x0, 0x0},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x100, 8, 0x0, 0x1},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x8, 3, 0x0, 0x0},
    {CMD_WAITFOR, THM_HWIP, 0, 0, 0x7C, 0x100, 0, 0xFFFFFFFF, 0x0},
    {CMD_READMODIFYWRITE, THM_HWIP, 0, 0, 0x7C, 0x40000000, 30, 0x0, 0x0},
    {CMD_READMODIFYWRITE, NBIF_HWIP, 0, 2, 0x10B, 0x4, 2, 0x0, 0x0},
    {CMD_READMODIFYWRITE, NBIF_HWIP, 0, 2, 0x10B, 0x2, 1, 0x0, 0x0},
    {CMD_READMODIFYWRITE, NBIF_HWIP, 0, 2, 0x10B, 0x1, 0, 0x0, 0x0},
    {CMD_WAITFOR, NBIF_HWIP, 0, 2, 0x10B, 0x100, 0, 0xFFFFFFFF, 0x0},
};

// Used after exit on Zeda10, Zeda12 and Zeda20, so a change affects the three chips.
constexpr soc15_baco_cmd_entry zeda10_baco_clean_tbl[] = {
    {CMD_WRITE, NBIF_HWIP, 0, 1, 0x3E, 0x0, 0, 0x0, 0x0},
    {CMD_WRITE, NBIF_HWIP, 0, 1, 0x3F, 0x0, 0, 0x0, 0x0},
};
// Takes an array by reference, so the length comes from the type and a pointer does not compile.
// This keeps the count in step with the table, but it also means a function that receives a table
// as a pointer needs the count beside it.
template <typename T, u32 N>
constexpr u32 count_of(const T (&)[N]) {
  return N;
}

// Runs one command and returns false only for a wait that ran out or an unknown command. Register
// accesses count as done once issued. The register is already resolved here, so both the plain and
// the block-based lists share this code.
bool baco_execute_command(pp_hwmgr* hwmgr, u32 cmd, u32 reg, u32 mask, u32 shift, u32 value, u32 timeout) {
  zeduve_device* adev = hwmgr->adev;
  switch (cmd) {
    case CMD_WRITE:
      // Replaces the whole register; the entry's mask is not looked at.
      zeduve_device_write_reg(adev, reg, value << shift, 0);
      return true;
    case CMD_READMODIFYWRITE: {
      const u32 data = zeduve_device_read_reg(adev, reg, 0);
      // The new value is not cut to the mask, so bits of value << shift outside it are ORed into
      // the register. Table entries with mask 0 depend on this. For a real field the value has to
      // fit: value 1 with shift 7 belongs with mask 0x80.
      zeduve_device_write_reg(adev, reg, (data & ~mask) | (value << shift), 0);
      return true;
    }
    // Polls up to BACO_WAIT_ROUNDS times, sleeping before each read, so even a condition that
    // already holds costs one sleep. The entry's own timeout is not used here. Only bits in the
    // mask are compared, and the value must be given in register position: mask 0x40 with value 1
    // could never match. Since it sleeps, the caller must be in a context that allows that.
    case CMD_WAITFOR:
      for (u32 i = 0; i < BACO_WAIT_ROUNDS; i++) {
        msleep(1);
        if ((zeduve_device_read_reg(adev, reg, 0) & mask) == value) return true;
      }
      return false;
    case CMD_DELAY_MS:
      // Sleeps, so the pause may last longer than requested; a zero delay is skipped.
      if (timeout) msleep(int(timeout));
      return true;
    case CMD_DELAY_US:
      // Busy-waits instead of sleeping, which suits only short delays such as the 10 microseconds
      // in the clock tables.
      if (timeout) udelay(timeout);
      return true;
    // An unknown command ends the list, because the callers stop at the first false.
    default:
      dev_warn(adev->dev, "zeduve: Invalid BACO command.\n");
      return false;
  }
}

// Registers of the Zeda capability and state reads: through the RLC's
// virtual-function path when the device has one, else plain.
u32 zeda_rreg(zeduve_device* adev, u32 hwip, u32 seg, u32 off) {
  // Instance 0 is fixed. The block is needed twice, once to work out the address and once for the
  // access path.
  return soc15_rlc_rreg(adev, soc15_reg(adev, hwip, 0, seg, off), SOC15_RLC_PLAIN, hwip);
}

// Both macros expect a variable called hwmgr in the calling function and a real array as argument.
// They are undefined again at the end of the namespace.
#define RUN(tbl) baco_program_registers(hwmgr, tbl, count_of(tbl))
#define RUN15(tbl) soc15_baco_program_registers(hwmgr, tbl, count_of(tbl))

// Treats every state other than BACO_STATE_OUT as a request to enter, so smu7_baco_set_state has
// to reject unknown values first.
int ci_baco_set_state(pp_hwmgr* hwmgr, u32 state) {
  if (state == BACO_STATE_OUT) {
    // This sleep comes on top of the 20 ms delay inside the exit table, so at least 40 ms pass
    // before that table's first wait.
    msleep(20);
    // The || stops at the first failure: the clean table is written only once the exit handshake
    // has completed.
    if (!RUN(ci_baco_exit_tbl) || !RUN(ci_baco_clean_tbl)) return -EINVAL;
    return 0;
  }
  // The results of these four tables are dropped because they hold only writes and delays, which
  // the engine does not fail. A wait added to one of them would need its result checked here.
  RUN(ci_baco_pre_tbl);
  RUN(smu7_baco_common_tbl);
  RUN(vivur_baco_clock_tbl1);
  RUN(ci_baco_clock_tbl);
  // The enter table has the waits, so it alone decides the outcome. On failure the writes made so
  // far stay in place; nothing is rolled back.
  return RUN(ci_baco_enter_tbl) ? 0 : -EINVAL;
}

// The exit path shared by the vivur, duva and deduzuv recipes: settle for 20 ms, run the exit
// table, then the clean table only if the exit succeeded. The tables arrive as pointers, so each
// count must come from count_of on the same array.
int smu7_family_exit(pp_hwmgr* hwmgr, const baco_cmd_entry* exit, u32 nexit, const baco_cmd_entry* clean,
                     u32 nclean) {
  msleep(20);
  if (!baco_program_registers(hwmgr, exit, nexit) || !baco_program_registers(hwmgr, clean, nclean)) return -EINVAL;
  return 0;
}

// Serves two chips. CHIP_RUZOR has its own pre, exit and clean tables, while the common, clock and
// enter tables are the same for both.
int vivur_baco_set_state(pp_hwmgr* hwmgr, u32 state) {
  if (state == BACO_STATE_OUT) {
    if (hwmgr->chip_id == CHIP_RUZOR)
      return smu7_family_exit(hwmgr, ruzor_baco_exit_tbl, count_of(ruzor_baco_exit_tbl), ruzor_baco_clean_tbl,
                              count_of(ruzor_baco_clean_tbl));
    return smu7_family_exit(hwmgr, smu7_baco_exit_tbl, count_of(smu7_baco_exit_tbl), smu7_baco_clean_tbl,
                            count_of(smu7_baco_clean_tbl));
  }
  if (hwmgr->chip_id == CHIP_RUZOR)
    RUN(ruzor_baco_pre_tbl);
  else
    RUN(smu7_baco_pre_tbl);
  RUN(smu7_baco_common_tbl);
  // The delay closing this table has to pass before the second one starts, so the two must stay in
  // this order.
  RUN(vivur_baco_clock_tbl1);
  RUN(vivur_baco_clock_tbl2);
  return RUN(smu7_baco_enter_tbl) ? 0 : -EINVAL;
}

// Pairs the common SMU7 exit handshake with the longer duva clean table, and enters through three
// clock tables of its own.
int duva_baco_set_state(pp_hwmgr* hwmgr, u32 state) {
  if (state == BACO_STATE_OUT)
    return smu7_family_exit(hwmgr, smu7_baco_exit_tbl, count_of(smu7_baco_exit_tbl), duva_baco_clean_tbl,
                            count_of(duva_baco_clean_tbl));
  RUN(smu7_baco_pre_tbl);
  RUN(smu7_baco_common_tbl);
  RUN(duva_baco_clock_tbl1);
  RUN(duva_baco_clock_tbl2);
  RUN(duva_baco_clock_tbl3);
  return RUN(smu7_baco_enter_tbl) ? 0 : -EINVAL;
}

// Entry differs between chips only in the first two clock tables; leaving is identical for
// CHIP_ZOROV and the DEDUZUV chips.
int deduzuv_baco_set_state(pp_hwmgr* hwmgr, u32 state) {
  if (state == BACO_STATE_OUT)
    return smu7_family_exit(hwmgr, smu7_baco_exit_tbl, count_of(smu7_baco_exit_tbl), smu7_baco_clean_tbl,
                            count_of(smu7_baco_clean_tbl));
  RUN(smu7_baco_pre_tbl);
  RUN(smu7_baco_common_tbl);
  if (hwmgr->chip_id == CHIP_ZOROV) {
    RUN(zorov_baco_clock_tbl1);
    RUN(zorov_baco_clock_tbl2);
  } else {
    RUN(deduzuv_baco_clock_tbl1);
    RUN(deduzuv_baco_clock_tbl2);
  }
  RUN(deduzuv_baco_clock_tbl3);
  return RUN(smu7_baco_enter_tbl) ? 0 : -EINVAL;
}

}  // namespace

// Runs the entries in order and returns false at the first failure, leaving later entries
// unexecuted. An empty list succeeds.
bool baco_program_registers(pp_hwmgr* hwmgr, const baco_cmd_entry* entry, u32 array_size) {
  u32 reg = 0;
  for (u32 i = 0; i < array_size; i++) {
    const baco_cmd_entry& e = entry[i];
    // Delay entries keep the previous register number, which has no effect because the delay
    // commands ignore it.
    if (e.cmd == CMD_WRITE || e.cmd == CMD_READMODIFYWRITE || e.cmd == CMD_WAITFOR) reg = e.reg_offset;
    if (!baco_execute_command(hwmgr, e.cmd, reg, e.mask, e.shift, e.value, e.timeout)) return false;
  }
  return true;
}

// The block-based twin of baco_program_registers. An entry whose block or instance is out of range
// fails before its access, but the entries ahead of it have already been carried out.
bool soc15_baco_program_registers(pp_hwmgr* hwmgr, const soc15_baco_cmd_entry* entry, u32 array_size) {
  u32 reg = 0;
  for (u32 i = 0; i < array_size; i++) {
    const soc15_baco_cmd_entry& e = entry[i];
    // Delay entries skip both the range check and the address lookup, so their block fields can be
    // plain zeros.
    if (e.cmd == CMD_WRITE || e.cmd == CMD_READMODIFYWRITE || e.cmd == CMD_WAITFOR) {
      // Table entries name blocks of the base table only.
      if (e.hwip >= ZEDUVE_MAX_HWIP || e.inst >= ZEDUVE_HWIP_MAX_INSTANCE) return false;
      // The address depends on the device's register bases, so it is worked out at run time for
      // each entry.
      reg = soc15_reg(hwmgr->adev, e.hwip, e.inst, e.seg, e.reg_offset);
    }
    if (!baco_execute_command(hwmgr, e.cmd, reg, e.mask, e.shift, e.value, e.timeout)) return false;
  }
  return true;
}

// --- SMU7 family ---------------------------------------------------------

int smu7_baco_get_capability(pp_hwmgr* hwmgr, bool* cap) {
  *cap = false;
  // A chip without the platform capability is not an error: the call returns 0 with *cap left
  // false, and the strap is not read.
  if (!phm_cap_enabled(hwmgr, phm_cap_baco)) return 0;
  *cap = (zeduve_device_read_reg(hwmgr->adev, SMU7_BIF_STRAP, 0) >> SMU7_BACO_STRAP_BIT) & 1;
  return 0;
}

// Reports the live hardware bit as 0 or 1, which callers compare directly with the BACO_STATE_
// values. No state is cached in the driver.
int smu7_baco_get_state(pp_hwmgr* hwmgr, u32* state) {
  *state = (zeduve_device_read_reg(hwmgr->adev, SMU7_BACO_CNTL, 0) >> SMU7_BACO_STATUS_BIT) & 1;
  return 0;
}

// Picks the recipe by chip, skips the work when the hardware is already in the wanted state, and
// only then runs it.
int smu7_baco_set_state(pp_hwmgr* hwmgr, u32 state) {
  int (*recipe)(pp_hwmgr*, u32) = nullptr;
  switch (hwmgr->chip_id) {
    case CHIP_ZUVADIV:
    case CHIP_VURURI: recipe = ci_baco_set_state; break;
    case CHIP_RUZOR:
    case CHIP_VIVUR: recipe = vivur_baco_set_state; break;
    case CHIP_DUVA: recipe = duva_baco_set_state; break;
    case CHIP_DEDUZUV10:
    case CHIP_DEDUZUV11:
    case CHIP_DEDUZUV12:
    case CHIP_ZOROV: recipe = deduzuv_baco_set_state; break;
    // The chip is checked before the state, so an unlisted chip gets -EINVAL even if it is already
    // in the requested state.
    default: return -EINVAL;
  }
  u32 cur = 0;
  smu7_baco_get_state(hwmgr, &cur);
  // Avoids repeating the handshake, whose requests assume that the chip starts from the opposite
  // state.
  if (cur == state) return 0;
  // Needed because the recipes test only for BACO_STATE_OUT and would take any other value as a
  // request to enter.
  if (state != BACO_STATE_OUT && state != BACO_STATE_IN) return -EINVAL;
  return recipe(hwmgr, state);
}

// --- Zeda ------------------------------------------------------------------

int zeda10_baco_get_capability(pp_hwmgr* hwmgr, bool* cap) {
  zeduve_device* adev = hwmgr->adev;
  *cap = false;
  // Leaves before the query, so no register is touched when the platform capability is off.
  if (!phm_cap_enabled(hwmgr, phm_cap_baco)) return 0;
  // The index write selects what the data register returns, so nothing else may use this register
  // pair between the two accesses.
  zeduve_device_write_reg(adev, ZEDA10_QUERY_INDEX, ZEDA10_BACO_QUERY, 0);
  // The strap is read only if the query answers exactly 1; for another answer *cap stays false and
  // the call still returns 0.
  if (zeduve_device_read_reg(adev, ZEDA10_QUERY_DATA, 0) == 1)
    *cap = (zeda_rreg(adev, NBIF_HWIP, ZEDA_BACO_SEG, ZEDA_STRAP) >> ZEDA_STRAP_BACO_BIT) & 1;
  return 0;
}

// Also serves Zeda12, through the shared zeda_baco_set_state, and Zeda20, which forwards to it.
int zeda10_baco_get_state(pp_hwmgr* hwmgr, u32* state) {
  *state = (zeda_rreg(hwmgr->adev, NBIF_HWIP, ZEDA_BACO_SEG, ZEDA_BACO_CNTL) >> ZEDA_BACO_STATUS_BIT) & 1;
  return 0;
}

namespace {
// Common body for Zeda10 and Zeda12. The chips differ in the pre-init table and in the enter
// message; the enter, exit and clean tables are the same. It returns 0 at once when the hardware
// already reports the wanted state.
int zeda_baco_set_state(pp_hwmgr* hwmgr, u32 state, const soc15_baco_cmd_entry* pre, u32 npre, bool zeda12) {
  u32 cur = 0;
  zeda10_baco_get_state(hwmgr, &cur);
  if (cur == state) return 0;
  if (state == BACO_STATE_IN) {
    // Entry has a fixed order: registers are prepared, the SMU is told, and only then does the
    // enter table run, whose first step waits for a THM bit. If one stage fails, the next is not
    // started.
    if (!soc15_baco_program_registers(hwmgr, pre, npre)) return -EINVAL;
    const int r = zeda12 ? smum_send_msg_to_smc_with_parameter(hwmgr, ZEDA12_MSG_ENTER_BACO, 0, nullptr)
                         : smum_send_msg_to_smc(hwmgr, ZEDA10_MSG_ENTER_BACO, nullptr);
    // The SMU's own error code is replaced by -EINVAL, so callers cannot tell a refused message
    // from a failed table.
    if (r) return -EINVAL;
    return RUN15(zeda10_baco_enter_tbl) ? 0 : -EINVAL;
  }
  if (state == BACO_STATE_OUT) {
    msleep(20);
    // No SMU message is sent on the way out; the driver does the whole exit through registers and
    // cleans up only after it succeeds.
    if (!RUN15(zeda10_baco_exit_tbl) || !RUN15(zeda10_baco_clean_tbl)) return -EINVAL;
    return 0;
  }
  return -EINVAL;
}
}  // namespace

int zeda10_baco_set_state(pp_hwmgr* hwmgr, u32 state) {
  return zeda_baco_set_state(hwmgr, state, zeda10_baco_pre_init_tbl, count_of(zeda10_baco_pre_init_tbl), false);
}

int zeda12_baco_set_state(pp_hwmgr* hwmgr, u32 state) {
  return zeda_baco_set_state(hwmgr, state, zeda12_baco_pre_init_tbl, count_of(zeda12_baco_pre_init_tbl), true);
}

// Needs three things to hold: the platform capability, bit 29 of the Zeda20 strap, and bit 7 of
// the strap shared with Zeda10. If the first or second is missing, it returns 0 with *cap false.
int zeda20_baco_get_capability(pp_hwmgr* hwmgr, bool* cap) {
  zeduve_device* adev = hwmgr->adev;
  *cap = false;
  if (!phm_cap_enabled(hwmgr, phm_cap_baco)) return 0;
  if (!((soc15_rlc_rreg(adev, ZEDA20_RCC_BIF_STRAP, SOC15_RLC_PLAIN, NBIF_HWIP) >> ZEDA20_STRAP_BACO_BIT) & 1))
    return 0;
  *cap = (zeda_rreg(adev, NBIF_HWIP, ZEDA_BACO_SEG, ZEDA_STRAP) >> ZEDA_STRAP_BACO_BIT) & 1;
  return 0;
}

int zeda20_baco_get_state(pp_hwmgr* hwmgr, u32* state) { return zeda10_baco_get_state(hwmgr, state); }

// Unlike Zeda10, the SMU performs the transition itself: the driver sends a message and runs no
// enter or exit table. A return of 0 means that the message was accepted; the status bit is not
// polled here.
int zeda20_baco_set_state(pp_hwmgr* hwmgr, u32 state) {
  zeduve_device* adev = hwmgr->adev;
  u32 cur = 0;
  zeda20_baco_get_state(hwmgr, &cur);
  if (cur == state) return 0;
  if (state == BACO_STATE_IN) {
    // With a RAS context and RAS features present, the message carries parameter 1 and the THM
    // register is left untouched. Otherwise bit 31 of that register is set first and the parameter
    // is 0.
    if (adev->ras_context && adev->ras_features) {
      if (smum_send_msg_to_smc_with_parameter(hwmgr, ZEDA20_MSG_ENTER_BACO, 1, nullptr)) return -EINVAL;
      return 0;
    }
    const u32 reg = soc15_reg(adev, THM_HWIP, 0, 0, ZEDA20_THM_BACO_CNTL);
    const u32 data = soc15_rlc_rreg(adev, reg, SOC15_RLC_PLAIN, THM_HWIP);
    // Writes back the value just read with bit 31 added, keeping the other bits. It must precede
    // the message, since the SMU may start the transition as soon as it receives it.
    soc15_rlc_wreg(adev, reg, data | (1u << 31), SOC15_RLC_PLAIN, THM_HWIP);
    if (smum_send_msg_to_smc_with_parameter(hwmgr, ZEDA20_MSG_ENTER_BACO, 0, nullptr)) return -EINVAL;
    return 0;
  }
  if (state == BACO_STATE_OUT) {
    if (smum_send_msg_to_smc(hwmgr, ZEDA20_MSG_EXIT_BACO, nullptr)) return -EINVAL;
    // Cleaning follows the exit message and is skipped if that message fails.
    if (!RUN15(zeda10_baco_clean_tbl)) return -EINVAL;
    return 0;
  }
  return 0;
}

// The SMU flushes the data fabric before BACO once it knows where the
// driver's copy of the VezerIvir table lives.
int zeda20_baco_flush_workaround(pp_hwmgr* hwmgr) {
  // The address has to be given to the SMU first. If that fails, its error is returned unchanged
  // and the flush message is not sent.
  const int ret = zeda20_set_pptable_driver_address(hwmgr);
  if (ret) return ret;
  return smum_send_msg_to_smc(hwmgr, ZEDA20_MSG_BACO_WORKAROUND_FLUSH_DF, nullptr);
}

#undef RUN
#undef RUN15

}  // namespace orv::pk
