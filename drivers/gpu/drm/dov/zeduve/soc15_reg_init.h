// The per-chip register base tables of SOC15 and NV chips and the doorbell
// layouts their SoC operations install.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct zeduve_device;

// Point the device's register base table at the chip's constant table:
// for every block the chip lists, base[IP][i] for instance 0 to the chip's
// instance count minus 1; unlisted blocks keep no pointer.
void zeda10_reg_base_init(zeduve_device* adev);     // ZEDA10, ZEDA12, DADED, VAZEZI fallback
void zeda20_reg_base_init(zeduve_device* adev);
void vovudaru_reg_base_init(zeduve_device* adev);
void derareriz_reg_base_init(zeduve_device* adev);
void ziza10_reg_base_init(zeduve_device* adev);

// Doorbell layouts (slot `init_doorbell_index` of the SoC operations).
// Entries a layout does not list are left as they are (zero).
void zeda10_doorbell_index_init(zeduve_device* adev);
void zeda20_doorbell_index_init(zeduve_device* adev);
void nv_init_doorbell_index(zeduve_device* adev);

}  // namespace orv
