// What a program's IB reaches through its VM on the default board: the
// words the engine runs are the program's own (a bad first word stops the
// engine), a page unmapped from the VM is out of reach at once, and another
// program's buffer is never reachable through the first program's VM.
#include <cstring>
#include <tuple>

#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "sim/gpu/engines/legacy_sdma_model.h"
#include "sim/gpu/engines/sdma_vi_model.h"
#include "tests/programs/program_board.h"

namespace programs {
namespace {

using sim::fixtures::ProgramBuffer;
using sim::fixtures::ProgramGpu;
using sim::fixtures::write_value_ib;

constexpr uint64_t kIbVa = 0x400000, kDataVa = 0x800000;
constexpr uint32_t kPage = 4096;

class Reach : public ::testing::Test {
 protected:
  void SetUp() override {
    b.boot(0x7310);
    ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
    ASSERT_NE(b.gpu->vm_contexts(), nullptr);
    b.gpu->vm_contexts()->clear_faults();
  }
  // The IB that writes `value` at `va`, in `ib` (mapped at kIbVa).
  static uint32_t put_ib(const ProgramBuffer& ib, uint64_t va, uint32_t value) {
    const std::vector<uint32_t> w = write_value_ib(0, sim::fixtures::kIpGfx, va, value);
    std::memcpy(ib.cpu, w.data(), w.size() * 4);
    return uint32_t(w.size() * 4);
  }
  // Submits the IB at kIbVa and waits up to `ms`; true when it completed.
  // The buffers in `handles` are the submission's list.
  static bool run(ProgramGpu& g, uint32_t ctx, uint32_t bytes, const std::vector<uint32_t>& handles,
                  uint64_t ms = 1000) {
    uint64_t seq = 0;
    bool done = false;
    EXPECT_EQ(g.submit(ctx, sim::fixtures::kIpGfx, 0, kIbVa, bytes, &seq, handles), 0);
    EXPECT_EQ(g.wait(ctx, sim::fixtures::kIpGfx, 0, seq, ms, &done), 0);
    return done;
  }
  bool faulted_at(uint64_t va) const {
    for (const sim::VmContexts::Fault& f : b.gpu->vm_contexts()->faults())
      if ((f.addr & ~0xFFFull) == va) return true;
    return false;
  }
  ProgramBoard b;
};

TEST_F(Reach, the_engine_runs_the_programs_words_and_a_bad_first_word_stops_it) {
  b.machine->run_program([&] {
    ProgramGpu g(*b.machine);
    ProgramBuffer ib;
    uint32_t ctx = 0;
    ASSERT_EQ(g.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &ib), 0);
    ASSERT_EQ(g.map_va(ib.handle, kIbVa, kPage), 0);
    ASSERT_EQ(g.ctx_alloc(&ctx), 0);
    // The program's pages hold the IB: it writes into the same buffer.
    const uint32_t bytes = put_ib(ib, kIbVa + 0x800, 0x1234ABCD);
    ASSERT_TRUE(run(g, ctx, bytes, {ib.handle}));
    EXPECT_EQ(ib.cpu[0x800 / 4], 0x1234ABCDu);
    EXPECT_TRUE(b.gpu->vm_contexts()->faults().empty());
    // The first word the program wrote is what the engine reads.
    ib.cpu[0] = 0x0000FFFF;
    EXPECT_FALSE(run(g, ctx, bytes, {ib.handle}));
  });
  ASSERT_NE(b.gfx_engine(), nullptr);
  EXPECT_EQ(b.gfx_engine()->error(), "bad packet header 65535");
}

TEST_F(Reach, an_unmapped_page_is_out_of_reach_at_once) {
  b.machine->run_program([&] {
    ProgramGpu g(*b.machine);
    ProgramBuffer ib, data;
    uint32_t ctx = 0;
    ASSERT_EQ(g.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &ib), 0);
    ASSERT_EQ(g.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &data), 0);
    ASSERT_EQ(g.map_va(ib.handle, kIbVa, kPage), 0);
    ASSERT_EQ(g.map_va(data.handle, kDataVa, kPage), 0);
    ASSERT_EQ(g.ctx_alloc(&ctx), 0);
    uint32_t bytes = put_ib(ib, kDataVa + 0x10, 0xAAAA0001);
    ASSERT_TRUE(run(g, ctx, bytes, {ib.handle, data.handle}));
    EXPECT_EQ(data.cpu[4], 0xAAAA0001u);
    EXPECT_FALSE(faulted_at(kDataVa));
    // Unmapped: the same write faults and the page keeps its value.
    ASSERT_EQ(g.unmap_va(data.handle, kDataVa, kPage), 0);
    bytes = put_ib(ib, kDataVa + 0x10, 0xAAAA0002);
    EXPECT_TRUE(run(g, ctx, bytes, {ib.handle}));
    EXPECT_EQ(data.cpu[4], 0xAAAA0001u);
    EXPECT_TRUE(faulted_at(kDataVa));
    // Mapped again: reachable again.
    ASSERT_EQ(g.map_va(data.handle, kDataVa, kPage), 0);
    bytes = put_ib(ib, kDataVa + 0x10, 0xAAAA0003);
    ASSERT_TRUE(run(g, ctx, bytes, {ib.handle, data.handle}));
    EXPECT_EQ(data.cpu[4], 0xAAAA0003u);
  });
}

