// Scenarios: the NV boards boot with the GFX10 block live -- its firmware
// from the board's folder, the KIQ, compute and graphics queues started and
// their ring and IB tests passed on the model's command processors.
#include "tests/gfx/gfx10_board.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gc10.h"
#include "sim/fixtures/discovery.h"

namespace gfx10_scenario {

using gfx10_board::Board;
using gfx10_board::Booted;
using gfx10_board::Options;

}  // namespace gfx10_scenario

namespace g10s = gfx10_scenario;

// The default board: the block is live, every ring and IB test passes on
// the model's engines (fences signalled by their interrupts, not by the
// fallback timer), and no error line is the block's.
TEST(Gfx10Scenario, the_default_board_starts_its_graphics_compute_and_kiq_queues) {
  g10s::Board board;
  const g10s::Booted b = board.boot();
  EXPECT_TRUE(b.has("[drm] add ip block number 6 <gfx_v10_0>")) << b.board;
  EXPECT_FALSE(b.has("disabled ip block: 6 <gfx_v10_0>")) << b.board;
  EXPECT_TRUE(b.has("[drm] Initialized zeduve")) << b.board;
  EXPECT_FALSE(b.has("Fence fallback timer expired")) << b.board;
  EXPECT_EQ(b.errors(), (std::vector<std::string>{"[drm] *ERROR* orv: no connected output"})) << b.board;
  sim::CpEngine* gfx = board.gc().queue(0, 0, 0);
  sim::CpEngine* comp = board.gc().queue(1, 0, 0);
  sim::CpEngine* kiq = board.gc().kiq();
  ASSERT_TRUE(gfx && comp && kiq);
  for (sim::CpEngine* e : {gfx, comp, kiq}) {
    EXPECT_EQ(e->error(), "");
    EXPECT_TRUE(e->active());
    EXPECT_GE(e->irqs_raised(), 1u);
    EXPECT_EQ(e->irqs_refused(), 0u);
  }
  // The ring tests ran on every queue, the IB tests on the graphics and
  // compute queues.
  EXPECT_GE(gfx->ibs_run(), 1u);
  EXPECT_GE(comp->ibs_run(), 1u);
  EXPECT_EQ(kiq->identity().me, 2u);
  EXPECT_EQ(kiq->identity().pipe, 1u);
}

// The other NV boards that load their firmware themselves boot with the
// block live too.
TEST(Gfx10Scenario, direct_loading_boards_start_their_queues) {
  for (uint16_t device : {0x73A0, 0x164D}) {
    orv::zeduve_fw_load_type = 0;
    g10s::Board board(g10s::Options{.device = device});
    const g10s::Booted b = board.boot();
    orv::zeduve_fw_load_type = -1;
    EXPECT_TRUE(b.has("[drm] Initialized zeduve")) << b.board;
    EXPECT_FALSE(b.has("Fence fallback timer expired")) << b.board;
    EXPECT_FALSE(b.has("gfx_v10_0> failed")) << b.board;
    ASSERT_NE(board.gc().queue(0, 0, 0), nullptr) << device;
    EXPECT_GE(board.gc().queue(0, 0, 0)->ibs_run(), 1u) << device;
    // The CP engines' images went through the instruction caches.
    EXPECT_GE(board.gc().icache_invalidations(), 3u) << device;
  }
}

// A Ziza 10 with two shader engines of two arrays, ten CUs each (its IP
// discovery table says so), whose WGP
// 0 is harvested in every array: the start disables that WGP's UTCL0
// invalidation requests and GCRD targets array by array, keeping the
// registers' other bits, and writes no array the chip does not have.
TEST(Gfx10Scenario, a_harvested_wgp_is_disabled_in_each_shader_array_and_no_other) {
  namespace r = orv::regs;
  // GC info: two engines, five WGPs in each array, two arrays an engine.
  std::vector<uint32_t> gc = sim::fixtures::DiscoverySpec{}.gc;
  gc[0] = 2, gc[1] = 5, gc[2] = 0, gc[16] = 2;
  g10s::Board board(g10s::Options{.discovery_gc = gc});
  auto byte = [&](r::gc10_reg g) { return 4 * (board.gpu->profile().base(orv::GC_HWIP, 0, g.seg) + g.off); };
  auto preset = [&](r::gc10_reg g, uint32_t v) {
    board.gpu->regs().set_reset(byte(g), v);
    board.gpu->regs().poke(byte(g), v);
  };
  preset(r::gc10_CC_GC_SHADER_ARRAY_CONFIG, 1u << 16);
  // Bits above the WGPs' fields (4 x 5 and 3 x 5) stay as they are.
  preset(r::gc10_UTCL1_UTCL0_INVREQ_DISABLE, 0xABC00000u);
  preset(r::gc10_GCRD_SA_TARGETS_DISABLE, 0xABCD0000u);
  const g10s::Booted b = board.boot();
  ASSERT_TRUE(b.has("SE 2, SH per SE 2, CU per SH 10")) << b.board;
  ASSERT_TRUE(b.has("[drm] Initialized zeduve")) << b.board;
  using A = sim::Gc10Model::ArrayValues;
  const A utcl = {{{0, 0}, 0xABC00C03u}, {{0, 1}, 0xABC00C03u}, {{1, 0}, 0xABC00C03u}, {{1, 1}, 0xABC00C03u}};
  const A gcrd = {{{0, 0}, 0xABCD0403u}, {{0, 1}, 0xABCD0403u}, {{1, 0}, 0xABCD0403u}, {{1, 1}, 0xABCD0403u}};
  EXPECT_EQ(board.gc().shader_array_values(r::gc10_UTCL1_UTCL0_INVREQ_DISABLE.seg, r::gc10_UTCL1_UTCL0_INVREQ_DISABLE.off),
            utcl);
  EXPECT_EQ(board.gc().shader_array_values(r::gc10_GCRD_SA_TARGETS_DISABLE.seg, r::gc10_GCRD_SA_TARGETS_DISABLE.off), gcrd);
}
