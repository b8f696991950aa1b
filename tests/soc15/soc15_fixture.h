// A scratch device record for the SOC15 code: a copy of a booted board's
// record (its register aperture, PCI device and locks) with an empty block
// list and base table, so a test can run the family code on any chip type
// against the board's model.
#pragma once

#include <string.h>

#include "drivers/gpu/drm/dov/zeduve/soc15.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_reg_init.h"
#include "include/kernel/slab.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace st {

inline orv::zeduve_device* scratch(orv::zeduve_device* booted, uint32_t chip, bool apu = false) {
  auto* a = static_cast<orv::zeduve_device*>(orv::kzalloc(sizeof(orv::zeduve_device), orv::GFP_KERNEL));
  memcpy(static_cast<void*>(a), booted, sizeof(*a));
  a->num_ip_blocks = 0;
  memset(a->ip_blocks, 0, sizeof(a->ip_blocks));
  memset(a->reg_offset, 0, sizeof(a->reg_offset));
  a->asic_type = chip;
  a->flags = chip | (apu ? orv::ZEDUVE_IS_APU : 0u);
  a->apu_flags = 0;
  a->virt.caps = 0;
  a->cg_flags = a->pg_flags = 0;
  a->nbio = {};
  a->discovery_bin = nullptr;
  return a;
}

// The booted board's record must not free what the copy shares.
inline void drop(orv::zeduve_device* a) { orv::kfree(a); }

}  // namespace st
