// GFX8 hardware start: the order of hardware init, the per-chip golden
// register settings, and the engine constants (address configuration,
// tiling tables, render backends with the harvested raster configuration,
// CU information, shader apertures and GDS access per VMID, FIFO sizes).
#include "drivers/gpu/drm/dov/zeduve/gfx_v8_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "drivers/gpu/drm/dov/zeduve/vi.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"
#include "include/kernel/bitmap.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

using namespace regs::gfx8;

namespace {

constexpr u32 M = 0xFFFFFFFF;   // a plain write

// A table of {register, AND mask, OR value} triples built at compile time.
struct golden_table {
  // There is room for 96 triples. The longest list built here is the cg_init list with 40 shade
  // words: 35 other triples plus 40 make 75, or 225 dwords. Raise the size before a chip's list
  // grows past 96.
  u32 v[3 * 96];
  u32 n = 0;   // dwords
  // There is no bounds check because the tables are evaluated at compile time: a write past the
  // end of v is then not a constant expression, and the build fails instead of the driver.
  constexpr void add(u32 reg, u32 mask, u32 value) {
    v[n++] = reg;
    v[n++] = mask;
    v[n++] = value;
  }
};

// The clock-gating start state: all overrides on, the per-unit CGTT
// controls, the per-CU tree shade, then the SM control and the CP and RLC
// gating words.
constexpr golden_table cg_init(u32 chip) {
  golden_table t{};
  // Rerado takes a short list of its own and returns early, so nothing below applies to it. The
  // broadcast index is again the first entry, so that the words after it reach the units of all
  // engines and arrays.
  if (chip == CHIP_RERADO) {
    t.add(mmGRBM_GFX_INDEX, M, GRBM_GFX_INDEX_BROADCAST);
    t.add(mmRLC_CGCG_CGLS_CTRL, M, 0x0020003F);
    t.add(mmCP_MEM_SLP_CNTL, M, 0x00020201);
    t.add(mmRLC_MEM_SLP_CNTL, M, 0x00020201);
    t.add(mmCGTS_SM_CTRL_REG, M, 0x96940200);
    return t;
  }
  t.add(mmRLC_CGTT_MGCG_OVERRIDE, M, 0xFFFFFFFF);
  t.add(mmGRBM_GFX_INDEX, M, GRBM_GFX_INDEX_BROADCAST);
  constexpr u32 cgtt[28] = {0xF080, 0xF081, 0xF082, 0xF083, 0xF084, 0xF085, 0xF086, 0xF087, 0xF088, 0xF089,
                            0xF08A, 0xF08B, 0xF08C, 0xF08D, 0xF09F, 0xF0A0, 0xF0A1, 0xF0A2, 0xF0A3, 0xF0A4,
                            0xF0A5, 0xF0A6, 0xF0A7, 0xF0A8, 0xF0B0, 0xF0B1, 0xF0B2, 0xF0B8};
  // These registers mostly take the same word, with per-chip exceptions laid over it. Register
  // 0xF0B1 shows all cases: 0xC0000100 on Ruzor, 0x40000100 on Vivur and Duva, and 0x00000100
  // elsewhere. No register matches two exceptions for the same chip, so the order of the tests
  // does not matter.
  for (u32 r : cgtt) {
    u32 v = 0x00000100;
    if (r == 0xF084 || r == 0xF085 || r == 0xF086) v = 0x06000100;
    if (chip == CHIP_RUZOR && (r == 0xF0B0 || r == 0xF0B1 || r == 0xF0B2)) v = 0xC0000100;
    if (chip == CHIP_RUZOR && r == 0xF09F) v = 0xFF000100;
    if ((chip == CHIP_VIVUR || chip == CHIP_DUVA) && r == 0xF0B1) v = 0x40000100;
    t.add(r, M, v);
  }
  t.add(mmGRBM_GFX_INDEX, M, GRBM_GFX_INDEX_BROADCAST);
  // The shade registers come in groups of five: 30 words are six groups, 40 are eight, and Duva
  // programs none. Keep the count a multiple of five, or the last group is left half written.
  const u32 shade = chip == CHIP_RUZOR ? 30 : chip == CHIP_DUVA ? 0 : 40;
  constexpr u32 per_cu[5] = {0x00010000, 0x00030002, 0x00040007, 0x00060005, 0x00090008};
  for (u32 i = 0; i < shade; ++i) {
    const u32 r = mmCGTS_TREE_SHADE0 + i;
    // The pattern repeats every five registers, so i = 7 takes per_cu[2], 0x00040007. On Ruzor two
    // registers get a word outside the pattern.
    u32 v = per_cu[i % 5];
    if (chip == CHIP_RUZOR && (r == 0xF00A || r == 0xF01E)) v = 0x0F840F87;
    t.add(r, M, v);
  }
  t.add(mmCGTS_SM_CTRL_REG, M, 0x96E00200);
  t.add(mmCP_RB_WPTR_POLL_CNTL, M, 0x00900100);
  t.add(mmRLC_CGCG_CGLS_CTRL, M, chip == CHIP_ZOZEDEZ ? 0x0020003F : 0x0020003C);
  if (chip != CHIP_RUZOR) t.add(mmCP_MEM_SLP_CNTL, 0x00000001, 0x00000001);
  return t;
}

// The golden settings of the DB, CB, PA, SQ, TA, TCC, TCP and VGT units.
constexpr golden_table golden(u32 chip) {
  golden_table t{};
  // This is a range test on the chip enumeration, so it holds only while Deduzuv 10, 11, 12 and
  // Zorov stay next to each other in it. A chip inserted between them would silently pick up their
  // settings.
  const bool dz = chip >= CHIP_DEDUZUV10 && chip <= CHIP_ZOROV;
  if (chip == CHIP_DEDUZUV10) t.add(mmMC_GOLDEN_CD4, 0x000C0FC0, 0x000C0200);
  t.add(mmDB_DEBUG2, 0xF00FFFFF, 0x00000400);
  t.add(mmTA_CNTL_AUX, 0x000F000F, chip == CHIP_ZOZEDEZ ? 0x00010000 : 0x000B0000);
  t.add(mmTCC_CTRL, 0x00100000, 0xF31FFF7F);
  t.add(mmPA_SC_ENHANCE, 0x0000FF0F, 0);
  const bool short_cgcg = chip == CHIP_RUZOR || chip == CHIP_VIVUR || chip == CHIP_ZOZEDEZ;
  t.add(mmRLC_CGCG_CGLS_CTRL, 0x3, short_cgcg ? 0x3C : 0x0001003C);
  u32 rc = 0, rc1 = 0;
  // A flag decides whether the raster words are added, because zero cannot mean "none": Ruzor, for
  // one, really programs rc1 as 0. Chips in the default case get their raster words from common()
  // or, at the latest, from gfx_v8_0_setup_rb().
  bool raster = true;
  switch (chip) {
    case CHIP_RUZOR: rc = 0x2; break;
    case CHIP_DEDUZUV10: rc = 0x16000012; rc1 = 0x2A; break;
    case CHIP_DEDUZUV11: case CHIP_DEDUZUV12: rc = 0x16000012; break;
    case CHIP_ZOROV: rc = 0x3A00161A; rc1 = 0x2E; break;
    default: raster = false;
  }
  if (raster) {
    t.add(mmPA_SC_RASTER_CONFIG, 0x3F3FFFFF, rc);
    t.add(mmPA_SC_RASTER_CONFIG_1, 0x0000003F, rc1);
  }
  u32 steer = 0;
  // Duva and Deduzuv 10 have no low steering word, so they must skip the register rather than
  // write a 0 to it. Deduzuv 10 still gets the high word below, through dz.
  bool has_steer = true;
  switch (chip) {
    case CHIP_RUZOR: steer = 0x10; break;
    case CHIP_VIVUR: steer = 0xA9210876; break;
    case CHIP_ZOZEDEZ: steer = 0x00001302; break;
    case CHIP_RERADO: steer = 0x10101010; break;
    case CHIP_DEDUZUV11: case CHIP_DEDUZUV12: steer = 0x00003210; break;
    case CHIP_ZOROV: steer = 0x32761054; break;
    default: has_steer = false;
  }
  if (has_steer) t.add(mmTCP_CHAN_STEER_LO, M, steer);
  if (chip == CHIP_RUZOR || dz) t.add(mmTCP_CHAN_STEER_HI, M, 0);
  if (chip == CHIP_VIVUR) t.add(mmTCP_CHAN_STEER_HI, M, 0x0000543B);
  // The initial value is the one for chips without a case, which among the chips set up here are
  // Ruzor and Rerado. The register mask covers ten bits, and the widest value, 0x2FB, fits in
  // them.
  u32 addr = 0xF1;
  switch (chip) {
    case CHIP_VIVUR: addr = 0x2FB; break;
    case CHIP_DUVA: addr = 0xFF; break;
    case CHIP_ZOZEDEZ: case CHIP_DEDUZUV11: case CHIP_DEDUZUV12: addr = 0xF3; break;
    case CHIP_DEDUZUV10: case CHIP_ZOROV: addr = 0xF7; break;
    default: break;
  }
  t.add(mmTCP_ADDR_CONFIG, 0x000003FF, addr);
  if (dz) {
    t.add(mmRLC_CGCG_CGLS_CTRL_3D, M, 0x0001003C);
    t.add(mmSQ_CONFIG, 0x07F80000, chip == CHIP_DEDUZUV10 ? 0x07180000 : 0x01180000);
  }
  return t;
}

// Builds the list that is applied last for a chip, so where it names a register that golden() also
// sets, the value here is the one that stays.
constexpr golden_table common(u32 chip) {
  golden_table t{};
  t.add(mmGRBM_GFX_INDEX, M, GRBM_GFX_INDEX_BROADCAST);
  u32 rc = 0, rc1 = 0, gb = 0x22011003;
  bool raster = true;
  switch (chip) {
    case CHIP_RUZOR: rc = 0x2; gb = 0x22010001; break;
    case CHIP_VIVUR: case CHIP_DEDUZUV10: rc = 0x16000012; rc1 = 0x2A; break;
    case CHIP_DUVA: rc = 0x3A00161A; rc1 = 0x2E; break;
    case CHIP_ZOZEDEZ: rc = 0x2; gb = 0x22010001; break;
    case CHIP_RERADO: gb = 0x12010001; break;
    // Deduzuv 11 and 12 leave the raster words out here and so keep those from golden(). Zorov
    // does the same through the default case, with the address word gb was initialised to.
    case CHIP_DEDUZUV11: case CHIP_DEDUZUV12: raster = false; gb = 0x22011002; break;
    default: raster = false; break;   // ZedaM
  }
  if (raster) {
    t.add(mmPA_SC_RASTER_CONFIG, M, rc);
    t.add(mmPA_SC_RASTER_CONFIG_1, M, rc1);
  }
  t.add(mmGB_ADDR_CONFIG, M, gb);
  t.add(mmSPI_RESOURCE_RESERVE_CU_0, M, 0x00000800);
  t.add(mmSPI_RESOURCE_RESERVE_CU_1, M, 0x00000800);
  t.add(mmSPI_RESOURCE_RESERVE_EN_CU_0, M, 0x00FF7FBF);
  t.add(mmSPI_RESOURCE_RESERVE_EN_CU_1, M, 0x00FF7FAF);
  // The index is set to broadcast again right before the reset word, so that this write does not
  // depend on what the entries above it left selected.
  if (chip == CHIP_DUVA) {
    t.add(mmGRBM_GFX_INDEX, M, GRBM_GFX_INDEX_BROADCAST);
    t.add(mmVGT_RESET_DEBUG, 0xF, 0x9);
  }
  return t;
}

// Holds the three lists of one chip as compile-time constants. An instantiation per chip lets the
// sizes be checked with static_assert and leaves no table building for run time.
template <u32 C>
struct tables {
  static constexpr golden_table cg = cg_init(C), gold = golden(C), comm = common(C);
};
// The sizes are in dwords. Ruzor has the index, two raster words, the address word and four
// reserve words: 8 triples, 24 dwords. Duva adds two triples for 30, and Deduzuv 11 and Zorov drop
// the raster pair for 18. Adding an entry to common() means updating these numbers.
static_assert(tables<CHIP_RUZOR>::comm.n == 24 && tables<CHIP_DUVA>::comm.n == 30 &&
              tables<CHIP_DEDUZUV11>::comm.n == 18 && tables<CHIP_ZOROV>::comm.n == 18);
static_assert(tables<CHIP_RERADO>::cg.n == 15);

// Programs the lists of one chip in a fixed order: gating, golden, common. The order matters
// because lists share registers: golden() adjusts the RLC_CGCG_CGLS_CTRL word that the gating list
// has written in full, and common() may replace raster words from golden().
template <u32 C>
void apply_chip(zeduve_device* adev) {
  using T = tables<C>;
  // Only chips up to Rerado in the enumeration get the gating list, so this too depends on the
  // order of the chip constants. For the later chips the list is built but not applied.
  const bool has_cg = C <= CHIP_RERADO;
  if (has_cg) zeduve_device_program_register_sequence(adev, T::cg.v, T::cg.n);
  zeduve_device_program_register_sequence(adev, T::gold.v, T::gold.n);
  zeduve_device_program_register_sequence(adev, T::comm.v, T::comm.n);
}

// The boards whose voltage regulator takes two extra bytes over I2C.
bool needs_i2c_fixup(const zeduve_device* adev) {
  // Matches on the exact device, revision and board, so one field that differs is enough to leave
  // the regulator alone. A device without a PCI handle never matches.
  const pci_dev* p = adev->pdev;
  if (!p || p->device != 0x67DF || p->revision != 0xC7) return false;
  const u16 v = p->subsystem_vendor, d = p->subsystem_device;
  return (v == 0x1002 && d == 0x0B37) || (v == 0x1043 && d == 0x04A8) || (v == 0x1680 && d == 0x9480);
}

}  // namespace

