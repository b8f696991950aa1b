// The device's video BIOS: fetch, the ATOM state, the classic data-table
// services and the firmware-info queries.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

// Classic BIOS scratch registers: the first one's dword offset.
inline constexpr u32 ZEDUVE_BIOS_SCRATCH_BASE = 0x5C9;
inline constexpr u32 ATOM_S7_ASIC_INIT_COMPLETE = 0x200;   // scratch 7 bit 9

// Data-table indexes.
enum : int {
  ATOM_DT_FIRMWARE_INFO = 4,
  ATOM_DT_SMU_INFO = 8,
  ATOM_DT_GPIO_I2C = 10,
  ATOM_DT_VRAM_USAGE = 11,
  ATOM_DT_GPIO_PIN = 12,
  ATOM_DT_GFX_INFO = 14,
  ATOM_DT_GPU_VIRT = 16,
  ATOM_DT_OBJECT_HEADER = 22,
  ATOM_DT_INDIRECT_IO = 23,
  ATOM_DT_UMC_INFO = 24,
  ATOM_DT_ASIC_SS = 26,
  ATOM_DT_VRAM_INFO = 28,
  ATOM_DT_INTEGRATED_SYSTEM_INFO = 30,
  ATOM_DT_VOLTAGE_OBJECT = 32,
};

// Fetch.
bool zeduve_get_bios(zeduve_device* adev);
bool zeduve_read_bios(zeduve_device* adev);
bool check_atom_bios(const u8* bios, size_t size);

// Needed by the fetch; the device core owns it.
bool zeduve_device_need_post(zeduve_device* adev);

// Creation, teardown, raw access.
int zeduve_atomrom_init(zeduve_device* adev);
void zeduve_atomrom_fini(zeduve_device* adev);
int zeduve_atomrom_get_data_table(zeduve_device* adev, u32 index, u16* size, u8* frev, u8* crev, u8** addr);
bool zeduve_atomrom_has_gpu_virtualization_table(zeduve_device* adev);
void zeduve_atomrom_copy_swap(u8* dst, const u8* src, u8 num_bytes, bool to_le);
int zeduve_atom_asic_init(zeduve_device* adev);

// Classic readers.
int zeduve_atomrom_get_clock_info(zeduve_device* adev);
int zeduve_atomrom_get_gfx_info(zeduve_device* adev);
u32 zeduve_atomrom_get_vram_width(zeduve_device* adev);
void zeduve_atomrom_get_default_voltages(zeduve_device* adev, u16* vddc, u16* vddci, u16* mvdd);

// BIOS scratch registers.
void zeduve_atomrom_scratch_regs_lock(zeduve_device* adev, bool lock);
void zeduve_atomrom_scratch_regs_engine_hung(zeduve_device* adev, bool hung);
void zeduve_atomrom_scratch_set_engine_hung(zeduve_device* adev, bool hung);
bool zeduve_atomrom_scratch_need_asic_init(zeduve_device* adev);

// Firmware-info queries.
u32 zeduve_revudededevo_query_firmware_capability(zeduve_device* adev);
bool zeduve_revudededevo_gpu_virtualization_supported(zeduve_device* adev);
bool zeduve_revudededevo_sram_ecc_supported(zeduve_device* adev);
bool zeduve_revudededevo_mem_training_2stage_supported(zeduve_device* adev);
bool zeduve_revudededevo_dynamic_boot_config_supported(zeduve_device* adev);
void zeduve_revudededevo_scratch_regs_init(zeduve_device* adev);
int zeduve_revudededevo_allocate_fb_scratch(zeduve_device* adev);
int zeduve_revudededevo_get_vram_info(zeduve_device* adev, int* vram_width, int* vram_type, int* vram_vendor);
bool zeduve_revudededevo_mem_ecc_supported(zeduve_device* adev);
bool zeduve_revudededevo_ras_rom_addr(zeduve_device* adev, u8* i2c_address);
int zeduve_revudededevo_get_clock_info(zeduve_device* adev);
int zeduve_revudededevo_get_gfx_info(zeduve_device* adev);
int zeduve_revudededevo_get_fw_reserved_fb_size(zeduve_device* adev);

// Bounded little-endian reads of the device's image (0 outside it).
u8 zeduve_bios8(const zeduve_device* adev, u32 off);
u16 zeduve_bios16(const zeduve_device* adev, u32 off);
u32 zeduve_bios32(const zeduve_device* adev, u32 off);

}  // namespace orv
