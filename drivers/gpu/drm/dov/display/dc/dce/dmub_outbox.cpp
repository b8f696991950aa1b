// The outbox-1 enable request to the DMUB firmware.
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_outbox.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"
#include "include/kernel/string.h"

namespace orv {

// Builds a zeroed enable request, copies it into a generic ring command and sends it by queue,
// execute and wait, in that order; the context of the given core must already be set.
void dmub_enable_outbox1_notify(dc* dc) {
  dmub_rb_cmd_outbox1_enable req{};
  req.header.type = DMUB_CMD__OUTBOX1_ENABLE;
  req.header.sub_type = 0;
  req.header.payload_bytes = DMUB_OUTBOX1_ENABLE_PAYLOAD_BYTES;
  req.enable = 1;

  dmub_rb_cmd cmd;
  memcpy(&cmd, &req, sizeof(cmd));
  dc_dmub_srv* srv = dc->ctx->dmub_srv;
  dc_dmub_srv_cmd_queue(srv, &cmd);
  dc_dmub_srv_cmd_execute(srv);
  dc_dmub_srv_wait_idle(srv);
}

}  // namespace orv
