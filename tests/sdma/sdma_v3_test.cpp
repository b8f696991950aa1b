// The SDMA 3.0 block on the VI boards: every chip's engines pass their ring
// and IB tests with doorbell write pointers, Rerado has one engine, the
// golden settings, the context switch and its quantum, the write-pointer
// paths, clock gating by chip, the staged soft reset and firmware faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_sdma_vi.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_sdma_pkt.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v2_4.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v3_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_sdma.h"
#include "sim/fixtures/mc_firmware.h"
#include "sim/fixtures/sdma_firmware.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/gpu_info.h"
#include "sim/gpu/engines/sdma_vi_model.h"
#include "sim/machine.h"
#include "tests/allowed_error_lines.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace sdma_v3_test {

using namespace orv;
namespace vr = orv::regs::sdma_vi;
constexpr char kFw[] = "/orvaleos/drivers/gpu/firmware/zeduve/";

struct Booted {
  std::vector<std::string> lines;
  std::string board;
  std::shared_ptr<sim::Gpu> gpu;
  bool has(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  std::vector<std::string> errors() const {
    static const std::regex site(R"(^\[drm:0x[0-9a-f]+\] )");
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find("*ERROR*") != std::string::npos && !orv_test::is_allowed_error_line(l) &&
          l.find("disabled ip block") == std::string::npos)
        out.push_back(std::regex_replace(l, site, "[drm] "));
    return out;
  }
};

// The board orvsim boots for a VI device: its video BIOS, the information
// file and the memory controller's folder (which carries the graphics and
// copy engines' files too).
Booted boot(uint16_t device, orvtest::CallRef<void(sim::Machine&)> files = {},
            orvtest::CallRef<void(sim::Gpu&)> before = {}) {
  sim::GpuConfig g;
  g.device_id = device;
  auto gpu = std::make_shared<sim::Gpu>(g);
  gpu->set_address(1, 0, 0);
  if (before) before(*gpu);
  sim::MachineConfig c;
  c.pci.push_back(gpu);
  orvtest::Machine m(c);
  for (const auto& f : sim::fixtures::mc_chip_files(gpu->profile().chip)) m.write_file(f.first, f.second);
  if (files) files(m);
  m.boot(nullptr);
  m.run_for_ms(1000);
  return {m.board_lines(), m.board(), gpu};
}

zeduve_sdma* sd(zeduve_device* a) { return zeduve_sdma_of(a); }
u32 rd(zeduve_device* a, u32 reg) { return zeduve_device_rreg(a, reg, 0); }
void wr(zeduve_device* a, u32 reg, u32 v) { zeduve_device_wreg(a, reg, v, 0); }
// The block's own operations (the test fixture lists a recording block in front of them).
const zeduve_ip_funcs* funcs(zeduve_device*) { return sdma_v3_0_ip_block.funcs; }

}  // namespace sdma_v3_test

namespace s3 = sdma_v3_test;
using namespace orv;
using zt::Board;

