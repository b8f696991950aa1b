// The GFX 9 golden register settings: per chip, fixed AND/OR adjustments of
// GC registers applied before the engine is configured.
#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"

namespace orv {

namespace {

// ZEDA10 and ZEDA20 base settings.
constexpr soc15_reg_golden golden_gc_9_1[] = {
    {GC_HWIP, 0, 0, 0x060d, 0xf00fffff, 0x00000400},
    {GC_HWIP, 0, 0, 0x060e, 0x80000000, 0x80000000},
    {GC_HWIP, 0, 0, 0x0640, 0x0000000f, 0x00000000},
    {GC_HWIP, 0, 0, 0x02cf, 0x00000003, 0x82400024},
    {GC_HWIP, 0, 0, 0x02fc, 0x3fffffff, 0x00000001},
    {GC_HWIP, 0, 1, 0x2281, 0x0000ff0f, 0x00000000},
    {GC_HWIP, 0, 0, 0x030d, 0x00001000, 0x00001000},
    {GC_HWIP, 0, 0, 0x11dc, 0x0007ffff, 0x00000800},
    {GC_HWIP, 0, 0, 0x11dd, 0x0007ffff, 0x00000800},
    {GC_HWIP, 0, 0, 0x11e6, 0x01ffffff, 0x00ffff87},
    {GC_HWIP, 0, 0, 0x11e7, 0x01ffffff, 0x00ffff8f},
    {GC_HWIP, 0, 0, 0x0301, 0x03000000, 0x020a2000},
    {GC_HWIP, 0, 0, 0x0542, 0xfffffeef, 0x010b0000},
    {GC_HWIP, 0, 0, 0x0b04, 0xffffffff, 0x4a2c0e68},
    {GC_HWIP, 0, 0, 0x0b03, 0xffffffff, 0xb5d3f197},
    {GC_HWIP, 0, 0, 0x0231, 0x3fff3af3, 0x19200000},
    {GC_HWIP, 0, 0, 0x0269, 0x00000fff, 0x000003ff},
    {GC_HWIP, 0, 0, 0x10bd, 0x00000800, 0x00000800},
    {GC_HWIP, 0, 0, 0x10be, 0x00000800, 0x00000800},
    {GC_HWIP, 0, 0, 0x107f, 0x00008000, 0x00008000},
};
// ZEDA10 additions.
constexpr soc15_reg_golden golden_gc_9_2[] = {
    {GC_HWIP, 0, 0, 0x0680, 0x0000f000, 0x00012107},
    {GC_HWIP, 0, 0, 0x0683, 0x30000000, 0x10000000},
    {GC_HWIP, 0, 0, 0x103d, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 0, 0x103e, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 0, 0x103c, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 0, 0x063e, 0xffff77ff, 0x2a114042},
    {GC_HWIP, 0, 0, 0x0642, 0xffff77ff, 0x2a114042},
    {GC_HWIP, 0, 0, 0x0246, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 0, 0x02fd, 0x00008000, 0x00048000},
    {GC_HWIP, 0, 1, 0x4cb2, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 1, 0x4cb3, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 1, 0x4cb4, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 1, 0x4ccd, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 1, 0x4cb5, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 0, 0x078c, 0x00030000, 0x00020000},
    {GC_HWIP, 0, 1, 0x2441, 0x0000000f, 0x01000107},
    {GC_HWIP, 0, 0, 0x0525, 0x00001800, 0x00000800},
    {GC_HWIP, 0, 0, 0x0243, 0x08000000, 0x08000080},
};
// ZEDA12 base settings.
constexpr soc15_reg_golden golden_gc_9_3[] = {
    {GC_HWIP, 0, 0, 0x060d, 0xf00fffff, 0x00000420},
    {GC_HWIP, 0, 0, 0x0640, 0x0000000f, 0x00000000},
    {GC_HWIP, 0, 0, 0x02cf, 0x00000003, 0x82400024},
    {GC_HWIP, 0, 0, 0x02fc, 0x3fffffff, 0x00000001},
    {GC_HWIP, 0, 1, 0x2281, 0x0000ff0f, 0x00000000},
    {GC_HWIP, 0, 0, 0x030d, 0x00001000, 0x00001000},
    {GC_HWIP, 0, 0, 0x11dc, 0x0007ffff, 0x00000800},
    {GC_HWIP, 0, 0, 0x11dd, 0x0007ffff, 0x00000800},
    {GC_HWIP, 0, 0, 0x11e6, 0x01ffffff, 0x0000ff87},
    {GC_HWIP, 0, 0, 0x11e7, 0x01ffffff, 0x0000ff8f},
    {GC_HWIP, 0, 0, 0x0301, 0x03000000, 0x020a2000},
    {GC_HWIP, 0, 0, 0x0542, 0xfffffeef, 0x010b0000},
    {GC_HWIP, 0, 0, 0x0b04, 0xffffffff, 0x4a2c0e68},
    {GC_HWIP, 0, 0, 0x0b03, 0xffffffff, 0xb5d3f197},
    {GC_HWIP, 0, 0, 0x0231, 0x3fff3af3, 0x19200000},
    {GC_HWIP, 0, 0, 0x0269, 0x00000fff, 0x000003ff},
};
// ZEDA12 additions.
constexpr soc15_reg_golden golden_gc_9_4[] = {
    {GC_HWIP, 0, 0, 0x0688, 0x00000080, 0x04000080},
    {GC_HWIP, 0, 0, 0x0680, 0xfffdf3cf, 0x00014104},
    {GC_HWIP, 0, 0, 0x0682, 0x0f000000, 0x0a000000},
    {GC_HWIP, 0, 0, 0x063e, 0xffff77ff, 0x24104041},
    {GC_HWIP, 0, 0, 0x0642, 0xffff77ff, 0x24104041},
    {GC_HWIP, 0, 0, 0x02fd, 0xffffffff, 0x04040000},
    {GC_HWIP, 0, 1, 0x2441, 0xffff03ff, 0x01000107},
    {GC_HWIP, 0, 0, 0x0b04, 0xffffffff, 0x00000000},
    {GC_HWIP, 0, 0, 0x0b03, 0xffffffff, 0x76325410},
    {GC_HWIP, 0, 0, 0x0525, 0x01bd9f33, 0x01000000},
    {GC_HWIP, 0, 0, 0x10bd, 0x00000800, 0x00000800},
    {GC_HWIP, 0, 0, 0x10be, 0x00000800, 0x00000800},
    {GC_HWIP, 0, 0, 0x107f, 0x00008000, 0x00008000},
};
// ZEDA20 additions.
constexpr soc15_reg_golden golden_gc_9_5[] = {
    {GC_HWIP, 0, 0, 0x0688, 0x0f000080, 0x04000080},
    {GC_HWIP, 0, 0, 0x0682, 0x0f000000, 0x0a000000},
    {GC_HWIP, 0, 0, 0x0683, 0x30000000, 0x10000000},
    {GC_HWIP, 0, 0, 0x063e, 0xf3e777ff, 0x22014042},
    {GC_HWIP, 0, 0, 0x0642, 0xf3e777ff, 0x22014042},
    {GC_HWIP, 0, 0, 0x060d, 0x00003e00, 0x00000400},
    {GC_HWIP, 0, 0, 0x02fd, 0xff840000, 0x04040000},
    {GC_HWIP, 0, 0, 0x078c, 0x00030000, 0x00030000},
    {GC_HWIP, 0, 1, 0x2441, 0xffff010f, 0x01000107},
    {GC_HWIP, 0, 0, 0x0542, 0x000b0000, 0x000b0000},
    {GC_HWIP, 0, 0, 0x0525, 0x01000000, 0x01000000},
};
// DADED base settings.
constexpr soc15_reg_golden golden_gc_9_6[] = {
    {GC_HWIP, 0, 0, 0x0680, 0xfffdf3cf, 0x00014104},
    {GC_HWIP, 0, 0, 0x103d, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 0, 0x103e, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 0, 0x103c, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 0, 0x060d, 0xf00fffff, 0x00000420},
    {GC_HWIP, 0, 0, 0x0640, 0x0000000f, 0x00000000},
    {GC_HWIP, 0, 0, 0x0246, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 0, 0x02cf, 0x00000003, 0x82400024},
    {GC_HWIP, 0, 0, 0x02fc, 0x3fffffff, 0x00000001},
    {GC_HWIP, 0, 1, 0x2281, 0x0000ff0f, 0x00000000},
    {GC_HWIP, 0, 1, 0x4cb2, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 1, 0x4cb3, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 1, 0x4cb4, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 1, 0x4ccd, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 1, 0x4cb5, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 0, 0x0542, 0xfffffeef, 0x010b0000},
    {GC_HWIP, 0, 0, 0x0b04, 0xffffffff, 0x00000000},
    {GC_HWIP, 0, 0, 0x0b03, 0xffffffff, 0x00003120},
    {GC_HWIP, 0, 0, 0x0231, 0x3fff3af3, 0x19200000},
    {GC_HWIP, 0, 0, 0x0269, 0x00000fff, 0x000000ff},
    {GC_HWIP, 0, 0, 0x0243, 0x08000000, 0x08000080},
    {GC_HWIP, 0, 0, 0x10bd, 0x00000800, 0x00000800},
    {GC_HWIP, 0, 0, 0x10be, 0x00000800, 0x00000800},
    {GC_HWIP, 0, 0, 0x107f, 0x00008000, 0x00008000},
};
// DADED additions with the DADED2 flag.
constexpr soc15_reg_golden golden_gc_9_7[] = {
    {GC_HWIP, 0, 0, 0x0688, 0xff7fffff, 0x04000000},
    {GC_HWIP, 0, 0, 0x0680, 0xfffdf3cf, 0x00014104},
    {GC_HWIP, 0, 0, 0x0682, 0xff7fffff, 0x0a000000},
    {GC_HWIP, 0, 0, 0x103d, 0x7f0fffff, 0x08000080},
    {GC_HWIP, 0, 0, 0x103e, 0xff8fffff, 0x08000080},
    {GC_HWIP, 0, 0, 0x103c, 0x7f8fffff, 0x08000080},
    {GC_HWIP, 0, 0, 0x063e, 0xffff77ff, 0x26013041},
    {GC_HWIP, 0, 0, 0x0642, 0xffff77ff, 0x26013041},
    {GC_HWIP, 0, 0, 0x0246, 0x3f8fffff, 0x08000080},
    {GC_HWIP, 0, 0, 0x02fd, 0xffffffff, 0x04040000},
    {GC_HWIP, 0, 1, 0x4cb2, 0xff0fffff, 0x08000080},
    {GC_HWIP, 0, 1, 0x4cb3, 0xff0fffff, 0x08000080},
    {GC_HWIP, 0, 1, 0x4cb4, 0xff0fffff, 0x08000080},
    {GC_HWIP, 0, 1, 0x4ccd, 0xff0fffff, 0x08000080},
    {GC_HWIP, 0, 1, 0x4cb5, 0xff0fffff, 0x08000080},
    {GC_HWIP, 0, 0, 0x0b04, 0xffffffff, 0x00000000},
    {GC_HWIP, 0, 0, 0x0b03, 0xffffffff, 0x00000010},
    {GC_HWIP, 0, 0, 0x0525, 0x01bd9f33, 0x01000000},
    {GC_HWIP, 0, 0, 0x0243, 0x3f8fffff, 0x08000080},
};
// DADED additions without the DADED2 flag.
constexpr soc15_reg_golden golden_gc_9_8[] = {
    {GC_HWIP, 0, 0, 0x0683, 0x30000000, 0x10000000},
    {GC_HWIP, 0, 0, 0x063e, 0xffff77ff, 0x24000042},
    {GC_HWIP, 0, 0, 0x0642, 0xffff77ff, 0x24000042},
    {GC_HWIP, 0, 0, 0x02fd, 0xffffffff, 0x04048000},
    {GC_HWIP, 0, 1, 0x0293, 0x06000000, 0x06000000},
    {GC_HWIP, 0, 0, 0x078c, 0x00030000, 0x00020000},
    {GC_HWIP, 0, 0, 0x0525, 0x01bd9f33, 0x00000800},
};
// VOVUDARU settings.
constexpr soc15_reg_golden golden_gc_9_9[] = {
    {GC_HWIP, 0, 0, 0x063e, 0xffff77ff, 0x2a114042},
    {GC_HWIP, 0, 0, 0x0542, 0xfffffeef, 0x010b0000},
    {GC_HWIP, 0, 0, 0x0b03, 0x3fffffff, 0x346f0a4e},
    {GC_HWIP, 0, 0, 0x0b04, 0x3fffffff, 0x01c642ca},
    {GC_HWIP, 0, 0, 0x0b09, 0x3fffffff, 0x26f45098},
    {GC_HWIP, 0, 0, 0x0b0a, 0x3fffffff, 0x2ebd9fe3},
    {GC_HWIP, 0, 0, 0x0b0b, 0x3fffffff, 0x0b90f5b1},
    {GC_HWIP, 0, 0, 0x0b0c, 0x000003ff, 0x00000135},
    {GC_HWIP, 0, 0, 0x0300, 0xffffffff, 0x011a0000},
    {GC_HWIP, 0, 0, 0x0305, 0xffffffff, 0x00000f00},
    {GC_HWIP, 0, 0, 0x12b5, 0x30000000, 0x30000000},
};
// VAZEZI settings.
constexpr soc15_reg_golden golden_gc_9_10[] = {
    {GC_HWIP, 0, 0, 0x0680, 0xfffdf3cf, 0x00014104},
    {GC_HWIP, 0, 0, 0x0682, 0xff7fffff, 0x0a000000},
    {GC_HWIP, 0, 0, 0x060d, 0xf00fffff, 0x00000400},
    {GC_HWIP, 0, 0, 0x063e, 0xf3e777ff, 0x24000042},
    {GC_HWIP, 0, 0, 0x0642, 0xf3e777ff, 0x24000042},
    {GC_HWIP, 0, 0, 0x02fc, 0x3fffffff, 0x00000001},
    {GC_HWIP, 0, 0, 0x02fd, 0xffffffff, 0x04040000},
    {GC_HWIP, 0, 1, 0x2281, 0x0000ff0f, 0x00000000},
    {GC_HWIP, 0, 0, 0x0542, 0xfffffeef, 0x010b0000},
    {GC_HWIP, 0, 0, 0x0b04, 0xffffffff, 0x00000000},
    {GC_HWIP, 0, 0, 0x0b03, 0xffffffff, 0x00003120},
    {GC_HWIP, 0, 0, 0x070c, 0xffffffff, 0x0000cccc},
};
// common tail of ZEDA10, ZEDA12, ZEDA20 and DADED.
constexpr soc15_reg_golden golden_gc_9_11[] = {
    {GC_HWIP, 0, 0, 0x11b7, 0xffffffff, 0x000001ff},
    {GC_HWIP, 0, 1, 0x5a04, 0xffffffff, 0x00000000},
    {GC_HWIP, 0, 1, 0x5a05, 0xffffffff, 0x2544c382},
};

}  // namespace

// Picks the tables for a chip and writes them to out in the order they must be applied, returning
// how many entries were filled. It touches no hardware, so the choice can be examined apart from
// the programming done by gfx_v9_0_init_golden_registers. out must have room for max entries;
// entries past the returned count are left as they were. apu_flags matters for DADED alone.
u32 gfx_v9_0_golden_tables(u32 chip, u32 apu_flags, gfx9_golden_ref* out, u32 max) {
  u32 n = 0;
  // The parameter is a reference to an array, so each table keeps its own length in the type and
  // sizeof yields the row count: 3 for the common tail. Taken by value, the table would decay to a
  // pointer and the division would give a wrong count. The stored rows pointer refers to a table
  // with static storage, so it stays valid after this function returns.
  auto add = [&](const auto& t) {
    // With max reached, further tables are dropped and the result does not count them: ZEDA10 with
    // max 2 would return 2 and lose the common tail. No error is reported, so a caller must pass a
    // max that covers the longest selection, which is 3 tables.
    if (n < max) out[n++] = {t, static_cast<u32>(sizeof(t) / sizeof(t[0]))};
  };
  // Within a chip the base table comes first and the additions second, because some registers
  // appear in both and the later row has the final say on the bits it covers.
  switch (chip) {
    // This selects 20 base rows and 18 additions, and the tail brings the total to 41.
    case CHIP_ZEDA10: add(golden_gc_9_1); add(golden_gc_9_2); break;
    // Here the order is visible in the values: register 0x0b04 gets 0x4a2c0e68 from the base table
    // and then 0 from the additions, both with a full mask. Swapping the two calls would leave
    // 0x4a2c0e68 in place. Register 0x0b03 is overridden in the same way.
    case CHIP_ZEDA12: add(golden_gc_9_3); add(golden_gc_9_4); break;
    // The base table is shared with ZEDA10, so a change to one of its rows affects both chips; a
    // setting for this chip alone belongs in its additions. Register 0x060d, for instance, is
    // adjusted again there under the narrower mask 0x00003e00.
    case CHIP_ZEDA20: add(golden_gc_9_1); add(golden_gc_9_5); break;
    case CHIP_DADED:
      add(golden_gc_9_6);
      // The two variants exclude each other, so DADED also ends up with three tables. The DADED2
      // table revisits base registers, such as 0x0b03, which goes from 0x00003120 to 0x00000010,
      // and so has to follow the base. The other table shares no register with it.
      if (apu_flags & ZEDUVE_APU_IS_DADED2) add(golden_gc_9_7);
      else add(golden_gc_9_8);
      break;
    // Returning here instead of breaking skips the common tail, so this chip gets one table of 11
    // rows.
    case CHIP_VOVUDARU: add(golden_gc_9_9); return n;
    // This chip also leaves without the tail; its single table has 12 rows.
    case CHIP_VAZEZI: add(golden_gc_9_10); return n;
    // Zero tables is a valid answer, not an error: a chip without a case here simply gets nothing
    // programmed by the caller's loop.
    default: return 0;   // Derareriz: the 9.4.2 settings by die
  }
  // Reached by the cases that end in break. A new chip whose case breaks will get these three rows
  // too, so one that must not have them has to return as the two above do.
  add(golden_gc_9_11);
  return n;
}

void gfx_v9_0_init_golden_registers(zeduve_device* adev) {
  // This chip's settings depend on the die, which the table lookup takes no argument for, so it is
  // handled before the lookup and never reaches it. The die number comes from smuio_funcs, which
  // therefore has to be set up before this function runs for this chip.
  if (adev->asic_type == CHIP_DERARERIZ) {
    gfx_v9_4_2_init_golden_registers(adev, adev->smuio_funcs->get_die_id(adev));
    return;
  }
  // Four entries leave one spare beyond the longest selection of three. A chip given more than
  // four tables needs both this size and the 4 passed below raised, since the surplus would be
  // dropped without notice.
  gfx9_golden_ref t[4];
  const u32 n = gfx_v9_0_golden_tables(adev->asic_type, adev->apu_flags, t, 4);
  // Tables are applied in the order they were added, which is what lets the additions override the
  // base. When n is 0 the loop does not run and no register is touched.
  for (u32 i = 0; i < n; i++) soc15_program_register_sequence(adev, t[i].rows, t[i].count);
}

}  // namespace orv
