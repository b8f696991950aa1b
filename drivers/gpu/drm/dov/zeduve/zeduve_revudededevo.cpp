// Readers of the firmware-info layout of the video BIOS (chips from ZEDA10):
// capability word, BIOS scratch place, the interpreter's scratch buffer and
// the firmware's VRAM reservation, VRAM facts, ECC, the RAS EEPROM address,
// clocks and the graphics configuration.
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"

#include "include/drm/drm_print.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// Picks single facts out of the video BIOS data tables and copies them into the device record or
// the caller's outputs. Each reader first locates its table through header(), and those whose
// layout depends on the revision then check it before touching fixed byte offsets. A missing table
// or unknown revision ends in a default or an error, depending on the reader. Two results feed
// later calls: the capability predicates test the word stored in mode_info.firmware_flags, and the
// VRAM reader finds the strapped module through the scratch offset that the scratch-register init
// stores.
constexpr u32 CAP_GPU_VIRTUALIZATION = 0x2;
constexpr u32 CAP_SRAM_ECC = 0x200;
constexpr u32 CAP_ENABLE_2STAGE_BIST_TRAINING = 0x400;
constexpr u32 CAP_DYNAMIC_BOOT_CFG_ENABLE = 0x20000;
constexpr u32 DEFAULT_SCRATCH_BYTES = 20 * 1024;

// False without a parsed BIOS context or when the table can't be found, so callers use the
// revision and offset only after true. Callers that don't care about the revision pass null for
// it.
bool header(zeduve_device* adev, int index, u8* frev, u8* crev, u16* off) {
  atom_context* ctx = adev->mode_info.atom_context;
  return ctx && zeduve_atom_parse_data_header(ctx, index, nullptr, frev, crev, off);
}

bool is_apu(const zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }

// Integrated and discrete boards number their memory types differently, so the same code must not
// be looked up in the other table: 35 gives 10 on an APU but 0 on a discrete board. An unlisted
// code gives 0 in both.
int convert_vram_type(u8 t, bool apu) {
  if (apu) {
    switch (t) {
      case 19: case 28: return 2;
      case 24: case 29: return 7;
      case 26: case 30: return 8;
      case 34: case 35: return 10;
      default: return 0;
    }
  }
  switch (t) {
    case 80: return 5;
    case 96: case 97: return 6;
    case 112: return 9;
    default: return 0;
  }
}

// Only the reference clock comes from the BIOS; the divider limits are fixed here. The whole
// record is cleared first, so anything set in it earlier is lost.
void sys_pll_limits(zeduve_pll* p, u32 ref) {
  *p = {};
  p->reference_freq = ref;
  p->reference_div = 0;
  p->min_post_div = p->max_post_div = 1;
  p->min_ref_div = 2;
  p->max_ref_div = 255;
  p->min_feedback_div = 4;
  p->max_feedback_div = 255;
  p->best_vco = 0;
}

}  // namespace

// Revisions before 3.1 yield 0, as does a missing table, so a caller storing this as the flags
// sees every capability as unsupported.
u32 zeduve_revudededevo_query_firmware_capability(zeduve_device* adev) {
  u16 t;
  u8 frev, crev;
  if (!header(adev, ATOM_DT_FIRMWARE_INFO, &frev, &crev, &t)) return 0;
  if ((frev == 3 && crev >= 1) || frev > 3) return zeduve_bios32(adev, t + 16);
  return 0;
}

// This and the next three predicates test the stored word and don't read the BIOS, so they answer
// false until firmware_flags has been filled.
bool zeduve_revudededevo_gpu_virtualization_supported(zeduve_device* adev) {
  return adev->mode_info.firmware_flags & CAP_GPU_VIRTUALIZATION;
}
bool zeduve_revudededevo_sram_ecc_supported(zeduve_device* adev) {
  return adev->mode_info.firmware_flags & CAP_SRAM_ECC;
}
bool zeduve_revudededevo_mem_training_2stage_supported(zeduve_device* adev) {
  return adev->mode_info.firmware_flags & CAP_ENABLE_2STAGE_BIST_TRAINING;
}
bool zeduve_revudededevo_dynamic_boot_config_supported(zeduve_device* adev) {
  return adev->mode_info.firmware_flags & CAP_DYNAMIC_BOOT_CFG_ENABLE;
}