// Every VI board with the SDMA 3.0 block: the block is live, the chip's
// engines run the ring test's write and the IB test's indirect buffer
// through their doorbells, their traps come back through the interrupt
// ring, and no error line is new.
struct ViBoardCase {
  uint16_t device;
  const char* name;
  const char* block;
  size_t engines;
};
class SdmaViBoards : public ::testing::TestWithParam<ViBoardCase> {};
TEST_P(SdmaViBoards, every_engine_passes_its_ring_and_ib_tests_through_its_doorbell) {
  const ViBoardCase c = GetParam();
  const s3::Booted b = s3::boot(c.device);
  EXPECT_TRUE(b.has(std::string("add ip block number 4 <") + c.block + ">")) << b.board;
  EXPECT_FALSE(b.has("disabled ip block: 4")) << b.board;
  for (const char* bad : {"test failed", "IB test", "Fence fallback timer expired", "Failed to load sdma firmware",
                          "writing more dwords", "clamping sdma_phase_quantum"})
    EXPECT_FALSE(b.has(bad)) << bad << "\n" << b.board;
  EXPECT_TRUE(b.has("[drm] Initialized zeduve")) << b.board;
  // Zozedez's board has its eDP panel built in, which takes the desktop:
  // its receiver answers on the panel's AUX line, so no line is an error.
  const std::vector<std::string> want =
      c.device == 0x9870 ? std::vector<std::string>{} : std::vector<std::string>{"[drm] *ERROR* orv: no connected output"};
  EXPECT_EQ(b.errors(), want) << b.board;
  sim::SdmaViModel* m = b.gpu->sdma_vi();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->count(), c.engines);
  for (size_t i = 0; i < c.engines; ++i) {
    sim::SdmaViEngine& e = m->engine(i);
    EXPECT_EQ(e.error(), "") << i;
    EXPECT_GE(e.ibs(), 1u) << i;
    EXPECT_GE(e.fences(), 1u) << i;
    EXPECT_GE(e.traps(), 1u) << i;
    EXPECT_EQ(e.traps_lost(), 0u) << i;
    // SDMA 3.0 rings its doorbells; SDMA 2.4 writes the write-pointer register.
    if (std::string(c.block) != "sdma_v2_4") EXPECT_GE(e.doorbell_writes(), 2u) << i;
    else EXPECT_EQ(e.doorbell_writes(), 0u) << i;
    EXPECT_EQ(e.poll_failures(), 0u) << i;
    // The board's files have feature version 31: padding is one burst NOP.
    EXPECT_GE(e.burst_nops(), 1u) << i;
  }
}
INSTANTIATE_TEST_SUITE_P(boards, SdmaViBoards,
                         ::testing::Values(ViBoardCase{0x6920, "vivur", "sdma_v3_0", 2},
                                           ViBoardCase{0x7300, "duva", "sdma_v3_0", 2},
                                           ViBoardCase{0x9870, "zozedez", "sdma_v3_0", 2},
                                           ViBoardCase{0x98E4, "rerado", "sdma_v3_0", 1},
                                           ViBoardCase{0x67DF, "deduzuv10", "sdma_v3_0", 2},
                                           ViBoardCase{0x694C, "zorov", "sdma_v3_0", 2},
                                           ViBoardCase{0x6900, "ruzor", "sdma_v2_4", 2}),
                         [](const auto& i) { return std::string(i.param.name); });

// A missing second file, or a first file whose size field disagrees with
// it: the block names the file, both messages appear and device init
// stops; a sound second file does not save a broken first one.
struct ViFwCase {
  const char* name;
  const char* file;
  bool remove;
};
class SdmaViFirmwareFaults : public ::testing::TestWithParam<ViFwCase> {};
TEST_P(SdmaViFirmwareFaults, a_missing_or_inconsistent_file_is_named_and_device_init_stops) {
  const ViFwCase c = GetParam();
  const std::string path = std::string(s3::kFw) + c.file;
  const s3::Booted b = s3::boot(0x6920, [&](sim::Machine& m) {
    if (c.remove) {
      m.write_file(path, "");
      m.faults().missing_files.push_back(path);
    } else {
      std::string f = sim::fixtures::sdma_firmware_file();
      f.resize(f.size() - 4);
      m.write_file(path, f);
    }
  });
  EXPECT_TRUE(b.has(std::string("sdma_v3_0: Failed to load firmware \"zeduve/") + c.file + "\"")) << b.board;
  EXPECT_TRUE(b.has("*ERROR* Failed to load sdma firmware!")) << b.board;
  EXPECT_TRUE(b.has("sw_init of IP block <sdma_v3_0> failed")) << b.board;
  EXPECT_FALSE(b.has("[drm] Initialized zeduve")) << b.board;
}
INSTANTIATE_TEST_SUITE_P(files, SdmaViFirmwareFaults,
                         ::testing::Values(ViFwCase{"second_missing", "vivur_sdma1.bin", true},
                                           ViFwCase{"first_cut", "vivur_sdma.bin", false}),
                         [](const auto& i) { return std::string(i.param.name); });