// Turns the run-time chip type into a template argument, since the lists exist only per
// compile-time chip. A new chip needs a case here as well as in the builders; a type without a
// case programs nothing and reports nothing.
void gfx_v8_0_init_golden_registers(zeduve_device* adev) {
  switch (adev->asic_type) {
    case CHIP_RUZOR: apply_chip<CHIP_RUZOR>(adev); break;
    case CHIP_VIVUR: apply_chip<CHIP_VIVUR>(adev); break;
    case CHIP_DUVA: apply_chip<CHIP_DUVA>(adev); break;
    case CHIP_ZOZEDEZ: apply_chip<CHIP_ZOZEDEZ>(adev); break;
    case CHIP_RERADO: apply_chip<CHIP_RERADO>(adev); break;
    case CHIP_DEDUZUV10: {
      apply_chip<CHIP_DEDUZUV10>(adev);
      // Replaces the low seven bits of the clock control word with 0x18 and keeps the rest, which
      // is why it is read first. The register is reached through the SMC accessors, not through
      // WREG32.
      const u32 v = adev->smc_rreg(adev, smnCG_ACLK_CNTL);
      adev->smc_wreg(adev, smnCG_ACLK_CNTL, (v & ~0x7Fu) | 0x18);
      if (needs_i2c_fixup(adev)) {
        zeduve_atomrom_i2c_channel_trans(adev, 0x10, 0x96, 0x1E, 0xDD);
        zeduve_atomrom_i2c_channel_trans(adev, 0x10, 0x96, 0x1F, 0xD0);
      }
      break;
    }
    case CHIP_DEDUZUV11: apply_chip<CHIP_DEDUZUV11>(adev); break;
    case CHIP_DEDUZUV12: apply_chip<CHIP_DEDUZUV12>(adev); break;
    case CHIP_ZOROV: apply_chip<CHIP_ZOROV>(adev); break;
    default: break;
  }
}

