// The buffer-move test and benchmark on the test copy engine.
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "tests/gem/gem_fixture.h"

namespace gm {
namespace moves_test {

constexpr u64 kMB = 1ull << 20;

// RAM for a GART of 256 MB full of pinned test buffers.
using Moves = CopyBoardT<768>;

// An 8 MB buffer is pinned first, so the moves test has to work within a GART that is already
// partly in use.
TEST_F(Moves, the_moves_test_covers_the_gart_less_pinned_gtt_and_leaves_nothing_pinned) {
  board.run([&] {
    start({.vram = 256ull << 20, .gart = 256ull << 20});
    zeduve_device* a = adev();
    zeduve_bo* pinned = nullptr;
    u64 gpu = 0;
    ASSERT_EQ(zeduve_bo_create_kernel(a, 8 * kMB, 4096, ZEDUVE_GEM_DOMAIN_GTT, &pinned, &gpu, nullptr), 0);
    // Taken after the pin: the baseline includes those 8 MB, and a difference at the end can come
    // only from the moves test.
    const u64 gart_pin = a->gart_pin_size, vram_pin = a->vram_pin_size;
    ASSERT_EQ(gart_pin, 8 * kMB);
    engine().copy_packet_limit = 4;
    zeduve_test_moves(a);
    EXPECT_EQ(count_lines("Tested GTT->VRAM and VRAM->GTT copy for GTT offset 0x"), 244u);
    EXPECT_EQ(count_lines("Incorrect"), 0u);
    EXPECT_EQ(count_lines("Error while testing BO move"), 0u);
    // Both spellings are searched, and ADD_FAILURE prints the offending line yet lets the cleanup
    // below run.
    for (const std::string& l : board.machine->board_lines())
      if (l.find("Failed") != std::string::npos || l.find("failed") != std::string::npos) ADD_FAILURE() << l;
    EXPECT_EQ(a->gart_pin_size, gart_pin) << "no test buffer stays pinned";
    EXPECT_EQ(a->vram_pin_size, vram_pin);
    EXPECT_EQ(board.gpu->mc_faults(), 0u);
    // Freed only after the pin counts are compared, since the baseline still includes this buffer.
    zeduve_bo_free_kernel(&pinned, &gpu, nullptr);
    finish();
  });
}

TEST_F(Moves, a_copy_that_lands_wrong_is_reported_and_everything_is_released) {
  board.run([&] {
    start({.vram = 256ull << 20, .gart = 16ull << 20});
    zeduve_device* a = adev();
    // The model sees VRAM one page off: the GTT->VRAM copy lands elsewhere.
    sim::Gpu::McApertures m = board.gpu->mc_apertures();
    m.fb_offset += 4096;
    board.gpu->set_mc_apertures(m);
    const u64 gart_pin = a->gart_pin_size, vram_pin = a->vram_pin_size;
    zeduve_test_moves(a);
    // One report, for buffer 0, and no success line below: the run gives up at the first bad copy.
    EXPECT_EQ(count_lines("Incorrect GTT->VRAM copy 0: Got 0x"), 1u);
    EXPECT_EQ(count_lines("zeduve: Error while testing BO move"), 1u);
    EXPECT_EQ(count_lines("Tested GTT->VRAM"), 0u);
    EXPECT_EQ(a->gart_pin_size, gart_pin);
    EXPECT_EQ(a->vram_pin_size, vram_pin);
    // The apertures are still shifted by 4096 here, so the memory controller is programmed again
    // before the board is finished.
    program_mc();
    finish();
  });
}

TEST_F(Moves, benchmarks_time_their_moves_and_an_unknown_number_creates_nothing) {
  board.run([&] {
    start({.vram = 256ull << 20, .gart = 64ull << 20});
    zeduve_device* a = adev();
    const u64 bos = ttm_glob.bo_count;
    // Runs before the valid benchmark, so the unchanged buffer count speaks for the unknown number
    // alone.
    zeduve_benchmark(a, 9);
    EXPECT_EQ(count_lines("Unknown benchmark"), 1u);
    EXPECT_EQ(ttm_glob.bo_count, bos);
    engine().copy_packet_limit = 4;
    zeduve_benchmark(a, 1);
    // Each direction reports once, for 1024 moves of 1024 kB, 1 GB in all. The match stops before
    // the measured time, which may vary.
    EXPECT_EQ(count_lines("[drm] zeduve: dma 1024 bo moves of 1024 kB from 2 to 4 in "), 1u);
    EXPECT_EQ(count_lines("[drm] zeduve: dma 1024 bo moves of 1024 kB from 4 to 2 in "), 1u);
    EXPECT_EQ(a->gart_pin_size, 0u);
    finish();
  });
}

}  // namespace moves_test
}  // namespace gm
