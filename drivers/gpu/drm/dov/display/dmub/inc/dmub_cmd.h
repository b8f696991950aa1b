// What the driver and the DMUB firmware exchange: the 64-byte inbox1
// command, the outbox1 notification entry, the outbox0 trace entry, the
// GPINT data word, the boot status and boot options words and the firmware
// metadata block at the end of the image.  All little-endian.
#pragma once

#include <stddef.h>

#include "include/kernel/types.h"

namespace orv {

// --- Inbox1 commands ----------------------------------------------------------------
inline constexpr u32 DMUB_RB_CMD_SIZE = 64;
inline constexpr u32 DMUB_RB_MAX_PAYLOAD = 60;

enum dmub_cmd_type : u8 {
  DMUB_CMD__NULL = 0,
  DMUB_CMD__PLAT_54186_WA = 5,        // a DCN 2.1 surface-pipe work-around
  DMUB_CMD__PSR = 0x40,
  DMUB_CMD__MALL = 0x41,
  DMUB_CMD__ABM = 0x42,
  DMUB_CMD__HW_LOCK = 0x45,
  DMUB_CMD__DP_AUX_ACCESS = 0x46,
  DMUB_CMD__OUTBOX1_ENABLE = 0x47,
  DMUB_CMD__IDLE_OPT = 0x48,
  DMUB_CMD__CLK_MGR = 0x49,
  DMUB_CMD__PANEL_CNTL = 0x4A,
  DMUB_CMD__EDID_CEA = 0x4F,
  DMUB_CMD__VBIOS = 0x80,
};

// The 4-byte header: type, sub-type, flag bits, payload bytes (bits 0-5).
struct dmub_cmd_header {
  u8 type;
  u8 sub_type;
  u8 flags;
  u8 payload_bytes;  // bits 0-5: payload size (at most 60); bits 6-7 reserved
};
static_assert(sizeof(dmub_cmd_header) == 4);

inline constexpr u8 DMUB_PAYLOAD_BYTES_MASK = 0x3F;

// DP AUX access (type 0x46): the transaction of one AUX or I2C-over-AUX
// request.  The reply comes back as an outbox1 AUX-reply notification.
inline constexpr u32 DMUB_AUX_MAX_DATA = 16;
struct dmub_cmd_dp_aux_access {
  dmub_cmd_header header;
  u8 instance;        // the link's DDC hardware instance
  u8 action;          // 0x80 native write, 0x90 native read, 0x00/0x40 I2C write, 0x10/0x50 I2C read
  u8 length;          // data bytes (at most 16)
  u8 reserved;
  u32 address;
  u8 data[DMUB_AUX_MAX_DATA];  // write data
  u8 pad[36];
};
static_assert(sizeof(dmub_cmd_dp_aux_access) == DMUB_RB_CMD_SIZE);
static_assert(offsetof(dmub_cmd_dp_aux_access, address) == 8 && offsetof(dmub_cmd_dp_aux_access, data) == 12);

// Panel control (type 0x4A): sub-type 0 hardware init, 1 query; the reply
// overwrites the command.
struct dmub_cmd_panel_cntl {
  dmub_cmd_header header;
  u32 inst;
  u32 current_backlight;
  u32 bl_pwm_cntl;
  u32 bl_pwm_period_cntl;
  u32 bl_pwm_ref_div1;
  u8 status_flags;    // bit 0 backlight on, bit 1 panel powered on
  u8 pad[39];
};
static_assert(sizeof(dmub_cmd_panel_cntl) == DMUB_RB_CMD_SIZE);
static_assert(offsetof(dmub_cmd_panel_cntl, status_flags) == 24);

// One inbox1 command.
union dmub_rb_cmd {
  dmub_cmd_header cmd_common;
  u8 raw[DMUB_RB_CMD_SIZE];
  dmub_cmd_dp_aux_access dp_aux_access;
  dmub_cmd_panel_cntl panel_cntl;
};
static_assert(sizeof(dmub_rb_cmd) == DMUB_RB_CMD_SIZE);

// --- Outbox1 notifications ----------------------------------------------------------
inline constexpr u32 DMUB_OUTBOX1_ENTRY_SIZE = 64;

enum dmub_out_cmd_type : u8 {
  DMUB_OUT_CMD__NULL = 0,
  DMUB_OUT_CMD__DP_AUX_REPLY = 1,
};

// The reply of a DP AUX access: result 0 success, reply command 0 ACK.
struct aux_reply_data {
  u8 command;
  u8 length;          // at most 16
  u8 pad[2];
  u8 data[DMUB_AUX_MAX_DATA];
};
static_assert(sizeof(aux_reply_data) == 20);

struct dmub_rb_out_cmd_dp_aux_reply {
  u8 type;            // 1
  u8 pad0[7];
  u8 instance;        // byte 8: the link (AUX instance) index
  u8 result;          // byte 9
  u8 pad1[2];
  aux_reply_data reply;   // bytes 12 to 31
  u8 pad2[32];
};
static_assert(sizeof(dmub_rb_out_cmd_dp_aux_reply) == DMUB_OUTBOX1_ENTRY_SIZE);
static_assert(offsetof(dmub_rb_out_cmd_dp_aux_reply, reply) == 12);

union dmub_rb_out_cmd {
  u8 raw[DMUB_OUTBOX1_ENTRY_SIZE];
  dmub_rb_out_cmd_dp_aux_reply dp_aux_reply;
};

enum dmub_notification_type : u8 {
  DMUB_NOTIFICATION_NO_DATA = 0,
  DMUB_NOTIFICATION_AUX_REPLY = 1,
};

// One notification as the service hands it out.
struct dmub_notification {
  dmub_notification_type type;
  u8 link_index;
  u8 result;
  bool pending_notification;  // more entries are waiting
  aux_reply_data aux_reply;
};

// --- Outbox0 trace ------------------------------------------------------------------
struct dmcub_trace_buf_entry {
  u32 trace_code;
  u32 tick_count;
  u32 param0;
  u32 param1;
};
static_assert(sizeof(dmcub_trace_buf_entry) == 16);

// --- GPINT --------------------------------------------------------------------------
// Bits 0-15 parameter, 16-27 command, 28-31 status (1: a new command; the
// firmware clears it to acknowledge).
enum dmub_gpint_command : u16 {
  DMUB_GPINT__INVALID_COMMAND = 0,
  DMUB_GPINT__STOP_FW = 2,
  DMUB_GPINT__IDLE_OPT_NOTIFY_STREAM_MASK = 8,
};
inline constexpr u32 DMUB_GPINT_STATUS_NEW = 1;
inline constexpr u32 DMUB_GPINT__STOP_FW_RESPONSE = 0xDEADDEAD;
inline constexpr u32 dmub_gpint_word(u32 command, u16 param, u32 status = DMUB_GPINT_STATUS_NEW) {
  return (status & 0xF) << 28 | (command & 0xFFF) << 16 | param;
}
inline constexpr u32 DMUB_GPINT_STATUS_MASK = 0xF0000000u;

// --- Boot status and options ---------------------------------------------------------
inline constexpr u32 DMUB_FW_BOOT_DAL_FW = 1u << 0;
inline constexpr u32 DMUB_FW_BOOT_MAILBOX_RDY = 1u << 1;
inline constexpr u32 DMUB_FW_BOOT_OPTIMIZED_INIT_DONE = 1u << 2;
inline constexpr u32 DMUB_FW_BOOT_RESTORE_REQUIRED = 1u << 3;

inline constexpr u32 DMUB_FW_BOOT_OPT_SKIP_PHY_INIT_PANEL_SEQUENCE = 1u << 5;
inline constexpr u32 DMUB_FW_BOOT_OPT_DISABLE_Z10 = 1u << 6;

// --- Firmware metadata ----------------------------------------------------------------
// The 64-byte block at the end of the instruction/constant blob, or ending
// 36 bytes before the end of the BSS/data blob (legacy placement).
inline constexpr u32 DMUB_FW_META_MAGIC = 0x444D5542;  // "DMUB"
inline constexpr u32 DMUB_FW_META_SIZE = 64;
inline constexpr u32 DMUB_FW_META_LEGACY_OFFSET = 36;
struct dmub_fw_meta_info {
  u32 magic_value;
  u32 fw_region_size;       // window 6
  u32 trace_buffer_size;    // window 5
  u32 fw_version;
  u8 reserved[48];          // not read
};
static_assert(sizeof(dmub_fw_meta_info) == DMUB_FW_META_SIZE);

}  // namespace orv