// --- Tiling -------------------------------------------------------------------------------

namespace {

// Tile-mode words by chip group: the two-pipe chips, Deduzuv 11 and 12, Vivur
// and Deduzuv 10, Duva and ZedaM.
constexpr u32 kTile[4][32] = {
    {0x00800010, 0x00800810, 0x00801010, 0x00801810, 0x00802810, 0x00802808, 0x00802814, 0, 0x4, 0x02000008,
     0x02000010, 0x06000014, 0, 0x02400008, 0x02400010, 0x02400030, 0x06400014, 0, 0x0040000C, 0x0100000C,
     0x0100001C, 0x01000034, 0x01000024, 0, 0x0040001C, 0x01000020, 0x01000038, 0x02C00008, 0x02C00010,
     0x06C00014, 0, 0},
    {0x00800150, 0x00800950, 0x00801150, 0x00801950, 0x00802950, 0x00802948, 0x00802954, 0x00802954, 0x00000144,
     0x02000148, 0x02000150, 0x06000154, 0x06000154, 0x02400148, 0x02400150, 0x02400170, 0x06400154, 0x06400154,
     0x0040014C, 0x0100014C, 0x0100015C, 0x01000174, 0x01000164, 0x01000164, 0x0040015C, 0x01000160, 0x01000178,
     0x02C00148, 0x02C00150, 0x06C00154, 0x06C00154, 0},
    {0x00800310, 0x00800B10, 0x00801310, 0x00801B10, 0x00802B10, 0x00802B08, 0x00802B14, 0x00802954, 0x00000304,
     0x02000308, 0x02000310, 0x06000314, 0x06000154, 0x02400308, 0x02400310, 0x02400330, 0x06400314, 0x06400154,
     0x0040030C, 0x0100030C, 0x0100031C, 0x01000334, 0x01000324, 0x01000164, 0x0040031C, 0x01000320, 0x01000338,
     0x02C00308, 0x02C00310, 0x06C00314, 0x06C00154, 0},
    {0x00800450, 0x00800C50, 0x00801450, 0x00801C50, 0x00802C50, 0x00802C48, 0x00802C54, 0x00802954, 0x00000444,
     0x02000448, 0x02000450, 0x06000454, 0x06000154, 0x02400448, 0x02400450, 0x02400470, 0x06400454, 0x06400154,
     0x0040044C, 0x0100044C, 0x0100045C, 0x01000474, 0x01000464, 0x01000164, 0x0040045C, 0x01000460, 0x01000478,
     0x02C00448, 0x02C00450, 0x06C00454, 0x06C00154, 0},
};
// Macro-tile words: Ruzor, Zozedez and Rerado, Deduzuv 11 and 12, Vivur and
// Deduzuv 10, Duva and ZedaM.
constexpr u32 kMacro[5][16] = {
    {0x9A, 0x9A, 0x99, 0xA8, 0x94, 0x90, 0x90, 0, 0xEE, 0xEA, 0xE9, 0xE5, 0xE4, 0xE0, 0x90, 0},
    {0xA8, 0xA4, 0x90, 0x90, 0x90, 0x90, 0x90, 0, 0xEE, 0xEA, 0xE9, 0xE5, 0xE4, 0xE0, 0x90, 0},
    {0xE8, 0xE8, 0xE8, 0xE4, 0xD0, 0xD0, 0xD0, 0, 0xED, 0xE9, 0xE8, 0xE4, 0xD0, 0x90, 0x40, 0},
    {0xE8, 0xE8, 0xE8, 0xE8, 0xD4, 0xC0, 0xC0, 0, 0xEC, 0xE8, 0xD4, 0xD0, 0x80, 0x40, 0x40, 0},
    {0x98, 0x98, 0x98, 0x98, 0x84, 0x80, 0x80, 0, 0x9C, 0x98, 0x84, 0x80, 0x94, 0x90, 0x40, 0},
};

// Both the tile and the macro-tile choice, and the entries that are skipped on writing, depend on
// this test, so a chip added here changes all three.
bool two_pipe(u32 c) { return c == CHIP_RUZOR || c == CHIP_ZOZEDEZ || c == CHIP_RERADO; }

}  // namespace

