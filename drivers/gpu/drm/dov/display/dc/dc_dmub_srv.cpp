// The Display Core side of the DMUB: command transport with logging, the
// firmware queries, trace reading, diagnostics and the DMCU EDID parser.
#include "drivers/gpu/drm/dov/display/dc/dc_dmub_srv.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Puts logging and null checks between Display Core callers and the DMUB service. srv_of unwraps
// the handle, and a null handle or service is caught before the service is called. Commands enter
// the ring with the queue call, start with the execute call and are awaited with the wait call, in
// that order; a failure in these three is logged and followed by a diagnostic dump. Trace entries
// come back through the outbox0 ring, whose read offset is advanced here. The EDID functions go to
// the resource pool's DMCU and use no DMUB state.
constexpr u32 kWaitIdleUs = 100000;
constexpr u32 kPhyInitRoundUs = 1000000;
constexpr u32 kStreamMaskTimeoutUs = 30;

// Folds a null handle and a handle without a service into one null, so callers need a single test.
dmub_srv* srv_of(const dc_dmub_srv* s) { return s ? s->dmub : nullptr; }

}  // namespace

// The caller owns the returned handle and releases it with dc_dmub_srv_destroy. dc must not be
// null, while a null dmub is stored as it is and caught later by srv_of. The zeroed allocation
// leaves dm null.
dc_dmub_srv* dc_dmub_srv_create(dc* dc, dmub_srv* dmub) {
  auto* s = static_cast<dc_dmub_srv*>(kzalloc(sizeof(dc_dmub_srv), GFP_KERNEL));
  if (!s) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dc_dmub_srv_create", __LINE__);
    return nullptr;
  }
  s->dmub = dmub;
  s->ctx = dc->ctx;
  return s;
}

// Frees the handle only; the DMUB service it points to stays with its owner. Clearing the caller's
// pointer makes a second call through it harmless, but other copies of the pointer are not
// cleared.
void dc_dmub_srv_destroy(dc_dmub_srv** dmub_srv) {
  if (!*dmub_srv) return;
  kfree(*dmub_srv);
  *dmub_srv = nullptr;
}

// A command that is queued does not run until dc_dmub_srv_cmd_execute, except that a full ring
// also starts the commands already waiting in it.
void dc_dmub_srv_cmd_queue(dc_dmub_srv* dc_dmub_srv, const dmub_rb_cmd* cmd) {
  dmub_srv* dmub = srv_of(dc_dmub_srv);
  dmub_status status = dmub ? dmub_srv_cmd_queue(dmub, cmd) : DMUB_STATUS_INVALID;
  if (status == DMUB_STATUS_OK) return;
  if (status == DMUB_STATUS_QUEUE_FULL) {
    // Drain the ring and try once more.
    dc_dmub_srv_cmd_execute(dc_dmub_srv);
    dc_dmub_srv_wait_idle(dc_dmub_srv);
    // dmub cannot be null here, since a missing service yields INVALID and not QUEUE_FULL. The
    // retry happens even if the execute or wait above failed, as those return nothing; each
    // failure then logs its own dump.
    status = dmub_srv_cmd_queue(dmub, cmd);
    if (status == DMUB_STATUS_OK) return;
  }
  DRM_ERROR("Error queuing DMUB command: status=%d\n", status);
  dc_dmub_srv_log_diagnostic_data(dc_dmub_srv);
}

void dc_dmub_srv_cmd_execute(dc_dmub_srv* dc_dmub_srv) {
  dmub_srv* dmub = srv_of(dc_dmub_srv);
  const dmub_status status = dmub ? dmub_srv_cmd_execute(dmub) : DMUB_STATUS_INVALID;
  if (status == DMUB_STATUS_OK) return;
  DRM_ERROR("Error starting DMUB execution: status=%d\n", status);
  dc_dmub_srv_log_diagnostic_data(dc_dmub_srv);
}

// Waits up to kWaitIdleUs, 100 ms, and returns nothing, so a caller cannot tell a time-out from an
// idle firmware except through the log.
void dc_dmub_srv_wait_idle(dc_dmub_srv* dc_dmub_srv) {
  dmub_srv* dmub = srv_of(dc_dmub_srv);
  const dmub_status status = dmub ? dmub_srv_wait_for_idle(dmub, kWaitIdleUs) : DMUB_STATUS_INVALID;
  if (status == DMUB_STATUS_OK) return;
  DRM_ERROR("Error waiting for DMUB idle: status=%d\n", status);
  dc_dmub_srv_log_diagnostic_data(dc_dmub_srv);
}

