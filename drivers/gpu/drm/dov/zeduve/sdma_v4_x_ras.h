// The SDMA engines' side of the RAS layer: the late init and teardown that
// tie the block to it, the ECC interrupt hand-over, the recovery request,
// and the error-counting tables of SDMA 4.0 (Zeda20, Vovudaru) and SDMA 4.4
// (Derareriz, driven by the sdma_v4_0 block).
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"

namespace orv {

// `ih_info` is a ras_ih_info; 0, -22 without it, -12 without memory, or the
// error of the RAS layer or of the ECC interrupt reference.
int zeduve_sdma_ras_late_init(zeduve_device* adev, void* ih_info);
void zeduve_sdma_ras_fini(zeduve_device* adev);
// The process hook of the ECC source (0; nothing without a RAS record).
int zeduve_sdma_process_ecc_irq(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
// Requests one GPU recovery (0).
int zeduve_sdma_process_ras_data_cb(zeduve_device* adev, ras_error_counts* err, zeduve_iv_entry* entry);
// The SDMA 4.0 block's callback: nothing while the GFX RAS block is on,
// else a recovery for an entry from an SDMA client (0).
int sdma_v4_0_process_ras_data_cb(zeduve_device* adev, ras_error_counts* err, zeduve_iv_entry* entry);

extern const zeduve_sdma_ras_funcs sdma_v4_0_ras_funcs;
extern const zeduve_sdma_ras_funcs sdma_v4_4_ras_funcs;

// One counter field: memory name, register offset in the instance block,
// the single-error count's mask and shift.
struct sdma_ras_field {
  const char* name;
  u32 reg;
  u32 sec_mask, sec_shift;
  u32 ded_mask, ded_shift;   // 0 in every record
};
// The field tables (24 and 25 records), in reporting order.
extern const sdma_ras_field sdma_v4_0_ras_fields[];
extern const u32 sdma_v4_0_ras_field_count;
extern const sdma_ras_field sdma_v4_4_ras_fields[];
extern const u32 sdma_v4_4_ras_field_count;
// The dword offset of an SDMA 4.4 instance's register (0 past instance 4).
u32 sdma_v4_4_reg(zeduve_device* adev, u32 instance, u32 off);

}  // namespace orv
