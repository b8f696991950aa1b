// Malformed IBs a program may submit on the graphics ring of the default
// board, each with a defined answer: refused by the submission request, or
// run (what the VM does not map faults and is dropped) and, when the engine
// stops on it, recovered from by a GPU reset; another program's buffer is
// never touched and its next submission completes.
#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "tests/programs/program_board.h"

namespace programs {
namespace {

using sim::fixtures::ProgramBuffer;
using sim::fixtures::ProgramGpu;

constexpr uint64_t kMappedVa = 0x400000;   // the program's one mapped page

enum class Outcome { Refused, Completes, Reset };

struct Case {
  const char* name;
  uint64_t va;
  uint32_t bytes;
  Outcome outcome;
  int error;   // the refusal's answer, or the wait's after a reset
  uint32_t word = 0xFFFF1000;   // what the program's page holds (fillers)
  std::vector<uint32_t> head = {};   // the page's first words, before the fillers
  const char* fault = nullptr;       // the fault the driver then reports, once
};

TEST(Malformed, each_ib_gets_its_answer_and_leaves_other_programs_alone) {
  ProgramBoard b;
  b.boot(0x7310);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  // The driver's own default: recovery where the chip has it; put back
  // for the later tests of this process, whatever this one ends with.
  struct RestoreRecovery {
    int was = orv::zeduve_gpu_recovery;
    ~RestoreRecovery() { orv::zeduve_gpu_recovery = was; }
  } restore;
  orv::zeduve_gpu_recovery = -1;
  orv::zeduve_device* adev = b.adev();
  ASSERT_NE(adev, nullptr);
  const uint64_t vram = adev->gmc.vram_start, gart = adev->gmc.gart_start;
  const Case cases[] = {
      {"unmapped", 0x10000000, 32, Outcome::Completes, 0},
      {"va_0_reserved", 0, 32, Outcome::Completes, 0},
      {"vram_base", vram, 32, Outcome::Completes, 0},
      {"gart_base", gart, 32, Outcome::Completes, 0},
      {"crosses_the_mappings_end", kMappedVa + 4096 - 16, 32, Outcome::Completes, 0},
      {"zero_bytes", kMappedVa, 0, Outcome::Completes, 0},
      {"six_bytes", kMappedVa, 6, Outcome::Completes, 0},
      {"longest_the_packet_holds", kMappedVa, 0xFFFFF * 4, Outcome::Completes, 0},
      {"one_dword_more", kMappedVa, 0x100000 * 4, Outcome::Refused, -22},
      {"two_gb", kMappedVa, 0x80000000u, Outcome::Refused, -22},
      {"all_ones", kMappedVa, 0xFFFFFFFFu, Outcome::Refused, -22},
      {"no_packet_in_its_words", kMappedVa, 32, Outcome::Reset, -125, 0},
      // A chained IB in a page the program never mapped: the fetch faults in
      // the memory hub, which the driver reports, and the engine stops.
      {"jumps_into_an_unmapped_page", kMappedVa, 16, Outcome::Reset, -125, 0xFFFF1000,
       {0xC0023F00, 0x10000000, 0, 8}, "in page starting at address 0x0000000010000000 from client 0x1b (UTCL2)"},
  };
  size_t resets = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    b.machine->run_program([&] {
      // Another program's buffer, filled, in its own VM at the same page.
      ProgramGpu other(*b.machine);
      ProgramBuffer theirs;
      ASSERT_EQ(other.create(4096, orv::ZEDUVE_GEM_DOMAIN_GTT, &theirs), 0);
      ASSERT_EQ(other.map_va(theirs.handle, kMappedVa, 4096), 0);
      for (uint32_t i = 0; i < 1024; ++i) theirs.cpu[i] = 0x77000000 | i;
      b.machine->run_program([&] {
        ProgramGpu g(*b.machine);
        ProgramBuffer ib;
        uint32_t ctx = 0;
        ASSERT_EQ(g.create(4096, orv::ZEDUVE_GEM_DOMAIN_GTT, &ib), 0);
        ASSERT_EQ(g.map_va(ib.handle, kMappedVa, 4096), 0);
        ASSERT_EQ(g.ctx_alloc(&ctx), 0);
        for (uint32_t i = 0; i < 1024; ++i) ib.cpu[i] = i < k.head.size() ? k.head[i] : k.word;
        const size_t faults_before = k.fault ? b.lines_with(k.fault).size() : 0;
        uint64_t seq = 0;
        const int r = g.submit(ctx, sim::fixtures::kIpGfx, 0, k.va, k.bytes, &seq, {ib.handle});
        if (k.outcome == Outcome::Refused) {
          EXPECT_EQ(r, k.error);
          return;
        }
        ASSERT_EQ(r, 0);
        bool done = false;
        const int w = g.wait(ctx, sim::fixtures::kIpGfx, 0, seq, 15000, &done);
        if (k.outcome == Outcome::Completes) {
          EXPECT_EQ(w, 0);
          EXPECT_TRUE(done);
        } else {
          EXPECT_EQ(w, k.error);
          ++resets;
        }
        size_t seen = 0;
        for (const std::string& l : b.lines_with("zeduve: GPU reset(")) seen += l.find(") succeeded!") != l.npos;
        EXPECT_EQ(seen, resets);
        if (k.fault) EXPECT_EQ(b.lines_with(k.fault).size(), faults_before + 1) << b.machine->board();
      });
      for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(theirs.cpu[i], 0x77000000 | i) << i;
    });
    std::string why;
    EXPECT_TRUE(sim::fixtures::program_submission_completes(*b.machine, &why)) << why << "\n" << b.gfx_state();
  }
}

}  // namespace
}  // namespace programs