// Failure is reported to the caller and logged at debug level only, without the dump of the queue
// path. Read the reply from cmd only after true.
bool dc_dmub_srv_cmd_with_reply_data(dc_dmub_srv* dc_dmub_srv, dmub_rb_cmd* cmd) {
  dmub_srv* dmub = srv_of(dc_dmub_srv);
  if (!dmub) return false;
  const dmub_status status = dmub_srv_cmd_with_reply_data(dmub, cmd);
  if (status != DMUB_STATUS_OK) {
    DRM_DEBUG_KMS("No reply for DMUB command: status=%d\n", status);
    return false;
  }
  return true;
}

void dc_dmub_srv_wait_phy_init(dc_dmub_srv* dc_dmub_srv) {
  dmub_srv* dmub = srv_of(dc_dmub_srv);
  for (int round = 0; round < DC_DMUB_PHY_INIT_ROUNDS; ++round) {
    // Each round waits up to 1 s, so ten time-outs hold the caller for about 10 s. A missing
    // service gives INVALID and leaves after one round.
    const dmub_status status = dmub ? dmub_srv_wait_for_phy_init(dmub, kPhyInitRoundUs) : DMUB_STATUS_INVALID;
    if (status == DMUB_STATUS_OK) return;
    DRM_ERROR("DMCUB PHY init failed: status=%d\n", status);
    WARN_ONCE(true, "DMCUB PHY init failed\n");
    // Only a time-out is worth another round; a service that is not
    // started never answers.
    if (status != DMUB_STATUS_TIMEOUT) return;
  }
}

bool dc_dmub_srv_notify_stream_mask(dc_dmub_srv* dc_dmub_srv, unsigned int stream_mask) {
  dmub_srv* dmub = srv_of(dc_dmub_srv);
  if (!dmub) return false;
  // The GPINT argument is 16 bits wide, so only bits 0 to 15 of the mask are sent: 0x10003 goes
  // out as 0x0003.
  return dmub_srv_send_gpint_command(dmub, DMUB_GPINT__IDLE_OPT_NOTIFY_STREAM_MASK, static_cast<u16>(stream_mask),
                                     kStreamMaskTimeoutUs) == DMUB_STATUS_OK;
}

// False also covers a missing service and a failed query, so it does not prove that the firmware
// kept its state.
bool dc_dmub_srv_is_restore_required(dc_dmub_srv* dc_dmub_srv) {
  dmub_srv* dmub = srv_of(dc_dmub_srv);
  if (!dmub) return false;
  u32 boot_status = 0;
  const dmub_status status = dmub_srv_get_fw_boot_status(dmub, &boot_status);
  if (status != DMUB_STATUS_OK) {
    DRM_ERROR("Error querying DMUB boot status: error=%d\n", status);
    return false;
  }
  return (boot_status & DMUB_FW_BOOT_RESTORE_REQUIRED) != 0;
}

// Takes one entry per call, so a reader calls it until it returns false. False also means no
// service, no write-pointer hook or a ring smaller than one entry; entry is then left untouched.
bool dc_dmub_srv_get_outbox0_msg(const dc* dc, dmcub_trace_buf_entry* entry) {
  dmub_srv* dmub = dc && dc->ctx ? srv_of(dc->ctx->dmub_srv) : nullptr;
  if (!dmub || !dmub->hw_funcs.get_outbox0_wptr) return false;
  dmub_rb* rb = &dmub->outbox0_rb;
  if (rb->capacity < sizeof(dmcub_trace_buf_entry)) return false;
  // The write offset is fetched anew on each call; equal offsets mean an empty ring.
  rb->wrpt = dmub->hw_funcs.get_outbox0_wptr(dmub);
  if (rb->wrpt == rb->rptr) return false;
  // The read offset is ours: inside the ring, and the ring a multiple of
  // the entry size.
  memcpy(entry, static_cast<const u8*>(rb->base_address) + (rb->rptr & ~7u), sizeof(*entry));
  // Wraps to the start after the last entry: with room for four entries, an offset of three entry
  // sizes becomes 0.
  rb->rptr = (rb->rptr + sizeof(*entry)) % rb->capacity;
  return true;
}

void dc_dmub_trace_event_control(dc* dc, bool enable) { dm_helpers_dmub_outbox_interrupt_control(dc->ctx, enable); }

bool dc_dmub_srv_get_diagnostic_data(dc_dmub_srv* dc_dmub_srv, dmub_diagnostic_data* dmub_oca) {
  dmub_srv* dmub = srv_of(dc_dmub_srv);
  if (!dmub || !dmub_oca) return false;
  return dmub_srv_get_diagnostic_data(dmub, dmub_oca);
}

