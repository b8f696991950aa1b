// VM faults planted in the hub model reach the GMC 9 block through the IH
// writer: the printed block per hub and client, the client-name tables, the
// retry filter, and a fault of the translator itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gmc_v9_0.h"
#include "include/kernel/printk.h"
#include "orvgfx/cursor.h"
#include "sim/gpu/ih_writer.h"
#include "sim/gpu/memory/soc15_hub_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "include/kernel/interrupt.h"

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

// The GFX hub of the chips before Derareriz has its status read once more
// before the real read (a dummy read); an MM hub fault, and Derareriz,
// read it once.  (One board per test: a process boots one machine.)
struct ReadCase {
  const char* name;
  uint16_t device;
  uint32_t hub, client;
  const char* status_reg;
  unsigned reads;
};
class Gmc9StatusReads : public ::testing::TestWithParam<ReadCase> {};
TEST_P(Gmc9StatusReads, the_gfx_hub_of_older_chips_reads_the_status_twice) {
  const ReadCase& c = GetParam();
  gmc9_fault_test::FaultBoard b(c.device);
  unsigned reads = 0;
  b.board.gpu->regs().on_read(4 * b.board.gpu->named_dword(c.status_reg), [&](uint32_t, uint32_t stored) {
    ++reads;
    return stored;
  });
  ASSERT_TRUE(b.board.gpu->hubs()->plant_fault(c.hub, c.client, 3u << 9, 0x1234567000ull));
  b.board.machine->run_for_ms(30);
  EXPECT_EQ(b.board.lines_with("VM_L2_PROTECTION_FAULT_STATUS:0x00000600").size(), 1u) << b.board.machine->board();
  EXPECT_EQ(reads, c.reads);
}
INSTANTIATE_TEST_SUITE_P(hubs, Gmc9StatusReads,
                         ::testing::Values(ReadCase{"zeda10_gfx", 0x687F, 0, 27, "GCVM_L2_PROTECTION_FAULT_STATUS", 2},
                                           ReadCase{"zeda10_mm", 0x687F, 1, 18, "MMVM_L2_PROTECTION_FAULT_STATUS", 1},
                                           ReadCase{"derareriz_gfx", 0x7408, 0, 27, "GCVM_L2_PROTECTION_FAULT_STATUS", 1}),
                         [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

// The MM hub client tables at their edges: the last row of each, an id one
// past the table, an empty slot, and each direction of a two-name row.
TEST(Gmc9Faults, mm_hub_client_names_at_the_table_edges) {
  using namespace orv;
  struct Case {
    u32 chip, cid, rw;
    const char* name;
  } const cases[] = {
      {CHIP_ZEDA10, 46, 0, "SDMA0"},     {CHIP_ZEDA10, 46, 1, "SDMA1"},     {CHIP_ZEDA10, 47, 0, "unknown"},
      {CHIP_ZEDA10, 4, 0, "unknown"},    {CHIP_ZEDA10, 4, 1, "HDP"},        {CHIP_ZEDA10, 0, 1, "MP0"},
      {CHIP_ZEDA12, 47, 1, "SDMA1"},     {CHIP_ZEDA12, 48, 0, "unknown"},   {CHIP_ZEDA20, 46, 0, "SDMA1"},
      {CHIP_ZEDA20, 47, 0, "unknown"},   {CHIP_ZEDA20, 44, 1, "unknown"},   {CHIP_DADED, 27, 0, "SDMA0"},
      {CHIP_DADED, 28, 0, "unknown"},    {CHIP_VAZEZI, 30, 1, "JPEG"},      {CHIP_VAZEZI, 31, 0, "unknown"},
      {CHIP_VOVUDARU, 263, 0, "SDMA7"},  {CHIP_VOVUDARU, 384, 1, "OSS"},    {CHIP_VOVUDARU, 385, 0, "unknown"},
      {CHIP_VOVUDARU, 264, 0, "unknown"}, {CHIP_DERARERIZ, 260, 0, "SDMA4"}, {CHIP_DERARERIZ, 384, 0, "OSS"},
      {CHIP_DERARERIZ, 385, 1, "unknown"}, {CHIP_DERARERIZ, 261, 0, "unknown"}, {CHIP_DERARERIZ, 2, 1, "MP1"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(gmc_v9_0_mmhub_client_name(c.chip, c.cid, c.rw), c.name) << c.chip << " " << c.cid << " " << c.rw;
}

// The ECC interrupt state on Zeda 10: enable sets and disable clears bits
// 0-6 of the 32 control and 32 mask registers (0x143C0 / 0x143E0 + unit x
// 0x40000 + channel x 0x800) and nothing else; another state, and a later
// chip, write nothing.
TEST(Gmc9Faults, the_ecc_interrupt_state_sets_and_clears_the_umc_controls) {
  using namespace orv;
  gmc9_fault_test::FaultBoard b(0x687F);
  sim::Gpu& g = *b.board.gpu;
  b.board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    auto value = [&](u32 reg) {
      return u64{reg} * 4 < adev->rmmio_size ? g.regs().peek(reg * 4) : g.pcie().peek(reg * 4);
    };
    auto set = [&](u32 reg, u32 v) {
      if (u64{reg} * 4 < adev->rmmio_size) g.regs().poke(reg * 4, v);
      else g.pcie().poke(reg * 4, v);
    };
    std::vector<u32> regs;
    for (u32 base : {0x143C0u, 0x143E0u})
      for (u32 u = 0; u < 8; ++u)
        for (u32 c = 0; c < 4; ++c) regs.push_back(base + u * 0x40000 + c * 0x800);
    // Neighbours past the last unit and channel stay untouched.
    const u32 outside[] = {0x143C0 + 8 * 0x40000, 0x143C0 + 4 * 0x800, 0x143E0 + 8 * 0x40000, 0x143E0 + 4 * 0x800};
    auto fill = [&](u32 v) {
      for (u32 r : regs) set(r, v);
      for (u32 r : outside) set(r, v);
    };
    struct Case {
      u32 chip, state, before, after;
    } const cases[] = {
        {CHIP_ZEDA10, 1, 0xABCD0000, 0xABCD007F}, {CHIP_ZEDA10, 0, 0xABCD00FF, 0xABCD0080},
        {CHIP_ZEDA12, 1, 0x00000100, 0x0000017F}, {CHIP_ZEDA10, 2, 0x00000055, 0x00000055},
        {CHIP_ZEDA20, 1, 0x00000000, 0x00000000}, {CHIP_DADED, 0, 0x0000007F, 0x0000007F},
    };
    const u32 chip = adev->asic_type;
    for (const Case& c : cases) {
      fill(c.before);
      adev->asic_type = c.chip;
      EXPECT_EQ(gmc_v9_0_ecc_interrupt_state(adev, &adev->gmc.ecc_irq, 0, c.state), 0);
      adev->asic_type = chip;
      for (u32 r : regs) EXPECT_EQ(value(r), c.after) << std::hex << r << " chip " << c.chip << " state " << c.state;
      for (u32 r : outside) EXPECT_EQ(value(r), c.before) << std::hex << r;
    }
  });
}

// The VM-fault interrupt state: on every hub in use (three on Vovudaru)
// and contexts 0 to 15, enable sets the seven fault-interrupt enables
// 0x2AAA00, disable clears them, other states change nothing.
TEST(Gmc9Faults, the_vm_fault_state_covers_every_hub_and_context) {
  using namespace orv;
  gmc9_fault_test::FaultBoard b(0x738C);
  sim::Gpu& g = *b.board.gpu;
  b.board.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_EQ(adev->vmhub_count, 3u);
    std::vector<std::string> names;
    for (const char* p : {"GCVM_", "MMVM_", "MMVM1_"})
      for (int ctx = 0; ctx < 16; ++ctx) names.push_back(std::string(p) + "CONTEXT" + std::to_string(ctx) + "_CNTL");
    auto fill = [&](u32 v) {
      for (const std::string& n : names) g.regs().poke(4 * g.named_dword(n.c_str()), v);
    };
    struct Case {
      u32 state, before, after;
    } const cases[] = {{1, 0x01000001, 0x012AAA01}, {0, 0xFFFFFFFF, 0xFFD555FF}, {2, 0x00100000, 0x00100000}};
    for (const Case& c : cases) {
      fill(c.before);
      EXPECT_EQ(gmc_v9_0_vm_fault_interrupt_state(adev, &adev->gmc.vm_fault, 0, c.state), 0);
      for (const std::string& n : names) EXPECT_EQ(g.named(n.c_str()), c.after) << n << " state " << c.state;
    }
    // Back to the booted state (late init's reference enabled them).
    EXPECT_EQ(gmc_v9_0_vm_fault_interrupt_state(adev, &adev->gmc.vm_fault, 0, 1), 0);
  });
}

