// The GFX 6 engine constants: the chip's geometry, the address
// configuration, the 32 tiling modes, the render backends and texture
// channel caches around harvested units, the static thread manager's
// reserved CU, the CU information and the fixed start-up registers.
#include "drivers/gpu/drm/dov/zeduve/gfx_v6_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx6.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace regs::gfx6;

namespace {

// Turns a chip id and a handful of fuse and memory registers into the engine's working
// configuration, and programs the registers that depend on it. gfx_v6_0_constants_init drives the
// rest: it copies one row of the chip table into adev->gfx.config, and the later steps read that
// shared struct instead of the table. Each walk over engines and arrays selects one through the
// GRBM index, touches the registers behind it, and then restores broadcast so that later writes
// reach all units again. The index is shared state, so the walks hold grbm_idx_mutex. Tiling setup
// needs the memory row size to be known first.
constexpr const char* kSource = "drivers/gpu/drm/dov/zeduve/gfx_v6_0_constants.cpp";

// One row per chip. The rows below are initialised by position, so a field that is added or moved
// here must be added or moved in all of them.
struct chip_config {
  // Compute units are counted per shader array, but render backends per shader engine;
  // gfx_v6_0_setup_rb divides the latter by the arrays per engine.
  u32 max_shader_engines, max_tile_pipes, max_cu_per_sh, max_sh_per_se, max_backends_per_se;
  u32 max_texture_channel_caches, max_gprs, max_gs_threads, max_hw_contexts;
  u32 sc_prim_fifo_size_frontend, sc_prim_fifo_size_backend, sc_hiz_tile_fifo_size, sc_earlyz_tile_fifo_size;
  // Starting register words: gfx_v6_0_constants_init adjusts addr_config for row size and engine
  // count, and raster_config is adjusted only when backends are missing.
  u32 addr_config, raster_config;
};
// Read by position, this row gives 2 engines x 2 arrays x 8 units = 32 compute units and 2 engines
// x 4 = 8 render backends before harvesting.
constexpr chip_config kVezizu = {2, 12, 8, 2, 4, 12, 256, 32, 8, 0x20, 0x100, 0x30, 0x130, 0x02011003, 0x2A001260};
constexpr chip_config kRovazazi = {2, 8, 5, 2, 4, 8, 256, 32, 8, 0x20, 0x100, 0x30, 0x130, 0x02011003, 0x2A001260};
constexpr chip_config kVodez = {1, 4, 5, 2, 4, 4, 256, 32, 8, 0x20, 0x40, 0x30, 0x130, 0x02010002, 0x00001240};
constexpr chip_config kRizov = {1, 4, 6, 1, 2, 4, 256, 16, 8, 0x20, 0x40, 0x30, 0x130, 0x02010002, 0x00000080};
constexpr chip_config kDazevo = {1, 4, 5, 1, 1, 2, 256, 16, 8, 0x20, 0x40, 0x30, 0x130, 0x02011003, 0x00000000};

// An id without a case of its own gets the kDazevo row, so a new chip needs its own case here.
const chip_config& chip_config_of(u32 chip) {
  switch (chip) {
    case CHIP_VEZIZU: return kVezizu;
    case CHIP_ROVAZAZI: return kRovazazi;
    case CHIP_VODEZ: return kVodez;
    case CHIP_RIZOV: return kRizov;
    default: return kDazevo;
  }
}

// Tiling columns; a set `split` bit ORs the tile split into the entry.
struct tile_entry {
  u32 value;
  bool split;
};
constexpr tile_entry T(u32 v) { return {v, false}; }
constexpr tile_entry TS(u32 v) { return {v, true}; }

// The position in the column is the tiling mode index, and entry k goes to register
// mmGB_TILE_MODE0 + k, so entries can't be reordered or dropped.
constexpr tile_entry kTileVezizu[32] = {
    T(0x00360292),  T(0x00360A92),  T(0x00361292),  TS(0x00120292), T(0x0000028A),  T(0x00021A92),
    T(0x00031292),  T(0x00022112),  T(0x00000004),  T(0x00000288),  T(0x00361290),  T(0x00351290),
    T(0x00301A90),  T(0x00000289),  T(0x00321291),  T(0x00311291),  T(0x00301A91),  TS(0x00300291),
    T(0x0000028D),  TS(0x003002A1), TS(0x0030029D), T(0x00131291),  T(0x00121291),  T(0x00031291),
    T(0x00021A91),  T(0x00022111),  T(0x00022111),  T(0x00022111),  T(0x00022111),  T(0x00022111),
    T(0x00012911),  T(0),
};
constexpr tile_entry kTileVodez[32] = {
    T(0x003A0112),  T(0x003A0912),  T(0x003A1112),  TS(0x00210112), T(0x0000010A),  T(0x00111912),
    T(0x00121112),  T(0x00022112),  T(0x00000004),  T(0x00000108),  T(0x003A1110),  T(0x00351110),
    T(0x00341910),  T(0x00000109),  T(0x00361111),  T(0x00351111),  T(0x00341911),  TS(0x00340111),
    T(0x0000010D),  TS(0x00340121), TS(0x0034011D), T(0x00221111),  T(0x00211111),  T(0x00121111),
    T(0x00111911),  T(0x00022111),  T(0x00022111),  T(0x00022111),  T(0x00022111),  T(0x00022111),
    T(0x00012911),  T(0),
};
constexpr tile_entry kTileRizov[32] = {
    T(0x003A0112),  T(0x003A0912),  T(0x003A1112),  T(0x003A0912),  T(0x0035010A),  TS(0x00350112),
    TS(0x00340112), TS(0x003A0112), T(0x00350104),  T(0x00350108),  T(0x003A1110),  T(0x00351110),
    T(0x00341910),  T(0x00350109),  T(0x00361111),  T(0x00351111),  T(0x00341911),  TS(0x00340111),
    T(0x0000010D),  TS(0x00340121), TS(0x0034011D), T(0x00365291),  T(0x003A1291),  T(0x00351291),
    T(0x00341A91),  T(0x00202291),  T(0),           T(0),           T(0),           T(0),
    T(0),           T(0),
};
constexpr tile_entry kTileDazevo[32] = {
    T(0x003A0012),  T(0x003A0812),  T(0x003A1012),  TS(0x00210012), T(0x0000000A),  T(0x00201812),
    T(0x00211012),  T(0x00112012),  T(0x00000004),  T(0x00000008),  T(0x003A1010),  T(0x00351010),
    T(0x00341810),  T(0x00000009),  T(0x00361011),  T(0x00351011),  T(0x00341811),  TS(0x00340011),
    T(0x0000000D),  TS(0x00340021), TS(0x0034001D), T(0x00225011),  T(0x00215011),  T(0x00211011),
    T(0x00201811),  T(0x00112011),  T(0x00112011),  T(0x00112011),  T(0x00112011),  T(0x00112011),
    T(0x00102811),  T(0),
};

// Each pass clears the lowest set bit, so the loop runs once per set bit: 0b1011 takes three
// passes, and zero takes none.
u32 popcount64(u64 v) {
  u32 n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}
// Shifting a 32-bit value by 32 is undefined, so a width of 32 or more is answered separately with
// all ones. low_mask(5) is 0x1F.
u32 low_mask(u32 bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }
void broadcast(zeduve_device* adev) { WREG32(mmGRBM_GFX_INDEX, GRBM_GFX_INDEX_BROADCAST); }
// Replaces one two-bit field and keeps the rest. For example, set_map(0x2A001260, 24, 3) turns
// 0x2A into 0x2B and returns 0x2B001260.
u32 set_map(u32 v, u32 shift, u32 map) { return (v & ~(3u << shift)) | (map & 3) << shift; }
// Bit positions of the two-bit map fields in the raster word: the backend map of each packer, the
// packer map and the engine map.
constexpr u32 kRbMapPkr0 = 0, kRbMapPkr1 = 2, kPkrMap = 8, kSeMap = 24;

}  // namespace