// The failure paths above end here, so this must not call the queue, execute or wait functions,
// which would recurse when the DMUB keeps failing.
void dc_dmub_srv_log_diagnostic_data(dc_dmub_srv* dc_dmub_srv) {
  if (!srv_of(dc_dmub_srv)) {
    DRM_ERROR("%s: invalid parameters.", "dc_dmub_srv_log_diagnostic_data");
    return;
  }
  // Not initialised, so its fields may be read only after the query below succeeds.
  dmub_diagnostic_data d;
  if (!dc_dmub_srv_get_diagnostic_data(dc_dmub_srv, &d)) {
    DRM_ERROR("%s: dc_dmub_srv_get_diagnostic_data failed.", "dc_dmub_srv_log_diagnostic_data");
    return;
  }
  // One debug line per value: a message holds at most 511 characters,
  // which the whole dump would exceed.
  DRM_DEBUG_KMS("DMCUB STATE\n");
  auto word = [](const char* label, u32 v) { DRM_DEBUG_KMS("    %-19s: %08x\n", label, v); };
  auto flag = [](const char* label, int v) { DRM_DEBUG_KMS("    %-19s: %d\n", label, v); };
  word("dmcub_version", d.dmcub_version);
  static const char* const kScratch[16] = {"scratch  [0]", "scratch  [1]", "scratch  [2]", "scratch  [3]",
                                           "scratch  [4]", "scratch  [5]", "scratch  [6]", "scratch  [7]",
                                           "scratch  [8]", "scratch  [9]", "scratch [10]", "scratch [11]",
                                           "scratch [12]", "scratch [13]", "scratch [14]", "scratch [15]"};
  for (int i = 0; i < 16; ++i) word(kScratch[i], d.scratch[i]);
  word("pc", d.pc);
  word("unk_fault_addr", d.undefined_address_fault_addr);
  word("inst_fault_addr", d.inst_fetch_fault_addr);
  word("data_fault_addr", d.data_write_fault_addr);
  word("inbox1_rptr", d.inbox1_rptr);
  word("inbox1_wptr", d.inbox1_wptr);
  word("inbox1_size", d.inbox1_size);
  word("inbox0_rptr", d.inbox0_rptr);
  word("inbox0_wptr", d.inbox0_wptr);
  word("inbox0_size", d.inbox0_size);
  flag("is_enabled", d.is_dmcub_enabled);
  flag("is_soft_reset", d.is_dmcub_soft_reset);
  flag("is_secure_reset", d.is_dmcub_secure_reset);
  flag("is_traceport_en", d.is_traceport_en);
  flag("is_cw0_en", d.is_cw0_enabled);
  flag("is_cw6_en", d.is_cw6_enabled);
}

// Bypasses the command ring and reports nothing: without a service or the hook, data is dropped
// silently.
void dc_dmub_srv_send_inbox0_cmd(dc_dmub_srv* dc_dmub_srv, u32 data) {
  dmub_srv* dmub = srv_of(dc_dmub_srv);
  if (dmub && dmub->hw_funcs.send_inbox0_cmd) dmub->hw_funcs.send_inbox0_cmd(dmub, data);
}

namespace {

// The pool's DMCU when its firmware runs.
dmcu* running_dmcu(const dc* dc) {
  dmcu* m = dc && dc->res_pool ? dc->res_pool->dmcu : nullptr;
  // A DMCU without the is_dmcu_initialized hook counts as not running, so the EDID functions need
  // not check funcs again.
  if (!m || !m->funcs || !m->funcs->is_dmcu_initialized || !m->funcs->is_dmcu_initialized(m)) return nullptr;
  return m;
}

}  // namespace

// The && chain stops at the first missing piece, so no running DMCU, no hook and a refusal by the
// hook all give false.
bool dc_edid_parser_send_cea(dc* dc, int offset, int total_length, u8* data, int length) {
  dmcu* m = running_dmcu(dc);
  return m && m->funcs->send_edid_cea && m->funcs->send_edid_cea(m, offset, total_length, data, length);
}

bool dc_edid_parser_recv_cea_ack(dc* dc, int* offset) {
  dmcu* m = running_dmcu(dc);
  return m && m->funcs->recv_edid_cea_ack && m->funcs->recv_edid_cea_ack(m, offset);
}

// The three outputs are written only by the hook; without a running DMCU or the hook they keep the
// caller's values.
bool dc_edid_parser_recv_dov_vsdb(dc* dc, int* version, int* min_frame_rate, int* max_frame_rate) {
  dmcu* m = running_dmcu(dc);
  return m && m->funcs->recv_dov_vsdb && m->funcs->recv_dov_vsdb(m, version, min_frame_rate, max_frame_rate);
}

}  // namespace orv