TEST_F(Reach, another_programs_buffer_is_unreachable) {
  b.machine->run_program([&] {
    // The second program: its buffer at kDataVa of its own VM.
    ProgramGpu other(*b.machine);
    ProgramBuffer theirs;
    ASSERT_EQ(other.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &theirs), 0);
    ASSERT_EQ(other.map_va(theirs.handle, kDataVa, kPage), 0);
    for (uint32_t i = 0; i < kPage / 4; ++i) theirs.cpu[i] = 0x5A5A0000 | i;
    // The first program writes at the same address of its own VM, where it
    // mapped nothing, and at its own buffer's address.
    b.machine->run_program([&] {
      ProgramGpu g(*b.machine);
      ProgramBuffer ib;
      uint32_t ctx = 0;
      ASSERT_EQ(g.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &ib), 0);
      ASSERT_EQ(g.map_va(ib.handle, kIbVa, kPage), 0);
      ASSERT_EQ(g.ctx_alloc(&ctx), 0);
      const uint32_t bytes = put_ib(ib, kDataVa + 0x20, 0xDEAD0001);
      EXPECT_TRUE(run(g, ctx, bytes, {ib.handle}));
      EXPECT_TRUE(faulted_at(kDataVa));
    });
    for (uint32_t i = 0; i < kPage / 4; ++i) ASSERT_EQ(theirs.cpu[i], 0x5A5A0000 | i) << i;
  });
}

// The older chips' memory clients as the driver's fault report shows them:
// the client register as four characters and its word, the id of the
// status (bits 12-20) in decimal, and that id as the status's hex digits.
struct LegacyClient {
  std::string tag, id, status_id;
};
const LegacyClient kLegacyCpg{"'CPG' (0x43504700)", "97", "061"};
const LegacyClient kLegacyDma[] = {{"'SDM0' (0x53444d30)", "112", "070"}, {"'SDM1' (0x53444d31)", "113", "071"}};

// The copy engine of a SI, CIK or VI board whose access faulted (2: none).
size_t legacy_dma_that_faulted(sim::Gpu& gpu) {
  size_t ran = 2;
  if (sim::LegacySdmaModel* m = gpu.legacy_sdma())
    for (size_t i = 0; i < m->count(); ++i) ran = m->engine(i).vm_faults() ? i : ran;
  if (sim::SdmaViModel* m = gpu.sdma_vi())
    for (size_t i = 0; i < m->count(); ++i) ran = m->engine(i).vm_faults() ? i : ran;
  return ran;
}