u32 gfx_v6_0_raster_config_of(u32 chip) { return chip_config_of(chip).raster_config; }

// The answer is for the array currently selected in the GRBM index, so callers select an engine
// and array first and hold grbm_idx_mutex.
u32 gfx_v6_0_get_cu_enabled(zeduve_device* adev) {
  // Both registers carry disable bits in their upper half, and a unit is off if either one says
  // so.
  const u32 data = RREG32(mmCC_GC_SHADER_ARRAY_CONFIG) | RREG32(mmGC_USER_SHADER_ARRAY_CONFIG);
  // Inverts disable bits into enable bits and drops positions the chip doesn't have. With 8 units
  // per array and 0x0003 in the upper half, the result is 0xFC.
  return ~(data >> 16) & low_mask(adev->gfx.config.max_cu_per_sh);
}

// Needs mem_row_size_in_kb and asic_type to be set. It keeps a copy of the final words in
// tile_mode_array as well as writing the registers.
void gfx_v6_0_tiling_mode_table_init(zeduve_device* adev) {
  zeduve_gfx_config& c = adev->gfx.config;
  memset(c.tile_mode_array, 0, sizeof(c.tile_mode_array));
  // Row sizes of 1, 2 and 4 KB give 4, 5 and 6, which become 0x2000, 0x2800 and 0x3000 after the
  // shift.
  const u32 split = c.mem_row_size_in_kb == 1 ? 4 : c.mem_row_size_in_kb == 4 ? 6 : 5;
  const u32 S = split << 11;
  const tile_entry* col = kTileDazevo;
  switch (adev->asic_type) {
    case CHIP_VEZIZU: case CHIP_ROVAZAZI: col = kTileVezizu; break;
    case CHIP_VODEZ: col = kTileVodez; break;
    case CHIP_RIZOV: col = kTileRizov; break;
    default: break;
  }
  // A plain OR is enough because the entries marked with TS leave bits 11 to 13 clear. Entry 3 of
  // kTileVezizu, 0x00120292, becomes 0x00122A92 with 2 KB rows.
  for (u32 k = 0; k < GB_TILE_MODE_COUNT; ++k) c.tile_mode_array[k] = col[k].value | (col[k].split ? S : 0);
  for (u32 k = 0; k < GB_TILE_MODE_COUNT; ++k) WREG32(mmGB_TILE_MODE0 + k, c.tile_mode_array[k]);
}