// An engine that never consumes its ring: the ring test of sdma1 times out
// and hardware init stops with it.
TEST(SdmaV3, a_stalled_engine_fails_its_ring_test_and_hardware_init) {
  const s3::Booted b = s3::boot(0x6920, {}, [](sim::Gpu& g) { g.sdma_vi()->engine(1).fault().stall = true; });
  EXPECT_TRUE(b.has("*ERROR* ring sdma1 test failed (-110)")) << b.board;
  EXPECT_TRUE(b.has("hw_init of IP block <sdma_v3_0> failed -110")) << b.board;
}

// Rerado: one engine, only engine 0's file requested, one page-table
// scheduler; its golden clock-gating row is a plain write.
TEST(SdmaV3, rerado_has_one_engine_one_file_and_one_pte_scheduler) {
  Board b(zt::BoardConfig{.device = 0x98E4});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    EXPECT_EQ(a->sdma.num_instances, 1u);
    EXPECT_EQ(a->vm_manager.vm_pte_num_scheds, 1u);
    EXPECT_EQ(a->vm_manager.vm_pte_scheds[0], &s3::sd(a)->instance[0].ring.sched);
    EXPECT_EQ(a->mman.buffer_funcs, &sdma_v3_0_buffer_funcs);
    EXPECT_TRUE(a->mman.buffer_funcs_enabled);
    EXPECT_NE(s3::sd(a)->instance[0].fw, nullptr);
    EXPECT_EQ(s3::sd(a)->instance[1].fw, nullptr);
    EXPECT_EQ(a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA1].fw, nullptr);
    EXPECT_EQ(a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA0].fw, s3::sd(a)->instance[0].fw);
    EXPECT_TRUE(b.lines_with("zeduve/rerado_sdma1.bin").empty());
    // Nothing of a second engine is set up: no ring functions, no second
    // page-table scheduler, no context switch in its registers.
    EXPECT_EQ(s3::sd(a)->instance[1].ring.funcs, nullptr);
    EXPECT_EQ(a->vm_manager.vm_pte_scheds[1], nullptr);
    const u32 d1 = s3::vr::engine_offset(1);
    s3::wr(a, s3::vr::mmCNTL + d1, 0);
    sdma_v3_0_ctx_switch_enable(a, true);
    EXPECT_EQ(s3::rd(a, s3::vr::mmCNTL + d1), 0u);
    EXPECT_EQ(s3::rd(a, s3::vr::mmCNTL) & 0x40002u, 0x40002u);
    // Gating touches engine 0 only.
    a->cg_flags |= ZEDUVE_CG_SUPPORT_SDMA_MGCG | ZEDUVE_CG_SUPPORT_SDMA_LS;
    s3::wr(a, s3::vr::mmCLK_CTRL + d1, 0xff000100u);
    s3::wr(a, s3::vr::mmPOWER_CNTL + d1, 0);
    EXPECT_EQ(s3::funcs(a)->set_clockgating_state(a, DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(s3::rd(a, s3::vr::mmCLK_CTRL + d1), 0xff000100u);
    EXPECT_EQ(s3::rd(a, s3::vr::mmPOWER_CNTL + d1), 0u);
    EXPECT_EQ(s3::funcs(a)->set_clockgating_state(a, DOV_CG_STATE_UNGATE), 0);
    a->cg_flags &= ~(ZEDUVE_CG_SUPPORT_SDMA_MGCG | ZEDUVE_CG_SUPPORT_SDMA_LS);
    s3::wr(a, s3::vr::mmCLK_CTRL, 0xdeadbeef);
    sdma_v3_0_init_golden_registers(a);
    EXPECT_EQ(s3::rd(a, s3::vr::mmCLK_CTRL), 0x100u);
    // {0x3402, 0x800, 0x3c800}: bit 11 cleared by the mask, set again by the value.
    s3::wr(a, s3::vr::mmPOWER_CNTL, 0x800);
    sdma_v3_0_init_golden_registers(a);
    EXPECT_EQ(s3::rd(a, s3::vr::mmPOWER_CNTL), 0x3c800u);
  });
}