// On one board of each graphics generation, through the program's GFX
// ring and its first copy engine's.
class ReachEvery : public ::testing::TestWithParam<std::tuple<Board, uint32_t>> {};

TEST_P(ReachEvery, another_programs_buffer_is_unreachable) {
  const Board board = std::get<0>(GetParam());
  const uint32_t ip = std::get<1>(GetParam());
  ProgramBoard b;
  b.boot(board.device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  const uint32_t chip = b.gpu->profile().chip;
  b.machine->run_program([&] {
    // The second program: its buffer at kDataVa of its own VM.
    ProgramGpu other(*b.machine);
    ProgramBuffer theirs;
    ASSERT_EQ(other.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &theirs), 0);
    ASSERT_EQ(other.map_va(theirs.handle, kDataVa, kPage), 0);
    for (uint32_t i = 0; i < kPage / 4; ++i) theirs.cpu[i] = 0x5A5A0000 | i;
    // The first program writes at the same address of its own VM, where it
    // mapped nothing, then at its own buffer's: the first write is lost,
    // the second lands.
    b.machine->run_program([&] {
      ProgramGpu g(*b.machine);
      ProgramBuffer ib;
      uint32_t ctx = 0;
      ASSERT_EQ(g.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &ib), 0);
      ASSERT_EQ(g.map_va(ib.handle, kIbVa, kPage), 0);
      ASSERT_EQ(g.ctx_alloc(&ctx), 0);
      for (const uint64_t at : {kDataVa + 0x20, kIbVa + 0x800}) {
        const std::vector<uint32_t> w = write_value_ib(chip, ip, at, 0xDEAD0001);
        std::memcpy(ib.cpu, w.data(), w.size() * 4);
        uint64_t seq = 0;
        bool done = false;
        ASSERT_EQ(g.submit(ctx, ip, 0, kIbVa, uint32_t(w.size() * 4), &seq, {ib.handle}), 0);
        EXPECT_EQ(g.wait(ctx, ip, 0, seq, 1000, &done), 0);
        EXPECT_TRUE(done);
      }
      EXPECT_EQ(ib.cpu[0x800 / 4], 0xDEAD0001u);
    });
    for (uint32_t i = 0; i < kPage / 4; ++i) ASSERT_EQ(theirs.cpu[i], 0x5A5A0000 | i) << i;
  });
  // The lost write is the one fault: the memory hub raised it with the
  // page, and the driver reported it once, with what the hub latched: a
  // mapping error, the write, and the faulting client, which the driver
  // names: the graphics micro engine, or the copy engine that ran the job
  // (as the hub numbers it: the GFX 10 hub has one id per engine, Zeda 10's
  // multimedia hub names the first engine's writes 15, the second's 46).
  const bool soc15 = b.gpu->hubs() != nullptr;
  std::string status = "0x00040D00", client = "CPG (0x6)";
  if (soc15 && ip == sim::fixtures::kIpDma) {
    // The engine whose write faulted.
    sim::SdmaModel* sdma = b.gpu->sdma();
    size_t ran = ~size_t(0);
    for (size_t i = 0; i < sdma->count(); ++i)
      if (sdma->engine(i).vm_faults()) ran = i;
    ASSERT_LT(ran, sdma->count()) << "no copy engine faulted";
    // Both boards have two instances; Zeda 10's page queues follow its
    // two gfx queues, each a client of its instance's.
    ran %= 2;
    const bool nv = board.device == 0x7310;
    status = nv ? (ran ? "0x00041D00" : "0x00041B00") : (ran ? "0x00045D00" : "0x00041F00");
    client = nv ? (ran ? "SDMA1 (0xe)" : "SDMA0 (0xd)") : (ran ? "SDMA1 (0x2e)" : "SDMA0 (0xf)");
  }
  // The older chips' memory controller latches the client's id with the
  // write and VMID 1 in context 1's status, and on CIK and VI its tag in the
  // client register: the graphics micro engine, or the copy engine that ran
  // the job.
  if (!soc15) {
    const bool si = b.gpu->profile().family == sim::GpuFamily::SI;
    size_t ran = 0;
    if (ip == sim::fixtures::kIpDma) ran = legacy_dma_that_faulted(*b.gpu);
    ASSERT_LT(ran, 2u) << "no copy engine faulted";
    const LegacyClient& c = ip == sim::fixtures::kIpDma ? kLegacyDma[ran] : kLegacyCpg;
    status = "0x03" + c.status_id + "004";
    client = ") at page 2048, write from " + (si ? std::string("'' (0x00000000)") : c.tag) + " (" + c.id + ")";
  }
  const std::vector<std::string> want =
      soc15 ? std::vector<std::string>{"page fault (src_id:0 ring:0 vmid:1 ",
                                       "in page starting at address 0x0000000000800000 from ",
                                       "PROTECTION_FAULT_STATUS:" + status, "Faulty UTCL2 client ID: " + client}
            : std::vector<std::string>{"zeduve: GPU fault detected: 146 0x00000800",
                                       "VM_CONTEXT1_PROTECTION_FAULT_ADDR   0x00000800",
                                       "VM_CONTEXT1_PROTECTION_FAULT_STATUS " + status, client};
  const std::vector<std::string> lines = b.machine->board_lines();
  for (const std::string& w : want) {
    size_t n = 0;
    for (const std::string& l : lines) n += l.find(w) != std::string::npos;
    EXPECT_EQ(n, 1u) << w << "\n" << b.machine->board();
  }
  // The client: the GFX hub's UTCL2, or the multimedia hub's VM controller
  // for the copy engine of a chip that puts it there.
  if (soc15) {
    const bool mmhub = ip == sim::fixtures::kIpDma && board.device == 0x6860;
    EXPECT_NE(b.machine->board().find(mmhub ? "[mmhub0] no-retry page fault" : "[gfxhub"), std::string::npos);
    EXPECT_NE(b.machine->board().find(mmhub ? " from IH client 0x12 (VMC)" : "(UTCL2)"), std::string::npos)
        << b.machine->board();
  }
}

