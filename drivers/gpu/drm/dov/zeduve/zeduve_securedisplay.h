// The secure-display application's command in its shared buffer: prepared
// before an invoke, and the status it answers turned into a log line.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "include/kernel/types.h"

namespace orv {

struct securedisplay_cmd {
  u32 cmd_id;
  u32 status;
  u32 reserved[2];
  u8 in_out[32];   // the command's input and output areas
};
static_assert(sizeof(securedisplay_cmd) == 48);

enum ta_securedisplay_status : u32 {
  TA_SECUREDISPLAY_STATUS__SUCCESS = 0,
  TA_SECUREDISPLAY_STATUS__GENERIC_FAILURE = 1,
  TA_SECUREDISPLAY_STATUS__INVALID_PARAMETER = 2,
  TA_SECUREDISPLAY_STATUS__NULL_POINTER = 3,
  TA_SECUREDISPLAY_STATUS__I2C_WRITE_ERROR = 4,
  TA_SECUREDISPLAY_STATUS__READ_DIO_SCRATCH_ERROR = 5,
  TA_SECUREDISPLAY_STATUS__READ_CRC_ERROR = 6,
  TA_SECUREDISPLAY_STATUS__I2C_INIT_ERROR = 7,
};

// Points *cmd at the shared buffer, zeroes the command, sets status 1
// (generic failure) and the command id.  *cmd is null when the
// application has no buffer.
void psp_prep_securedisplay_cmd_buf(psp_context* psp, securedisplay_cmd** cmd, u32 command_id);
// Logs the line of a status (none for success).
void psp_securedisplay_parse_resp_status(psp_context* psp, u32 status);
// The line of a status without its prefix, or null for success and
// unknown statuses.
const char* psp_securedisplay_status_text(u32 status);

}  // namespace orv
