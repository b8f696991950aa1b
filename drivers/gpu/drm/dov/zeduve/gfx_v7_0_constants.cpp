// The GFX 7 engine constants: address configuration, tiling tables, the
// render backends with their harvesting rules, the CU information, the
// shader apertures of every VMID, the user VMIDs' GDS and the 3D defaults.
#include "drivers/gpu/drm/dov/zeduve/cik.h"
#include "drivers/gpu/drm/dov/zeduve/gfx_v7_0.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx7.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace regs::gfx7;

namespace {

constexpr const char* kSource = "drivers/gpu/drm/dov/zeduve/gfx_v7_0_constants.cpp";

// The shared aperture of the GFX 7 memory map starts at 1 << 61; its bits
// 63-48 go into SH_MEM_BASES of the graphics VMIDs.
constexpr u64 kSharedApertureStart = 0x2000000000000000ull;

// The tiling columns; TS marks an entry that takes the tile split.
struct tile_entry {
  // The split bits depend on the memory row size, which is known only at run time. The tables
  // therefore store a flag, and gfx_v7_0_tiling_mode_table_init adds the bits.
  u32 value;
  bool split;
};
constexpr tile_entry T(u32 v) { return {v, false}; }
constexpr tile_entry TS(u32 v) { return {v, true}; }

// The position in the table is the register's offset from GB_TILE_MODE0, so entries must not be
// moved. TS(0) ends up holding the split bits alone.
constexpr tile_entry kTileZuvadiv[32] = {
    T(0x00800150),  T(0x00800950),  T(0x00801150),  T(0x00801950),  TS(0x00800150), T(0x00800148),
    TS(0x00800154), TS(0),          T(0x00000144),  T(0x00000148),  T(0x02000150),  T(0x06000154),
    TS(0),          T(0x00400148),  T(0x02400150),  T(0x02400170),  T(0x06400154),  TS(0),
    T(0x0040014C),  T(0x0040014C),  T(0x0040015C),  T(0x00400174),  T(0x00400164),  TS(0),
    T(0x0040015C),  T(0x00400160),  T(0x00400178),  T(0x00C00148),  T(0x02C00150),  T(0x06C00154),
    TS(0),          T(0),
};
constexpr tile_entry kTileVururi[32] = {
    T(0x00800450),  T(0x00800C50),  T(0x00801450),  T(0x00801C50),  TS(0x00800450), TS(0x00800448),
    TS(0x00800454), TS(0x00800154), T(0x00000444),  T(0x00000448),  T(0x02000450),  T(0x06000454),
    T(0x06000158),  T(0x00400448),  T(0x02400450),  T(0x02400470),  T(0x06400454),  T(0x06400154),
    T(0x0040044C),  T(0x0100044C),  T(0x0100045C),  T(0x01000474),  T(0x01000464),  T(0x01000164),
    T(0x0040045C),  T(0x01000460),  T(0x01000478),  T(0x00C00448),  T(0x02C00450),  T(0x06C00454),
    T(0x06C00154),  T(0),
};
constexpr tile_entry kTileApu[32] = {
    T(0x00800010),  T(0x00800810),  T(0x00801010),  T(0x00801810),  TS(0x00800010), T(0x00800008),
    TS(0x00800014), TS(0),          T(0x00000004),  T(0x00000008),  T(0x02000010),  T(0x06000014),
    TS(0),          T(0x00400008),  T(0x02400010),  T(0x02400030),  T(0x06400014),  TS(0),
    T(0x0040000C),  T(0x0100000C),  T(0x0100001C),  T(0x01000034),  T(0x01000024),  TS(0),
    T(0x0040001C),  T(0x01000020),  T(0x01000038),  T(0x00C00008),  T(0x02C00010),  T(0x06C00014),
    TS(0),          T(0),
};
// Entry 7 of each macrotile table is a placeholder: its register is not written.
constexpr u32 kMacroZuvadiv[16] = {0xE8, 0xE4, 0xD0, 0xD0, 0xD0, 0x90, 0x40, 0, 0xED, 0xE9, 0xE8, 0xE4, 0xD0, 0x90, 0x40, 0};
constexpr u32 kMacroVururi[16] = {0xD8, 0xD4, 0xC0, 0xC0, 0x80, 0x40, 0x40, 0, 0xD8, 0xD4, 0xC0, 0x80, 0xD0, 0x90, 0x40, 0};
constexpr u32 kMacroApu[16] = {0xA8, 0xA4, 0x94, 0x90, 0x90, 0x90, 0x90, 0, 0xEE, 0xEA, 0xE9, 0xE5, 0xE4, 0xE0, 0x90, 0};

u32 popcount(u32 v) {
  u32 n = 0;
  // v & (v - 1) removes the lowest set bit, so the loop runs once per set bit: 0b1011 takes three
  // rounds.
  for (; v; v &= v - 1) ++n;
  return n;
}
// Shifting a 32-bit value by 32 is undefined, so full width is handled apart. low_mask(4) is 0xF.
u32 low_mask(u32 bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }
// Selects every engine, array and instance. Code that narrows the selection must call this before
// releasing grbm_idx_mutex, or later register writes would reach one bank only.
void broadcast(zeduve_device* adev) { gfx_v7_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF); }