// A doorbell ring: the write pointer 0x40 dwords is stored as 0x100 in its
// slot and rung as 0x100 on its doorbell; the write-pointer register stays.
// The firmware table holds both engines and the total grows by their pages.
TEST(SdmaV3, a_doorbell_write_pointer_goes_to_the_slot_and_the_doorbell_only) {
  Board b(zt::BoardConfig{.device = 0x6920});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_ring* r = &s3::sd(a)->instance[1].ring;
    EXPECT_TRUE(r->use_doorbell);
    EXPECT_FALSE(r->use_pollmem);
    EXPECT_EQ(r->doorbell_index, a->doorbell_index.sdma_engine[1]);
    EXPECT_EQ(s3::rd(a, s3::vr::mmGFX_DOORBELL + s3::vr::ENGINE1_DELTA),
              s3::vr::DOORBELL_ENABLE | (a->doorbell_index.sdma_engine[1] & s3::vr::DOORBELL_OFFSET_MASK));
    const u32 reg_before = s3::rd(a, s3::vr::mmGFX_RB_WPTR + s3::vr::ENGINE1_DELTA);
    sim::SdmaViEngine& e = b.gpu->sdma_vi()->engine(1);
    e.fault().stall = true;   // keep the engine from consuming the NOPs
    const uint64_t rings = e.doorbell_writes();
    const u64 saved = r->wptr;
    r->wptr = 0x40;
    r->funcs->set_wptr(r);
    EXPECT_EQ(a->wb.wb[r->wptr_offs], 0x100u);
    EXPECT_EQ(e.doorbell_writes(), rings + 1);
    EXPECT_EQ(b.gpu->doorbells().peek(4 * a->doorbell_index.sdma_engine[1]), 0x100u);
    EXPECT_EQ(s3::rd(a, s3::vr::mmGFX_RB_WPTR + s3::vr::ENGINE1_DELTA), reg_before);
    EXPECT_EQ(r->funcs->get_wptr(r), 0x40u);
    r->wptr = saved;
    r->funcs->set_wptr(r);
    e.kick();
    // Both engines' images are in the table (the load type is the SMU's).
    EXPECT_EQ(a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA0].fw, s3::sd(a)->instance[0].fw);
    EXPECT_EQ(a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA1].fw, s3::sd(a)->instance[1].fw);
    EXPECT_EQ(a->firmware.ucode[ZEDUVE_UCODE_ID_SDMA1].ucode_id, static_cast<u32>(ZEDUVE_UCODE_ID_SDMA1));
  });
}

// The golden lists of Vivur (10 triples, both engines), the context switch
// with the default quantum, and off keeping ATC L1 on.
TEST(SdmaV3, vivur_golden_rows_and_the_context_switch) {
  Board b(zt::BoardConfig{.device = 0x6920});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    for (u32 e = 0; e < 2; e++) {
      const u32 d = s3::vr::engine_offset(e);
      EXPECT_EQ(s3::rd(a, s3::vr::mmCHICKEN_BITS + d) & 0xfc910007u, 0x810007u) << e;
      EXPECT_EQ(s3::rd(a, s3::vr::mmRLC0_IB_CNTL + d) & 0x800f0111u, 0x100u) << e;
      EXPECT_EQ(s3::rd(a, s3::vr::mmRLC1_IB_CNTL + d) & 0x800f0111u, 0x100u) << e;
      EXPECT_EQ(s3::rd(a, s3::vr::mmPHASE0_QUANTUM + d), 0x2000u) << e;
      EXPECT_EQ(s3::rd(a, s3::vr::mmPHASE1_QUANTUM + d), 0x2000u) << e;
      EXPECT_EQ(s3::rd(a, s3::vr::mmCNTL + d) & 0x40002u, 0x40002u) << e;
      EXPECT_EQ(s3::rd(a, s3::vr::mmTILING_CONFIG + d), a->gfx.config.gb_addr_config & 0x70u) << e;
    }
    sdma_v3_0_ctx_switch_enable(a, false);
    for (u32 e = 0; e < 2; e++) EXPECT_EQ(s3::rd(a, s3::vr::mmCNTL + s3::vr::engine_offset(e)) & 0x40002u, 0x2u) << e;
    sdma_v3_0_ctx_switch_enable(a, true);
    EXPECT_EQ(s3::rd(a, s3::vr::mmCNTL) & 0x40002u, 0x40002u);
  });
}

