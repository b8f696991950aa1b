// Link and DMUB services that the plane and stream updates call and whose
// blocks are not in the tree yet; dc_pending_dc_commit.cpp holds stand-ins
// until they land, when these declarations move to the blocks' headers.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "include/kernel/types.h"

namespace orv {

struct dc_dmub_srv;
struct dc_link;
struct link_training_settings;
struct pipe_ctx;

// Which locks a DMUB hardware-lock command takes, and on which instances.
union dmub_hw_lock_flags {
  struct {
    u8 lock_pipe : 1;
    u8 lock_cursor : 1;
    u8 lock_dig : 1;
    u8 triple_buffer_lock : 1;
    u8 reserved : 4;
  } bits;
  u8 u8_all;
};

struct dmub_hw_lock_inst_flags {
  u8 otg_inst;
  u8 opp_inst;
  u8 dig_inst;
  u8 reserved;
};

// Re-programs the DSC of the pipe's stream from its timing; false without
// a DSC configuration or block.
bool dp_update_dsc_config(pipe_ctx* pipe_ctx);
// Puts a DisplayPort test pattern on the link (or video mode back).
bool dc_link_dp_set_test_pattern(dc_link* link, dp_test_pattern test_pattern,
                                 dp_test_pattern_color_space test_pattern_color_space,
                                 const link_training_settings* p_link_settings, const u8* p_custom_pattern,
                                 unsigned int cust_pattern_size);
// Whether the link's pipes must be locked through the DMUB.
bool dmub_hw_lock_mgr_is_required(const dc_link* link);
// Takes or releases hardware locks through the DMUB.
void dmub_hw_lock_mgr_cmd(dc_dmub_srv* dmub_srv, bool lock, const dmub_hw_lock_flags* hw_locks,
                          const dmub_hw_lock_inst_flags* inst_flags);

}  // namespace orv