// Without the table the old offset stays. On discrete boards this has to run before the VRAM info
// is read, because that read goes through this offset.
void zeduve_revudededevo_scratch_regs_init(zeduve_device* adev) {
  u16 t;
  if (header(adev, ATOM_DT_FIRMWARE_INFO, nullptr, nullptr, &t)) adev->bios_scratch_reg_offset = zeduve_bios32(adev, t + 24);
}

// Needs a non-null atom_context, since the buffer is stored in it even when the usage table is
// missing.
int zeduve_revudededevo_allocate_fb_scratch(zeduve_device* adev) {
  atom_context* ctx = adev->mode_info.atom_context;
  u32 usage_bytes = 0;
  u16 t;
  if (header(adev, ATOM_DT_VRAM_USAGE, nullptr, nullptr, &t)) {
    const u32 start = zeduve_bios32(adev, t + 4);
    const u16 fw_kb = zeduve_bios16(adev, t + 8);
    const u16 drv_kb = zeduve_bios16(adev, t + 10);
    DRM_DEBUG("atom firmware requested %08x %dkb fw %dkb drv\n", start, fw_kb, drv_kb);
    // Top bits 10 mark a start address for a firmware reservation. The shift is done in 32 bits,
    // which turns KiB into bytes and drops those marker bits: 0x80001000 becomes 0x00400000, 4
    // MiB. In this case the driver's own size is ignored and the scratch buffer gets the 20 KiB
    // default.
    if ((start & 0xC0000000u) == 0x80000000u) {
      adev->fw_vram_usage_start_offset = static_cast<u32>(start << 10);
      adev->fw_vram_usage_size = static_cast<u64>(fw_kb) * 1024;
      // The memory manager reserves the range at its start.
      adev->mman.fw_vram_usage_start_offset = adev->fw_vram_usage_start_offset;
      adev->mman.fw_vram_usage_size = adev->fw_vram_usage_size;
    } else {
      usage_bytes = u32{drv_kb} * 1024;
    }
  }
  // Also covers a missing table and a driver size of zero.
  if (usage_bytes == 0) usage_bytes = DEFAULT_SCRATCH_BYTES;
  ctx->scratch = static_cast<u32*>(kzalloc(usage_bytes, GFP_KERNEL));
  if (!ctx->scratch) return -ENOMEM;
  ctx->scratch_size_bytes = static_cast<int>(usage_bytes);
  return 0;
}

