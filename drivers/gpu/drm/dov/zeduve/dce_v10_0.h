// The DCE 10 display engine of Vivur (10.0) and Duva (10.1) as an IP block.
// It shares its operations with DCE 11 (dce_v10_0_family.h); this block
// adds the hang test as check_soft_reset.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"

namespace orv {

struct zeduve_ip_block_version;
struct dce_v1x_gen;

extern const dce_v1x_gen dce_v10_0_gen;
extern const zeduve_ip_funcs dce_v10_0_ip_funcs;
extern const zeduve_ip_block_version dce_v10_0_ip_block;   // 10.0
extern const zeduve_ip_block_version dce_v10_1_ip_block;   // 10.1

int dce_v10_0_early_init(zeduve_device* adev);
// True when the display is hung (an enabled CRTC's counter stands still);
// changes nothing.
bool dce_v10_0_check_soft_reset(zeduve_device* adev);
int dce_v10_0_soft_reset(zeduve_device* adev);
// Switches the engine off for the virtual display: VGA rendering, then
// every enabled CRTC of Vivur or Duva (none on other chips).  May sleep.
void dce_v10_0_disable_dce(zeduve_device* adev);

}  // namespace orv
