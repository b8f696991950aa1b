// What the Display Core needs of its host beyond register access: GPU
// memory for its tables and the hardware-state log.  The display manager
// implements them (zeduve_dm/dm_helpers.cpp).
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/dc_types.h"

namespace orv {

// A caller-owned buffer the hardware-state log appends to.  `buf` may be
// null; the log grows it as needed.
struct dc_log_buffer_ctx {
  char* buf;
  size_t pos;   // bytes written
  size_t size;  // bytes allocated
};

enum dc_gpu_mem_alloc_type : int {
  DC_MEM_ALLOC_TYPE_GART = 0,
  DC_MEM_ALLOC_TYPE_FRAME_BUFFER = 1,
  DC_MEM_ALLOC_TYPE_INVISIBLE_FRAME_BUFFER = 2,
  DC_MEM_ALLOC_TYPE_AGP = 3,
};

// A 4 KB aligned kernel buffer: GTT for type GART, VRAM for every other
// type.  Returns the CPU address (and the GPU address through `addr`), or
// null.  Sleeps.
void* dm_helpers_allocate_gpu_mem(dc_context* ctx, dc_gpu_mem_alloc_type type, size_t size, u64* addr);
// Frees what the allocation above returned; an unknown address does nothing.
void dm_helpers_free_gpu_mem(dc_context* ctx, dc_gpu_mem_alloc_type type, void* pvMem);

// Fills `edid_caps` from the EDID: ids, serial, date, monitor name, the
// HDMI flag, short audio descriptors and the speaker allocation.  Returns
// EDID_BAD_INPUT without either record, EDID_BAD_CHECKSUM for a bad header
// or checksum (or an EDID shorter than its own block count; then only the
// base block is read), else EDID_OK.  The capabilities are filled in every
// case but bad input.
dc_edid_status dm_helpers_parse_edid_caps(dc_context* ctx, const dc_edid* edid, dc_edid_caps* edid_caps);

// Switches the DMUB outbox interrupt source of the Display Core on or off;
// the result of the interrupt service.
bool dm_helpers_dmub_outbox_interrupt_control(dc_context* ctx, bool enable);

// The connector services the Display Core's DDC service and DPCD access
// use (zeduve_dm/dm_helpers_ddc.cpp).  Under the DC lock; they sleep.
struct dc_link;
struct i2c_command;
struct aux_payload;
enum aux_return_code_type : int;

// One I2C message per payload on the link's I2C adapter; true when all were
// transferred.
bool dm_helpers_submit_i2c(dc_context* ctx, const dc_link* link, i2c_command* cmd);
// DPCD read and write on the link's AUX channel; true when the bytes moved.
bool dm_helpers_dp_read_dpcd(dc_context* ctx, const dc_link* link, u32 address, u8* data, u32 size);
bool dm_helpers_dp_write_dpcd(dc_context* ctx, const dc_link* link, u32 address, const u8* data, u32 size);
// One AUX request through the DMUB: the reply bytes, or -1 with the result.
int dm_helpers_dmub_aux_transfer_sync(dc_context* ctx, const dc_link* link, aux_payload* payload,
                                      aux_return_code_type* operation_result);

void dm_dtn_log_begin(dc_context* ctx, dc_log_buffer_ctx* log_ctx);
[[gnu::format(printf, 3, 4)]] void dm_dtn_log_append_v(dc_context* ctx, dc_log_buffer_ctx* log_ctx, const char* msg,
                                                        ...);
void dm_dtn_log_end(dc_context* ctx, dc_log_buffer_ctx* log_ctx);

// Link services of the display manager that detection calls.  Under the DC
// lock; they may sleep.
struct dc_sink;
// Reads the sink's EDID into its raw EDID, parses it (up to 3 attempts on a
// bad checksum) and returns EDID_OK, EDID_NO_RESPONSE or EDID_BAD_CHECKSUM.
dc_edid_status dm_helpers_read_local_edid(dc_context* ctx, dc_link* link, dc_sink* sink);
// Starts the connector's MST topology manager (deferred at boot); true when
// it runs.  Stopping it removes the link's MST sinks; false.
bool dm_helpers_dp_mst_start_top_mgr(dc_context* ctx, const dc_link* link, bool boot);
bool dm_helpers_dp_mst_stop_top_mgr(dc_context* ctx, dc_link* link);
void dm_helpers_dp_update_branch_info(dc_context* ctx, const dc_link* link);
// Whether a DisplayPort receiver is on the link, under the connector's AUX
// lock.
bool dm_helpers_is_dp_sink_present(dc_link* link);

// Services the link's hardware steps and the stream enable and disable
// call (zeduve_dm/dm_helpers_link.cpp).  Under the DC lock; they sleep.
struct dc_stream_state;
struct dp_mst_stream_allocation_table;
// Writes the stream's sink DSC enable (DPCD 0x160): over the MST port's DSC
// channel, or the link's AUX channel for single-stream DisplayPort; true
// when it was written.
bool dm_helpers_dp_write_dsc_enable(dc_context* ctx, const dc_stream_state* stream, bool enable);
// Allocates (or releases) the MST stream's time slots, updates the branch's
// payload table and reports the active payloads in proposed_table; false
// without an MST stream in MST mode, when the slots are not granted, or
// when an allocation's payload is not among those reported (the branch did
// not take its table entry).
bool dm_helpers_dp_mst_write_payload_allocation_table(dc_context* ctx, const dc_stream_state* stream,
                                                      dp_mst_stream_allocation_table* proposed_table, bool enable);
// 0 when the branch handled the allocation change trigger, else 2 (failed).
int dm_helpers_dp_mst_poll_for_allocation_change_trigger(dc_context* ctx, const dc_stream_state* stream);
// Sends the payload allocations to the branch; on disable releases the
// stream's VCPI.  False without an MST stream in MST mode.
bool dm_helpers_dp_mst_send_payload_allocation(dc_context* ctx, const dc_stream_state* stream, bool enable);
void dm_helpers_dp_mst_clear_payload_allocation_table(dc_context* ctx, const dc_link* link);
void dm_helpers_dp_mst_poll_pending_down_reply(dc_context* ctx, const dc_link* link);
// Sets DPCD 0x107 bit 7 to the stream's ignore-MSA flag, writing only a
// changed byte; nothing when the link's AUX access is disabled.
void dm_helpers_dp_set_ignore_msa_timing(dc_stream_state* stream);
// Called when the SMU did not answer a message in time: nothing to do.
void dm_helpers_smu_timeout(dc_context* ctx, unsigned int msg_id, unsigned int param, unsigned int timeout_us);

}  // namespace orv
