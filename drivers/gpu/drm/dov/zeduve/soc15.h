// The SOC15 family (chip types ZEDA10 to DERARERIZ): set-IP-blocks, the
// register-base setup, the common block "soc15_common" and the SoC
// operations with their indirect register accessors and resets.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"

namespace orv {

// Fills the IP-block list: 0, or -22 for a chip type outside the family.
// Called once by the device core before any early init.
[[nodiscard]] int soc15_set_ip_blocks(zeduve_device* adev);
// Fills the register base table (IP discovery on VAZEZI, else the chip's
// table); logs "Unsupported asic type" for a type outside the family.
void soc15_set_reg_base(zeduve_device* adev);
// For a virtual function of ZEDA10, ZEDA20, VOVUDARU or DERARERIZ, before
// set-IP-blocks: the mailbox operations (with the SR-IOV guest support),
// then the register bases.
void soc15_set_virt_ops(zeduve_device* adev);

extern const zeduve_ip_block_version soc15_common_ip_block;

// The two SoC operations tables: A (ZEDA20, VOVUDARU, DERARERIZ) and B (the rest).
extern const zeduve_asic_funcs soc15_asic_funcs;   // B
extern const zeduve_asic_funcs zeda20_asic_funcs;  // A

// Clock- and power-gating capability bits the SOC15 code acts on.
inline constexpr u32 ZEDUVE_CG_SUPPORT_DRM_LS = 1u << 18;
inline constexpr u32 ZEDUVE_CG_SUPPORT_DRM_MGCG = 1u << 22;

// A golden-register record: block row, instance, segment, dword offset in
// the segment, AND mask, OR value.
struct soc15_reg_golden {
  u32 hwip;
  u32 instance;
  u32 segment;
  u32 reg;
  u32 and_mask;
  u32 or_mask;
};
static_assert(sizeof(soc15_reg_golden) == 24);
void soc15_program_register_sequence(zeduve_device* adev, const soc15_reg_golden* regs, u32 array_size);
void soc15_grbm_select(zeduve_device* adev, u32 me, u32 pipe, u32 queue, u32 vmid);

// The SoC operations' entries other Parts reach by name.
bool soc15_read_bios_from_rom(zeduve_device* adev, u8* bios, u32 length_bytes);
int soc15_read_register(zeduve_device* adev, u32 se_num, u32 sh_num, u32 reg_offset, u32* value);
int soc15_asic_reset(zeduve_device* adev);
int soc15_asic_reset_method(zeduve_device* adev);
u32 soc15_get_xclk(zeduve_device* adev);
bool soc15_supports_baco(zeduve_device* adev);
bool soc15_need_reset_on_init(zeduve_device* adev);
bool soc15_need_reset_on_resume(zeduve_device* adev);
void soc15_get_pcie_usage(zeduve_device* adev, u64* count0, u64* count1);
void zeda20_get_pcie_usage(zeduve_device* adev, u64* count0, u64* count1);
u64 soc15_get_pcie_replay_count(zeduve_device* adev);
int soc15_query_video_codecs(zeduve_device* adev, bool encode, const void** codecs);
// Installs the indirect accessors of the common block's early init.
void soc15_install_indirect_accessors(zeduve_device* adev);

// The SoC init of emulation mode (no BIOS init to run).
int emu_soc_asic_init(zeduve_device* adev);

}  // namespace orv
