// TLB flushes of the GMC 9 block against the hub model: the request word on
// engine 17, the semaphore of the MM hubs, the two time-outs, Zeda 20's
// double request in a hive, the PASID flush, and the strict TLB that shows
// a GART change without a flush as stale bytes.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/gmc_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "drivers/gpu/drm/dov/zeduve/soc15_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/kernel/mm.h"
#include "include/kernel/timer.h"
#include "sim/gpu/memory/soc15_hub_model.h"
#include "tests/zeduve/zeduve_fixture.h"

namespace gmc9_flush_test {

using namespace orv;

zt::BoardConfig board(uint16_t device) {
  zt::BoardConfig c;
  c.device = device;
  return c;
}

sim::Soc15HubModel& hubs(zt::Board& b) { return *b.gpu->hubs(); }

}  // namespace gmc9_flush_test

namespace g9f = gmc9_flush_test;

// Each hub, VMIDs and types: the word (1 << v) | (t << 16) | 0x7C0000 on
// engine 17; the MM hub takes and gives back its semaphore, the GFX hub
// never touches one.
TEST(Gmc9Flush, request_word_on_engine_17_with_the_semaphore_only_on_the_mm_hub) {
  using namespace orv;
  zt::Board b(g9f::board(0x687F));
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    ASSERT_EQ(adev->vmhub_count, 2u);
    struct Case {
      u32 vmid, type, word;
    };
    const Case cases[] = {{0, 0, 0x7C0001}, {3, 2, 0x7E0008}, {15, 1, 0x7D8000}};
    for (u32 hub = 0; hub < 2; ++hub)
      for (const Case& c : cases) {
        sim::Soc15HubModel& m = g9f::hubs(b);
        const size_t before = m.requests(hub).size();
        const u32 acq = m.semaphore_acquires(hub), rel = m.semaphore_releases(hub);
        gmc_v9_0_flush_gpu_tlb(adev, c.vmid, hub, c.type);
        ASSERT_EQ(m.requests(hub).size(), before + 1) << hub;
        EXPECT_EQ(m.requests(hub).back().engine, 17u);
        EXPECT_EQ(m.requests(hub).back().word, c.word);
        EXPECT_EQ(m.semaphore_acquires(hub) - acq, hub == 1 ? 1u : 0u);
        EXPECT_EQ(m.semaphore_releases(hub) - rel, hub == 1 ? 1u : 0u);
      }
    EXPECT_EQ(b.lines_with("Timeout waiting").size(), 0u);
    // A hub past the device's count is not flushed.
    const size_t n = g9f::hubs(b).requests(1).size();
    gmc_v9_0_flush_gpu_tlb(adev, 0, 2, 0);
    EXPECT_EQ(g9f::hubs(b).requests(1).size(), n);
  });
}

// An engine that never acknowledges: the flush waits the device's time-out
// in virtual time, logs once and returns; a semaphore that is never free
// logs its own line and the flush still goes out and releases it.
TEST(Gmc9Flush, time_outs_are_logged_and_the_flush_returns) {
  using namespace orv;
  zt::Board b(g9f::board(0x687F));
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    sim::Soc15HubModel& m = g9f::hubs(b);
    m.faults().never_ack = true;
    const s64 t0 = ktime_get_ns();
    gmc_v9_0_flush_gpu_tlb(adev, 1, 0, 0);
    const s64 waited_us = (ktime_get_ns() - t0) / 1000;
    EXPECT_GE(waited_us, static_cast<s64>(adev->usec_timeout));
    EXPECT_LT(waited_us, static_cast<s64>(adev->usec_timeout) * 3);
    EXPECT_EQ(b.lines_with("*ERROR* Timeout waiting for VM flush ACK!").size(), 1u);
    EXPECT_EQ(b.lines_with("Timeout waiting for sem acquire").size(), 0u);
    m.faults().never_ack = false;

    m.faults().semaphore_busy = true;
    const size_t before = m.requests(1).size();
    gmc_v9_0_flush_gpu_tlb(adev, 2, 1, 0);
    EXPECT_EQ(b.lines_with("*ERROR* Timeout waiting for sem acquire in VM flush!").size(), 1u);
    EXPECT_EQ(m.requests(1).size(), before + 1);
    EXPECT_EQ(b.lines_with("Timeout waiting for VM flush ACK!").size(), 1u) << "the request itself was acknowledged";
    m.faults().semaphore_busy = false;
  });
}

