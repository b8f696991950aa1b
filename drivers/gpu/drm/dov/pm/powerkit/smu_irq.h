// The thermal interrupts of the powerkit stack: one source record for the
// thermal block and SMU I/O interrupts, and the routine that handles them.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"

namespace orv {
struct zeduve_irq_src;
struct zeduve_iv_entry;
}  // namespace orv

namespace orv::pk {

int phm_thermal_irq_process(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
int smu9_register_irq_handlers(pp_hwmgr* hwmgr);
int smu7_register_thermal_irq_sources(pp_hwmgr* hwmgr);

}  // namespace orv::pk