// Clock gating: only Duva, Zozedez and Rerado act; medium-grain clears the
// soft overrides of every engine, light sleep sets bit 8; ungating undoes
// both; the state reads back from engine 0.
struct CgCase {
  const char* name;
  uint16_t device;
  bool acts;
};
class SdmaV3Gating : public ::testing::TestWithParam<CgCase> {};
TEST_P(SdmaV3Gating, gating_follows_the_chip_and_the_flags) {
  const CgCase c = GetParam();
  Board b(zt::BoardConfig{.device = c.device});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const u32 n = a->sdma.num_instances;
    a->cg_flags |= ZEDUVE_CG_SUPPORT_SDMA_MGCG | ZEDUVE_CG_SUPPORT_SDMA_LS;
    for (u32 e = 0; e < n; e++) {
      s3::wr(a, s3::vr::mmCLK_CTRL + s3::vr::engine_offset(e), 0xff000100u);
      s3::wr(a, s3::vr::mmPOWER_CNTL + s3::vr::engine_offset(e), 0);
    }
    EXPECT_EQ(s3::funcs(a)->set_clockgating_state(a, DOV_CG_STATE_GATE), 0);
    for (u32 e = 0; e < n; e++) {
      EXPECT_EQ(s3::rd(a, s3::vr::mmCLK_CTRL + s3::vr::engine_offset(e)), c.acts ? 0x100u : 0xff000100u) << e;
      EXPECT_EQ(s3::rd(a, s3::vr::mmPOWER_CNTL + s3::vr::engine_offset(e)), c.acts ? 0x100u : 0u) << e;
    }
    u32 flags = 0;
    s3::funcs(a)->get_clockgating_state(a, &flags);
    EXPECT_EQ(flags, c.acts ? ZEDUVE_CG_SUPPORT_SDMA_MGCG | ZEDUVE_CG_SUPPORT_SDMA_LS : 0u);
    EXPECT_EQ(s3::funcs(a)->set_clockgating_state(a, DOV_CG_STATE_UNGATE), 0);
    for (u32 e = 0; e < n; e++) {
      EXPECT_EQ(s3::rd(a, s3::vr::mmCLK_CTRL + s3::vr::engine_offset(e)), 0xff000100u) << e;
      EXPECT_EQ(s3::rd(a, s3::vr::mmPOWER_CNTL + s3::vr::engine_offset(e)), 0u) << e;
    }
    // Gating asked without the flags: both stay off.
    a->cg_flags &= ~(ZEDUVE_CG_SUPPORT_SDMA_MGCG | ZEDUVE_CG_SUPPORT_SDMA_LS);
    EXPECT_EQ(s3::funcs(a)->set_clockgating_state(a, DOV_CG_STATE_GATE), 0);
    EXPECT_EQ(s3::rd(a, s3::vr::mmCLK_CTRL), 0xff000100u);
  });
}
INSTANTIATE_TEST_SUITE_P(chips, SdmaV3Gating,
                         ::testing::Values(CgCase{"duva", 0x7300, true}, CgCase{"rerado", 0x98E4, true},
                                           CgCase{"vivur", 0x6920, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// The staged soft reset: a busy engine 1 alone still records both engines'
// bits; pre stops the engines, reset pulses 0x100040 and logs it, post
// restarts the rings (their tests pass again).  An idle block records
// nothing and the steps do nothing.
TEST(SdmaV3, staged_soft_reset_records_both_engines_and_restarts_the_rings) {
  Board b(zt::BoardConfig{.device = 0x6920});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = s3::funcs(a);
    EXPECT_FALSE(f->check_soft_reset(a));
    EXPECT_EQ(s3::sd(a)->srbm_soft_reset, 0u);
    EXPECT_EQ(f->soft_reset(a), 0);
    EXPECT_TRUE(b.lines_with("SRBM_SOFT_RESET=").empty());
    sim::SdmaViEngine& e1 = b.gpu->sdma_vi()->engine(1);
    e1.fault().busy = true;
    EXPECT_TRUE(f->check_soft_reset(a));
    EXPECT_EQ(s3::sd(a)->srbm_soft_reset, 0x100040u);
    e1.fault().busy = false;
    EXPECT_EQ(f->pre_soft_reset(a), 0);
    EXPECT_TRUE(s3::rd(a, s3::vr::mmF32_CNTL) & s3::vr::F32_CNTL_HALT);
    EXPECT_FALSE(s3::rd(a, s3::vr::mmGFX_RB_CNTL) & s3::vr::RB_CNTL_RB_ENABLE);
    EXPECT_FALSE(a->mman.buffer_funcs_enabled);
    EXPECT_EQ(f->soft_reset(a), 0);
    EXPECT_EQ(b.lines_with("zeduve: SRBM_SOFT_RESET=0x00100040").size(), 1u) << b.machine->board();
    EXPECT_EQ(s3::rd(a, s3::vr::mmSRBM_SOFT_RESET) & 0x100040u, 0u);
    EXPECT_EQ(f->post_soft_reset(a), 0);
    // The ring started over at 0 and ran the 16 dwords of its test.
    EXPECT_EQ(e1.rptr_bytes(), 64u);
    EXPECT_TRUE(a->mman.buffer_funcs_enabled);
    EXPECT_TRUE(s3::sd(a)->instance[1].ring.sched.ready);
  });
}

// Waiting for idle: a busy engine 1 keeps the block busy until the
// timeout; once it settles the wait returns at once.
TEST(SdmaV3, wait_for_idle_times_out_on_a_busy_engine) {
  Board b(zt::BoardConfig{.device = 0x6920});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    const zeduve_ip_funcs* f = s3::funcs(a);
    EXPECT_TRUE(f->is_idle(a));
    EXPECT_EQ(f->wait_for_idle(a), 0);
    sim::SdmaViEngine& e1 = b.gpu->sdma_vi()->engine(1);
    e1.fault().busy = true;
    EXPECT_FALSE(f->is_idle(a));
    EXPECT_EQ(f->wait_for_idle(a), -ETIMEDOUT);
    e1.fault().busy = false;
    EXPECT_EQ(f->wait_for_idle(a), 0);
  });
}

