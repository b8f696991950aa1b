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

}  // namespace orv