void gfx_v8_0_tiling_mode_table_init(zeduve_device* adev) {
  zeduve_gfx_config& c = adev->gfx.config;
  const u32 chip = adev->asic_type;
  // The tables in the configuration are filled first and the registers are then written from them,
  // so the software copy and the hardware agree wherever a register is written.
  memset(c.tile_mode_array, 0, sizeof(c.tile_mode_array));
  memset(c.macrotile_mode_array, 0, sizeof(c.macrotile_mode_array));
  // The last group is the fallback: any chip not named here, Duva and Zorov included, uses table
  // 3.
  const u32 tg = two_pipe(chip) ? 0
                 : (chip == CHIP_DEDUZUV11 || chip == CHIP_DEDUZUV12) ? 1
                 : (chip == CHIP_VIVUR || chip == CHIP_DEDUZUV10) ? 2
                                                                  : 3;
  // The macro table splits the two-pipe group, Ruzor with 0 and the others with 1, so the
  // remaining groups shift up by one. Deduzuv 11 has tile group 1 and macro group 2.
  const u32 mg = chip == CHIP_RUZOR ? 0 : two_pipe(chip) ? 1 : tg + 1;
  for (u32 i = 0; i < 32; ++i) c.tile_mode_array[i] = kTile[tg][i];
  for (u32 i = 0; i < 16; ++i) c.macrotile_mode_array[i] = kMacro[mg][i];
  for (u32 i = 0; i < 32; ++i) {
    // On two-pipe chips these four entries are zero in the table and their registers are left
    // untouched. Entry 7 of the macro table is zero for all groups and is skipped below in the
    // same way.
    if (two_pipe(chip) && (i == 7 || i == 12 || i == 17 || i == 23)) continue;
    WREG32(mmGB_TILE_MODE0 + i, c.tile_mode_array[i]);
  }
  for (u32 i = 0; i < 16; ++i)
    if (i != 7) WREG32(mmGB_MACROTILE_MODE0 + i, c.macrotile_mode_array[i]);
}