// Sets a two-bit raster field to map 3 or map 0.
u32 set_map(u32 v, u32 shift, u32 map) { return (v & ~(3u << shift)) | (map & 3) << shift; }
// Bit positions of the two-bit maps. kSePairMap belongs to the second raster register, the other
// three to the first.
constexpr u32 kRbMapPkr0 = 0, kRbMapPkr1 = 2, kPkrMap = 8, kSeMap = 24, kSePairMap = 0;

// Covers the VMIDs from first_kcd_vmid to 15. The memory registers are banked by VMID and need the
// SRBM selection; the GDS registers have separate addresses per VMID, so their loop runs outside
// the lock.
void gfx_v7_0_init_compute_vmid(zeduve_device* adev) {
  const u32 first = adev->vm_manager.first_kcd_vmid;
  mutex_lock(&adev->srbm_mutex);
  for (u32 i = first; i < 16; ++i) {
    cik_srbm_select(adev, 0, 0, 0, i);
    WREG32(mmSH_MEM_CONFIG, 0x3C);
    // A base of 1 above a limit of 0 describes an empty range, so the APE1 aperture matches no
    // address.
    WREG32(mmSH_MEM_APE1_BASE, 1);
    WREG32(mmSH_MEM_APE1_LIMIT, 0);
    WREG32(mmSH_MEM_BASES, 0x60006000);
  }
  cik_srbm_select(adev, 0, 0, 0, 0);
  mutex_unlock(&adev->srbm_mutex);
  for (u32 i = first; i < 16; ++i) {
    const gfx_v7_0_gds_reg g = gfx_v7_0_gds_reg_offset(i);
    WREG32(g.mem_base, 0);
    WREG32(g.mem_size, 0);
    WREG32(g.gws, 0);
    WREG32(g.oa, 0);
  }
}

void gfx_v7_0_init_gds_vmid(zeduve_device* adev) {
  // Starts at 1, so VMID 0 keeps its GDS settings.
  for (u32 vmid = 1; vmid < 16; ++vmid) {
    const gfx_v7_0_gds_reg g = gfx_v7_0_gds_reg_offset(vmid);
    WREG32(g.mem_base, 0);
    WREG32(g.mem_size, 0);
    WREG32(g.gws, 0);
    WREG32(g.oa, 0);
  }
}

}  // namespace

void gfx_v7_0_tiling_mode_table_init(zeduve_device* adev) {
  zeduve_gfx_config& c = adev->gfx.config;
  // Row sizes of 1 KB and 4 KB have their own values; 2 KB and anything else take 0x2800.
  const u32 split = c.mem_row_size_in_kb == 1 ? 0x2000 : c.mem_row_size_in_kb == 4 ? 0x3000 : 0x2800;
  memset(c.tile_mode_array, 0, sizeof(c.tile_mode_array));
  memset(c.macrotile_mode_array, 0, sizeof(c.macrotile_mode_array));
  // The APU tables are the default, so every chip other than the two tested below uses them.
  const tile_entry* tiles = kTileApu;
  const u32* macro = kMacroApu;
  if (adev->asic_type == CHIP_ZUVADIV) {
    tiles = kTileZuvadiv;
    macro = kMacroZuvadiv;
  } else if (adev->asic_type == CHIP_VURURI) {
    tiles = kTileVururi;
    macro = kMacroVururi;
  }
  // The arrays are filled first and the registers written from them, so the driver's copy agrees
  // with the hardware. For example, Zuvadiv's entry 4 with 2 KB rows becomes 0x00800150 | 0x2800 =
  // 0x00802950.
  for (u32 i = 0; i < GB_TILE_MODE_COUNT; ++i) c.tile_mode_array[i] = tiles[i].value | (tiles[i].split ? split : 0);
  for (u32 i = 0; i < GB_MACROTILE_MODE_COUNT; ++i) c.macrotile_mode_array[i] = i == 7 ? 0 : macro[i];
  for (u32 i = 0; i < GB_TILE_MODE_COUNT; ++i) WREG32(mmGB_TILE_MODE0 + i, c.tile_mode_array[i]);
  for (u32 i = 0; i < GB_MACROTILE_MODE_COUNT; ++i)
    if (i != 7) WREG32(mmGB_MACROTILE_MODE0 + i, c.macrotile_mode_array[i]);
}