// Each output may be null. A missing table returns 0 with the outputs untouched, so callers should
// preset them; an unknown revision returns -EINVAL. The vendor is written for discrete boards
// only.
int zeduve_revudededevo_get_vram_info(zeduve_device* adev, int* vram_width, int* vram_type, int* vram_vendor) {
  const bool apu = is_apu(adev);
  u16 t;
  u8 frev, crev;
  if (!header(adev, apu ? ATOM_DT_INTEGRATED_SYSTEM_INFO : ATOM_DT_VRAM_INFO, &frev, &crev, &t)) return 0;
  u32 width = 0, vendor = 0;
  u8 mem_type = 0;
  if (apu) {
    if (frev == 1 && (crev == 11 || crev == 12)) {
      const u8 ch = zeduve_bios8(adev, t + 43);
      // A channel count of zero is taken as one channel, so the width never comes out as 0.
      width = (ch ? ch : 1) * 64u;
      mem_type = zeduve_bios8(adev, t + 42);
    } else if (frev == 2 && (crev == 1 || crev == 2)) {
      const u8 ch = zeduve_bios8(adev, t + 27);
      width = (ch ? ch : 1) * 64u;
      mem_type = zeduve_bios8(adev, t + 26);
    } else if (frev == 2 && crev == 3) {
      const u8 ch = zeduve_bios8(adev, t + 27);
      mem_type = zeduve_bios8(adev, t + 26);
      // Memory type 35 has channels of 32 bits, the others 64: four channels give 128 bits with
      // type 35 and 256 otherwise. The type must therefore be read before the width.
      width = (ch ? ch : 1) * (mem_type == 35 ? 32u : 64u);
    } else {
      return -EINVAL;
    }
    if (vram_width) *vram_width = static_cast<int>(width);
    if (vram_type) *vram_type = convert_vram_type(mem_type, true);
    return 0;
  }
  // Discrete: the module the board strapped, from BIOS scratch 4.
  u32 module_id = (RREG32(adev->bios_scratch_reg_offset + 4) >> 16) & 0xFF;
  const u8 count = zeduve_bios8(adev, t + 20);
  // A strap beyond the table falls back to the first module, which keeps the walk below inside the
  // listed entries.
  if (module_id >= count) module_id = 0;
  u32 size_at, type_at, width_at, shift_at, vendor_at;
  // Field offsets within a module entry differ by revision, while the entries start at the same
  // place in all the accepted ones.
  if (crev == 3 || crev == 4 || crev == 6) {
    size_at = 20, type_at = 23, width_at = 24, shift_at = 25, vendor_at = 28;
  } else if (crev == 5) {
    size_at = 10, type_at = 13, width_at = 14, shift_at = 15, vendor_at = 26;
  } else {
    return -EINVAL;
  }
  // Entries carry their own size, so module n is reached only by stepping over the n entries
  // before it.
  u32 m = t + 24u;
  for (u32 i = 0; i < module_id; i++) {
    const u16 msize = zeduve_bios16(adev, m + size_at);
    if (!msize) break;   // a zero size would stand still; stay on this module
    m += msize;
  }
  mem_type = zeduve_bios8(adev, m + type_at);
  // The width is stored as a channel count and the log2 of the channel width: 8 channels with a
  // shift of 5 give 256 bits. The mask keeps the shift below 32, where it is defined for a u32.
  width = static_cast<u32>(zeduve_bios8(adev, m + width_at)) << (zeduve_bios8(adev, m + shift_at) & 31);
  vendor = zeduve_bios8(adev, m + vendor_at) & 0xF;
  if (vram_width) *vram_width = static_cast<int>(width);
  if (vram_type) *vram_type = convert_vram_type(mem_type, false);
  if (vram_vendor) *vram_vendor = static_cast<int>(vendor);
  return 0;
}

bool zeduve_revudededevo_mem_ecc_supported(zeduve_device* adev) {
  u16 t;
  u8 frev, crev;
  if (!header(adev, ATOM_DT_UMC_INFO, &frev, &crev, &t) || frev != 3) return false;
  if (crev == 1 || crev == 2) return zeduve_bios8(adev, t + 27) & 0x2;
  // From this revision on, either of two flags is enough to report ECC.
  if (crev == 3) return (zeduve_bios8(adev, t + 27) & 0x2) || (zeduve_bios32(adev, t + 52) & 0x10000);
  return false;
}

// Only revisions above 3.3 are read for the address, and a zero byte means there is none. With a
// null i2c_address the call just tells whether one exists.
bool zeduve_revudededevo_ras_rom_addr(zeduve_device* adev, u8* i2c_address) {
  u16 t;
  u8 frev, crev;
  if (!header(adev, ATOM_DT_FIRMWARE_INFO, &frev, &crev, &t)) return false;
  if (!((frev == 3 && crev > 3) || frev > 3)) return false;
  const u8 a = zeduve_bios8(adev, t + 51);
  if (!a) return false;
  if (i2c_address) *i2c_address = a;
  return true;
}

