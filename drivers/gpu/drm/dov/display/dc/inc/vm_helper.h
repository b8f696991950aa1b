// The display's VMID usage helper: how many VMIDs the hub offers and which
// VMIDs each HUBP's surfaces used last.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"

namespace orv {

struct vm_hubp_usage {
  u8 vmid_usage[2];  // the last two VMIDs of the HUBP's surfaces
  bool is_vmid_in_use;
};

struct vm_helper {
  unsigned int num_vmid;
  vm_hubp_usage hubp_vmid_usage[MAX_PIPES];
};

// Sets the VMID count and clears the per-HUBP usage; called by the pools
// that support a GPU VM.
void vm_helper_init(vm_helper* vm_helper, unsigned int num_vmid);
// Kept for the sequencers' calls: usage is not tracked per surface.
void vm_helper_mark_vmid_used(vm_helper* vm_helper, unsigned int pos, u8 hubp_idx);
// The VMIDs any HUBP used last, as one bit set.
u32 dc_get_vmid_use_vector(dc* dc);
// Programs the system aperture through the sequencer (when it has the
// operation) and keeps the configuration for the low-power restore.
void dc_setup_system_context(dc* dc, dc_phy_addr_space_config* pa_config);
// The sequencer's VM context set-up for one VMID (nothing without one).
void dc_setup_vm_context(dc* dc, dc_virtual_addr_space_config* va_config, int vmid);

}  // namespace orv