// Gives the pair for a chip with all its backends present; gfx_v7_0_setup_rb passes it on for
// adjustment when some are missing. Both outputs are set even for an unknown chip.
void gfx_v7_0_raster_config(zeduve_device* adev, u32* rconf, u32* rconf1) {
  switch (adev->asic_type) {
    case CHIP_ZUVADIV: *rconf = 0x16000012; *rconf1 = 0; break;
    case CHIP_VURURI: *rconf = 0x3A00161A; *rconf1 = 0x2E; break;
    case CHIP_RAZOZO: *rconf = 0x2; *rconf1 = 0; break;
    case CHIP_VAVUZI: case CHIP_ZODUDEV: *rconf = 0; *rconf1 = 0; break;
    default:
      DRM_ERROR("unknown asic: 0x%x\n", adev->asic_type);
      *rconf = 0;
      *rconf1 = 0;
      break;
  }
}

// rb_mask has a bit for each surviving backend, while num_rb is the count before harvesting,
// because it fixes which bits belong to which engine. The caller holds grbm_idx_mutex, since the
// engine selection changes here.
void gfx_v7_0_write_harvested_raster_configs(zeduve_device* adev, u32 raster_config, u32 raster_config_1,
                                             unsigned rb_mask, unsigned num_rb) {
  const u32 sh_per_se = adev->gfx.config.max_sh_per_se ? adev->gfx.config.max_sh_per_se : 1;
  const u32 num_se = adev->gfx.config.max_shader_engines ? adev->gfx.config.max_shader_engines : 1;
  const u32 rb_per_se = num_rb / num_se;
  // A packer serves at most two backends. With 16 backends, 4 engines and one array each,
  // rb_per_se is 4 and rb_per_pkr is 2.
  const u32 rb_per_pkr = rb_per_se / sh_per_se < 2 ? rb_per_se / sh_per_se : 2;
  u32 se_mask[4];
  se_mask[0] = low_mask(rb_per_se) & rb_mask;
  for (u32 k = 1; k < 4; ++k) se_mask[k] = (rb_per_se >= 32 ? 0 : se_mask[k - 1] << rb_per_se) & rb_mask;

  if (num_se != 1 && num_se != 2 && num_se != 4) warn_at(kSource, __LINE__, 9, nullptr);
  if (sh_per_se != 1 && sh_per_se != 2) warn_at(kSource, __LINE__, 9, nullptr);
  if (rb_per_pkr != 1 && rb_per_pkr != 2) warn_at(kSource, __LINE__, 9, nullptr);

  // The same rule applies at each level below: map 3 if the first half has nothing left, map 0 if
  // the second half has nothing left, and otherwise the chip's own value stays.
  if (num_se > 2) {
    if (!se_mask[0] && !se_mask[1]) raster_config_1 = set_map(raster_config_1, kSePairMap, 3);
    else if (!se_mask[2] && !se_mask[3]) raster_config_1 = set_map(raster_config_1, kSePairMap, 0);
  }
  // At most four engines have a mask to test.
  for (u32 se = 0; se < num_se && se < 4; ++se) {
    u32 rcs = raster_config;
    if (num_se > 1) {
      // Rounds down to the even engine of the pair, so engines 2 and 3 both test masks 2 and 3.
      const u32 i = (se / 2) * 2;
      if (!se_mask[i]) rcs = set_map(rcs, kSeMap, 3);
      else if (!se_mask[i + 1]) rcs = set_map(rcs, kSeMap, 0);
    }
    if (rb_per_se > 2) {
      // With 4 backends per engine and 2 per packer, engine 1 tests 0x30 for its first packer and
      // 0xC0 for its second. An rb_mask of 0xFF3F empties the second, so the packer map becomes 0.
      const u32 p0 = (low_mask(rb_per_pkr) << (se * rb_per_se)) & rb_mask;
      const u32 p1 = (low_mask(rb_per_pkr) << (se * rb_per_se + rb_per_pkr)) & rb_mask;
      if (!p0) rcs = set_map(rcs, kPkrMap, 3);
      else if (!p1) rcs = set_map(rcs, kPkrMap, 0);
    }
    if (rb_per_se >= 2) {
      const u32 b = se * rb_per_se;
      // The range check comes first because shifting by 32 or more is undefined; such a backend
      // counts as absent.
      auto bit = [&](u32 n) { return n < 32 && (rb_mask >> n) & 1; };
      if (!bit(b)) rcs = set_map(rcs, kRbMapPkr0, 3);
      else if (!bit(b + 1)) rcs = set_map(rcs, kRbMapPkr0, 0);
      if (rb_per_se > 2) {
        const u32 b1 = b + rb_per_pkr;
        if (!bit(b1)) rcs = set_map(rcs, kRbMapPkr1, 3);
        else if (!bit(b1 + 1)) rcs = set_map(rcs, kRbMapPkr1, 0);
      }
    }
    // The first register can differ between engines, so each engine is selected in turn. The
    // second has the same value for all of them.
    gfx_v7_0_select_se_sh(adev, se, 0xFFFFFFFF, 0xFFFFFFFF);
    WREG32(mmPA_SC_RASTER_CONFIG, rcs);
    WREG32(mmPA_SC_RASTER_CONFIG_1, raster_config_1);
  }
  broadcast(adev);
}

