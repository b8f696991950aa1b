// Programs' GPU work on booted boards: a program's IB that writes a value
// into its own buffer completes on the graphics ring, and the program reads
// the value back through its CPU mapping.
#include "tests/programs/program_board.h"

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
}

INSTANTIATE_TEST_SUITE_P(boards, Completes, ::testing::ValuesIn(kBoards),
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
