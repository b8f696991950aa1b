// The Display Core's handle on the DMUB service: queue, execute and wait
// with their failures logged and the microcontroller's state dumped, the
// PHY-init wait, the stream-mask notification, the restore-required query,
// trace (outbox0) reading and diagnostics; beside it the EDID CEA parsing
// through the older DMCU.  No locks: callers serialise the use of a handle
// (they hold the display manager's DC lock).
#pragma once

#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_srv.h"

namespace orv {

struct dc;
struct dc_context;

struct dc_dmub_srv {
  dmub_srv* dmub;
  dc_context* ctx;
  void* dm;   // the display manager's; not read here
};

// Null when the record cannot be allocated.  Sleeps.
dc_dmub_srv* dc_dmub_srv_create(dc* dc, dmub_srv* dmub);
void dc_dmub_srv_destroy(dc_dmub_srv** dmub_srv);

// No result: failures are logged with a diagnostic dump.  A full ring is
// drained (execute, wait) and the command queued once more.
void dc_dmub_srv_cmd_queue(dc_dmub_srv* dc_dmub_srv, const dmub_rb_cmd* cmd);
void dc_dmub_srv_cmd_execute(dc_dmub_srv* dc_dmub_srv);
void dc_dmub_srv_wait_idle(dc_dmub_srv* dc_dmub_srv);
// Queue, execute, wait; the firmware's reply then stands in `cmd`.
bool dc_dmub_srv_cmd_with_reply_data(dc_dmub_srv* dc_dmub_srv, dmub_rb_cmd* cmd);
// Waits for the firmware's PHY initialisation in 1-second rounds for as
// long as it reports a time-out, at most DC_DMUB_PHY_INIT_ROUNDS rounds.
inline constexpr int DC_DMUB_PHY_INIT_ROUNDS = 10;
void dc_dmub_srv_wait_phy_init(dc_dmub_srv* dc_dmub_srv);
bool dc_dmub_srv_notify_stream_mask(dc_dmub_srv* dc_dmub_srv, unsigned int stream_mask);
bool dc_dmub_srv_is_restore_required(dc_dmub_srv* dc_dmub_srv);
// One trace entry of the outbox0 ring, or false when it is empty.
bool dc_dmub_srv_get_outbox0_msg(const dc* dc, dmcub_trace_buf_entry* entry);
void dc_dmub_trace_event_control(dc* dc, bool enable);
bool dc_dmub_srv_get_diagnostic_data(dc_dmub_srv* dc_dmub_srv, dmub_diagnostic_data* dmub_oca);
void dc_dmub_srv_log_diagnostic_data(dc_dmub_srv* dc_dmub_srv);
void dc_dmub_srv_send_inbox0_cmd(dc_dmub_srv* dc_dmub_srv, u32 data);

// EDID CEA parsing through the DMCU of the resource pool.
bool dc_edid_parser_send_cea(dc* dc, int offset, int total_length, u8* data, int length);
bool dc_edid_parser_recv_cea_ack(dc* dc, int* offset);
bool dc_edid_parser_recv_dov_vsdb(dc* dc, int* version, int* min_frame_rate, int* max_frame_rate);

}  // namespace orv
