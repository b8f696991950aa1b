// VM faults planted in the hub model reach the GMC 9 block through the IH
// writer: the printed block per hub and client, the client-name tables, the
// retry filter, and a fault of the translator itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gmc_v9_0.h"
#include "include/kernel/printk.h"
#include "orvgfx/cursor.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/soc15_hub_model.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace gmc9_fault_test {

// A booted board with the interrupt writer attached to its hubs.
struct FaultBoard {
  explicit FaultBoard(uint16_t device) : board(config(device)) {
    writer = std::make_unique<sim::IhWriter>(*board.gpu);
    board.gpu->hubs()->set_ih_writer(writer.get());
    orv::irq_prefilter = orv::ih_irq_prefilter;
    board.run([] { ASSERT_NE(zt::Board::adev(), nullptr); });
  }
  ~FaultBoard() { orv::irq_prefilter = nullptr; }
  static zt::BoardConfig config(uint16_t device) {
    zt::BoardConfig c;
    c.device = device;
    return c;
  }
  // The fault block's lines, from its first line on.
  std::vector<std::string> block(const std::string& first) const {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : board.machine->board_lines()) {
      if (l.find(first) != std::string::npos) in = true;
      if (in) out.push_back(l);
      if (in && out.size() == 9) break;
    }
    return out;
  }
  zt::Board board;
  std::unique_ptr<sim::IhWriter> writer;
};

struct FaultCase {
  const char* name;
  uint16_t device;
  uint32_t hub, client, status;
  std::vector<std::string> lines;
};

const std::string kTask = ", for process  pid 0 thread  pid 0)";
const FaultCase kFaults[] = {
    {"zeda10_mmhub0_hdp_read", 0x687F, 1, 18, (3u << 9) | 1u,
     {"zeduve: [mmhub0] no-retry page fault (src_id:0 ring:0 vmid:0 pasid:0" + kTask,
      "zeduve:   in page starting at address 0x0000001234567000 from IH client 0x12 (VMC)",
      "zeduve: VM_L2_PROTECTION_FAULT_STATUS:0x00000601", "zeduve: \t Faulty UTCL2 client ID: HDP (0x3)",
      "zeduve: \t MORE_FAULTS: 0x1", "zeduve: \t WALKER_ERROR: 0x0", "zeduve: \t PERMISSION_FAULTS: 0x0",
      "zeduve: \t MAPPING_ERROR: 0x0", "zeduve: \t RW: 0x0"}},
    {"zeda10_mmhub0_write_name", 0x687F, 1, 18, (3u << 9) | (1u << 18) | (5u << 4) | (2u << 1),
     {"zeduve: [mmhub0] no-retry page fault (src_id:0 ring:0 vmid:0 pasid:0" + kTask,
      "zeduve:   in page starting at address 0x0000001234567000 from IH client 0x12 (VMC)",
      "zeduve: VM_L2_PROTECTION_FAULT_STATUS:0x00040654", "zeduve: \t Faulty UTCL2 client ID: DBGU0 (0x3)",
      "zeduve: \t MORE_FAULTS: 0x0", "zeduve: \t WALKER_ERROR: 0x2", "zeduve: \t PERMISSION_FAULTS: 0x5",
      "zeduve: \t MAPPING_ERROR: 0x0", "zeduve: \t RW: 0x1"}},
    {"zeda10_gfxhub_client_13_unknown", 0x687F, 0, 27, (13u << 9) | (1u << 8),
     {"zeduve: [gfxhub0] no-retry page fault (src_id:0 ring:0 vmid:0 pasid:0" + kTask,
      "zeduve:   in page starting at address 0x0000001234567000 from IH client 0x1b (UTCL2)",
      "zeduve: VM_L2_PROTECTION_FAULT_STATUS:0x00001B00", "zeduve: \t Faulty UTCL2 client ID: unknown (0xd)",
      "zeduve: \t MORE_FAULTS: 0x0", "zeduve: \t WALKER_ERROR: 0x0", "zeduve: \t PERMISSION_FAULTS: 0x0",
      "zeduve: \t MAPPING_ERROR: 0x1", "zeduve: \t RW: 0x0"}},
    {"vovudaru_mmhub1_sdma0", 0x738C, 2, 6, 256u << 9,
     {"zeduve: [mmhub1] no-retry page fault (src_id:0 ring:0 vmid:0 pasid:0" + kTask,
      "zeduve:   in page starting at address 0x0000001234567000 from IH client 0x6 (VMC1 or PCIE0)",
      "zeduve: VM_L2_PROTECTION_FAULT_STATUS:0x00020000", "zeduve: \t Faulty UTCL2 client ID: SDMA0 (0x100)",
      "zeduve: \t MORE_FAULTS: 0x0", "zeduve: \t WALKER_ERROR: 0x0", "zeduve: \t PERMISSION_FAULTS: 0x0",
      "zeduve: \t MAPPING_ERROR: 0x0", "zeduve: \t RW: 0x0"}},
};

}  // namespace gmc9_fault_test