void gfx_v7_0_setup_rb(zeduve_device* adev) {
  zeduve_gfx_config& c = adev->gfx.config;
  mutex_lock(&adev->grbm_idx_mutex);
  const u32 width = c.max_sh_per_se ? c.max_backends_per_se / c.max_sh_per_se : 0;
  u32 active = 0;
  for (u32 se = 0; se < c.max_shader_engines; ++se)
    for (u32 sh = 0; sh < c.max_sh_per_se; ++sh) {
      gfx_v7_0_select_se_sh(adev, se, sh, 0xFFFFFFFF);
      // A backend is off if either register disables it; the flags sit in bits 16-23 of both.
      const u32 disabled = ((RREG32(mmCC_RB_BACKEND_DISABLE) | RREG32(mmGC_USER_RB_BACKEND_DISABLE)) >> 16) & 0xFF;
      const u32 shift = (se * c.max_sh_per_se + sh) * width;
      // Packs the arrays side by side. With one array of 4 backends per engine, engine 2 starts at
      // bit 8, and if its first backend is disabled it contributes 0xE00.
      if (shift < 32) active |= (~disabled & low_mask(width)) << shift;
    }
  broadcast(adev);
  c.backend_enable_mask = active;
  c.num_rbs = popcount(active);
  u32 num_rb_pipes = c.max_backends_per_se * c.max_shader_engines;
  if (num_rb_pipes > 16) num_rb_pipes = 16;
  u32 rc, rc1;
  gfx_v7_0_raster_config(adev, &rc, &rc1);
  // The chip's default pair is written to all engines when nothing is missing, and also when the
  // mask is empty, as there is then no survivor to route to. The broadcast above makes these
  // writes reach every engine.
  if (!c.backend_enable_mask || c.num_rbs >= num_rb_pipes) {
    WREG32(mmPA_SC_RASTER_CONFIG, rc);
    WREG32(mmPA_SC_RASTER_CONFIG_1, rc1);
  } else {
    gfx_v7_0_write_harvested_raster_configs(adev, rc, rc1, c.backend_enable_mask, num_rb_pipes);
  }
  // The cache of what user space may read, for the banks the record holds.
  for (u32 se = 0; se < c.max_shader_engines; ++se)
    for (u32 sh = 0; sh < c.max_sh_per_se; ++sh) {
      // Read back after programming, bank by bank, so the cache holds the adjusted value of each
      // engine rather than the default.
      gfx_v7_0_select_se_sh(adev, se, sh, 0xFFFFFFFF);
      if (se >= 4 || sh >= 2) continue;
      zeduve_rb_config& e = c.rb_config[se][sh];
      e.rb_backend_disable = RREG32(mmCC_RB_BACKEND_DISABLE);
      e.user_rb_backend_disable = RREG32(mmGC_USER_RB_BACKEND_DISABLE);
      e.raster_config = RREG32(mmPA_SC_RASTER_CONFIG);
      e.raster_config_1 = RREG32(mmPA_SC_RASTER_CONFIG_1);
    }
  broadcast(adev);
  mutex_unlock(&adev->grbm_idx_mutex);
}