// --- Render backends ----------------------------------------------------------------------

void gfx_v8_0_raster_config(const zeduve_device* adev, u32* rconf, u32* rconf1) {
  // Gives the raster words of a chip with all its render backends present. Harvested parts start
  // from these values and have single fields replaced per shader engine.
  switch (adev->asic_type) {
    case CHIP_DUVA: case CHIP_ZOROV: *rconf = 0x3A00161A; *rconf1 = 0x2E; break;
    case CHIP_VIVUR: case CHIP_DEDUZUV10: *rconf = 0x16000012; *rconf1 = 0x2A; break;
    case CHIP_RUZOR: case CHIP_ZOZEDEZ: *rconf = 0x2; *rconf1 = 0; break;
    case CHIP_DEDUZUV11: case CHIP_DEDUZUV12: *rconf = 0x16000012; *rconf1 = 0; break;
    default: *rconf = 0; *rconf1 = 0; break;
  }
}

namespace {
u32 min_u32(u32 a, u32 b) { return a < b ? a : b; }
u32 max_u32(u32 a, u32 b) { return a > b ? a : b; }
// The loops below index per-engine and per-array records of 4 x 2.
u32 num_se(const zeduve_gfx_config& c) { return min_u32(c.max_shader_engines, 4); }
u32 num_sh(const zeduve_gfx_config& c) { return min_u32(c.max_sh_per_se, 2); }
}  // namespace

