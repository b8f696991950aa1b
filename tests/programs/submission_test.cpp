// Programs' GPU work on booted boards: a program's IB that writes a value
// into its own buffer completes on the graphics ring, and the program reads
// the value back through its CPU mapping.
#include "tests/programs/program_board.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"

namespace programs {
namespace {

class Completes : public ::testing::TestWithParam<Board> {};

TEST_P(Completes, a_programs_write_on_gfx_ring_0_lands_in_its_buffer) {
  ProgramBoard b;
  b.boot(GetParam().device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  std::string why;
  EXPECT_TRUE(sim::fixtures::program_submission_completes(*b.machine, &why)) << why << "\n" << b.gfx_state() << "\n" << b.machine->board();
}

// The same through the first copy engine's ring.
TEST_P(Completes, a_programs_write_on_dma_ring_0_lands_in_its_buffer) {
  ProgramBoard b;
  b.boot(GetParam().device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  sim::fixtures::SubmissionOptions o;
  o.ip = sim::fixtures::kIpDma;
  o.chip = b.gpu->profile().chip;
  const sim::fixtures::SubmissionOutcome r = sim::fixtures::program_submission(*b.machine, o);
  EXPECT_TRUE(r.completed) << r.why << "\n" << b.machine->board();
  EXPECT_EQ(r.why, "") << "a completed submission names no failed step";
}

// The rings the driver offers programs (INFO 0x02): its ready rings of the
// kind, capped at one GFX and two DMA rings; none of the codec engines the
// port keeps disabled.  Each board has two copy engines (the SOC15 one two
// page queues besides).
TEST_P(Completes, the_driver_offers_its_ready_rings) {
  ProgramBoard b;
  b.boot(GetParam().device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  b.machine->run_program([&] {
    sim::fixtures::ProgramGpu g(*b.machine);
    const struct {
      uint32_t ip, mask;
    } want[] = {{sim::fixtures::kIpGfx, 1}, {sim::fixtures::kIpDma, 3}, {3 /* UVD */, 0}, {6 /* VCN */, 0}};
    for (const auto& w : want) {
      uint32_t mask = ~0u;
      EXPECT_EQ(g.rings_of(w.ip, &mask), 0);
      EXPECT_EQ(mask, w.mask) << "engine kind " << w.ip;
    }
    // Copy engine rings that are not ready (as after a failed ring test)
    // are not offered.
    orv::zeduve_device* adev = b.adev();
    std::vector<orv::zeduve_ring*> dma;
    for (uint32_t i = 0; i < adev->num_rings; ++i)
      if (adev->rings[i] && adev->rings[i]->funcs->type == orv::ZEDUVE_HW_IP_DMA && adev->rings[i]->sched.ready)
        dma.push_back(adev->rings[i]);
    ASSERT_GE(dma.size(), 2u);
    const struct {
      size_t ready;
      uint32_t mask;
    } left[] = {{dma.size() - 1, dma.size() > 2 ? 3u : 1u}, {1, 1}, {0, 0}};
    for (const auto& l : left) {
      SCOPED_TRACE(l.ready);
      for (size_t i = 0; i < dma.size(); ++i) dma[i]->sched.ready = i < l.ready;
      uint32_t mask = ~0u;
      EXPECT_EQ(g.rings_of(sim::fixtures::kIpDma, &mask), 0);
      EXPECT_EQ(mask, l.mask);
    }
    for (orv::zeduve_ring* r : dma) r->sched.ready = true;
  });
}

INSTANTIATE_TEST_SUITE_P(boards, Completes, ::testing::ValuesIn(kEveryGfx),
                         board_name);

}  // namespace
}  // namespace programs

namespace programs {
namespace {

// INFO 0x10 and 0x11 and the memory-info answer (0x19) follow the VRAM and
// GTT managers: a program's new 2 MB buffer in each domain shows in them,
// and closing it takes it off again.
TEST(Usage, info_usage_answers_follow_the_managers) {
  ProgramBoard b;
  b.boot(0x7310);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);
  b.machine->run_program([&] {
    sim::fixtures::ProgramGpu g(*b.machine);
    struct Memory {
      uint64_t total, usable, used, max_alloc;
    };
    auto usage = [&](uint32_t query) {
      uint64_t v = ~0ull;
      EXPECT_EQ(g.info_u64(query, &v), 0);
      return v;
    };
    auto memory = [&](Memory out[3]) { EXPECT_EQ(g.info(0x19, out, 3 * sizeof(Memory)), 0); };
    const uint64_t vram0 = usage(0x10), gtt0 = usage(0x11);
    // The desktop's framebuffer and the rings' buffers are in use already.
    EXPECT_EQ(vram0, orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr));
    EXPECT_GT(vram0, 0u);
    EXPECT_EQ(gtt0, orv::zeduve_gtt_mgr_usage(&adev->mman.gtt_mgr));
    Memory m[3];
    memory(m);
    EXPECT_EQ(m[0].used, vram0);
    EXPECT_EQ(m[2].used, gtt0);
    sim::fixtures::ProgramBuffer v, t;
    ASSERT_EQ(g.create(2 << 20, orv::ZEDUVE_GEM_DOMAIN_VRAM, &v), 0);
    ASSERT_EQ(g.create(2 << 20, orv::ZEDUVE_GEM_DOMAIN_GTT, &t), 0);
    v.cpu[0] = t.cpu[0] = 1;   // both placed
    const uint64_t vram1 = usage(0x10), gtt1 = usage(0x11);
    EXPECT_EQ(vram1, orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr));
    EXPECT_EQ(gtt1, orv::zeduve_gtt_mgr_usage(&adev->mman.gtt_mgr));
    EXPECT_GE(vram1, vram0 + (2 << 20));
    EXPECT_EQ(gtt1, gtt0 + (2 << 20));
    memory(m);
    EXPECT_EQ(m[0].used, vram1);
    EXPECT_EQ(m[2].used, gtt1);
    EXPECT_EQ(g.close(v.handle), 0);
    EXPECT_EQ(g.close(t.handle), 0);
  });
}

}  // namespace
}  // namespace programs
