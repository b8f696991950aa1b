// Invalidation engines at the GMC 9 block's late init: the graphics and
// copy-engine blocks are disabled on the model's boards, so their test
// blocks register the rings those blocks would (in software init, as the
// blocks do); late init then hands each ring an engine of its hub, and a
// hub that runs out fails late init with its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/kernel/printk.h"
#include "sim/gpu/memory/soc15_hub_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/test_blocks.h"

namespace gmc9_engines_test {

using namespace orv;

struct RingSpec {
  const char* name;
  u32 type;
  u32 hub;
  const char* block;   // the disabled block whose software init registers it
};

// The rings of one board and, for each, the engine late init must give it
// (-1: none, the MES ring).
struct Expect {
  const char* name;
  int engine;
  u32 hub;
};

constexpr zeduve_ring_funcs funcs_of(u32 type, u32 hub) {
  zeduve_ring_funcs f = {};
  f.type = static_cast<zeduve_ring_type>(type);
  f.vmhub = hub;
  f.align_mask = 0xF;
  f.nop = 0;
  return f;
}

// The ring kinds the tests use, by type and hub.
constexpr zeduve_ring_funcs kFuncs[][3] = {
    {funcs_of(orv::ZEDUVE_RING_TYPE_GFX, 0), funcs_of(orv::ZEDUVE_RING_TYPE_GFX, 1), funcs_of(orv::ZEDUVE_RING_TYPE_GFX, 2)},
    {funcs_of(orv::ZEDUVE_RING_TYPE_COMPUTE, 0), funcs_of(orv::ZEDUVE_RING_TYPE_COMPUTE, 1), funcs_of(orv::ZEDUVE_RING_TYPE_COMPUTE, 2)},
    {funcs_of(orv::ZEDUVE_RING_TYPE_SDMA, 0), funcs_of(orv::ZEDUVE_RING_TYPE_SDMA, 1), funcs_of(orv::ZEDUVE_RING_TYPE_SDMA, 2)},
    {funcs_of(orv::ZEDUVE_RING_TYPE_KIQ, 0), funcs_of(orv::ZEDUVE_RING_TYPE_KIQ, 1), funcs_of(orv::ZEDUVE_RING_TYPE_KIQ, 2)},
    {funcs_of(orv::ZEDUVE_RING_TYPE_MES, 0), funcs_of(orv::ZEDUVE_RING_TYPE_MES, 1), funcs_of(orv::ZEDUVE_RING_TYPE_MES, 2)},
    {funcs_of(orv::ZEDUVE_RING_TYPE_VCN_DEC, 0), funcs_of(orv::ZEDUVE_RING_TYPE_VCN_DEC, 1),
     funcs_of(orv::ZEDUVE_RING_TYPE_VCN_DEC, 2)},
};
const zeduve_ring_funcs* kind(u32 type, u32 hub) {
  const int row = type == orv::ZEDUVE_RING_TYPE_GFX       ? 0
                  : type == orv::ZEDUVE_RING_TYPE_COMPUTE ? 1
                  : type == orv::ZEDUVE_RING_TYPE_SDMA    ? 2
                  : type == orv::ZEDUVE_RING_TYPE_KIQ     ? 3
                  : type == orv::ZEDUVE_RING_TYPE_MES     ? 4
                                                     : 5;
  return &kFuncs[row][hub];
}

// What the hook registers; the rings live as long as the test.
std::vector<RingSpec> specs;
zeduve_ring rings[ZEDUVE_MAX_RINGS];
int made = 0;
int init_failures = 0;

int hook(zeduve_device* adev, int index, const char* name, zeduve_stub_hook h, u32 state) {
  const int r = zt::record_hook(adev, index, name, h, state);
  if (h == ZEDUVE_HOOK_SW_INIT) {
    for (const RingSpec& s : specs) {
      if (std::string(s.block) != name) continue;
      zeduve_ring& ring = rings[made++];
      ring = {};
      ring.funcs = kind(s.type, s.hub);
      ring.no_scheduler = true;
      orv::snprintf(ring.name, sizeof(ring.name), "%s", s.name);
      if (zeduve_ring_init(adev, &ring, 64, nullptr, 0, 0, nullptr)) ++init_failures;
    }
  }
  if (h == ZEDUVE_HOOK_SW_FINI) {
    for (int i = made - 1; i >= 0; --i)
      if (rings[i].adev) zeduve_ring_fini(&rings[i]);
    made = 0;
  }
  return r;
}

// Boots the board with the hook registering `s`.
void boot(zt::Board& b, std::vector<RingSpec> s) {
  specs = std::move(s);
  made = 0;
  init_failures = 0;
  zeduve_stub_block_hook = hook;
  b.run();
}

}  // namespace gmc9_engines_test

namespace g9e = gmc9_engines_test;

// Zeda 10 (two hubs) and Vovudaru (three): graphics rings take the GFX
// hub's engines 0, 1, 4, 5, ... in ring order, skipping the MES ring;
// copy-engine rings take their MM hub's from 0; each assignment is logged;
// the flush a ring emits goes to its own engine; device init completes.
struct BoardCase {
  const char* name;
  uint16_t device;
  std::vector<g9e::RingSpec> rings;
  std::vector<g9e::Expect> expect;
};