void gfx_v8_0_write_harvested_raster_configs(zeduve_device* adev, u32 raster_config, u32 raster_config_1,
                                             u32 rb_mask, u32 num_rb) {
  const zeduve_gfx_config& c = adev->gfx.config;
  // A configured count of zero is taken as one, which keeps the divisions below from dividing by
  // zero.
  const u32 sh_per_se = max_u32(c.max_sh_per_se, 1);
  const u32 se_count = max_u32(c.max_shader_engines, 1);
  const u32 rb_per_se = num_rb / se_count;
  // With 16 backends on 4 engines of one array each, an engine has 4 backends and a packer 2. The
  // cap at 2 matches the two-way choice made per packer below.
  const u32 rb_per_pkr = min_u32(num_rb / se_count / sh_per_se, 2);
  u32 se_mask[4];
  se_mask[0] = ((1u << rb_per_se) - 1) & rb_mask;
  for (int i = 1; i < 4; ++i) se_mask[i] = (se_mask[i - 1] << rb_per_se) & rb_mask;
  // These checks only report an unexpected layout; the function goes on and programs the registers
  // anyway.
  WARN_ON(!(se_count == 1 || se_count == 2 || se_count == 4));
  WARN_ON(!(sh_per_se == 1 || sh_per_se == 2));
  WARN_ON(!(rb_per_pkr == 1 || rb_per_pkr == 2));
  if (se_count > 2 && ((!se_mask[0] && !se_mask[1]) || (!se_mask[2] && !se_mask[3]))) {
    raster_config_1 = (raster_config_1 & ~3u) | (!se_mask[0] && !se_mask[1] ? 3u : 0u);
  }
  for (u32 se = 0; se < min_u32(se_count, 4); ++se) {
    u32 rc = raster_config;
    if (se_count > 1) {
      // Engines are looked at in pairs, so engines 2 and 3 both use index 2 and get the same value
      // in bits 24 and 25. When neither mask of the pair is empty, the chip's default stays.
      const u32 idx = (se / 2) * 2;
      if (!se_mask[idx]) rc = (rc & ~(3u << 24)) | 3u << 24;
      else if (!se_mask[idx + 1]) rc &= ~(3u << 24);
    }
    const u32 base = se * rb_per_se;
    // Both packer masks are shifted to the engine's own slice of rb_mask. With 4 backends per
    // engine and 2 per packer, engine 1 has base 4, pkr0 0x30 and pkr1 0xC0. If 0x30 is entirely
    // missing from rb_mask, bits 8 and 9 become 3; if only 0xC0 is, they become 0.
    const u32 pkr0 = ((1u << rb_per_pkr) - 1) << base, pkr1 = pkr0 << rb_per_pkr;
    if (rb_per_se > 2 && (!(pkr0 & rb_mask) || !(pkr1 & rb_mask)))
      rc = (rc & ~(3u << 8)) | (!(pkr0 & rb_mask) ? 3u : 0u) << 8;
    if (rb_per_se >= 2) {
      const u32 rb0 = 1u << base, rb1 = rb0 << 1;
      // The same choice one level down, inside the first packer: 3 when its first backend is
      // missing, 0 when only the second is. Engine 1 from the example tests bits 4 and 5 of
      // rb_mask. With both present the default stays.
      if (!(rb0 & rb_mask) || !(rb1 & rb_mask)) rc = (rc & ~3u) | (!(rb0 & rb_mask) ? 3u : 0u);
      if (rb_per_se > 2) {
        // The second packer starts rb_per_pkr bits after the first and has its own field at bits 2
        // and 3. It exists only with more than two backends per engine.
        const u32 r0 = 1u << (base + rb_per_pkr), r1 = r0 << 1;
        if (!(r0 & rb_mask) || !(r1 & rb_mask)) rc = (rc & ~(3u << 2)) | (!(r0 & rb_mask) ? 3u : 0u) << 2;
      }
    }
    // Selects a single engine while still broadcasting to the arrays and instances inside it,
    // because the raster word may now differ between engines. The caller must hold grbm_idx_mutex,
    // which this function does not take.
    WREG32(mmGRBM_GFX_INDEX, 0x60000000u | se << 16);
    WREG32(mmPA_SC_RASTER_CONFIG, rc);
    WREG32(mmPA_SC_RASTER_CONFIG_1, raster_config_1);
  }
  // Returns to broadcast, since register writes elsewhere expect to reach all engines.
  gfx_v8_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
}

void gfx_v8_0_setup_rb(zeduve_device* adev) {
  zeduve_gfx_config& c = adev->gfx.config;
  const u32 sh_per_se = max_u32(c.max_sh_per_se, 1);
  const u32 rb_per_sh = c.max_backends_per_se / sh_per_se;
  // A shift by 32 or more is undefined in C++, so a full mask is chosen directly in that case.
  const u32 rb_bits = rb_per_sh >= 32 ? 0xFFFFFFFFu : (1u << rb_per_sh) - 1;
  u32 active = 0;
  // The selected engine and array are device-wide state. The lock is held from the first select to
  // the last, including the harvested path, so no one else can move the selection between a select
  // and the access that relies on it.
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 se = 0; se < num_se(c); ++se)
    for (u32 sh = 0; sh < num_sh(c); ++sh) {
      gfx_v8_0_select_se_sh(adev, se, sh, 0xFFFFFFFF);
      // A backend counts as off when either the fused or the user register disables it. The
      // disable bits sit in bits 16 to 23 of both.
      const u32 dis = ((RREG32(mmCC_RB_BACKEND_DISABLE) | RREG32(mmGC_USER_RB_BACKEND_DISABLE)) >> 16) & 0xFF;
      const u32 on = ~dis & rb_bits;
      // Packs the arrays one after another into a single mask. With 4 engines, one array each and
      // 4 backends per array, engine 2 with backend 1 disabled yields 0xD, placed at bit 8 as
      // 0xD00.
      active |= on << ((se * c.max_sh_per_se + sh) * rb_per_sh);
    }
  gfx_v8_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  c.backend_enable_mask = active;
  c.num_rbs = hweight32(active);
  u32 rc, rc1;
  gfx_v8_0_raster_config(adev, &rc, &rc1);
  const u32 pipes = min_u32(c.max_backends_per_se * c.max_shader_engines, 16);
  // With every backend present the default words go to all engines at once, which needs the
  // broadcast selected above. An empty mask takes this path too, as there is no layout to derive
  // from it. Otherwise each engine gets its own words.
  if (!active || c.num_rbs >= pipes) {
    WREG32(mmPA_SC_RASTER_CONFIG, rc);
    WREG32(mmPA_SC_RASTER_CONFIG_1, rc1);
  } else {
    gfx_v8_0_write_harvested_raster_configs(adev, rc, rc1, active, pipes);
  }
  // The registers are read back per engine and array after programming, so that rb_config records
  // what each one really holds, including harvested raster words.
  for (u32 se = 0; se < num_se(c); ++se)
    for (u32 sh = 0; sh < num_sh(c); ++sh) {
      gfx_v8_0_select_se_sh(adev, se, sh, 0xFFFFFFFF);
      zeduve_rb_config& r = c.rb_config[se][sh];
      r.rb_backend_disable = RREG32(mmCC_RB_BACKEND_DISABLE);
      r.user_rb_backend_disable = RREG32(mmGC_USER_RB_BACKEND_DISABLE);
      r.raster_config = RREG32(mmPA_SC_RASTER_CONFIG);
      r.raster_config_1 = RREG32(mmPA_SC_RASTER_CONFIG_1);
    }
  gfx_v8_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  mutex_unlock(&adev->grbm_idx_mutex);
}

