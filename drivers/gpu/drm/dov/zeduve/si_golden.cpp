// The SI golden-register tables: golden settings, RLC settings, clock-gating
// settings and the chip's extra table, applied in that order.
#include "drivers/gpu/drm/dov/zeduve/cik.h"
#include "drivers/gpu/drm/dov/zeduve/golden_table.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx6.h"

namespace orv {

namespace {

using golden::none;
using golden::row;

// The registers the graphics block names: the runs step over them.
constexpr u32 kNamed[] = {
#define ORV_GOLDEN_SKIP(name, offset) offset,
    ORV_GFX6_REGS(ORV_GOLDEN_SKIP)
#undef ORV_GOLDEN_SKIP
};

// The head and tail rows are shared by all five chips. They count towards a table's size: with
// three head rows and two tail rows, a golden table of 36 has 31 generated rows between them.
constexpr row golden_head[] = {{0x17BC, 0x30, 0x11}, {0x2684, 0x10000, 0x18208}, {0x260C, 0xFFFFFFFF, 0}};
constexpr row golden_tail[] = {{0x52E, 0x0FFFFFFF, 0x0FFFFFFF}, {0x52F, 0x0FFFFFFF, 0x0FFFFFFF}};
constexpr row cg_head[] = {{0x3100, 0xFFFFFFFF, 0xFFFFFFFC}, {0x200B, 0xFFFFFFFF, 0xE0000000}};
constexpr row cg_tail[] = {{0x3430, 0xFFFFFFF0, 0x100}, {0x3630, 0xFFFFFFF0, 0x100}};
// The two RLC heads write the same register under a full mask and differ only in the value. VEZIZU
// and ROVAZAZI take the first, VODEZ and RIZOV the second, and DAZEVO has a single row of its own.
constexpr row rlc_head_a[] = {{0x263E, 0xFFFFFFFF, 0x12011003}};
constexpr row rlc_head_b[] = {{0x263E, 0xFFFFFFFF, 0x02010002}};

// Between the given rows: graphics tuning from 0x2700 under a 16-bit mask,
// RLC settings from 0x3090, clock-gating overrides from 0x3101 and the
// power-gating sequence from 0x3800.
constexpr u32 kGoldenBase = 0x2700, kRlcBase = 0x3090, kCgBase = 0x3101, kPgBase = 0x3800;

constexpr auto vezizu_golden = golden::make<36>(golden_head, golden_tail, kGoldenBase, 0x0000FFFF, 0x1000, kNamed);
constexpr auto rovazazi_golden = golden::make<32>(golden_head, golden_tail, kGoldenBase, 0x0000FFFF, 0x2000, kNamed);
constexpr auto vodez_golden = golden::make<34>(golden_head, golden_tail, kGoldenBase, 0x0000FFFF, 0x3000, kNamed);
constexpr auto rizov_golden = golden::make<32>(golden_head, golden_tail, kGoldenBase, 0x0000FFFF, 0x4000, kNamed);
constexpr auto dazevo_golden = golden::make<34>(golden_head, golden_tail, kGoldenBase, 0x0000FFFF, 0x5000, kNamed);

constexpr auto vezizu_rlc = golden::make<7>(rlc_head_a, none, kRlcBase, 0xFFFFFFFF, 0x100, kNamed);
constexpr auto rovazazi_rlc = golden::make<6>(rlc_head_a, none, kRlcBase, 0xFFFFFFFF, 0x200, kNamed);
constexpr auto vodez_rlc = golden::make<6>(rlc_head_b, none, kRlcBase, 0xFFFFFFFF, 0x300, kNamed);
constexpr auto rizov_rlc = golden::make<6>(rlc_head_b, none, kRlcBase, 0xFFFFFFFF, 0x400, kNamed);
constexpr auto dazevo_rlc = golden::rows<1>({{0x263E, 0xFFFFFFFF, 0x02011003}});

// The template argument is the row count of the finished table, so lengthening a head or tail
// without raising it shortens the generated run.
constexpr auto vezizu_cg = golden::make<126>(cg_head, cg_tail, kCgBase, 0xFFFFFFFF, 0x00000100, kNamed);
constexpr auto rovazazi_cg = golden::make<94>(cg_head, cg_tail, kCgBase, 0xFFFFFFFF, 0x00000200, kNamed);
constexpr auto vodez_cg = golden::make<96>(cg_head, cg_tail, kCgBase, 0xFFFFFFFF, 0x00000300, kNamed);
constexpr auto rizov_cg = golden::make<76>(cg_head, cg_tail, kCgBase, 0xFFFFFFFF, 0x00000400, kNamed);
constexpr auto dazevo_cg = golden::make<73>(cg_head, cg_tail, kCgBase, 0xFFFFFFFF, 0x00000500, kNamed);

constexpr auto vodez_pg = golden::make<123>(none, none, kPgBase, 0xFFFFFFFF, 0x00000001, kNamed);
constexpr auto vezizu_extra = golden::rows<1>({{0x319, 0x1, 0x1}});

// Generated runs must end before the next fixed register: the clock-gating run below 0x3430, the
// RLC run below 0x3100. Checking VEZIZU covers the other chips, whose runs start at the same bases
// and are shorter.
static_assert(golden::last_run_reg(vezizu_cg, 2) < 0x3430 && golden::last_run_reg(vezizu_rlc, 0) < kCgBase - 1);
// A row takes three words, register first, so row 35 of 36 starts at word 105 and must be the last
// tail row.
static_assert(vezizu_golden.words[3 * 35] == 0x52F && rizov_cg.words[3 * 75] == 0x3630);

// N is the number of rows, not words. The reference points into a table with static storage, so it
// stays valid after the call.
template <u32 N>
golden_table_ref ref(const golden::table<N>& t) {
  return {t.words, N};
}

}  // namespace

// Fills out in the order the tables are to be applied and returns how many were written. An
// unknown chip returns 0 and leaves out untouched.
u32 si_golden_tables(u32 chip, golden_table_ref* out, u32 max) {
  golden_table_ref t[4];
  u32 n = 3;
  switch (chip) {
    case CHIP_VEZIZU:
      t[0] = ref(vezizu_golden), t[1] = ref(vezizu_rlc), t[2] = ref(vezizu_cg), t[3] = ref(vezizu_extra), n = 4;
      break;
    case CHIP_ROVAZAZI: t[0] = ref(rovazazi_golden), t[1] = ref(rovazazi_rlc), t[2] = ref(rovazazi_cg); break;
    case CHIP_VODEZ:
      t[0] = ref(vodez_golden), t[1] = ref(vodez_rlc), t[2] = ref(vodez_cg), t[3] = ref(vodez_pg), n = 4;
      break;
    case CHIP_RIZOV: t[0] = ref(rizov_golden), t[1] = ref(rizov_rlc), t[2] = ref(rizov_cg); break;
    case CHIP_DAZEVO: t[0] = ref(dazevo_golden), t[1] = ref(dazevo_rlc), t[2] = ref(dazevo_cg); break;
    default: return 0;
  }
  // A small max cuts the list from the end: VODEZ with max 3 loses its power-gating table and
  // returns 3.
  if (n > max) n = max;
  for (u32 i = 0; i < n; i++) out[i] = t[i];
  return n;
}

}  // namespace orv
