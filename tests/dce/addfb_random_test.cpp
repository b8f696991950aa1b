// The add-framebuffer fuzz case (fuzz/addfb_case.h) over seeded random
// inputs: accepted framebuffers keep their planes inside the buffer.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fuzz/addfb_case.h"
#include "tests/dce/dce_fixture.h"

TEST(AddFb, seeded_random_requests_never_accept_a_plane_outside_its_buffer) {
  dce::Board board(orv::CHIP_ZUVADIV);
  board.run([&] {
    orv::zeduve_device* adev = dce::Board::adev();
    ASSERT_NE(adev, nullptr);
    std::mt19937 rng(0x0ADDFB);
    std::vector<uint8_t> in(160);
    int accepted = 0;
    for (int i = 0; i < 4000; i++) {
      for (uint8_t& b : in) b = uint8_t(rng());
      // Plausible pitches and sizes for three inputs in four.
      if (i & 3) in[0] |= 0x10;
      const int r = addfb::run_case(adev, in.data(), in.size());
      ASSERT_GE(r, 0) << "input " << i;
      accepted += r;
    }
    EXPECT_GT(accepted, 100) << "the inputs reach the accepting paths";
  });
}