namespace programs {
namespace {

// A program's copy-engine IB whose first packet has an opcode the engine
// does not have: the engine stops and raises its illegal-instruction
// source, the driver reports it and hands the job to recovery at once (no
// wait for the time-out), the job is cancelled by the reset, another
// program's buffer is untouched and the next submission completes.
struct IllegalCase {
  Board board;
  uint32_t header;   // the packet header, opcode in bits 0-7
};
// On VI also the first opcode past the engine's table and one in a gap
// inside it.
const IllegalCase kIllegal[] = {{{"zuvadiv", 0x6640}, 0x000000FF},
                                {{"vivur", 0x6920}, 0x000000FF},
                                {{"vivur", 0x6920}, 0x0000000F},
                                {{"vivur", 0x6920}, 0x00000003}};
class SdmaIllegal : public ::testing::TestWithParam<IllegalCase> {};

TEST_P(SdmaIllegal, is_reported_and_recovered_from) {
  const IllegalCase& c = GetParam();
  ProgramBoard b;
  b.boot(c.board.device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  const int recovery = orv::zeduve_gpu_recovery;
  orv::zeduve_gpu_recovery = -1;   // the driver's own default: recovery where the chip has it
  b.machine->run_program([&] {
    ProgramGpu other(*b.machine);
    ProgramBuffer theirs;
    ASSERT_EQ(other.create(4096, orv::ZEDUVE_GEM_DOMAIN_GTT, &theirs), 0);
    ASSERT_EQ(other.map_va(theirs.handle, kMappedVa, 4096), 0);
    for (uint32_t i = 0; i < 1024; ++i) theirs.cpu[i] = 0x77000000 | i;
    b.machine->run_program([&] {
      ProgramGpu g(*b.machine);
      ProgramBuffer ib;
      uint32_t ctx = 0;
      ASSERT_EQ(g.create(4096, orv::ZEDUVE_GEM_DOMAIN_GTT, &ib), 0);
      ASSERT_EQ(g.map_va(ib.handle, kMappedVa, 4096), 0);
      ASSERT_EQ(g.ctx_alloc(&ctx), 0);
      for (uint32_t i = 0; i < 1024; ++i) ib.cpu[i] = 0;   // NOPs after the bad packet
      ib.cpu[0] = c.header;
      uint64_t seq = 0;
      bool done = true;
      ASSERT_EQ(g.submit(ctx, sim::fixtures::kIpDma, 0, kMappedVa, 32, &seq, {ib.handle}), 0);
      // The fault reaches the scheduler at once: the job ends long before
      // its ten-second time-out.
      const uint64_t start = b.machine->now_ns();
      EXPECT_EQ(g.wait(ctx, sim::fixtures::kIpDma, 0, seq, 15000, &done), -125);
      EXPECT_FALSE(done);
      EXPECT_LT(b.machine->now_ns() - start, 2000000000ull);
    });
    for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(theirs.cpu[i], 0x77000000 | i) << i;
  });
  orv::zeduve_gpu_recovery = recovery;
  EXPECT_EQ(b.lines_with("Illegal instruction in SDMA command stream").size(), 1u) << b.machine->board();
  size_t resets = 0;
  for (const std::string& l : b.lines_with("zeduve: GPU reset(")) resets += l.find(") succeeded!") != l.npos;
  EXPECT_EQ(resets, 1u) << b.machine->board();
  std::string why;
  EXPECT_TRUE(sim::fixtures::program_submission_completes(*b.machine, &why)) << why;
}

INSTANTIATE_TEST_SUITE_P(boards, SdmaIllegal, ::testing::ValuesIn(kIllegal),
                         [](const ::testing::TestParamInfo<IllegalCase>& i) {
                           return std::string(i.param.board.name) + "_op" + std::to_string(i.param.header & 0xFF);
                         });

}  // namespace
}  // namespace programs
