// Stand-ins until their blocks land: the link layer's DSC refresh and test
// patterns, and the DMUB hardware-lock manager.  Each does the least harmless
// thing: nothing is programmed and every query answers "not done" or "not
// required".  They are weak, so the blocks' own definitions replace them.
#include "drivers/gpu/drm/dov/display/dc/core/dc_pending_dc_commit.h"

namespace orv {

[[gnu::weak]] bool dp_update_dsc_config(pipe_ctx*) { return false; }

[[gnu::weak]] bool dc_link_dp_set_test_pattern(dc_link*, dp_test_pattern, dp_test_pattern_color_space,
                                               const link_training_settings*, const u8*, unsigned int) {
  return false;
}

// Pipe locks never go through the DMUB in this system.
[[gnu::weak]] bool dmub_hw_lock_mgr_is_required(const dc_link*) { return false; }

[[gnu::weak]] void dmub_hw_lock_mgr_cmd(dc_dmub_srv*, bool, u8, const dmub_hw_lock_inst_flags*) {}

}  // namespace orv