// Steers work away from missing backends by writing a separate raster word per engine. The caller
// holds grbm_idx_mutex; the index is left in broadcast. With raster_config 0x2A001260, rb_mask
// 0xFE and 8 backends on two engines of two arrays, engine 0 lacks backend 0 and gets 0x2A001263,
// while engine 1 keeps 0x2A001260.
void gfx_v6_0_write_harvested_raster_configs(zeduve_device* adev, u32 raster_config, unsigned rb_mask,
                                             unsigned num_rb) {
  // Zero counts are replaced by one because both values are used as divisors below.
  const u32 num_se = adev->gfx.config.max_shader_engines ? adev->gfx.config.max_shader_engines : 1;
  const u32 sh_per_se = adev->gfx.config.max_sh_per_se ? adev->gfx.config.max_sh_per_se : 1;
  const u32 rb_per_se = num_rb / num_se;
  // A packer is given at most two backends: 4 per engine over 2 arrays gives 2, and 4 over 1 is
  // also cut to 2.
  const u32 rb_per_pkr = rb_per_se / sh_per_se < 2 ? rb_per_se / sh_per_se : 2;
  u32 se_mask[4];
  se_mask[0] = low_mask(rb_per_se) & rb_mask;
  for (u32 k = 1; k < 4; ++k) se_mask[k] = (rb_per_se >= 32 ? 0 : se_mask[k - 1] << rb_per_se) & rb_mask;
  // These checks only report an unexpected geometry; the function carries on with the values it
  // has.
  if (num_se != 1 && num_se != 2 && num_se != 4) warn_at(kSource, __LINE__, 9, nullptr);
  if (sh_per_se != 1 && sh_per_se != 2) warn_at(kSource, __LINE__, 9, nullptr);
  if (rb_per_pkr != 1 && rb_per_pkr != 2) warn_at(kSource, __LINE__, 9, nullptr);
  // The range test comes first because a shift by 32 or more would be undefined.
  auto bit = [&](u32 n) { return n < 32 && (rb_mask >> n) & 1; };
  // At most four engines have a mask to test.
  for (u32 se = 0; se < num_se && se < 4; ++se) {
    // Starts again from the unmodified word, so one engine's changes don't leak into the next.
    u32 v = raster_config;
    if (num_se > 1) {
      // Engines are mapped in pairs, so engines 0 and 1 both look at masks 0 and 1, and engines 2
      // and 3 at masks 2 and 3.
      const u32 idx = (se / 2) * 2;
      if (!se_mask[idx]) v = set_map(v, kSeMap, 3);
      else if (!se_mask[idx + 1]) v = set_map(v, kSeMap, 0);
    }
    if (rb_per_se > 2) {
      const u32 shift = se * rb_per_se;
      const u32 pkr0 = shift < 32 ? low_mask(rb_per_pkr) << shift : 0;
      const u32 pkr1 = shift + rb_per_pkr < 32 ? pkr0 << rb_per_pkr : 0;
      // If the first packer has no backend left, the map becomes 3, otherwise 0. With two backends
      // per packer and mask 0xFC, engine 0 has pkr0 = 0x3 with no live bit, so its packer map is
      // 3.
      if (!(pkr0 & rb_mask) || !(pkr1 & rb_mask)) v = set_map(v, kPkrMap, (pkr0 & rb_mask) ? 0 : 3);
    }
    if (rb_per_se >= 2) {
      const u32 b = se * rb_per_se;
      // The same choice one level down, between the two backends of the first packer: 0 if the
      // first one lives, 3 if it doesn't. If both live, the default map stays.
      if (!bit(b) || !bit(b + 1)) v = set_map(v, kRbMapPkr0, bit(b) ? 0 : 3);
      if (rb_per_se > 2) {
        const u32 b1 = b + rb_per_pkr;
        if (!bit(b1) || !bit(b1 + 1)) v = set_map(v, kRbMapPkr1, bit(b1) ? 0 : 3);
      }
    }
    // The selection must come before the write, or the word would land in whichever engine was
    // selected last.
    gfx_v6_0_select_se_sh(adev, se, 0xFFFFFFFF, 0xFFFFFFFF);
    WREG32(mmPA_SC_RASTER_CONFIG, v);
  }
  broadcast(adev);
}