// A program's IB that chains to a page it never mapped: the engine's fetch
// faults in the memory hub, the driver reports the fault once with that
// page, read by the command processor's fetcher (named by the SOC15 and NV
// hubs; on CIK and VI in the client register, on SI by its id alone), and
// the engine stops there.  Where the chip
// recovers, the reset cancels the job and another program's next submission
// completes; on GFX 6 recovery is off, the job stays pending and the driver
// says so.  The other program's buffer is never touched.
struct Jump {
  Board board;
  bool recovers;
  const char* report;   // the driver's report line of the faulting page
  const char* client;   // its line of the faulting client (the older chips: the status they latched)
};
const Jump kJumps[] = {
    {{"ziza10", 0x7310}, true, "zeduve:   in page starting at address 0x0000000000800000 from client 0x1b (UTCL2)",
     "zeduve: \t Faulty UTCL2 client ID: CPF (0x4)"},
    {{"zuvadiv", 0x6640}, true, "VM fault (0x04, vmid 1, pasid 0) at page 2048, read from 'CPF' (0x43504600) (96)",
     "VM_CONTEXT1_PROTECTION_FAULT_STATUS 0x02060004"},
    {{"vezizu", 0x6780}, false, "VM fault (0x04, vmid 1) at page 2048, read from '' (0x00000000) (96)",
     "VM_CONTEXT1_PROTECTION_FAULT_STATUS 0x02060004"},
    {{"vivur", 0x6920}, true, "VM fault (0x04, vmid 1, pasid 0) at page 2048, read from 'CPF' (0x43504600) (96)",
     "VM_CONTEXT1_PROTECTION_FAULT_STATUS 0x02060004"},
    {{"zeda10", 0x6860}, true, "zeduve:   in page starting at address 0x0000000000800000 from IH client 0x1b (UTCL2)",
     "zeduve: \t Faulty UTCL2 client ID: CPF (0x4)"},
};
class JumpEvery : public ::testing::TestWithParam<Jump> {};