void gfx_v7_0_get_cu_info(zeduve_device* adev) {
  zeduve_gfx_config& c = adev->gfx.config;
  zeduve_cu_info& cu = adev->gfx.cu_info;
  // Limits how many units per array are marked always-on: two on an APU, all of them elsewhere.
  const u32 ao_limit = (adev->flags & ZEDUVE_IS_APU) ? 2 : c.max_cu_per_sh;
  // Needed because number and ao_cu_mask are accumulated below; without it a second call would add
  // to the old totals.
  memset(&cu, 0, sizeof(cu));
  unsigned disable_masks[4 * 2];
  zeduve_gfx_parse_disable_cu(disable_masks, 4, 2);
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 se = 0; se < c.max_shader_engines; ++se)
    for (u32 sh = 0; sh < c.max_sh_per_se; ++sh) {
      gfx_v7_0_select_se_sh(adev, se, sh, 0xFFFFFFFF);
      // The requested disable mask must be written before the registers are read below, so that
      // those units also drop out of the active mask.
      if (se < 4 && sh < 2 && disable_masks[se * 2 + sh])
        WREG32(mmGC_USER_SHADER_ARRAY_CONFIG, disable_masks[se * 2 + sh] << 16);
      // The registers flag disabled units from bit 16 up, so the result is inverted and trimmed to
      // the real unit count. With 11 units and unit 2 disabled, 0x7FF becomes 0x7FB.
      const u32 active =
          ~((RREG32(mmCC_GC_SHADER_ARRAY_CONFIG) | RREG32(mmGC_USER_SHADER_ARRAY_CONFIG)) >> 16) &
          low_mask(c.max_cu_per_sh);
      // Engines 4 and up fold into the four rows of the bitmaps.
      u32* bitmap = &cu.bitmap[se % 4][sh + se / 4];
      // Engine 5, array 0 lands in row 1, column 1. The stores are made only if the column is
      // below 4.
      u32* ao_bitmap_slot = &cu.ao_cu_bitmap[se % 4][sh + se / 4];
      const bool in_table = sh + se / 4 < 4;
      if (in_table) *bitmap = active;
      u32 counter = 0, ao_bitmap = 0;
      for (u32 k = 0; k < c.max_cu_per_sh && k < 32; ++k)
        if (active & (1u << k)) {
          // Picks the lowest active units until the limit is reached: with a limit of 2, active
          // units 0b11101 give 0b00101.
          if (counter < ao_limit) ao_bitmap |= 1u << k;
          ++counter;
        }
      cu.number += counter;
      // The mask has 32 bits with an 8-bit step per array, so engine 1, array 1 starts at bit 24.
      // Engine 2 would need a shift of 32, hence the check.
      if (se < 2 && sh < 2) cu.ao_cu_mask |= ao_bitmap << (se * 16 + sh * 8);
      if (in_table) *ao_bitmap_slot = ao_bitmap;
    }
  broadcast(adev);
  mutex_unlock(&adev->grbm_idx_mutex);
  cu.simd_per_cu = 4;
  cu.max_waves_per_simd = 10;
  cu.wave_front_size = 64;
  cu.max_scratch_slots_per_cu = 32;
  cu.lds_size = 64;
}