// Zeda 20 in a hive: a type-2 request first, then the asked type.
TEST(Gmc9Flush, zeda20_in_a_hive_writes_two_request_words) {
  using namespace orv;
  zt::Board b(g9f::board(0x66A0));
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    sim::Soc15HubModel& m = g9f::hubs(b);
    size_t before = m.requests(0).size();
    gmc_v9_0_flush_gpu_tlb(adev, 4, 0, 1);
    ASSERT_EQ(m.requests(0).size(), before + 1) << "alone: one word";
    adev->gmc.xgmi.node_count = 2;
    before = m.requests(0).size();
    gmc_v9_0_flush_gpu_tlb(adev, 4, 0, 1);
    ASSERT_EQ(m.requests(0).size(), before + 2);
    EXPECT_EQ(m.requests(0)[before].word, 0x7E0010u);
    EXPECT_EQ(m.requests(0)[before + 1].word, 0x7D0010u);
    adev->gmc.xgmi.node_count = 0;
  });
}

// The PASID flush: -5 during a reset; otherwise the VMID whose ATC mapping
// is valid and carries the PASID is flushed on every hub or on the GFX hub.
TEST(Gmc9Flush, pasid_flush_scans_the_atc_mappings) {
  using namespace orv;
  zt::Board b(g9f::board(0x687F));
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    sim::Soc15HubModel& m = g9f::hubs(b);
    auto map = [&](u32 vmid, u32 v) {
      b.gpu->regs().poke(4 * soc15_reg(adev, ATHUB_HWIP, 0, 0, regs::athub_mmATC_VMID0_PASID_MAPPING + vmid), v);
    };
    map(4, 0x42);                 // the PASID without the valid bit
    map(5, 0x80000000u | 0x42);
    map(6, 0x80000000u | 0x42);   // only the first match is flushed
    adev->in_gpu_reset = 1;
    EXPECT_EQ(gmc_v9_0_flush_gpu_tlb_pasid(adev, 0x42, 0, true), -EIO);
    adev->in_gpu_reset = 0;
    for (bool all : {true, false}) {
      const size_t g = m.requests(0).size(), mm = m.requests(1).size();
      EXPECT_EQ(gmc_v9_0_flush_gpu_tlb_pasid(adev, 0x42, 0, all), 0);
      ASSERT_EQ(m.requests(0).size(), g + 1);
      EXPECT_EQ(m.requests(0).back().word, 0x7C0020u);
      EXPECT_EQ(m.requests(1).size(), mm + (all ? 1 : 0));
    }
    const size_t g = m.requests(0).size();
    EXPECT_EQ(gmc_v9_0_flush_gpu_tlb_pasid(adev, 0x43, 0, true), 0);
    EXPECT_EQ(m.requests(0).size(), g);
    for (u32 v : {4u, 5u, 6u}) map(v, 0);
  });
}