// The VI encodings of the IB builders: counts as they are, not minus one,
// no TMZ bit, the increment carried into the high word.
TEST(SdmaV3, emitters_write_the_vi_encodings) {
  u32 buf[32] = {};
  zeduve_ib ib{};
  ib.ptr = buf;
  sdma_v2_4_emit_copy_buffer(&ib, 0x1122334455ull, 0x66778899aaull, 1, true);
  EXPECT_EQ(buf[0], 1u);   // no TMZ bit
  EXPECT_EQ(buf[1], 1u);
  EXPECT_EQ(buf[3], 0x22334455u);
  EXPECT_EQ(buf[4], 0x11u);
  EXPECT_EQ(buf[5], 0x778899aau);
  EXPECT_EQ(buf[6], 0x66u);
  ib.length_dw = 0;
  sdma_v2_4_emit_fill_buffer(&ib, 0xabcd, 0x1000, 0x1fffff);
  EXPECT_EQ(ib.length_dw, 5u);
  EXPECT_EQ(buf[0], 11u);
  EXPECT_EQ(buf[3], 0xabcdu);
  EXPECT_EQ(buf[4], 0x1fffffu);
  ib.length_dw = 0;
  sdma_v2_4_vm_write_pte(&ib, 0x2000, 0xfffff000ull, 2, 0x1000);
  EXPECT_EQ(buf[3], 4u);   // 2 entries: 4 data dwords
  EXPECT_EQ(buf[4], 0xfffff000u);
  EXPECT_EQ(buf[5], 0u);
  EXPECT_EQ(buf[6], 0u);
  EXPECT_EQ(buf[7], 1u);   // carried into the high word
  ib.length_dw = 0;
  sdma_v2_4_vm_set_pte_pde(&ib, 0x3000, 0x4000, 7, 0x1000, 0x55);
  EXPECT_EQ(ib.length_dw, 10u);
  EXPECT_EQ(buf[9], 7u);
  EXPECT_EQ(buf[3], 0x55u);
  EXPECT_EQ(buf[7], 0x1000u);
  ib.length_dw = 0;
  sdma_v2_4_vm_copy_pte(&ib, 0x5000, 0x6000, 3);
  EXPECT_EQ(buf[1], 24u);
  EXPECT_EQ(sdma_v3_0_buffer_funcs.copy_max_bytes, 0x3fffe0u);
  EXPECT_EQ(sdma_v3_0_buffer_funcs.fill_num_dw, 5u);
  EXPECT_EQ(sdma_v3_0_ring_funcs.emit_frame_size, 60u);
  EXPECT_EQ(sdma_v3_0_ring_funcs.emit_ib_size, 13u);
  EXPECT_FALSE(sdma_v3_0_ring_funcs.support_64bit_ptrs);
}