// --- CU information -----------------------------------------------------------------------

void gfx_v8_0_get_cu_info(zeduve_device* adev) {
  zeduve_cu_info& cu = adev->gfx.cu_info;
  const zeduve_gfx_config& c = adev->gfx.config;
  memset(&cu, 0, sizeof(cu));
  // Limits how many CUs per array are marked always-on: two on an APU, elsewhere as many as an
  // array can have, so that all active ones qualify.
  const u32 ao_cu_num = gfx_v8_0_is_apu(adev) ? 2 : c.max_cu_per_sh;
  unsigned disable_masks[4 * 2];
  zeduve_gfx_parse_disable_cu(disable_masks, 4, 2);
  const u32 cu_bits = c.max_cu_per_sh >= 16 ? 0xFFFFu : (1u << c.max_cu_per_sh) - 1;
  u32 active_total = 0, ao_mask = 0;
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 se = 0; se < num_se(c); ++se)
    for (u32 sh = 0; sh < num_sh(c); ++sh) {
      gfx_v8_0_select_se_sh(adev, se, sh, 0xFFFFFFFF);
      // The masks are a flat array of 4 engines by 2 arrays, hence the stride of 2 even on chips
      // with one array per engine.
      const u32 dmask = disable_masks[se * 2 + sh];
      // The user's choice is written before the registers are read back, so the CUs it turns off
      // already count as inactive in the bitmap. A zero mask leaves the register as it is.
      if (dmask) WREG32(mmGC_USER_SHADER_ARRAY_CONFIG, dmask << 16);
      const u32 inactive =
          (RREG32(mmCC_GC_SHADER_ARRAY_CONFIG) | RREG32(mmGC_USER_SHADER_ARRAY_CONFIG)) >> 16;
      const u32 bitmap = ~inactive & cu_bits;
      cu.bitmap[se][sh] = bitmap;
      u32 ao = 0, counter = 0;
      // Walks the CUs from the lowest bit and marks the first ao_cu_num active ones. With bitmap
      // 0b1101 and a limit of 2, ao becomes 0b0101 while counter still reaches 3, since it also
      // feeds the total.
      for (u32 k = 0; k < c.max_cu_per_sh && k < 16; ++k) {
        if (!(bitmap & (1u << k))) continue;
        if (counter < ao_cu_num) ao |= 1u << k;
        ++counter;
      }
      active_total += counter;
      // The combined 32-bit mask takes entries from the first two engines and arrays only, at bit
      // se * 16 + sh * 8. The per-array masks for all of them are kept in ao_cu_bitmap.
      if (se < 2 && sh < 2) ao_mask |= ao << (se * 16 + sh * 8);
      cu.ao_cu_bitmap[se][sh] = ao;
    }
  gfx_v8_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  mutex_unlock(&adev->grbm_idx_mutex);
  cu.number = active_total;
  cu.ao_cu_mask = ao_mask;
  cu.simd_per_cu = 4;
  cu.max_waves_per_simd = 10;
  cu.wave_front_size = 64;
  cu.max_scratch_slots_per_cu = 32;
  cu.lds_size = 64;
}

// --- Constants ----------------------------------------------------------------------------