// Strict TLB: a GART entry changed without a flush still translates to the
// old page; the flush of VMID 0 makes the model see the new one.
TEST(Gmc9Flush, strict_tlb_shows_a_missing_flush_as_stale_bytes) {
  using namespace orv;
  zt::Board b(g9f::board(0x687F));
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    ASSERT_TRUE(adev->gart.ready);
    ASSERT_TRUE(b.gpu->strict_tlb());
    page* pa = alloc_page(GFP_KERNEL);
    page* pb = alloc_page(GFP_KERNEL);
    ASSERT_TRUE(pa && pb);
    memset(page_address(pa), 0xA5, 4096);
    memset(page_address(pb), 0x5A, 4096);
    const dma_addr_t bus_a = page_to_phys(pa), bus_b = page_to_phys(pb);
    const u64 flags = zeduve_gart_pte_flags(adev) | ZEDUVE_PTE_VALID | ZEDUVE_PTE_SYSTEM | ZEDUVE_PTE_READABLE;
    const u64 offset = adev->gmc.gart_size - 4096;   // the last GART page: nothing else uses it
    const u64 gpu_addr = adev->gmc.gart_start + offset;
    ASSERT_EQ(zeduve_gart_bind(adev, offset, 1, &bus_a, flags), 0);
    zeduve_gart_invalidate_tlb(adev);
    u32 v = 0;
    ASSERT_TRUE(b.gpu->read_back32(gpu_addr, &v));
    EXPECT_EQ(v, 0xA5A5A5A5u);   // now cached
    ASSERT_EQ(zeduve_gart_bind(adev, offset, 1, &bus_b, flags), 0);
    ASSERT_TRUE(b.gpu->read_back32(gpu_addr, &v));
    EXPECT_EQ(v, 0xA5A5A5A5u) << "no flush yet: the cached translation";
    zeduve_gart_invalidate_tlb(adev);
    ASSERT_TRUE(b.gpu->read_back32(gpu_addr, &v));
    EXPECT_EQ(v, 0x5A5A5A5Au);
    // The unbind flushes: the entry no longer reaches the page.
    EXPECT_EQ(zeduve_gart_unbind(adev, offset, 1), 0);
    (void)b.gpu->read_back32(gpu_addr, &v);
    EXPECT_NE(v, 0x5A5A5A5Au);
    __free_page(pa);
    __free_page(pb);
  });
}

// Daded from revision 2: two page-table levels with translate-further; the
// hubs' L2 control 3 and contexts 1-15 follow, and level-1 directory
// entries carry block fragment size 9.  Revision 0 keeps four levels.
class Gmc9Geometry : public ::testing::TestWithParam<uint8_t> {};
TEST_P(Gmc9Geometry, daded_revision_2_walks_further) {
  using namespace orv;
  {
    const uint8_t rev = GetParam();
    zt::BoardConfig c;
    c.device = 0x15DD;
    c.revision = rev;
    zt::Board b(c);
    b.run([&] {
      zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      ASSERT_TRUE(adev->gart.ready) << b.machine->board();
      const bool further = rev >= 2;
      EXPECT_EQ(adev->gmc.walk_further, further);
      EXPECT_EQ(adev->vm_manager.num_level, further ? 2u : 3u);
      EXPECT_EQ(adev->vm_manager.min_vm_size_gb, further ? 131584u : 262144u);
      EXPECT_EQ(b.gpu->named("GCVM_L2_CNTL3"), further ? 0x8014800Cu : 0x80130009u);
      // Depth: levels - 1 with translate-further (block 9), else levels (block 0);
      // bit 7 (retry) is on: Daded retries faults.
      EXPECT_EQ(b.gpu->named("GCVM_CONTEXT1_CNTL") & 0x80u, 0x80u);
      EXPECT_EQ(b.gpu->named("GCVM_CONTEXT1_CNTL") & 0x7Eu, further ? (1u << 1 | 9u << 3) : (3u << 1));
      u64 addr = adev->gmc.vram_start, flags = 0;
      adev->gmc.funcs->get_vm_pde(adev, ZEDUVE_VM_PDB1, &addr, &flags);
      EXPECT_EQ(flags, further ? ZEDUVE_PDE_BFS(9) : 0u);
      flags = 0;
      addr = adev->gmc.vram_start;
      adev->gmc.funcs->get_vm_pde(adev, ZEDUVE_VM_PDB0, &addr, &flags);
      EXPECT_EQ(flags, further ? ZEDUVE_PTE_TF : 0u);
      // Daded applies the ATHUB golden record only (the MM hub's stays at
      // its reset value).
      EXPECT_EQ(b.gpu->named("RPB_ARB_CNTL"), 0x800u);
      EXPECT_EQ(b.gpu->named("RPB_ARB_CNTL2"), 0x80008u);
      EXPECT_EQ(b.gpu->named("DAGB0_CNTL_MISC2"), 0u);
      EXPECT_EQ(b.gpu->named("MMEA1_DRAM_WR_CLI2GRP_MAP0"), 0u);
    });
  }
}
INSTANTIATE_TEST_SUITE_P(daded, Gmc9Geometry, ::testing::Values(uint8_t(0), uint8_t(2)),
                         [](const ::testing::TestParamInfo<uint8_t>& i) { return "rev" + std::to_string(i.param); });