// Collects the live backends of all arrays into one mask, programs the raster word from it, then
// reads the per-array registers back into rb_config. All of it runs under one hold of the mutex.
void gfx_v6_0_setup_rb(zeduve_device* adev) {
  zeduve_gfx_config& c = adev->gfx.config;
  mutex_lock(&adev->grbm_idx_mutex);
  // Backends per array, and so the number of mask bits that each array fills.
  const u32 width = c.max_sh_per_se ? c.max_backends_per_se / c.max_sh_per_se : 0;
  u32 active = 0;
  for (u32 i = 0; i < c.max_shader_engines; ++i)
    for (u32 j = 0; j < c.max_sh_per_se; ++j) {
      gfx_v6_0_select_se_sh(adev, i, j, 0xFFFFFFFF);
      const u32 d = ((RREG32(mmCC_RB_BACKEND_DISABLE) | RREG32(mmGC_USER_RB_BACKEND_DISABLE)) >> 16) & 0xFF;
      const u32 shift = (i * c.max_sh_per_se + j) * width;
      // With two backends per array and two arrays per engine, engine 1 array 0 lands at bit 4; a
      // disable field of 0x2 there leaves 0x1 and adds 0x10.
      if (shift < 32) active |= (~d & low_mask(width)) << shift;
    }
  broadcast(adev);
  c.backend_enable_mask = active;
  c.num_rbs = popcount64(active);
  const u32 r = gfx_v6_0_raster_config_of(adev->asic_type);
  // The full, unharvested backend count, capped at 16.
  u32 n = c.max_backends_per_se * c.max_shader_engines;
  if (n > 16) n = 16;
  // With no backend reported or none missing, the default word goes out in broadcast to all
  // engines at once.
  if (!c.backend_enable_mask || c.num_rbs >= n) WREG32(mmPA_SC_RASTER_CONFIG, r);
  else gfx_v6_0_write_harvested_raster_configs(adev, r, c.backend_enable_mask, n);
  // This second walk must follow the raster writes above, so that the saved raster_config is the
  // value each engine ended up with.
  for (u32 i = 0; i < c.max_shader_engines; ++i)
    for (u32 j = 0; j < c.max_sh_per_se; ++j) {
      gfx_v6_0_select_se_sh(adev, i, j, 0xFFFFFFFF);
      // rb_config is filled only for four engines of two arrays; anything beyond that is skipped.
      if (i >= 4 || j >= 2) continue;
      c.rb_config[i][j].rb_backend_disable = RREG32(mmCC_RB_BACKEND_DISABLE);
      c.rb_config[i][j].user_rb_backend_disable = RREG32(mmGC_USER_RB_BACKEND_DISABLE);
      c.rb_config[i][j].raster_config = RREG32(mmPA_SC_RASTER_CONFIG);
    }
  broadcast(adev);
  mutex_unlock(&adev->grbm_idx_mutex);
}