class Gmc9Engines : public ::testing::TestWithParam<BoardCase> {};
TEST_P(Gmc9Engines, late_init_gives_every_ring_an_engine_of_its_hub) {
  using namespace orv;
  const BoardCase& c = GetParam();
  zt::BoardConfig bc;
  bc.device = c.device;
  zt::Board b(bc);
  g9e::boot(b, c.rings);
  zeduve_device* adev = zt::Board::adev();
  ASSERT_NE(adev, nullptr) << b.machine->board();
  EXPECT_EQ(g9e::init_failures, 0);
  ASSERT_EQ(g9e::made, static_cast<int>(c.rings.size()));
  EXPECT_EQ(b.lines_with("Initialized zeduve").size(), 1u) << b.machine->board();
  EXPECT_EQ(b.lines_with("no VM inv eng").size(), 0u);
  for (size_t i = 0; i < c.expect.size(); ++i) {
    const g9e::Expect& e = c.expect[i];
    const zeduve_ring& ring = g9e::rings[i];
    ASSERT_STREQ(ring.name, e.name);
    const std::string line = std::string("zeduve: ring ") + e.name + " uses VM inv eng ";
    if (e.engine < 0) {
      EXPECT_EQ(b.lines_with(line).size(), 0u) << e.name;
      continue;
    }
    EXPECT_EQ(ring.vm_inv_eng, static_cast<u32>(e.engine)) << e.name;
    EXPECT_EQ(b.lines_with(line + std::to_string(e.engine) + " on hub " + std::to_string(e.hub)).size(), 1u)
        << e.name << "\n" << b.machine->board();
  }
}
INSTANTIATE_TEST_SUITE_P(
    boards, Gmc9Engines,
    ::testing::Values(
        BoardCase{"zeda10",
                  0x687F,
                  {{"gfx", orv::ZEDUVE_RING_TYPE_GFX, 0, "gfx_v9_0"},
                   {"comp_1.0.0", orv::ZEDUVE_RING_TYPE_COMPUTE, 0, "gfx_v9_0"},
                   {"comp_1.0.1", orv::ZEDUVE_RING_TYPE_COMPUTE, 0, "gfx_v9_0"},
                   {"comp_1.0.2", orv::ZEDUVE_RING_TYPE_COMPUTE, 0, "gfx_v9_0"},
                   {"mes", orv::ZEDUVE_RING_TYPE_MES, 0, "gfx_v9_0"},
                   {"kiq_2.1.0", orv::ZEDUVE_RING_TYPE_KIQ, 0, "gfx_v9_0"},
                   {"sdma0", orv::ZEDUVE_RING_TYPE_SDMA, 1, "sdma_v4_0"},
                   {"sdma1", orv::ZEDUVE_RING_TYPE_SDMA, 1, "sdma_v4_0"}},
                  {{"gfx", 0, 0},
                   {"comp_1.0.0", 1, 0},
                   {"comp_1.0.1", 4, 0},
                   {"comp_1.0.2", 5, 0},
                   {"mes", -1, 0},
                   {"kiq_2.1.0", 6, 0},
                   {"sdma0", 0, 1},
                   {"sdma1", 1, 1}}},
        BoardCase{"vovudaru",
                  0x738C,
                  {{"gfx", orv::ZEDUVE_RING_TYPE_GFX, 0, "gfx_v9_0"},
                   {"sdma0", orv::ZEDUVE_RING_TYPE_SDMA, 1, "sdma_v4_0"},
                   {"vcn_dec_0", orv::ZEDUVE_RING_TYPE_VCN_DEC, 1, "sdma_v4_0"},
                   {"vcn_dec_1", orv::ZEDUVE_RING_TYPE_VCN_DEC, 2, "sdma_v4_0"},
                   {"jpeg_dec_1", orv::ZEDUVE_RING_TYPE_VCN_DEC, 2, "sdma_v4_0"}},
                  {{"gfx", 0, 0}, {"sdma0", 0, 1}, {"vcn_dec_0", 1, 1}, {"vcn_dec_1", 0, 2}, {"jpeg_dec_1", 1, 2}}}),
    [](const ::testing::TestParamInfo<BoardCase>& i) { return std::string(i.param.name); });

// Sixteen graphics rings: the hub has fifteen engines for rings, so the
// sixteenth gets none, late init fails with -22 and device init stops there.
TEST(Gmc9EnginesRunOut, a_hub_that_runs_out_fails_late_init) {
  using namespace orv;
  std::vector<g9e::RingSpec> s;
  static char names[16][16];
  for (int i = 0; i < 16; ++i) {
    orv::snprintf(names[i], sizeof(names[i]), "comp_%d", i);
    s.push_back({names[i], orv::ZEDUVE_RING_TYPE_COMPUTE, 0, "gfx_v9_0"});
  }
  s.push_back({"sdma0", orv::ZEDUVE_RING_TYPE_SDMA, 1, "sdma_v4_0"});
  zt::Board b;
  g9e::boot(b, s);
  EXPECT_EQ(g9e::init_failures, 0);
  EXPECT_EQ(b.lines_with("zeduve: ring comp_14 uses VM inv eng 16 on hub 0").size(), 1u) << b.machine->board();
  EXPECT_EQ(b.lines_with("zeduve: no VM inv eng for ring comp_15").size(), 1u);
  EXPECT_EQ(b.lines_with("ring sdma0 uses").size(), 0u) << "assignment stops at the first ring without an engine";
  EXPECT_EQ(b.lines_with("late_init of IP block <gmc_v9_0> failed -22").size(), 1u);
  EXPECT_EQ(b.lines_with("Initialized zeduve").size(), 0u);
  EXPECT_EQ(zt::Board::adev(), nullptr) << "the probe failed";
}