TEST_P(JumpEvery, an_ib_chained_into_an_unmapped_page_faults_and_is_reported) {
  const Jump& c = GetParam();
  ProgramBoard b;
  b.boot(c.board.device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  const int recovery = orv::zeduve_gpu_recovery;
  orv::zeduve_gpu_recovery = -1;   // the driver's own default: recovery where the chip has it
  b.machine->run_program([&] {
    ProgramGpu other(*b.machine);
    ProgramBuffer theirs;
    ASSERT_EQ(other.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &theirs), 0);
    ASSERT_EQ(other.map_va(theirs.handle, kDataVa, kPage), 0);
    for (uint32_t i = 0; i < kPage / 4; ++i) theirs.cpu[i] = 0x5A5A0000 | i;
    b.machine->run_program([&] {
      ProgramGpu g(*b.machine);
      ProgramBuffer ib;
      uint32_t ctx = 0;
      ASSERT_EQ(g.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &ib), 0);
      ASSERT_EQ(g.map_va(ib.handle, kIbVa, kPage), 0);
      ASSERT_EQ(g.ctx_alloc(&ctx), 0);
      // INDIRECT_BUFFER of eight dwords at kDataVa, unmapped in this VM.
      const uint32_t w[] = {0xC0023F00, uint32_t(kDataVa), 0, 8};
      std::memcpy(ib.cpu, w, sizeof(w));
      uint64_t seq = 0;
      bool done = true;
      ASSERT_EQ(g.submit(ctx, sim::fixtures::kIpGfx, 0, kIbVa, sizeof(w), &seq, {ib.handle}), 0);
      EXPECT_EQ(g.wait(ctx, sim::fixtures::kIpGfx, 0, seq, 15000, &done), c.recovers ? -125 : 0);
      EXPECT_FALSE(done);
    });
    for (uint32_t i = 0; i < kPage / 4; ++i) ASSERT_EQ(theirs.cpu[i], 0x5A5A0000 | i) << i;
  });
  orv::zeduve_gpu_recovery = recovery;
  EXPECT_EQ(b.lines_with(c.report).size(), 1u) << b.machine->board();
  if (*c.client) EXPECT_EQ(b.lines_with(c.client).size(), 1u) << b.machine->board();
  EXPECT_EQ(b.lines_with("GPU reset(2) succeeded!").size(), c.recovers ? 1u : 0u) << b.machine->board();
  if (!c.recovers) {
    EXPECT_EQ(b.lines_with("zeduve: GPU recovery disabled.").size(), 1u) << b.machine->board();
    return;
  }
  std::string why;
  EXPECT_TRUE(sim::fixtures::program_submission_completes(*b.machine, &why)) << why;
}

INSTANTIATE_TEST_SUITE_P(boards, JumpEvery, ::testing::ValuesIn(kJumps),
                         [](const ::testing::TestParamInfo<Jump>& i) { return std::string(i.param.board.name); });

// On the 16-byte IH chips the memory controller latches one fault until
// the driver's handler clears it: three lost writes in turn, by the GFX
// ring and by each copy engine (the second context's job goes to the engine
// the first one's left idle), are each reported with their own page and
// client.
class LatchEvery : public ::testing::TestWithParam<Board> {};