namespace gmc9_flush_test {
// What a fake ring was asked to emit: {kind, reg0, reg1, value, mask}.
struct Op {
  char kind;   // 'w' write, 'r' wait, 'x' write and wait
  u32 reg0, reg1, value, mask;
  bool operator==(const Op&) const = default;
};
std::vector<Op> ops;
void wreg(zeduve_ring*, u32 r, u32 v) { ops.push_back({'w', r, 0, v, 0}); }
void reg_wait(zeduve_ring*, u32 r, u32 v, u32 m) { ops.push_back({'r', r, 0, v, m}); }
void write_wait(zeduve_ring*, u32 r0, u32 r1, u32 v, u32 m) { ops.push_back({'x', r0, r1, v, m}); }
constexpr zeduve_ring_funcs kGfxRing = {.vmhub = ZEDUVE_GFXHUB_0, .emit_wreg = wreg, .emit_reg_wait = reg_wait,
                                        .emit_reg_write_reg_wait = write_wait};
constexpr zeduve_ring_funcs kMmRing = {.vmhub = ZEDUVE_MMHUB_0, .emit_wreg = wreg, .emit_reg_wait = reg_wait,
                                       .emit_reg_write_reg_wait = write_wait};
constexpr zeduve_ring_funcs kMm1Ring = {.vmhub = ZEDUVE_MMHUB_1, .emit_wreg = wreg, .emit_reg_wait = reg_wait,
                                        .emit_reg_write_reg_wait = write_wait};
}  // namespace gmc9_flush_test

