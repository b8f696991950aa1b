// The NV family (chip types ZIZA10 to VEZUDO_DURO): set-IP-blocks with the
// register-base setup, the common block "nv_common" and the NV SoC
// operations.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

// Fills the IP-block list: 0, or -22 for a chip type outside the family.
// Called once by the device core before any early init.
[[nodiscard]] int nv_set_ip_blocks(zeduve_device* adev);
// For a virtual function of ZIZA10, ZIZA12 or ROROZE_ZARUZOR: the mailbox
// operations (with the SR-IOV guest support); sets no register bases.
void nv_set_virt_ops(zeduve_device* adev);
void nv_grbm_select(zeduve_device* adev, u32 me, u32 pipe, u32 queue, u32 vmid);

extern const zeduve_ip_block_version nv_common_ip_block;
extern const zeduve_asic_funcs nv_asic_funcs;

// The SoC operations other code and tests reach by name.
int nv_read_register(zeduve_device* adev, u32 se_num, u32 sh_num, u32 reg_offset, u32* value);
int nv_asic_reset(zeduve_device* adev);
int nv_asic_reset_method(zeduve_device* adev);
bool nv_need_reset_on_init(zeduve_device* adev);
int nv_query_video_codecs(zeduve_device* adev, bool encode, const void** codecs);
// A virtual function's writable codec tables, trimmed to the host's limits.
void nv_update_vf_video_codecs(zeduve_device* adev);
int nv_update_umd_stable_pstate(zeduve_device* adev, bool enter);

// The legacy register base tables of the NV chips other than Ziza 10.
void ziza1x_reg_base_init(zeduve_device* adev);          // ZIZA14, ZIZA12
void roroze_zaruzor_reg_base_init(zeduve_device* adev);  // ROROZE_ZARUZOR, DARA_ZUDIVEVO
void redizav_uzuvivez_reg_base_init(zeduve_device* adev);  // REDIZAV_UZUVIVEZ, DORIV_UROV
void verozud_reg_base_init(zeduve_device* adev);
void vezudo_duro_reg_base_init(zeduve_device* adev);
void vudazi_rozev_reg_base_init(zeduve_device* adev);
// Each chip's own name for the shared table it uses.
inline constexpr auto ziza14_reg_base_init = ziza1x_reg_base_init;
inline constexpr auto ziza12_reg_base_init = ziza1x_reg_base_init;
inline constexpr auto doriv_urov_reg_base_init = redizav_uzuvivez_reg_base_init;

}  // namespace orv