class Gmc9Faults : public ::testing::TestWithParam<gmc9_fault_test::FaultCase> {};

TEST_P(Gmc9Faults, a_planted_fault_prints_its_block_and_clears_the_status) {
  const gmc9_fault_test::FaultCase& c = GetParam();
  gmc9_fault_test::FaultBoard b(c.device);
  sim::Soc15HubModel& hubs = *b.board.gpu->hubs();
  ASSERT_TRUE(hubs.plant_fault(c.hub, c.client, c.status, 0x1234567000ull));
  b.board.machine->run_for_ms(30);
  EXPECT_EQ(b.block(c.lines[0].substr(0, 30)), c.lines) << b.board.machine->board();
  EXPECT_EQ(b.board.lines_with("VM_L2_PROTECTION_FAULT_STATUS").size(), 1u);
}
INSTANTIATE_TEST_SUITE_P(faults, Gmc9Faults, ::testing::ValuesIn(gmc9_fault_test::kFaults),
                         [](const ::testing::TestParamInfo<gmc9_fault_test::FaultCase>& i) {
                           return std::string(i.param.name);
                         });

// The same retry fault twice within 5000 time-stamp units is handled once;
// a third one later than the window is handled again.
TEST(Gmc9Faults, a_retry_fault_seen_within_the_window_is_dropped) {
  gmc9_fault_test::FaultBoard b(0x687F);
  sim::Soc15HubModel& hubs = *b.board.gpu->hubs();
  ASSERT_TRUE(hubs.plant_fault(1, 18, 3u << 9, 0x1234567000ull, true, 100000, 7));
  b.board.machine->run_for_ms(30);
  ASSERT_TRUE(hubs.plant_fault(1, 18, 3u << 9, 0x1234567000ull, true, 104999, 7));
  b.board.machine->run_for_ms(30);
  EXPECT_EQ(b.board.lines_with("zeduve: [mmhub0] retry page fault (src_id:0 ring:0 vmid:0 pasid:7").size(), 1u)
      << b.board.machine->board();
  ASSERT_TRUE(hubs.plant_fault(1, 18, 3u << 9, 0x1234567000ull, true, 110000, 7));
  b.board.machine->run_for_ms(30);
  EXPECT_EQ(b.board.lines_with("zeduve: [mmhub0] retry page fault").size(), 2u);
}

// An access the translator cannot resolve fills the GFX hub's status and
// reaches the driver as a UTCL2 fault of the GFX hub.
TEST(Gmc9Faults, a_translator_fault_is_reported_by_the_gfx_hub) {
  gmc9_fault_test::FaultBoard b(0x687F);
  uint32_t v;
  EXPECT_FALSE(b.board.gpu->read_back32(0x0000700000000000ull, &v));
  b.board.machine->run_for_ms(30);
  EXPECT_EQ(b.board.lines_with("zeduve: [gfxhub0] no-retry page fault").size(), 1u) << b.board.machine->board();
  EXPECT_EQ(b.board.lines_with("in page starting at address 0x0000700000000000 from IH client 0x1b (UTCL2)").size(),
            1u);
  EXPECT_EQ(b.board.lines_with("zeduve: \t MAPPING_ERROR: 0x1").size(), 1u);
}