// The ring's own flush: the semaphore wait and release around it only on
// the MM hub of a bare-metal non-Derareriz chip, the two base writes of the
// VMID, the type-0 request on the ring's engine waiting for the VMID's bit;
// the PASID mapping goes to the hub's IH lookup register (none on MM hub 1).
TEST(Gmc9Flush, ring_emitters_flush_and_map_the_pasid_per_hub) {
  using namespace orv;
  namespace f = gmc9_flush_test;
  zt::Board b(g9f::board(0x687F));
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    sim::Gpu& g = *b.gpu;
    auto reg = [&](const std::string& n) { return g.named_dword(n.c_str()); };
    struct Case {
      const zeduve_ring_funcs* funcs;
      const char* prefix;
      u32 chip, vf_caps, vmid, eng;
      bool sem;
    };
    const Case cases[] = {
        {&f::kGfxRing, "GCVM_", CHIP_ZEDA10, 0, 3, 5, false},
        {&f::kMmRing, "MMVM_", CHIP_ZEDA10, 0, 3, 5, true},
        {&f::kMmRing, "MMVM_", CHIP_ZEDA10, 0, 15, 0, true},
        {&f::kMmRing, "MMVM_", CHIP_DERARERIZ, 0, 1, 2, false},
        {&f::kMmRing, "MMVM_", CHIP_ZEDA10, ZEDUVE_SRIOV_CAPS_IS_VF, 1, 2, false},
    };
    const u32 chip = adev->asic_type, caps = adev->virt.caps;
    for (const Case& c : cases) {
      zeduve_ring ring = {};
      ring.adev = adev;
      ring.funcs = c.funcs;
      ring.vm_inv_eng = c.eng;
      adev->asic_type = c.chip;
      adev->virt.caps = c.vf_caps;
      f::ops.clear();
      const u64 pd = 0x0000001234567000ull | 1;
      EXPECT_EQ(adev->gmc.funcs->emit_flush_gpu_tlb(&ring, c.vmid, pd), pd);
      const std::string p = c.prefix, ctx = p + "CONTEXT" + std::to_string(c.vmid) + "_",
                        eng = p + "INVALIDATE_ENG" + std::to_string(c.eng) + "_";
      std::vector<f::Op> want;
      if (c.sem) want.push_back({'r', reg(eng + "SEM"), 0, 1, 1});
      want.push_back({'w', reg(ctx + "PT_BASE_LO"), 0, 0x34567001, 0});
      want.push_back({'w', reg(ctx + "PT_BASE_HI"), 0, 0x12, 0});
      want.push_back({'x', reg(eng + "REQ"), reg(eng + "ACK"), (1u << c.vmid) | 0x7C0000u, 1u << c.vmid});
      if (c.sem) want.push_back({'w', reg(eng + "SEM"), 0, 0, 0});
      EXPECT_EQ(f::ops, want) << c.prefix << " chip " << c.chip << " vf " << c.vf_caps << " vmid " << c.vmid;
    }
    adev->asic_type = chip;
    adev->virt.caps = caps;
    struct Map {
      const zeduve_ring_funcs* funcs;
      const char* lut;   // null: nothing emitted
    };
    const Map maps[] = {{&f::kGfxRing, "IH_VMID_4_LUT"}, {&f::kMmRing, "IH_VMID_4_LUT_MM"}, {&f::kMm1Ring, nullptr}};
    for (const Map& m : maps) {
      zeduve_ring ring = {};
      ring.adev = adev;
      ring.funcs = m.funcs;
      f::ops.clear();
      adev->gmc.funcs->emit_pasid_mapping(&ring, 4, 0x8123);
      std::vector<f::Op> want;
      if (m.lut) want.push_back({'w', reg(m.lut), 0, 0x8123, 0});
      EXPECT_EQ(f::ops, want) << (m.lut ? m.lut : "mmhub1");
    }
  });
}

// The boards' video BIOS reports no VRAM width: the width is 128 bits per
// HBM channel of the data fabric, 64 on an APU.
class Gmc9Width : public ::testing::TestWithParam<std::pair<uint16_t, uint32_t>> {};
TEST_P(Gmc9Width, a_bios_width_of_0_takes_the_hbm_channels) {
  using namespace orv;
  const uint16_t device = GetParam().first;
  const u32 bits = GetParam().second;
  zt::Board b(g9f::board(device));
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    int width = 0, type = 0, vendor = 0;
    (void)zeduve_revudededevo_get_vram_info(adev, &width, &type, &vendor);
    ASSERT_EQ(width, 0) << "the board's BIOS has no width";
    const u32 ch = adev->df_funcs->get_hbm_channel_number(adev);
    ASSERT_GT(ch, 0u);
    EXPECT_EQ(adev->gmc.vram_bus_width, bits * ch);
  });
}
INSTANTIATE_TEST_SUITE_P(boards, Gmc9Width,
                         ::testing::Values(std::make_pair(uint16_t(0x687F), 128u), std::make_pair(uint16_t(0x15DD), 64u)),
                         [](const ::testing::TestParamInfo<std::pair<uint16_t, uint32_t>>& i) {
                           return i.param.second == 64 ? std::string("apu") : std::string("dgpu");
                         });