// Closes the gaps that disabled texture channel caches leave in the steering word. With 4 caches,
// steering 0x3210 and cache 1 disabled, the new word is 0x320 and the address config nibble is 2.
void gfx_v6_0_setup_tcc(zeduve_device* adev) {
  const u32 t = adev->gfx.config.max_texture_channel_caches;
  const u32 dis = ((RREG32(mmCGTS_TCC_DISABLE) | RREG32(mmCGTS_USER_TCC_DISABLE)) >> 16) & low_mask(t);
  // With no cache disabled, the steering and address registers keep their present values.
  if (!dis) return;
  const u64 steer = u64(RREG32(mmTCP_CHAN_STEER_HI)) << 32 | RREG32(mmTCP_CHAN_STEER_LO);
  u64 steer_new = 0;
  u32 j = 0;
  // Sixteen 4-bit slots fit the 64-bit steering word.
  for (u32 i = 0; i < t && i < 16; ++i) {
    const u32 ch = u32(steer >> (4 * i)) & 0xF;
    // j advances only for live channels, so the survivors are packed into the low slots in their
    // old order.
    if (!((dis >> ch) & 1)) steer_new |= u64(ch) << (4 * j++);
  }
  // Reports a steering word that doesn't name each live cache exactly once in count, for example
  // one that repeats a live channel.
  if (t - popcount64(dis) != j) warn_at(kSource, __LINE__, 9, nullptr);
  // The low nibble holds the number of live channels minus one.
  WREG32(mmTCP_ADDR_CONFIG, (RREG32(mmTCP_ADDR_CONFIG) & ~0xFu) | ((j - 1) & 0xF));
  WREG32(mmTCP_CHAN_STEER_HI, u32(steer_new >> 32));
  WREG32(mmTCP_CHAN_STEER_LO, u32(steer_new));
}

// In each array, clears the bit of the lowest enabled compute unit in the static thread mask and
// stops there. With units 0xFC enabled, bit 2 is cleared. An array with no enabled unit gets no
// write.
void gfx_v6_0_setup_spi(zeduve_device* adev) {
  const zeduve_gfx_config& c = adev->gfx.config;
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 i = 0; i < c.max_shader_engines; ++i)
    for (u32 j = 0; j < c.max_sh_per_se; ++j) {
      gfx_v6_0_select_se_sh(adev, i, j, 0xFFFFFFFF);
      const u32 data = RREG32(mmSPI_STATIC_THREAD_MGMT_3);
      const u32 active = gfx_v6_0_get_cu_enabled(adev);
      for (u32 k = 0; k < 16; ++k)
        if (active & (1u << k)) {
          WREG32(mmSPI_STATIC_THREAD_MGMT_3, data & ~(1u << k));
          break;
        }
    }
  broadcast(adev);
  mutex_unlock(&adev->grbm_idx_mutex);
}

