// Hardware locks held by the DMUB firmware on the driver's behalf.
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_hw_lock_mgr.h"

#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "include/kernel/string.h"

namespace orv {

// Builds one take or release request, copies it into a generic ring command and pushes it through
// queue, execute and wait in that order. An inbox-0 word skips this path and is handed straight to
// the service.
void dmub_hw_lock_mgr_cmd(dc_dmub_srv* dmub_srv, bool lock, u8 hw_locks, const dmub_hw_lock_inst_flags* inst_flags) {
  dmub_rb_cmd_lock_hw req{};
  req.header.type = DMUB_CMD__HW_LOCK;
  req.header.sub_type = 0;
  req.header.payload_bytes = DMUB_HW_LOCK_PAYLOAD_BYTES;
  req.client = DMUB_HW_LOCK_CLIENT_DRIVER;
  // Without flags the instance bytes keep the zeros of the initialiser, so the request names
  // instance 0.
  if (inst_flags) req.inst_flags = *inst_flags;
  req.hw_locks = hw_locks;
  req.lock = lock ? 1 : 0;
  req.should_release = lock ? 0 : 1;

  dmub_rb_cmd cmd;
  memcpy(&cmd, &req, sizeof(cmd));
  dc_dmub_srv_cmd_queue(dmub_srv, &cmd);
  dc_dmub_srv_cmd_execute(dmub_srv);
  dc_dmub_srv_wait_idle(dmub_srv);
}

void dmub_hw_lock_mgr_send_inbox0(dc_dmub_srv* dmub_srv, u32 data) { dc_dmub_srv_send_inbox0_cmd(dmub_srv, data); }

bool dmub_hw_lock_mgr_is_required(const dc_link*) { return false; }

}  // namespace orv
