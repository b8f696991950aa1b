// A warm start: the machine goes down with the driver never unloaded and
// comes up again on the same GPU, its firmware still running, its display
// still lit and its VRAM as the first run left it.  One board of each
// family goes through it: the second start lights the desktop on the same
// monitor pixel for pixel, no poll waits out its bound, nothing is reported
// wrong, and a program's work completes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/fixtures/board_matrix.h"
#include "sim/gpu/gpu.h"

namespace warm_start_test {

namespace fx = sim::fixtures;

// What device init does on finding the GPU running, by family: the SI
// chips know no reset at init, take the posted GPU as it is and stop the
// SMC the first start left running before starting it again; the CIK and
// VI chips find their SMC running and reset the chip through PCI config
// space, so the reset chip is posted again; the SOC15 chips on bare metal
// (and every APU) reset nothing and find the GPU posted; the NV chips see
// the security processor's sign of life and reset the chip in mode 1.
struct WarmBoard {
  const char* boot;      // the board matrix's name of the boot
  const char* family;
  const char* reset;     // the reset at init's line; "" for none
  bool posts;            // the warm start posts the GPU again
  bool smc_stopped;      // the SMC the first start left running is stopped first
};

const WarmBoard kBoards[] = {
    {"VEZIZU_6780_legacy_HDMI", "SI", "", false, true},
    {"ZUVADIV_6640_legacy_HDMI", "CIK", "zeduve: PCI CONFIG reset", true, false},
    {"VIVUR_6920_dc_DP", "VI", "zeduve: PCI CONFIG reset", true, false},
    {"ZEDA10_6860_dc_HDMI", "SOC15", "", false, false},
    {"DADED_15DD_dc_HDMI", "SOC15 APU", "", false, false},
    {"ZIZA10_7310_dc_HDMI", "NV", "zeduve: GPU mode1 reset", false, false},
};

std::string param_name(const ::testing::TestParamInfo<WarmBoard>& i) { return i.param.boot; }

size_t count_lines(const std::string& board, const std::string& part) {
  size_t n = 0;
  for (size_t at = board.find(part); at != std::string::npos; at = board.find(part, at + 1)) n++;
  return n;
}

class WarmStart : public ::testing::TestWithParam<WarmBoard> {};

}  // namespace warm_start_test

using namespace warm_start_test;

TEST_P(WarmStart, second_start_on_the_running_gpu_lights_the_desktop_without_a_time_out) {
  fx::MatrixBoot b;
  ASSERT_TRUE(fx::find_boot(GetParam().boot, &b));
  std::shared_ptr<sim::Gpu> gpu;
  fx::BootOptions first;
  first.frame_rate = false;
  first.keep_gpu = &gpu;
  const fx::BootOutcome cold = fx::boot_board(b, first);
  ASSERT_EQ(cold.family, GetParam().family);
  ASSERT_TRUE(cold.lit()) << cold.dark << "\n" << cold.board;
  ASSERT_NE(gpu, nullptr);

  fx::BootOptions second;
  second.frame_rate = false;
  second.gpu = gpu;
  const fx::BootOutcome warm = fx::boot_board(b, second);
  EXPECT_FALSE(warm.hung);
  EXPECT_TRUE(warm.started) << warm.board;
  EXPECT_TRUE(warm.lit()) << warm.dark << "\n" << warm.board;
  EXPECT_TRUE(warm.picture_exact);
  EXPECT_EQ(warm.desktop, cold.desktop);
  EXPECT_EQ(warm.errors, cold.errors) << warm.board;   // nothing wrong the cold start did not report
  EXPECT_EQ(warm.polls_at_bound, std::vector<std::string>{}) << warm.board;
  EXPECT_EQ(warm.reg_wait_timeouts, cold.reg_wait_timeouts);
  EXPECT_EQ(count_lines(warm.board, "timed out"), 0u) << warm.board;
  EXPECT_EQ(warm.rings_ready, warm.rings);
  EXPECT_EQ(warm.submission, cold.submission) << warm.board;
  EXPECT_EQ(warm.moves, cold.moves) << warm.board;
  // The cold start reset nothing and stopped no SMC.
  EXPECT_EQ(count_lines(cold.board, "reset"), 0u) << cold.board;
  EXPECT_EQ(count_lines(cold.board, "left running"), 0u) << cold.board;
  const std::string reset = GetParam().reset;
  if (reset.empty()) EXPECT_EQ(count_lines(warm.board, "reset"), 0u) << warm.board;
  else EXPECT_EQ(count_lines(warm.board, reset + "\n"), 1u) << warm.board;
  EXPECT_EQ(count_lines(warm.board, "GPU posting now..."), GetParam().posts ? 1u : 0u) << warm.board;
  EXPECT_EQ(count_lines(warm.board, "zeduve: SMC left running by an earlier start; stopping it\n"),
            GetParam().smc_stopped ? 1u : 0u)
      << warm.board;
}

INSTANTIATE_TEST_SUITE_P(OneBoardOfEachFamily, WarmStart, ::testing::ValuesIn(kBoards), param_name);