// Rebuilds cu_info from zero, applying the user's disable masks on the way, so the counts already
// reflect them.
void gfx_v6_0_get_cu_info(zeduve_device* adev) {
  const zeduve_gfx_config& c = adev->gfx.config;
  zeduve_cu_info& cu = adev->gfx.cu_info;
  memset(&cu, 0, sizeof(cu));
  // How many units per array may be marked in the ao masks: two on an APU, otherwise all of them.
  const u32 ao_limit = (adev->flags & ZEDUVE_IS_APU) ? 2 : c.max_cu_per_sh;
  unsigned disable_masks[4 * 2];
  zeduve_gfx_parse_disable_cu(disable_masks, 4, 2);
  u32 total = 0;
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 i = 0; i < c.max_shader_engines; ++i)
    for (u32 j = 0; j < c.max_sh_per_se; ++j) {
      gfx_v6_0_select_se_sh(adev, i, j, 0xFFFFFFFF);
      // The masks are stored flat as engine * 2 + array. A zero mask means no write, which leaves
      // the register as it was.
      if (i < 4 && j < 2 && disable_masks[i * 2 + j])
        WREG32(mmGC_USER_SHADER_ARRAY_CONFIG, disable_masks[i * 2 + j] << 16);
      // Must be read after the write above, so that units the user switched off are not counted.
      const u32 b = gfx_v6_0_get_cu_enabled(adev);
      const bool in_table = i < 4 && j < 4;
      if (in_table) cu.bitmap[i][j] = b;
      u32 counter = 0, ao = 0;
      for (u32 k = 0; k < c.max_cu_per_sh && k < 32; ++k)
        if (b & (1u << k)) {
          // Marks the lowest enabled units until the limit is reached. With b = 0xFC and a limit
          // of 2, ao becomes 0x0C while counter still reaches 6.
          if (counter < ao_limit) ao |= 1u << k;
          ++counter;
        }
      total += counter;
      // The packed mask has room for two engines of two arrays at 8 bits each: engine 1 array 0
      // takes bits 16 to 23.
      if (i < 2 && j < 2) cu.ao_cu_mask |= ao << (i * 16 + j * 8);
      if (in_table) cu.ao_cu_bitmap[i][j] = ao;
    }
  broadcast(adev);
  mutex_unlock(&adev->grbm_idx_mutex);
  cu.number = total;
}