// On a live board a fill on engine 0 (the copy ring) covers exactly its
// bytes: the count is the byte count itself.
TEST(SdmaV3, a_fill_on_engine_0_covers_exactly_its_bytes) {
  Board b(zt::BoardConfig{.device = 0x6920});
  b.run([&] {
    zeduve_device* a = Board::adev();
    ASSERT_NE(a, nullptr) << b.machine->board();
    zeduve_ring* ring = a->mman.buffer_funcs_ring;
    ASSERT_EQ(ring, &s3::sd(a)->instance[0].ring);
    u32 slot = 0;   // 8 dwords of which the fill takes the first
    ASSERT_EQ(zeduve_device_wb_alloc(a, &slot), 0);
    a->wb.wb[slot] = 0;
    a->wb.wb[slot + 1] = 0x77777777;
    zeduve_ib ib{};
    ASSERT_EQ(zeduve_ib_get(a, nullptr, 64, ZEDUVE_IB_POOL_DIRECT, &ib), 0);
    sdma_v2_4_emit_fill_buffer(&ib, 0x5a5a5a5a, a->wb.gpu_addr + slot * 4ull, 4);
    ring->funcs->pad_ib(ring, &ib);
    EXPECT_EQ(ib.length_dw, 8u);
    dma_fence* f = nullptr;
    ASSERT_EQ(zeduve_ib_schedule(ring, 1, &ib, nullptr, &f), 0);
    EXPECT_GT(dma_fence_wait_timeout(f, false, 100), 0);
    EXPECT_EQ(a->wb.wb[slot], 0x5a5a5a5au);
    EXPECT_EQ(a->wb.wb[slot + 1], 0x77777777u);
    zeduve_ib_free(a, &ib, nullptr);
    dma_fence_put(f);
    zeduve_device_wb_free(a, slot);
  });
}
