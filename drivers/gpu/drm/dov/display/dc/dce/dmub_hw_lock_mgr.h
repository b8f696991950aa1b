// The firmware-held hardware locks: a request to the DMUB firmware to take
// or release the pipe, cursor or triple-buffer locks of one timing
// generator and output processor while the driver programs them, the
// inbox-0 path beside it, and the predicate that tells callers whether a
// link must use the firmware lock instead of their own register locks.
//
// Callers hold the Display Core lock; the command waits (bounded) until
// the firmware has drained its inbox; never called in interrupt context.
#pragma once

#include <stddef.h>

#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"

namespace orv {

struct dc_dmub_srv;
struct dc_link;

// Which timing generator and output processor the locks are for; bytes 2
// and 3 travel as the caller fills them.
struct dmub_hw_lock_inst_flags {
  u8 otg_inst;
  u8 opp_inst;
  u8 dig_inst;
  u8 reserved;
};
static_assert(sizeof(dmub_hw_lock_inst_flags) == 4);

// The lock bits of a request; other bits are passed through unchanged.
inline constexpr u8 DMUB_HW_LOCK_PIPE = 1u << 0;
inline constexpr u8 DMUB_HW_LOCK_CURSOR = 1u << 1;
inline constexpr u8 DMUB_HW_LOCK_DIG = 1u << 2;
inline constexpr u8 DMUB_HW_LOCK_TRIPLE_BUFFER = 1u << 3;

// The requester of a lock: always the driver.
inline constexpr u32 DMUB_HW_LOCK_CLIENT_DRIVER = 0;

// Hardware-lock command (type 0x45, sub-type 0).
struct dmub_rb_cmd_lock_hw {
  dmub_cmd_header header;
  u32 client;
  dmub_hw_lock_inst_flags inst_flags;
  u8 hw_locks;
  u8 lock;            // 1 take, 0 release
  u8 should_release;  // 1 when releasing
  u8 reserved;
  u8 pad[48];
};
static_assert(sizeof(dmub_rb_cmd_lock_hw) == DMUB_RB_CMD_SIZE);
static_assert(offsetof(dmub_rb_cmd_lock_hw, client) == 4 && offsetof(dmub_rb_cmd_lock_hw, inst_flags) == 8 &&
              offsetof(dmub_rb_cmd_lock_hw, hw_locks) == 12 && offsetof(dmub_rb_cmd_lock_hw, lock) == 13 &&
              offsetof(dmub_rb_cmd_lock_hw, should_release) == 14);
inline constexpr u8 DMUB_HW_LOCK_PAYLOAD_BYTES = 12;

// Takes (lock) or releases the given locks through the firmware: queued,
// executed and waited for; failures are logged by the DMUB handle.
void dmub_hw_lock_mgr_cmd(dc_dmub_srv* dmub_srv, bool lock, u8 hw_locks, const dmub_hw_lock_inst_flags* inst_flags);
// Hands one inbox-0 command word to the firmware.
void dmub_hw_lock_mgr_send_inbox0(dc_dmub_srv* dmub_srv, u32 data);
// Whether the link must use the firmware lock: never in this driver, so
// callers take their own register locks.
bool dmub_hw_lock_mgr_is_required(const dc_link* link);

}  // namespace orv
