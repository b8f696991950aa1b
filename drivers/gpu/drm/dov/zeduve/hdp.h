// The HDP blocks (4.0 on SOC15 chips, 5.0 on NV chips) and the data-fabric
// blocks (1.7 and 3.6): their operation tables and the gating flag bits
// they read.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_smuio.h"

namespace orv {

inline constexpr u32 ZEDUVE_CG_SUPPORT_HDP_MGCG = 1u << 16;
inline constexpr u32 ZEDUVE_CG_SUPPORT_DF_MGCG = 1u << 23;
inline constexpr u32 ZEDUVE_CG_SUPPORT_HDP_DS = 1u << 25;
inline constexpr u32 ZEDUVE_CG_SUPPORT_HDP_SD = 1u << 26;

extern const zeduve_hdp_funcs hdp_v4_0_funcs;
extern const zeduve_hdp_ras_funcs hdp_v4_0_ras_funcs;
extern const zeduve_hdp_funcs hdp_v5_0_funcs;
extern const zeduve_df_funcs df_v1_7_funcs;
extern const zeduve_df_funcs df_v3_6_funcs;

// Shared by both HDP versions.
void hdp_flush_common(zeduve_device* adev, zeduve_ring* ring);
void hdp_invalidate_common(zeduve_device* adev, zeduve_ring* ring);

// The device core's generic HDP RAS entries.
int zeduve_hdp_ras_late_init(zeduve_device* adev);
void zeduve_hdp_ras_fini(zeduve_device* adev);

}  // namespace orv