// The order matters: the limits are copied first, then the row size is derived, and only then do
// the helpers that use both run.
void gfx_v6_0_constants_init(zeduve_device* adev) {
  zeduve_gfx_config& c = adev->gfx.config;
  const chip_config& k = chip_config_of(adev->asic_type);
  c.max_shader_engines = k.max_shader_engines;
  c.max_tile_pipes = k.max_tile_pipes;
  c.max_cu_per_sh = k.max_cu_per_sh;
  c.max_sh_per_se = k.max_sh_per_se;
  c.max_backends_per_se = k.max_backends_per_se;
  c.max_texture_channel_caches = k.max_texture_channel_caches;
  c.max_gprs = k.max_gprs;
  c.max_gs_threads = k.max_gs_threads;
  c.max_hw_contexts = k.max_hw_contexts;
  c.sc_prim_fifo_size_frontend = k.sc_prim_fifo_size_frontend;
  c.sc_prim_fifo_size_backend = k.sc_prim_fifo_size_backend;
  c.sc_hiz_tile_fifo_size = k.sc_hiz_tile_fifo_size;
  c.sc_earlyz_tile_fifo_size = k.sc_earlyz_tile_fifo_size;

  WREG32(mmGRBM_CNTL, 0xFF);
  WREG32(mmSRBM_INT_CNTL, 1);
  WREG32(mmSRBM_INT_ACK, 1);
  WREG32(mmBIF_FB_EN, 3);

  c.mc_arb_ramcfg = RREG32(mmMC_ARB_RAMCFG_GFX);
  c.num_tile_pipes = c.max_tile_pipes;
  c.mem_max_burst_length_bytes = 256;
  const u32 cols = (c.mc_arb_ramcfg >> 6) & 3;
  // Column values 0, 1 and 2 give 1, 2 and 4 KB; a value of 3 would give 8 and is clamped to 4
  // below.
  c.mem_row_size_in_kb = (4u << (8 + cols)) / 1024;
  if (c.mem_row_size_in_kb > 4) c.mem_row_size_in_kb = 4;
  c.shader_engine_tile_size = 32;
  c.num_gpus = 1;
  c.multi_gpu_tile_size = 64;

  // On a two-engine chip with base 0x02011003 and 2 KB rows, the word ends as 0x12011003; the same
  // base on a one-engine chip gives 0x12010003.
  u32 g = k.addr_config;
  if (c.mem_row_size_in_kb == 2) g |= 0x10000000;
  else if (c.mem_row_size_in_kb == 4) g |= 0x20000000;
  g &= ~0x3000u;   // the shader-engine count: 1 << 12 for two engines
  if (c.max_shader_engines == 2) g |= 0x1000;
  c.gb_addr_config = g;
  const u32 addr_regs[] = {mmGB_ADDR_CONFIG,  mmDMIF_ADDR_CONFIG,  mmDMIF_ADDR_CALC,
                           mmHDP_ADDR_CONFIG, mmDMA0_TILING_CONFIG, mmDMA1_TILING_CONFIG};
  // All six registers receive the same word, so that the blocks behind them agree on the address
  // layout.
  for (u32 reg : addr_regs) WREG32(reg, g);

  gfx_v6_0_tiling_mode_table_init(adev);
  gfx_v6_0_setup_rb(adev);
  gfx_v6_0_setup_tcc(adev);
  gfx_v6_0_setup_spi(adev);
  gfx_v6_0_get_cu_info(adev);
  c.double_offchip_lds_buf = 0;

  WREG32(mmCP_QUEUE_THRESHOLDS, 0x2B16);
  WREG32(mmCP_MEQ_THRESHOLDS, 0x6030);
  WREG32(mmSX_DEBUG_1, RREG32(mmSX_DEBUG_1));
  WREG32(mmSPI_CONFIG_CNTL_1, 4);
  // Four sizes share one register. With 0x20, 0x100, 0x30 and 0x130 the word is 0x98184020; a
  // frontend size of 64 or more would spill into the next field.
  WREG32(mmPA_SC_FIFO_SIZE, c.sc_prim_fifo_size_frontend | c.sc_prim_fifo_size_backend << 6 |
                                c.sc_hiz_tile_fifo_size << 15 | c.sc_earlyz_tile_fifo_size << 23);
  WREG32(mmVGT_NUM_INSTANCES, 1);
  WREG32(mmCP_PERFMON_CNTL, 0);
  WREG32(mmSQ_CONFIG, 0);
  WREG32(mmPA_SC_FORCE_EOV_MAX_CNTS, 0xFF0FFF);
  WREG32(mmVGT_CACHE_INVALIDATION, 0xC2);
  WREG32(mmVGT_GS_VERTEX_REUSE, 16);
  WREG32(mmPA_SC_LINE_STIPPLE_STATE, 0);
  for (u32 i = 0; i < CB_PERFCOUNTER_SELECT_COUNT; ++i) WREG32(mmCB_PERFCOUNTER0_SELECT0 + i, 0);
  WREG32(mmHDP_HOST_PATH_CNTL, RREG32(mmHDP_HOST_PATH_CNTL));
  WREG32(mmPA_CL_ENHANCE, 7);
  udelay(50);
}

}  // namespace orv
