// Link services that the plane and stream updates call and whose blocks
// are not in the tree yet; dc_pending_dc_commit.cpp holds stand-ins
// until they land, when these declarations move to the blocks' headers.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_stream.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dmub_hw_lock_mgr.h"
#include "include/kernel/types.h"

namespace orv {

struct dc_dmub_srv;
struct dc_link;
struct link_training_settings;
struct pipe_ctx;

// Re-programs the DSC of the pipe's stream from its timing; false without
// a DSC configuration or block.
bool dp_update_dsc_config(pipe_ctx* pipe_ctx);
// Puts a DisplayPort test pattern on the link (or video mode back).
bool dc_link_dp_set_test_pattern(dc_link* link, dp_test_pattern test_pattern,
                                 dp_test_pattern_color_space test_pattern_color_space,
                                 const link_training_settings* p_link_settings, const u8* p_custom_pattern,
                                 unsigned int cust_pattern_size);

}  // namespace orv