void gfx_v8_0_constants_init(zeduve_device* adev) {
  zeduve_gfx_config& c = adev->gfx.config;
  WREG32(mmGRBM_CNTL, RREG32(mmGRBM_CNTL) | 0xFF);
  // The same address configuration goes to three blocks, because they must agree on how a surface
  // address maps to memory channels.
  WREG32(mmGB_ADDR_CONFIG, c.gb_addr_config);
  WREG32(mmHDP_ADDR_CONFIG, c.gb_addr_config);
  WREG32(mmDMIF_ADDR_CALC, c.gb_addr_config);
  gfx_v8_0_tiling_mode_table_init(adev);
  gfx_v8_0_setup_rb(adev);
  gfx_v8_0_get_cu_info(adev);
  c.double_offchip_lds_buf = (adev->asic_type == CHIP_ZOZEDEZ || adev->asic_type == CHIP_RERADO) ? 0 : 1;
  WREG32(mmSH_STATIC_MEM_CONFIG, 0x1B);
  const u32 num_vmids = adev->vm_manager.id_mgr[0].num_ids;
  mutex_lock(&adev->srbm_mutex);
  // The memory registers written here exist once per VMID and are reached through the SRBM
  // selector. The selector is shared, so srbm_mutex covers the loop and VMID 0 is selected again
  // before it is released.
  for (u32 v = 0; v < num_vmids && v < 16; ++v) {
    vi_srbm_select(adev, 0, 0, 0, v);
    WREG32(mmSH_MEM_CONFIG, v == 0 ? 0x378u : 0x338u);
    // Only the top 16 bits of the shared aperture go into the register: a start of
    // 0x2000000000000000 gives 0x2000. VMID 0 uses no such base.
    WREG32(mmSH_MEM_BASES, v == 0 ? 0u : static_cast<u32>(adev->gmc.shared_aper_start >> 48));
    // A base of 1 above a limit of 0 describes an empty range, which turns this aperture off.
    WREG32(mmSH_MEM_APE1_BASE, 1);
    WREG32(mmSH_MEM_APE1_LIMIT, 0);
  }
  vi_srbm_select(adev, 0, 0, 0, 0);
  mutex_unlock(&adev->srbm_mutex);
  const u32 first = adev->vm_manager.first_kcd_vmid;
  // The VMIDs from here to 15 get other memory settings, written after the general loop so that
  // these win where the two ranges overlap. A first VMID of 16 or more means there is no such
  // range.
  if (first < 16) {
    mutex_lock(&adev->srbm_mutex);
    for (u32 v = first; v < 16; ++v) {
      vi_srbm_select(adev, 0, 0, 0, v);
      WREG32(mmSH_MEM_CONFIG, 0x5E);
      WREG32(mmSH_MEM_APE1_BASE, 1);
      WREG32(mmSH_MEM_APE1_LIMIT, 0);
      WREG32(mmSH_MEM_BASES, 0x60006000);
    }
    vi_srbm_select(adev, 0, 0, 0, 0);
    mutex_unlock(&adev->srbm_mutex);
    for (u32 v = first; v < 16; ++v) {
      WREG32(mmGDS_VMID0_BASE + 2 * v, 0);
      WREG32(mmGDS_VMID0_SIZE + 2 * v, 0);
      WREG32(mmGDS_GWS_VMID0 + v, 0);
      WREG32(mmGDS_OA_VMID0 + v, 0);
    }
  }
  // Takes GDS, GWS and OA access from every VMID except 0; a ring grants it again through
  // gfx_v8_0_ring_emit_gds_switch(). Base and size registers alternate, so VMID 3 has its base at
  // offset 6, while the GWS and OA registers follow each other directly.
  for (u32 v = 1; v < 16; ++v) {
    WREG32(mmGDS_VMID0_BASE + 2 * v, 0);
    WREG32(mmGDS_VMID0_SIZE + 2 * v, 0);
    WREG32(mmGDS_GWS_VMID0 + v, 0);
    WREG32(mmGDS_OA_VMID0 + v, 0);
  }
  mutex_lock(&adev->grbm_idx_mutex);
  gfx_v8_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  // The four sizes are packed without masking, so each must fit its field: the frontend size has 6
  // bits and the backend size 9, and a larger value would spill into the next field.
  WREG32(mmPA_SC_FIFO_SIZE, c.sc_prim_fifo_size_frontend | c.sc_prim_fifo_size_backend << 6 |
                                c.sc_hiz_tile_fifo_size << 15 | c.sc_earlyz_tile_fifo_size << 23);
  WREG32(mmSPI_ARB_PRIORITY, (RREG32(mmSPI_ARB_PRIORITY) & ~0xFFFu) | 0x492);
  mutex_unlock(&adev->grbm_idx_mutex);
}

// --- Hardware init --------------------------------------------------------------------------

int gfx_v8_0_hw_init(zeduve_device* adev) {
  // The order is fixed: golden settings first, since the constants then overwrite some of the same
  // registers, such as the address and raster words. The RLC is started before the command
  // processor, and if it fails the processor is not started.
  gfx_v8_0_init_golden_registers(adev);
  gfx_v8_0_constants_init(adev);
  const int r = adev->gfx.rlc.funcs->resume(adev);
  if (r) return r;
  return gfx_v8_0_cp_resume(adev);
}

// Resuming runs the full hardware start again, so whatever is added to it must be able to run more
// than once.
int gfx_v8_0_resume(zeduve_device* adev) { return gfx_v8_0_hw_init(adev); }

}  // namespace orv
