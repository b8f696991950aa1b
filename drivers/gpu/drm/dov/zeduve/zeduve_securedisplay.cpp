// The secure-display command helpers.
#include "drivers/gpu/drm/dov/zeduve/zeduve_securedisplay.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_psp_ta.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

// Prepares a secure-display command in the application's shared buffer and turns the status it
// answers into an error line. The buffer is reused, so preparing a command wipes the previous one,
// including any output not yet read. Status starts as generic failure, so a command that never
// gets an answer does not read as success. Callers must check for a null command before filling in
// its input.
void psp_prep_securedisplay_cmd_buf(psp_context* psp, securedisplay_cmd** cmd, u32 command_id) {
  psp_ta_state* st = psp_ta_state_of(psp);
  if (!st || !st->securedisplay.buf) {
    *cmd = nullptr;
    return;
  }
  *cmd = reinterpret_cast<securedisplay_cmd*>(st->securedisplay.buf);
  memset(*cmd, 0, sizeof(securedisplay_cmd));
  (*cmd)->status = TA_SECUREDISPLAY_STATUS__GENERIC_FAILURE;
  (*cmd)->cmd_id = command_id;
}

const char* psp_securedisplay_status_text(u32 status) {
  switch (status) {
    case TA_SECUREDISPLAY_STATUS__GENERIC_FAILURE: return "Secure display: Generic Failure.";
    case TA_SECUREDISPLAY_STATUS__INVALID_PARAMETER: return "Secure display: Invalid Parameter.";
    case TA_SECUREDISPLAY_STATUS__NULL_POINTER: return "Secure display: Null Pointer.";
    case TA_SECUREDISPLAY_STATUS__I2C_WRITE_ERROR: return "Secure display: Failed to write to I2C.";
    case TA_SECUREDISPLAY_STATUS__READ_DIO_SCRATCH_ERROR: return "Secure display: Failed to Read DIO Scratch Register.";
    case TA_SECUREDISPLAY_STATUS__READ_CRC_ERROR: return "Secure display: Failed to Read CRC";
    case TA_SECUREDISPLAY_STATUS__I2C_INIT_ERROR: return "Secure display: Failed to initialize I2C.";
    default: return nullptr;
  }
}

void psp_securedisplay_parse_resp_status(psp_context*, u32 status) {
  // Success has to leave here, because psp_securedisplay_status_text returns null for it just as
  // for an unknown value, and it would be logged as unparsable.
  if (status == TA_SECUREDISPLAY_STATUS__SUCCESS) return;
  if (const char* text = psp_securedisplay_status_text(status)) printk(KERN_ERR "zeduve: %s\n", text);
  else printk(KERN_ERR "zeduve: Secure display: Failed to parse status: %d\n", static_cast<int>(status));
}

}  // namespace orv