void gfx_v7_0_constants_init(zeduve_device* adev) {
  zeduve_gfx_config& c = adev->gfx.config;
  WREG32(mmGRBM_CNTL, 0xFF);
  // The same address configuration goes to three blocks, which must agree on how addresses map to
  // memory.
  WREG32(mmGB_ADDR_CONFIG, c.gb_addr_config);
  WREG32(mmHDP_ADDR_CONFIG, c.gb_addr_config);
  WREG32(mmDMIF_ADDR_CALC, c.gb_addr_config);
  gfx_v7_0_tiling_mode_table_init(adev);
  // This call and the next take grbm_idx_mutex themselves, so they must stay ahead of the lock
  // below; a kernel mutex cannot be taken twice by its holder.
  gfx_v7_0_setup_rb(adev);
  gfx_v7_0_get_cu_info(adev);
  c.double_offchip_lds_buf = 1;
  WREG32(mmCP_MEQ_THRESHOLDS, 0x6030);

  mutex_lock(&adev->grbm_idx_mutex);
  broadcast(adev);
  WREG32(mmSH_STATIC_MEM_CONFIG, 0x1B);

  // 1 << 61 shifted down by 48 is 0x2000, which fills the low half of SH_MEM_BASES for every VMID
  // in the loop except 0.
  const u32 shared_bases = u32(kSharedApertureStart >> 48);
  mutex_lock(&adev->srbm_mutex);
  const u32 vmids = adev->vm_manager.id_mgr[0].num_ids;
  for (u32 i = 0; i < vmids; ++i) {
    cik_srbm_select(adev, 0, 0, 0, i);
    WREG32(mmSH_MEM_CONFIG, 0x19C);
    WREG32(mmSH_MEM_APE1_BASE, 1);
    WREG32(mmSH_MEM_APE1_LIMIT, 0);
    WREG32(mmSH_MEM_BASES, i == 0 ? 0 : shared_bases);
  }
  cik_srbm_select(adev, 0, 0, 0, 0);
  mutex_unlock(&adev->srbm_mutex);

  // Takes srbm_mutex itself, so it has to follow the unlock above. Running after the loop also
  // lets its settings replace those for any VMID that both cover.
  gfx_v7_0_init_compute_vmid(adev);
  gfx_v7_0_init_gds_vmid(adev);

  WREG32(mmSX_DEBUG_1, 0x20);
  WREG32(mmTA_CNTL_AUX, 0x10000);
  WREG32(mmSPI_CONFIG_CNTL, RREG32(mmSPI_CONFIG_CNTL) | 0x3000000);
  WREG32(mmSQ_CONFIG, 1);
  WREG32(mmDB_DEBUG, 0);
  WREG32(mmDB_DEBUG2, (RREG32(mmDB_DEBUG2) & 0x0FF00000) | 0x400);
  // Clears bits 2-4, 9 and 17, then sets 9 and 17 again, so the net effect is to clear 2-4 and
  // leave the other two set.
  WREG32(mmDB_DEBUG3, (RREG32(mmDB_DEBUG3) & ~0x2021Cu) | 0x20200);
  WREG32(mmCB_HW_CONTROL, RREG32(mmCB_HW_CONTROL) | 0x18208);
  WREG32(mmSPI_CONFIG_CNTL_1, 4);
  // Packs four sizes starting at bits 0, 6, 15 and 23. Nothing is masked, so each must fit its
  // field: a front-end size of 64 would spill into the back-end field.
  WREG32(mmPA_SC_FIFO_SIZE, c.sc_prim_fifo_size_frontend | c.sc_prim_fifo_size_backend << 6 |
                                c.sc_hiz_tile_fifo_size << 15 | c.sc_earlyz_tile_fifo_size << 23);
  WREG32(mmVGT_NUM_INSTANCES, 1);
  WREG32(mmCP_PERFMON_CNTL, 0);
  // The same register was set to 1 earlier in this sequence; 0 is the value that remains.
  WREG32(mmSQ_CONFIG, 0);
  WREG32(mmPA_SC_FORCE_EOV_MAX_CNTS, 0xFF0FFF);
  WREG32(mmVGT_CACHE_INVALIDATION, 0xC2);
  WREG32(mmVGT_GS_VERTEX_REUSE, 16);
  WREG32(mmPA_SC_LINE_STIPPLE_STATE, 0);
  WREG32(mmPA_CL_ENHANCE, 7);
  WREG32(mmPA_SC_ENHANCE, 1);
  // Replaces the low 12 bits only; 0x492 is the value 2 in each of four three-bit fields.
  WREG32(mmSPI_ARB_PRIORITY, (RREG32(mmSPI_ARB_PRIORITY) & ~0xFFFu) | 0x492);
  mutex_unlock(&adev->grbm_idx_mutex);
  udelay(50);
}

}  // namespace orv
