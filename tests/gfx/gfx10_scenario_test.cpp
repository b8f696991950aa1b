// Scenarios: the NV boards boot with the GFX10 block live -- its firmware
// from the board's folder, the KIQ, compute and graphics queues started and
// their ring and IB tests passed on the model's command processors.
#include "tests/gfx/gfx10_board.h"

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
