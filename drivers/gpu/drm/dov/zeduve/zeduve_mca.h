// Machine-check (MCA) blocks: the status helpers the RAS tables count with,
// the RAS start and stop of one block, and the MCA 3.0 operations that
// install the MP0, MP1 and MPIO tables.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"

namespace orv {

// Status registers of the three blocks (register numbers; read and
// written 64 bits wide through the PCIe index/data pair at 4 x the number).
inline constexpr u32 mca_mmMP0_MCA_STATUS = 0x3830408;
inline constexpr u32 mca_mmMP1_MCA_STATUS = 0x3B30408;
inline constexpr u32 mca_mmMPIO_MCA_STATUS = 0xC930408;


// Adds 1 to `count` for a valid correctable (resp. uncorrectable) status.
void zeduve_mca_query_correctable_error_count(zeduve_device* adev, u32 status_reg, unsigned long* count);
void zeduve_mca_query_uncorrectable_error_count(zeduve_device* adev, u32 status_reg, unsigned long* count);
// Clears the status.
void zeduve_mca_reset_error_count(zeduve_device* adev, u32 status_reg);
// Both counts, then the clear.
void zeduve_mca_query_ras_error_count(zeduve_device* adev, u32 status_reg, zeduve_ras_err_data* err);

// The RAS core's start and stop of one MCA block (its table's first two slots).
int zeduve_mca_ras_late_init(zeduve_device* adev, zeduve_mca_ras* mca);
void zeduve_mca_ras_fini(zeduve_device* adev, zeduve_mca_ras* mca);

extern const zeduve_mca_funcs mca_v3_0_funcs;
extern const zeduve_mca_ras_funcs mca_v3_0_mp0_ras_funcs;
extern const zeduve_mca_ras_funcs mca_v3_0_mp1_ras_funcs;
extern const zeduve_mca_ras_funcs mca_v3_0_mpio_ras_funcs;
void mca_v3_0_init(zeduve_device* adev);

}  // namespace orv
