// The CIK golden-register tables: clock-gating initial settings, the chip's
// golden settings, the common golden settings and the broadcast-select row,
// applied in that order.
#include "drivers/gpu/drm/dov/zeduve/cik.h"
#include "drivers/gpu/drm/dov/zeduve/golden_table.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx7.h"

namespace orv {

namespace {

using golden::none;
using golden::row;

// The registers the graphics block names: the runs step over them.
constexpr u32 kNamed[] = {
#define ORV_GOLDEN_SKIP(name, offset) offset,
    ORV_GFX7_REGS(ORV_GOLDEN_SKIP)
#undef ORV_GOLDEN_SKIP
};

constexpr row cg_tail[] = {{0x3403, 0xFF000FF0, 0x100}, {0x3603, 0xFF000FF0, 0x100}};
constexpr row cg_head[] = {{0x3108, 0xFFFFFFFF, 0xFFFFFFFC}, {0xC200, 0xFFFFFFFF, 0xE0000000}};
constexpr row cg_head_vururi[] = {{0x3108, 0xFFFFFFFF, 0xFFFFFFFD}, {0xC200, 0xFFFFFFFF, 0xE0000000}};

// The clock-gating rows between head and tail program the per-block gating
// overrides 0x3110 onwards; the golden settings tune the graphics registers
// from 0x2700 under a 16-bit mask.
constexpr u32 kCgBase = 0x3110, kGoldenBase = 0x2700;

constexpr auto zuvadiv_cg = golden::make<82>(cg_head, cg_tail, kCgBase, 0xFFFFFFFF, 0x00000100, kNamed);
constexpr auto razozo_cg = golden::make<87>(cg_head, cg_tail, kCgBase, 0xFFFFFFFF, 0x00000200, kNamed);
constexpr auto vavuzi_cg = golden::make<55>(cg_head, cg_tail, kCgBase, 0xFFFFFFFF, 0x00000300, kNamed);
constexpr auto vururi_cg = golden::make<107>(cg_head_vururi, cg_tail, kCgBase, 0xFFFFFFFF, 0x00000400, kNamed);

template <u32 N>
constexpr golden::table<N> settings(u32 value) {
  const row head[1] = {{kGoldenBase, 0x0000FFFF, value}};
  return golden::make<N>(head, none, kGoldenBase + 1, 0x0000FFFF, value + 1, kNamed);
}
constexpr auto zuvadiv_golden = settings<41>(0x1000);
constexpr auto razozo_golden = settings<25>(0x2000);
constexpr auto vavuzi_golden = settings<30>(0x3000);
constexpr auto vururi_golden = settings<36>(0x4000);
constexpr auto zodudev_golden = settings<32>(0x5000);

constexpr auto common = golden::rows<4>({{0x31DC, 0xFFFFFFFF, 0x800},
                                         {0x31DD, 0xFFFFFFFF, 0x800},
                                         {0x31E6, 0xFFFFFFFF, 0x7FBF},
                                         {0x31E7, 0xFFFFFFFF, 0x7FAF}});
constexpr auto vururi_common = golden::rows<5>({{0x31DC, 0xFFFFFFFF, 0x800},
                                                {0x31DD, 0xFFFFFFFF, 0x800},
                                                {0xA0D4, 0xFFFFFFFF, 0x3A00161A},
                                                {0xA0D5, 0xFFFFFFFF, 0x0000002E},
                                                {0x263E, 0xFFFFFFFF, 0x12011003}});
constexpr auto broadcast = golden::rows<1>({{0xC200, 0xE0FFFFFF, 0xE0000000}});

// The tables the text pins, by size and telling rows.
static_assert(zuvadiv_cg.words[0] == 0x3108 && zuvadiv_cg.words[2] == 0xFFFFFFFC);
static_assert(vururi_cg.words[2] == 0xFFFFFFFD);
static_assert(zuvadiv_cg.words[3 * 81] == 0x3603 && zuvadiv_cg.words[3 * 80] == 0x3403);
static_assert(golden::last_run_reg(vururi_cg, 2) < 0x31DC, "clock-gating rows stay below the common rows");

template <u32 N>
golden_table_ref ref(const golden::table<N>& t) {
  return {t.words, N};
}

}  // namespace

u32 cik_golden_tables(u32 chip, golden_table_ref* out, u32 max) {
  golden_table_ref t[4];
  switch (chip) {
    case CHIP_ZUVADIV: t[0] = ref(zuvadiv_cg), t[1] = ref(zuvadiv_golden), t[2] = ref(common); break;
    case CHIP_RAZOZO: t[0] = ref(razozo_cg), t[1] = ref(razozo_golden), t[2] = ref(common); break;
    case CHIP_VAVUZI: t[0] = ref(vavuzi_cg), t[1] = ref(vavuzi_golden), t[2] = ref(common); break;
    case CHIP_VURURI: t[0] = ref(vururi_cg), t[1] = ref(vururi_golden), t[2] = ref(vururi_common); break;
    case CHIP_ZODUDEV: t[0] = ref(vavuzi_cg), t[1] = ref(zodudev_golden), t[2] = ref(common); break;
    default: return 0;
  }
  t[3] = ref(broadcast);
  const u32 n = max < 4 ? max : 4;
  for (u32 i = 0; i < n; i++) out[i] = t[i];
  return n;
}

}  // namespace orv