// Succeeds if any one of the tables consulted is present, so a return of 0 doesn't mean that every
// clock was filled in.
int zeduve_revudededevo_get_clock_info(zeduve_device* adev) {
  int ret = -EINVAL;
  u16 t;
  u8 frev, crev;
  if (header(adev, ATOM_DT_FIRMWARE_INFO, nullptr, nullptr, &t)) {
    adev->clock.default_sclk = zeduve_bios32(adev, t + 8);
    adev->clock.default_mclk = zeduve_bios32(adev, t + 12);
    // The current clocks start out equal to the boot defaults.
    adev->pm.current_sclk = adev->clock.default_sclk;
    adev->pm.current_mclk = adev->clock.default_mclk;
    adev->default_sclk = adev->clock.default_sclk;
    adev->default_mclk = adev->clock.default_mclk;
  }
  if (header(adev, ATOM_DT_SMU_INFO, nullptr, nullptr, &t)) {
    sys_pll_limits(&adev->clock.spll, zeduve_bios32(adev, t + 16));
    ret = 0;
  }
  if (header(adev, ATOM_DT_UMC_INFO, nullptr, nullptr, &t)) {
    sys_pll_limits(&adev->clock.mpll, zeduve_bios32(adev, t + 28));
    ret = 0;
  }
  // Must follow the SMU step: the reference clock here replaces the one from that table, and
  // sys_pll_limits() would wipe it if it ran later.
  if (adev->asic_type >= CHIP_ZIZA10 && header(adev, ATOM_DT_GFX_INFO, &frev, &crev, &t)) {
    ret = 0;
    if (frev == 2 && crev > 1) adev->clock.spll.reference_freq = zeduve_bios32(adev, t + 40);
  }
  // The firmware information alone also makes the result good.
  if (ret && header(adev, ATOM_DT_FIRMWARE_INFO, nullptr, nullptr, &t)) ret = 0;
  return ret;
}

// On -EINVAL nothing in the gfx configuration has changed, because both checks come before the
// first store. Only the minor revision is tested.
int zeduve_revudededevo_get_gfx_info(zeduve_device* adev) {
  u16 t;
  u8 frev, crev;
  if (!header(adev, ATOM_DT_GFX_INFO, &frev, &crev, &t)) return -EINVAL;
  if (crev != 4 && crev != 7) return -EINVAL;
  zeduve_gfx_config* g = &adev->gfx.config;
  g->max_shader_engines = zeduve_bios8(adev, t + 6);
  g->max_cu_per_sh = zeduve_bios8(adev, t + 8);
  g->max_sh_per_se = zeduve_bios8(adev, t + 9);
  g->max_backends_per_se = zeduve_bios8(adev, t + 10);
  g->max_texture_channel_caches = zeduve_bios8(adev, t + 11);
  g->max_gprs = zeduve_bios16(adev, t + 48);
  g->max_gs_threads = zeduve_bios8(adev, t + 60);
  g->gs_vgt_table_depth = zeduve_bios8(adev, t + 61);
  g->gs_prim_buffer_depth = zeduve_bios16(adev, t + 50);
  g->double_offchip_lds_buf = zeduve_bios8(adev, t + 62);
  zeduve_cu_info* cu = &adev->gfx.cu_info;
  cu->wave_front_size = zeduve_bios16(adev, t + 54);
  cu->max_waves_per_simd = zeduve_bios16(adev, t + 56);
  cu->max_scratch_slots_per_cu = zeduve_bios8(adev, t + 63);
  cu->lds_size = zeduve_bios16(adev, t + 58);
  return 0;
}

int zeduve_revudededevo_get_fw_reserved_fb_size(zeduve_device* adev) {
  u16 t;
  u8 frev, crev;
  if (!header(adev, ATOM_DT_FIRMWARE_INFO, &frev, &crev, &t)) return 0;
  if (frev != 3) return -EINVAL;
  // The table counts in units of 1024 bytes and the result is in bytes: 256 becomes 262144. Other
  // minor revisions of 3 report no reservation.
  if (crev == 4) return static_cast<int>(zeduve_bios32(adev, t + 84) << 10);
  return 0;
}

}  // namespace orv