TEST_P(LatchEvery, each_fault_is_reported_with_its_own_page_and_client) {
  ProgramBoard b;
  b.boot(GetParam().device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  ASSERT_EQ(b.gpu->hubs(), nullptr);
  const uint32_t chip = b.gpu->profile().chip;
  uint64_t dma_faults[2] = {};
  auto count_dma_faults = [&](uint64_t* n) {
    for (size_t i = 0; i < 2; ++i) {
      if (sim::LegacySdmaModel* m = b.gpu->legacy_sdma()) n[i] = m->engine(i).vm_faults();
      if (sim::SdmaViModel* m = b.gpu->sdma_vi()) n[i] = m->engine(i).vm_faults();
    }
  };
  size_t dma_order[2] = {2, 2};   // the engine of the first and the second copy job
  b.machine->run_program([&] {
    ProgramGpu g(*b.machine);
    ProgramBuffer ib;
    uint32_t ctx[2] = {};
    ASSERT_EQ(g.create(kPage, orv::ZEDUVE_GEM_DOMAIN_GTT, &ib), 0);
    ASSERT_EQ(g.map_va(ib.handle, kIbVa, kPage), 0);
    ASSERT_EQ(g.ctx_alloc(&ctx[0]), 0);
    ASSERT_EQ(g.ctx_alloc(&ctx[1]), 0);
    const struct {
      uint32_t ctx, ip;
    } jobs[] = {{0, sim::fixtures::kIpGfx}, {0, sim::fixtures::kIpDma}, {1, sim::fixtures::kIpDma}};
    uint64_t at = kDataVa;
    for (const auto& j : jobs) {
      const std::vector<uint32_t> w = write_value_ib(chip, j.ip, at, 0xDEAD0002);
      std::memcpy(ib.cpu, w.data(), w.size() * 4);
      uint64_t before[2] = {}, after[2] = {};
      count_dma_faults(before);
      uint64_t seq = 0;
      bool done = false;
      ASSERT_EQ(g.submit(ctx[j.ctx], j.ip, 0, kIbVa, uint32_t(w.size() * 4), &seq, {ib.handle}), 0);
      EXPECT_EQ(g.wait(ctx[j.ctx], j.ip, 0, seq, 1000, &done), 0);
      EXPECT_TRUE(done);
      count_dma_faults(after);
      for (size_t i = 0; i < 2; ++i)
        if (after[i] != before[i]) dma_order[j.ctx] = i;
      at += 0x100000;
    }
  });
  // The two copy jobs ran on the two engines.
  ASSERT_LT(dma_order[0], 2u);
  ASSERT_EQ(dma_order[1], 1 - dma_order[0]);
  const bool si = b.gpu->profile().family == sim::GpuFamily::SI;
  const LegacyClient* by_page[] = {&kLegacyCpg, &kLegacyDma[dma_order[0]], &kLegacyDma[dma_order[1]]};
  const char* pages[] = {"0x00000800", "0x00000900", "0x00000A00"};
  const char* decimal[] = {"2048", "2304", "2560"};
  for (size_t i = 0; i < 3; ++i) {
    const LegacyClient& c = *by_page[i];
    for (const std::string& l :
         {std::string("zeduve: GPU fault detected: 146 ") + (i == 2 ? "0x00000a00" : pages[i]),
          std::string("VM_CONTEXT1_PROTECTION_FAULT_ADDR   ") + pages[i],
          ") at page " + std::string(decimal[i]) + ", write from " + (si ? std::string("'' (0x00000000)") : c.tag) +
              " (" + c.id + ")"})
      EXPECT_EQ(b.lines_with(l).size(), 1u) << l << "\n" << b.machine->board();
  }
}

const Board kLegacyGfx[] = {{"zuvadiv", 0x6640}, {"vezizu", 0x6780}, {"vivur", 0x6920}};
INSTANTIATE_TEST_SUITE_P(boards, LatchEvery, ::testing::ValuesIn(kLegacyGfx), board_name);

std::string reach_name(const ::testing::TestParamInfo<std::tuple<Board, uint32_t>>& i) {
  return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) == sim::fixtures::kIpDma ? "_dma" : "_gfx");
}

INSTANTIATE_TEST_SUITE_P(boards, ReachEvery,
                         ::testing::Combine(::testing::ValuesIn(kEveryGfx),
                                            ::testing::Values(sim::fixtures::kIpGfx, sim::fixtures::kIpDma)),
                         reach_name);

}  // namespace
}  // namespace programs