// Two faults in a row on a GC 10 board's hubs: the block clears the latched
// status after each, so the second one is reported with its own client
// and fields, not the first one's.
TEST(Gmc10Faults, a_second_fault_reports_its_own_status) {
  struct Case {
    uint32_t hub, client;
    const char* line;
  };
  for (const Case& c : {Case{0, 27, "zeduve: GCVM_L2_PROTECTION_FAULT_STATUS:"},
                        Case{1, 18, "zeduve: MMVM_L2_PROTECTION_FAULT_STATUS:"}}) {
    SCOPED_TRACE(c.line);
    gmc9_fault_test::FaultBoard b(0x731F);
    sim::Soc15HubModel& hubs = *b.board.gpu->hubs();
    const uint32_t first = (3u << 9) | (1u << 8), second = (5u << 9) | (2u << 4) | (1u << 18);
    ASSERT_TRUE(hubs.plant_fault(c.hub, c.client, first, 0x1234567000ull));
    b.board.machine->run_for_ms(30);
    ASSERT_TRUE(hubs.plant_fault(c.hub, c.client, second, 0x2345678000ull));
    b.board.machine->run_for_ms(30);
    char want[2][96];
    snprintf(want[0], sizeof want[0], "%s0x%08X", c.line, first);
    snprintf(want[1], sizeof want[1], "%s0x%08X", c.line, second);
    const std::vector<std::string> got = b.board.lines_with(c.line);
    ASSERT_EQ(got.size(), 2u) << b.board.machine->board();
    EXPECT_NE(got[0].find(want[0]), std::string::npos) << got[0];
    EXPECT_NE(got[1].find(want[1]), std::string::npos) << got[1];
    EXPECT_EQ(b.board.lines_with("MORE_FAULTS: 0x1").size(), 0u);
    EXPECT_EQ(b.board.lines_with("in page starting at address 0x0000002345678000").size(), 1u);
  }
}

// A fault while another is still latched leaves the first one's status in
// place and only marks that more came.
TEST(Gmc9Faults, a_fault_on_a_latched_status_only_sets_more_faults) {
  gmc9_fault_test::FaultBoard b(0x687F);
  sim::Soc15HubModel& hubs = *b.board.gpu->hubs();
  const uint32_t at = 4 * hubs.fault_status_reg(1);
  b.board.gpu->regs().poke(at, 3u << 9);
  ASSERT_TRUE(hubs.plant_fault(1, 18, 5u << 9, 0x1234567000ull));
  EXPECT_EQ(b.board.gpu->regs().peek(at), (3u << 9) | 1u);
}
