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

// Which timing generator, output processor and DIG a DMUB hardware-lock
// command is for.
struct dmub_hw_lock_inst_flags {
  u8 otg_inst;
  u8 opp_inst;
  u8 dig_inst;
  u8 reserved;
};

// The DIG's bit among the locks of a DMUB hardware-lock command.
inline constexpr u8 DMUB_HW_LOCK_DIG = 1u << 2;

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
// Takes or releases the `hw_locks` bits through the DMUB.
void dmub_hw_lock_mgr_cmd(dc_dmub_srv* dmub_srv, bool lock, u8 hw_locks, const dmub_hw_lock_inst_flags* inst_flags);

}  // namespace orv
